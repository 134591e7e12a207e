# SysInfo in the demo server folder (sourced by tools/run.sh): it finds the system information
# program through a demo registry file and starts it, or says that it is unavailable.
#   tools/run.sh SysInfo            the registry names this machine's hardinfo
#   tools/run.sh SysInfo missing    the registry names nothing: the message box
build_targets SysInfo SysInfoDemoDrive make_sample_db
"$top/tools/make-demo.sh" "$build" "$demo"
rovu="$demo/Rovu"
cp -f -- "$build/utilities/sysinfo/SysInfo" "$rovu/SysInfo"
token="$(sed -n 's/^ROVU_SYSINFO_TOKEN:[A-Z]*=//p' "$build/CMakeCache.txt")"

# The system's registry file is /etc/rovu/hklm.reg; the demo has its own.
export ROVU_REGISTRY_FILE="$demo/hklm.reg"
missing=""
if [ "${1:-}" = "missing" ]; then
    missing=yes
    printf 'REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft]\r\n' >"$ROVU_REGISTRY_FILE"
else
    program="$(command -v hardinfo || true)"
    if [ -z "$program" ]; then
        echo "SysInfo demo: hardinfo is not installed (tools/setup.sh installs it)" >&2
        exit "$demo_not_started"
    fi
    printf 'REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]\r\n"PATH"="%s"\r\n' \
        "$program" >"$ROVU_REGISTRY_FILE"
fi
echo "Registry file $ROVU_REGISTRY_FILE:"
cat -- "$ROVU_REGISTRY_FILE"
echo
if [ -n "$missing" ]; then
    # Without a display the demo driver reads the message box and presses its OK.
    run_driven SysInfo "$rovu/SysInfo" "$token"
else
    ROVU_SHOT_DELAY="${ROVU_SHOT_DELAY:-6}" run_window SysInfo "$rovu/SysInfo" "$token"
fi
