# VtxStartUp in the demo server folder (sourced by tools/run.sh): the strip counts down 30 seconds
# at the top of the screen, then starts the stand-in server program beside it and ends.
#   tools/run.sh VtxStartUp            with the stand-in "Drevik Dadir Rovu.exe"
#   tools/run.sh VtxStartUp missing    without it: one record in Resource/ErrLog.vtxlog
build_targets VtxStartUp VtxStartUpDemoDrive make_sample_db
"$top/tools/make-demo.sh" "$build" "$demo"
rovu="$demo/Rovu"
cp -f -- "$build/utilities/vtxstartup/VtxStartUp" "$rovu/VtxStartUp"
token="$(sed -n 's/^ROVU_VTXSTARTUP_TOKEN:[A-Z]*=//p' "$build/CMakeCache.txt")"

server="$rovu/Drevik Dadir Rovu.exe"
started="$rovu/server-started.txt"
marker="# Rovu demo stand-in"
rm -f -- "$started"
if [ "${1:-}" = "missing" ]; then
    if [ -e "$server" ] && grep -q "$marker" "$server"; then rm -f -- "$server"; fi
elif [ ! -e "$server" ] || grep -q "$marker" "$server"; then
    # A real server program put there by hand is never replaced.
    cat >"$server" <<SH
#!/bin/sh
$marker: shows that it was started, from where and with what.
line="Drevik Dadir Rovu (demo stand-in) started at \$(date '+%H:%M:%S') in \$(pwd), arguments: [\$*]"
echo "\$line"
echo "\$line" >>'$started'
SH
    chmod +x -- "$server"
fi

echo "VtxStartUp counts down 30 seconds in a strip at the top of the screen, then starts $server"
run_driven VtxStartUp "$rovu/VtxStartUp" "$token"
if [ -f "$started" ]; then
    cat -- "$started"
else
    echo "The server program was not started; the error log is $rovu/Resource/ErrLog.vtxlog"
fi
