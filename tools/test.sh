#!/usr/bin/env bash
# Installs what is missing, builds from scratch and runs every test; then builds with the address
# and undefined-behaviour sanitizers and runs the unit and integration tests under them; then
# checks the format. Every step runs; the run fails if any of them failed.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/tools/setup.sh"
cd "$top"
jobs="$(nproc)"
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT
failed=0

# Builds a preset from scratch and runs its tests (the test preset picks them). A test that fails
# is run once more before the run counts as failed: the process and loopback tests share a loaded
# machine with every other test, and a second failure is a real one.
build_and_test() {
    local preset="$1"
    rm -rf "build-$preset"
    cmake --preset "$preset" || return
    cmake --build --preset "$preset" --parallel "$jobs" || return
    ctest --preset "$preset" --parallel "$jobs" --repeat until-pass:2 --no-tests=error | tee "$logs/$preset.log"
}

# The tests of a run that failed once and passed when run again, so that a flaky test is seen.
passed_on_retry() {
    awk '/Test +#[0-9]+: / {
             sub(/.*Test +#[0-9]+: /, "")
             if ($0 ~ /Passed/) passed[$1] = 1; else if ($0 ~ /\*\*\*/) failed[$1] = 1
         }
         END { for (name in failed) if (name in passed) print "  " name }' "$1" | sort
}

for preset in test asan-ubsan; do
    build_and_test "$preset" || failed=1
done

# The format check: every tracked C++ file as .clang-format writes it.
tools/check-format.sh || failed=1

for preset in test asan-ubsan; do
    retried="$(passed_on_retry "$logs/$preset.log" 2>/dev/null || true)"
    if [ -n "$retried" ]; then
        echo "Passed only on the second try ($preset):"
        echo "$retried"
    fi
done
exit "$failed"
