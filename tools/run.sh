#!/usr/bin/env bash
# Installs what is missing, builds, lays out the demo folder and starts one program in it.
#   tools/run.sh              the database converter
#   tools/run.sh <Program>    SendAgent, RecvAgent, NewsBoard, PrintSentry, DialupHelp, TimeCalc,
#                             VtxStartUp or SysInfo (tools/demo/<Program>.sh)
# ROVU_JOBS (or CMAKE_BUILD_PARALLEL_LEVEL) sets the number of build jobs, by default one a core.
# ROVU_DEMO_BUILD names a build folder made already (the tests' own): its programs are taken as
# they are, and nothing is installed, configured or built there. ROVU_DEMO_DIR names the demo
# folder in place of demo/.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-Converter}"
[ "$#" -eq 0 ] || shift
# Every script of tools/demo is a program's demo but the two that the demos use.
known="$(cd "$top/tools/demo" && ls -- *.sh | grep -v -x -e 'lib\.sh' -e 'write-skins\.sh' | sed 's/\.sh$//')"
if ! grep -q -x -F -- "$program" <<<"$known"; then
    echo "run.sh: no program named '$program'; known: $(tr '\n' ' ' <<<"$known")" >&2
    exit 2
fi
demo="${ROVU_DEMO_DIR:-$top/demo}"
if [ -n "${ROVU_DEMO_BUILD:-}" ]; then
    build="$ROVU_DEMO_BUILD"
else
    build="$top/build"
    "$top/tools/setup.sh"
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
# shellcheck source=tools/demo/lib.sh
source "$top/tools/demo/lib.sh"

script="$top/tools/demo/$program.sh"
# shellcheck source=/dev/null
source "$script" "$@"
