# The transfer-time calculator in the demo server folder (sourced by tools/run.sh).
#   tools/run.sh TimeCalc [style name]    default style "Vtx Black O10"; "" for the default look
# Its launch line: the token, the server folder and the style name, separated by "*".
build_targets TimeCalc TimeCalcDemoDrive make_sample_db
"$top/tools/make-demo.sh" "$build" "$demo"
timecalc_dir="$demo/Rovu/TimeCalc"
mkdir -p -- "$timecalc_dir"
cp -f -- "$build/utilities/timecalc/TimeCalc" "$timecalc_dir/TimeCalc"
timecalc_token="$(sed -n 's/^ROVU_TIMECALC_TOKEN:STRING=//p' "$build/CMakeCache.txt")"
timecalc_style="${1-Vtx Black O10}"
echo "TimeCalc: its error log is $timecalc_dir/ErrLog.vtxlog"
run_driven TimeCalc "$timecalc_dir/TimeCalc" "$timecalc_token*$demo/Rovu/*$timecalc_style"
