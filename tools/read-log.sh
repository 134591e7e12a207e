#!/usr/bin/env bash
# Shows a program's error log, whose lines are scrambled, as text:
#   tools/read-log.sh demo/Rovu/RecvAgent/ErrLog.vtxlog [more logs...]
# The reader is read_errlog of build/ (ROVU_DEMO_BUILD names another build folder), built there
# when it is missing; the key is that build's, so a log is read by the build whose programs wrote it.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
[ "$#" -gt 0 ] || { echo "usage: $0 <ErrLog.vtxlog>..." >&2; exit 2; }
build="${ROVU_DEMO_BUILD:-$top/build}"
reader="$build/tools/errlog/read_errlog"
if [ ! -x "$reader" ]; then
    if [ -n "${ROVU_DEMO_BUILD:-}" ] || [ ! -f "$build/CMakeCache.txt" ]; then
        echo "read-log: $reader is missing; build the target read_errlog (tools/run.sh configures build/)" >&2
        exit 1
    fi
    cmake --build "$build" --target read_errlog >/dev/null
fi
exec "$reader" "$@"
