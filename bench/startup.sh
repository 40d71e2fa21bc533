#!/bin/sh
# Time from start to a visible window, for the program and for an empty Qt 6 window of the
# same size, on a private Xvfb display. Runs both in turn RUNS times (default 9) and prints
# the medians and their ratio. Settings go to a temporary folder, never the user's.
#   BUILD_DIR  build folder (default build-bench, configured with -DMORVISH_BENCH=ON)
set -e
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build-bench}"
runs="${RUNS:-9}"
[ -f "$build/CMakeCache.txt" ] ||
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DMORVISH_BENCH=ON >/dev/null
flock /tmp/morvish-build.lock cmake --build "$build" -j2 --target morvish morvish-empty-window >/dev/null

scratch=$(mktemp -d)
xvfb=""
trap '[ -z "$xvfb" ] || kill $xvfb 2>/dev/null; rm -rf "$scratch"' EXIT
trap 'exit 1' INT TERM

. bench/private-display.sh
start_display

# Milliseconds from the start of "$2..." until a visible window titled "$1" exists; fails
# when the program ends first or shows no window within 30 s.
measure() {
    title="$1"
    shift
    start=$(date +%s%N)
    "$@" >"$scratch/output" 2>&1 &
    pid=$!
    deadline=$(($(now) + 30))
    until xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1; do
        kill -0 "$pid" 2>/dev/null || {
            echo "$* ended before its window showed:" >&2
            cat "$scratch/output" >&2
            exit 1
        }
        [ "$(now)" -lt "$deadline" ] || {
            kill "$pid" 2>/dev/null
            echo "$* showed no window titled \"$title\" within 30 s:" >&2
            cat "$scratch/output" >&2
            exit 1
        }
    done
    end=$(date +%s%N)
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    echo $(((end - start) / 1000))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: >"$scratch/empty"
: >"$scratch/program"
measure morvish-empty-window "$build/bench/morvish-empty-window" >/dev/null # warm the caches
measure "Morvish pad" "$build/morvish" >/dev/null
i=0
while [ "$i" -lt "$runs" ]; do
    measure morvish-empty-window "$build/bench/morvish-empty-window" >>"$scratch/empty"
    measure "Morvish pad" "$build/morvish" >>"$scratch/program"
    i=$((i + 1))
done
empty=$(median <"$scratch/empty")
program=$(median <"$scratch/program")
echo "runs: $runs each, interleaved; MIDI: ${MORVISH_MIDI_API:-automatic choice}"
echo "empty window: median $(echo "$empty" | awk '{ printf "%.1f", $1 / 1000 }') ms"
echo "Morvish pad:  median $(echo "$program" | awk '{ printf "%.1f", $1 / 1000 }') ms"
echo "ratio: $(echo "$program $empty" | awk '{ printf "%.2f", $1 / $2 }')"
