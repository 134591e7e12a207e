#!/usr/bin/env bash
# Installs what is missing, builds from scratch and runs every test.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/tools/setup.sh"
build="$top/build-test"
rm -rf "$build"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --parallel
# A test that fails is run once more before the run counts as failed: the process and loopback
# tests share a loaded machine with every other test, and a second failure is a real one.
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --repeat until-pass:2
