# SendAgent in its folder of the demo server folder, pushing a demo file to the station stand-in
# in its dialog (sourced by tools/run.sh).
#   tools/run.sh SendAgent [hidden]    hidden: the same push with no window
# The stand-in reads at 4 MiB/s, so that the dialog's progress can be watched; it stores the file
# in $demo/station-received. By default the dialog closes itself after a success. The demo ends
# with 0 when the station holds the file byte for byte, else with $demo_check_failed.
build_targets SendAgent station make_sample_db
"$top/tools/make-demo.sh" "$build" "$demo"
send_dir="$demo/Rovu/SendAgent"
mkdir -p -- "$send_dir" "$demo/Rovu/Send" "$demo/station-received"
cp -f -- "$build/transfer/sendagent/SendAgent" "$send_dir/SendAgent"
send_token="$(sed -n 's/^ROVU_SENDAGENT_TOKEN:STRING=//p' "$build/CMakeCache.txt")"
send_file="$demo/Rovu/Send/Rovu demo.bin"
[ -s "$send_file" ] || head -c $((40 * 1024 * 1024)) /dev/urandom >"$send_file"
send_hidden=False
[ "${1:-}" = hidden ] && send_hidden=True

send_port_file="$demo/station-received/.port"
rm -f -- "$send_port_file" "$demo/station-received/Rovu demo.bin"
"$build/tools/station/station" receive --folder "$demo/station-received" --once --rate 4096 \
    --port-file "$send_port_file" >"$demo/station-received/station.log" &
send_station=$!
trap 'end_started "$send_station"' EXIT
if ! wait_for 10 test -s "$send_port_file"; then
    echo "SendAgent demo: the station stand-in did not start" >&2
    exit "$demo_not_started"
fi
send_port="$(cat -- "$send_port_file")"

# The launch line as the server writes it: token, station, file, chunk KiB, port, server folder,
# style, station name, destination, hidden mode.
send_line="$send_token**127.0.0.1**$send_file**64**$send_port**$demo/Rovu/**Vtx Blue O10**Station 1**D:\\Downloads\\**$send_hidden"
echo "SendAgent: pushing $(stat -c %s -- "$send_file") bytes to the station stand-in on port $send_port"
sendagent_code=0
if [ "$send_hidden" = True ]; then
    QT_QPA_PLATFORM=offscreen "$send_dir/SendAgent" "$send_line" || sendagent_code=$?
else
    run_window SendAgent "$send_dir/SendAgent" "$send_line" || sendagent_code=$?
fi
echo "SendAgent ended with exit code $sendagent_code"
# The stand-in ends once it has stored a push; one that SendAgent never reached (a file it does
# not send) would wait for ever, so it is given 10 seconds to end after SendAgent.
send_station_ended() { ! kill -0 "$send_station" 2>/dev/null; }
wait_for 10 send_station_ended || kill -TERM "$send_station" 2>/dev/null || true
send_code=0
wait "$send_station" || send_code=$?
send_station=""
cat -- "$demo/station-received/station.log"
if [ "$send_code" -eq 0 ] && cmp -- "$send_file" "$demo/station-received/Rovu demo.bin"; then
    echo "SendAgent: the station holds the file byte for byte: $demo/station-received/Rovu demo.bin"
else
    echo "SendAgent: the station did not receive the whole file; error log: $send_dir/ErrLog.vtxlog (tools/read-log.sh shows it)" >&2
    exit "$demo_check_failed"
fi
