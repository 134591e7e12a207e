# The dial-up error guide, started by its launch line on the demo server folder (sourced by
# tools/run.sh). usage: tools/run.sh DialupHelp [style name], default "Vtx Black O10".
build_targets DialupHelp DialupHelpDemoDrive make_sample_db
"$top/tools/make-demo.sh" "$build" "$demo"
folder="$demo/Rovu/DialupHelp"
mkdir -p -- "$folder"
cp -f -- "$build/utilities/dialuphelp/DialupHelp" "$folder/DialupHelp"
token="$(sed -n 's/^ROVU_DIALUPHELP_TOKEN:STRING=//p' "$build/CMakeCache.txt")"
style="${1:-Vtx Black O10}"
run_driven DialupHelp "$folder/DialupHelp" "$token*$(realpath -- "$demo/Rovu")/*$style"
