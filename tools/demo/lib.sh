# Functions shared by the demo scripts; sourced by tools/run.sh, which sets top, build and demo.

# Builds the given CMake targets into $build.
build_targets() {
    cmake --build "$build" --parallel --target "$@"
}

# Runs a window program. Without a display it runs on a virtual one, and a screenshot of the
# screen is written after a few seconds so that a user can see what the window shows.
# run_window <screenshot name> <program> [args...]
run_window() {
    local name="$1"
    shift
    if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
        "$@"
        return
    fi
    local shot="$demo/$name.png"
    echo "No display: the window runs on a virtual display (xvfb-run); a screenshot goes to $shot"
    xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
        shot="$1"; shift
        "$@" &
        pid=$!
        sleep "${ROVU_SHOT_DELAY:-4}"
        if import -window root "$shot" 2>/dev/null; then echo "Screenshot written: $shot"; fi
        wait "$pid"
    ' run_window "$shot" "$@"
}
