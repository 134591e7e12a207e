#!/usr/bin/env bash
# Installs what is missing, builds, lays out the demo folder and starts one program in it.
#   tools/run.sh              the database converter
#   tools/run.sh <Program>    SendAgent, RecvAgent, NewsBoard, PrintSentry, DialupHelp, TimeCalc,
#                             VtxStartUp or SysInfo (tools/demo/<Program>.sh)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-Converter}"
[ "$#" -eq 0 ] || shift
"$top/tools/setup.sh"
build="$top/build"
demo="$top/demo"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# shellcheck source=tools/demo/lib.sh
source "$top/tools/demo/lib.sh"

script="$top/tools/demo/$program.sh"
if [ ! -f "$script" ]; then
    known="$(cd "$top/tools/demo" && ls -- *.sh | grep -v '^lib\.sh$' | sed 's/\.sh$//' | tr '\n' ' ')"
    echo "run.sh: no program named '$program'; known: $known" >&2
    exit 2
fi
# shellcheck source=/dev/null
source "$script" "$@"
