# RecvAgent, hidden, in its folder of the demo server folder, with station stand-ins uploading to
# it (sourced by tools/run.sh).
#   tools/run.sh RecvAgent [port]    default: a free port
# Uploads land in $demo/Rovu/RecvAgent/RecvFiles; then a change file moves the save folder to
# $demo/Rovu/RecvAgent/Moved and one more upload lands there. RecvAgent is then closed as the
# server closes it (SIGTERM) and ends with exit code 1. The demo ends with 0 when every upload
# is stored byte for byte where it belongs, and otherwise with a code of its own (lib.sh).
build_targets RecvAgent station make_sample_db
"$top/tools/make-demo.sh" "$build" "$demo"
recv_dir="$demo/Rovu/RecvAgent"
mkdir -p -- "$recv_dir"
cp -f -- "$build/transfer/recvagent/RecvAgent" "$recv_dir/RecvAgent"
recv_token="$(sed -n 's/^ROVU_RECVAGENT_TOKEN:STRING=//p' "$build/CMakeCache.txt")"
recv_port="${1:-$(python3 -c 'import socket; s=socket.socket(); s.bind(("", 0)); print(s.getsockname()[1])')}"
station="$build/tools/station/station"
recv_log="$recv_dir/ErrLog.vtxlog"

# RecvAgent reads its change file in Windows-1256, so the new folder is written so; a demo folder
# whose name has a letter that code page lacks cannot be named there.
recv_moved="$recv_dir/Moved"
recv_change="$(printf '*b*%s*e*' "$recv_moved" | iconv -f UTF-8 -t WINDOWS-1256 2>/dev/null | base64 -w 0)" || {
    echo "RecvAgent demo: $recv_moved cannot be written in Windows-1256, as RecvAgent reads its change file; set ROVU_DEMO_DIR to a folder whose name can" >&2
    exit "$demo_unwritable"
}

recv_files="$demo/station-files"
mkdir -p -- "$recv_files"
printf 'A text file from station 1\r\nwith two lines\r\n' >"$recv_files/notes.txt"
head -c 5242880 /dev/urandom >"$recv_files/photo.jpg"
head -c 1 /dev/urandom >"$recv_files/one-byte.bin"
head -c 300000 /dev/urandom >"$recv_files/report.pdf"
rm -rf -- "$recv_dir/RecvFiles" "$recv_moved"

recv_pid=""
recv_uploads=()
# Whatever way the demo ends, nothing it started stays behind.
recv_end() {
    local pid
    for pid in "${recv_uploads[@]}"; do end_started "$pid"; done
    end_started "$recv_pid"
}
trap recv_end EXIT

"$recv_dir/RecvAgent" "$recv_token*$recv_port*" &
recv_pid=$!
recv_listening() { python3 -c "import socket; socket.create_connection(('127.0.0.1', $recv_port), 0.2)" 2>/dev/null; }
recv_ended() { ! kill -0 "$recv_pid" 2>/dev/null; }
recv_up() { recv_listening || recv_ended; }
wait_for 10 recv_up || true
if recv_ended; then
    recv_code=0
    wait "$recv_pid" || recv_code=$?
    recv_pid=""
    # With its token and a port, RecvAgent ends at once only as a second copy.
    echo "RecvAgent demo: RecvAgent ended at once (exit code $recv_code) without listening, as a second copy does: another RecvAgent of this user runs; end it and run the demo again" >&2
    exit "$demo_second_copy"
fi
if ! recv_listening; then
    echo "RecvAgent demo: RecvAgent does not listen on port $recv_port (its log: $recv_log, tools/read-log.sh shows it)" >&2
    exit "$demo_not_started"
fi
echo "RecvAgent: listening on port $recv_port, saving into $recv_dir/RecvFiles"

# Four stations at once; one sends a name with folders, which is stored under its last part.
recv_failed=0
"$station" upload --host 127.0.0.1 --port "$recv_port" --file "$recv_files/notes.txt" & recv_uploads+=($!)
"$station" upload --host 127.0.0.1 --port "$recv_port" --file "$recv_files/photo.jpg" --chunk 8192 & recv_uploads+=($!)
"$station" upload --host 127.0.0.1 --port "$recv_port" --file "$recv_files/one-byte.bin" & recv_uploads+=($!)
"$station" upload --host 127.0.0.1 --port "$recv_port" --file "$recv_files/report.pdf" \
    --name 'Station 4\Documents\report.pdf' & recv_uploads+=($!)
for pid in "${recv_uploads[@]}"; do wait "$pid" || recv_failed=1; done
recv_uploads=()
# One station stops half-way: nothing of its file is kept.
"$station" upload --host 127.0.0.1 --port "$recv_port" --file "$recv_files/photo.jpg" --name broken.jpg \
    --stop-after 100000 || true

# The server moves the save folder for the next uploads; RecvAgent deletes the file once it has
# taken it up. Written beside it and renamed, so that it is never read half-written.
base64 -d <<<"$recv_change" >"$recv_dir/.RecvDir.dll.new"
mv -f -- "$recv_dir/.RecvDir.dll.new" "$recv_dir/RecvDir.dll"
recv_change_taken() { [ ! -e "$recv_dir/RecvDir.dll" ]; }
wait_for 10 recv_change_taken || recv_failed=1
"$station" upload --host 127.0.0.1 --port "$recv_port" --file "$recv_files/notes.txt" --name after-move.txt ||
    recv_failed=1

echo "RecvAgent: stored files"
ls -l -- "$recv_dir/RecvFiles" "$recv_moved" || true
recv_stored() {
    local file="$1" stored="$2"
    if cmp -- "$file" "$stored"; then
        echo "  $stored: byte for byte"
    else
        recv_failed=1
    fi
}
for f in notes.txt photo.jpg one-byte.bin report.pdf; do recv_stored "$recv_files/$f" "$recv_dir/RecvFiles/$f"; done
recv_stored "$recv_files/notes.txt" "$recv_moved/after-move.txt"
if [ -e "$recv_dir/RecvFiles/broken.jpg" ]; then
    echo "  broken.jpg was kept, though its station stopped half-way" >&2
    recv_failed=1
fi

kill -TERM "$recv_pid" 2>/dev/null || true
recv_code=0
wait "$recv_pid" || recv_code=$?
recv_pid=""
echo "RecvAgent: closed from outside, exit code $recv_code; its error log: $recv_log (tools/read-log.sh shows it)"
if [ "$recv_failed" -ne 0 ]; then
    echo "RecvAgent demo: not every upload was stored where it belongs" >&2
    exit "$demo_check_failed"
fi
