# PrintSentry in the demo server folder (sourced by tools/run.sh): makes sure a print server and a
# PDF queue are there, starts PrintSentry hidden, prints a small document and shows the counts file.
build_targets PrintSentry make_sample_db
"$top/tools/make-demo.sh" "$build" "$demo"

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Waits up to $1 seconds for a command to succeed.
wait_for() {
    local seconds="$1"
    shift
    local i
    for ((i = 0; i < seconds * 10; i++)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

scheduler_running() { lpstat -r 2>/dev/null | grep -q "is running"; }

if ! scheduler_running; then
    echo "PrintSentry demo: starting cupsd"
    as_root cupsd
    wait_for 20 scheduler_running || { echo "PrintSentry demo: cupsd did not start" >&2; exit 1; }
fi
queue=PDF
if ! lpstat -p "$queue" >/dev/null 2>&1; then
    echo "PrintSentry demo: adding the queue $queue (the PDF printer)"
    as_root lpadmin -p "$queue" -E -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd 2>/dev/null
fi

folder="$demo/Rovu/PrintSentry"
mkdir -p -- "$folder"
cp -f -- "$build/agents/printsentry/PrintSentry" "$folder/PrintSentry"
token="$(sed -n 's/^ROVU_PRINTSENTRY_TOKEN:STRING=//p' "$build/CMakeCache.txt")"
counts="$folder/stpjbs.dll"
before="$(sed -n 's/^localhost=\([0-9]*\).*/\1/p' "$counts" 2>/dev/null || true)"
before="${before:-0}"

"$folder/PrintSentry" "$token" &
sentry=$!
sleep 1

# A document of three pages, printed twice: six pages for this machine.
document="$folder/demo-3-pages.ps"
{
    printf '%%!PS-Adobe-3.0\n%%%%Pages: 3\n%%%%EndComments\n'
    for p in 1 2 3; do
        printf '%%%%Page: %s %s\n/Helvetica findfont 36 scalefont setfont 72 700 moveto (Rovu page %s) show showpage\n' "$p" "$p" "$p"
    done
    printf '%%%%EOF\n'
} >"$document"
lp -d "$queue" -n 2 -t "PrintSentry demo" "$document"

counted() { [ "$(sed -n 's/^localhost=\([0-9]*\).*/\1/p' "$counts" 2>/dev/null)" = "$((before + 6))" ]; }
if wait_for 60 counted; then
    echo "PrintSentry demo: 6 pages counted for localhost. $counts now holds:"
else
    echo "PrintSentry demo: the pages were not counted within 60 s. $counts holds:" >&2
fi
cat -- "$counts" 2>/dev/null || echo "(no counts file)"

# The server stops PrintSentry with its end-signal file.
: >"$folder/SentryEnd.dll"
wait "$sentry" || true
echo "PrintSentry demo: PrintSentry ended"
