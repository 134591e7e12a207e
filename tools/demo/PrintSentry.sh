# PrintSentry in the demo server folder (sourced by tools/run.sh): makes sure a print server and a
# PDF queue are there, starts PrintSentry hidden, prints a small document and shows the counts file.
# A cupsd or a queue the demo started or added is stopped or removed again when it ends, and so
# is a job of its own that is still queued. It ends with 0 when the 6 pages were counted, else with
# $demo_check_failed (or $demo_not_started when the server or the queue could not be had).
build_targets PrintSentry make_sample_db
"$top/tools/make-demo.sh" "$build" "$demo"

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

scheduler_running() { lpstat -r 2>/dev/null | grep -q "is running"; }

queue=PDF
sentry_cupsd=""
sentry_added_queue=""
sentry=""
sentry_job=""
# Whatever way the demo ends, what it started or added goes again.
sentry_end() {
    end_started "$sentry"
    [ -z "$sentry_job" ] || cancel "$sentry_job" 2>/dev/null || true
    if [ -n "$sentry_added_queue" ]; then
        echo "PrintSentry demo: removing the queue $queue it added"
        as_root lpadmin -x "$queue" || true
    fi
    if [ -n "$sentry_cupsd" ]; then
        echo "PrintSentry demo: stopping the cupsd it started"
        end_started "$sentry_cupsd"
    fi
}
trap sentry_end EXIT

if ! scheduler_running; then
    echo "PrintSentry demo: starting cupsd"
    # In the foreground, so that the demo knows which process to stop (sudo passes the signal on);
    # its output goes to its own log, not to the demo's.
    if [ "$(id -u)" -eq 0 ]; then
        cupsd -f </dev/null >/dev/null 2>&1 &
    else
        sudo cupsd -f </dev/null >/dev/null 2>&1 &
    fi
    sentry_cupsd=$!
    wait_for 20 scheduler_running || { echo "PrintSentry demo: cupsd did not start" >&2; exit "$demo_not_started"; }
fi
if ! lpstat -p "$queue" >/dev/null 2>&1; then
    echo "PrintSentry demo: adding the queue $queue (the PDF printer)"
    sentry_added_queue=yes
    as_root lpadmin -p "$queue" -E -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd 2>/dev/null || {
        echo "PrintSentry demo: the queue $queue could not be added (is cups-pdf installed? tools/setup.sh installs it)" >&2
        exit "$demo_not_started"
    }
fi

folder="$demo/Rovu/PrintSentry"
mkdir -p -- "$folder"
cp -f -- "$build/agents/printsentry/PrintSentry" "$folder/PrintSentry"
token="$(sed -n 's/^ROVU_PRINTSENTRY_TOKEN:STRING=//p' "$build/CMakeCache.txt")"
counts="$folder/stpjbs.dll"
rm -f -- "$folder/SentryEnd.dll"
before="$(sed -n 's/^localhost=\([0-9]*\).*/\1/p' "$counts" 2>/dev/null || true)"
before="${before:-0}"

"$folder/PrintSentry" "$token" &
sentry=$!
sleep 1
if ! kill -0 "$sentry" 2>/dev/null; then
    sentry_code=0
    wait "$sentry" || sentry_code=$?
    sentry=""
    echo "PrintSentry demo: PrintSentry ended at once (exit code $sentry_code): another PrintSentry of this user runs, or its log says why: $folder/ErrLog.vtxlog (tools/read-log.sh shows it)" >&2
    exit "$demo_not_started"
fi

# A document of three pages, printed twice: six pages for this machine.
document="$folder/demo-3-pages.ps"
{
    printf '%%!PS-Adobe-3.0\n%%%%Pages: 3\n%%%%EndComments\n'
    for p in 1 2 3; do
        printf '%%%%Page: %s %s\n/Helvetica findfont 36 scalefont setfont 72 700 moveto (Rovu page %s) show showpage\n' "$p" "$p" "$p"
    done
    printf '%%%%EOF\n'
} >"$document"
printed="$(lp -d "$queue" -n 2 -t "PrintSentry demo" "$document")" || {
    echo "PrintSentry demo: the queue $queue did not take the document" >&2
    exit "$demo_not_started"
}
echo "$printed"
sentry_job="$(sed -n 's/^request id is \([^ ]*\).*/\1/p' <<<"$printed")"

counted() { [ "$(sed -n 's/^localhost=\([0-9]*\).*/\1/p' "$counts" 2>/dev/null)" = "$((before + 6))" ]; }
sentry_result=0
if wait_for 60 counted; then
    sentry_job=""
    echo "PrintSentry demo: 6 pages counted for localhost. $counts now holds:"
else
    echo "PrintSentry demo: the pages were not counted within 60 s. $counts holds:" >&2
    sentry_result="$demo_check_failed"
fi
cat -- "$counts" 2>/dev/null || echo "(no counts file)"

# The server stops PrintSentry with its end-signal file.
: >"$folder/SentryEnd.dll"
wait "$sentry" || true
sentry=""
echo "PrintSentry demo: PrintSentry ended"
exit "$sentry_result"
