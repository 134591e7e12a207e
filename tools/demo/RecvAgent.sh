# RecvAgent, hidden, in its folder of the demo server folder, with station stand-ins uploading to
# it (sourced by tools/run.sh).
#   tools/run.sh RecvAgent [port]    default: a free port
# Uploads land in $demo/Rovu/RecvAgent/RecvFiles; then a change file moves the save folder to
# $demo/Rovu/RecvAgent/Moved and one more upload lands there. RecvAgent is then closed as the
# server closes it (SIGTERM) and ends with exit code 1.
build_targets RecvAgent station make_sample_db
"$top/tools/make-demo.sh" "$build" "$demo"
recv_dir="$demo/Rovu/RecvAgent"
mkdir -p -- "$recv_dir"
cp -f -- "$build/transfer/recvagent/RecvAgent" "$recv_dir/RecvAgent"
recv_token="$(sed -n 's/^ROVU_RECVAGENT_TOKEN:STRING=//p' "$build/CMakeCache.txt")"
recv_port="${1:-$(python3 -c 'import socket; s=socket.socket(); s.bind(("", 0)); print(s.getsockname()[1])')}"
station="$build/tools/station/station"

recv_files="$demo/station-files"
mkdir -p -- "$recv_files"
printf 'A text file from station 1\r\nwith two lines\r\n' >"$recv_files/notes.txt"
head -c 5242880 /dev/urandom >"$recv_files/photo.jpg"
head -c 1 /dev/urandom >"$recv_files/one-byte.bin"
head -c 300000 /dev/urandom >"$recv_files/report.pdf"

echo "RecvAgent: listening on port $recv_port, saving into $recv_dir/RecvFiles"
"$recv_dir/RecvAgent" "$recv_token*$recv_port*" &
recv_pid=$!
for _ in $(seq 50); do
    python3 -c "import socket,sys; socket.create_connection(('127.0.0.1', $recv_port), 0.2)" 2>/dev/null && break
    sleep 0.1
done

# Four stations at once; one sends a name with folders, which is stored under its last part.
recv_uploads=()
"$station" upload --host 127.0.0.1 --port "$recv_port" --file "$recv_files/notes.txt" & recv_uploads+=($!)
"$station" upload --host 127.0.0.1 --port "$recv_port" --file "$recv_files/photo.jpg" --chunk 8192 & recv_uploads+=($!)
"$station" upload --host 127.0.0.1 --port "$recv_port" --file "$recv_files/one-byte.bin" & recv_uploads+=($!)
"$station" upload --host 127.0.0.1 --port "$recv_port" --file "$recv_files/report.pdf" \
    --name 'Station 4\Documents\report.pdf' & recv_uploads+=($!)
wait "${recv_uploads[@]}"
# One station stops half-way: nothing of its file is kept.
"$station" upload --host 127.0.0.1 --port "$recv_port" --file "$recv_files/photo.jpg" --name broken.jpg \
    --stop-after 100000 || true

# The server moves the save folder for the next uploads.
printf '*b*%s*e*' "$recv_dir/Moved" >"$recv_dir/RecvDir.dll"
sleep 1.5
"$station" upload --host 127.0.0.1 --port "$recv_port" --file "$recv_files/notes.txt" --name after-move.txt

echo "RecvAgent: stored files"
ls -l -- "$recv_dir/RecvFiles" "$recv_dir/Moved"
for f in notes.txt photo.jpg one-byte.bin report.pdf; do
    cmp -- "$recv_files/$f" "$recv_dir/RecvFiles/$f" && echo "  $f: byte for byte"
done
kill -TERM "$recv_pid"
recv_code=0
wait "$recv_pid" || recv_code=$?
echo "RecvAgent: closed from outside, exit code $recv_code; its error log: $recv_dir/ErrLog.vtxlog"
