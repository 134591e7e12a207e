# Functions shared by the demo scripts; sourced by tools/run.sh, which sets top, build and demo.

# The demos' own exit codes (README), beside 0 (what the demo checks held), 2 (no such program),
# 3 and 124 (a driven window's step or run past its bound) and a window program's own code.
demo_check_failed=10  # the program ran, and what the demo checks is not so
demo_second_copy=11   # the program ended at once as a second copy: another copy of this user runs
demo_not_started=12   # something the demo needs is missing, did not start or does not answer
demo_unwritable=13    # the demo folder's name cannot be written as the program reads it

# Waits up to $1 seconds for a command to succeed, looking every tenth of a second.
# wait_for <seconds> <command> [args...]
wait_for() {
    local seconds="$1"
    shift
    local i
    for ((i = 0; i < seconds * 10; i++)); do
        "$@" && return 0
        sleep 0.1
    done
    "$@"
}

# Ends a process the demo started, if it still runs, and reaps it.
# end_started <pid>
end_started() {
    [ -n "${1:-}" ] || return 0
    kill -TERM "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

# Builds CMake targets into a build folder, with $ROVU_JOBS jobs, else CMake's own
# $CMAKE_BUILD_PARALLEL_LEVEL, else one a core.
# build_targets_in <build folder> <target>...
build_targets_in() {
    local folder="$1"
    shift
    cmake --build "$folder" --parallel "${ROVU_JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}" --target "$@"
}

# Builds the given CMake targets into $build; a build named by ROVU_DEMO_BUILD is used as it is.
build_targets() {
    [ -n "${ROVU_DEMO_BUILD:-}" ] || build_targets_in "$build" "$@"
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
    # Nobody can close a window there: a run past 150 seconds is ended (exit code 124).
    xvfb-run -a -s "-screen 0 1280x800x24" timeout 150 bash -c '
        shot="$1"; shift
        "$@" &
        pid=$!
        sleep "${ROVU_SHOT_DELAY:-4}"
        if import -window root "$shot" 2>/dev/null; then echo "Screenshot written: $shot"; fi
        wait "$pid"
    ' run_window "$shot" "$@"
}

# Runs a window program for its demo. With a display it is the program itself, for the user to
# try. Without one, nobody can see or close the window: on a virtual display (xvfb-run) the
# program's own main built with a demo driver (tools/demo/driver, target <name>DemoDrive) does the
# demo's job through the window, writes demo/<name>.png when the result shows, prints what the
# window shows and closes it; the program then ends as a close ends it, and so does this, with the
# program's exit code. Bounded: a driver that waits too long gives up (exit code 3, 124 past the
# time limit). The driver comes from $build, or from $driver_build where a demo builds the program
# in a folder of its own.
# run_driven <name> <program> [args...]
run_driven() {
    local name="$1" program="$2"
    shift 2
    if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
        "$program" "$@"
        return
    fi
    local shot="$demo/$name.png"
    # Beside the program, so that its folder, and with it its log and files, are the program's own.
    local drive
    drive="$(dirname -- "$program")/.$(basename -- "$program")-demo-drive"
    cp -f -- "${driver_build:-$build}/tools/demo/driver/${name}DemoDrive" "$drive"
    rm -f -- "$shot"
    echo "No display: $name runs on a virtual display (xvfb-run), its demo job done through its window"
    local rc=0
    ROVU_DEMO_SHOT="$shot" xvfb-run -a -s "-screen 0 1280x800x24" timeout 150 "$drive" "$@" || rc=$?
    rm -f -- "$drive"
    echo "$name ended with exit code $rc"
    return "$rc"
}
