#!/usr/bin/env bash
# Installs what is missing, builds, lays out the demo folder and starts the converter in it.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/tools/setup.sh"
build="$top/build"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel --target DrevikDadirRovuDBConverter make_sample_db
"$top/tools/make-demo.sh" "$build" "$top/demo"
exe="$top/demo/Rovu/Converter/DrevikDadirRovuDBConverter"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: starting the converter under xvfb-run."
    exec xvfb-run -a "$exe"
fi
exec "$exe"
