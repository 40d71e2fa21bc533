#!/bin/sh
# Time from start to a visible window, and the resident memory, for an empty Qt 6 window with a
# menu bar, a label and a combo box (the floor), for the program with no library and for the
# program with a library of PATCHES patches (default 100,000), on a private Xvfb display. Runs
# the three in turn RUNS times (default 9) and prints the medians and their ratios. The memory is
# read once the window shows and again SETTLE seconds later (default 1.5), when whatever the
# program reads after showing has been read. Then the time of a keystroke in the library window's
# find box at 100,000 patches (morvish-bench --library-window). Settings go to a temporary
# folder, never the user's.
#   BUILD_DIR  build folder (default build-bench, configured with -DMORVISH_BENCH=ON)
#   PROGRAM    the program to measure (default the build folder's), to set two builds side by side
#   BUILD=no   measure what is built, without building first
#   JACK_SERVER=yes  runs a private JACK server (jackd, dummy driver) for the programs while they
#              are measured; run it under flock /tmp/morvish-clients.lock. The second floor, the
#              same window opening one JACK client before it shows, is measured either way.
set -e
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build-bench}"
runs="${RUNS:-9}"
patches="${PATCHES:-100000}"
settle="${SETTLE:-1.5}"
program="${PROGRAM:-$build/morvish}"
[ -f "$build/CMakeCache.txt" ] ||
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DMORVISH_BENCH=ON >/dev/null
[ "${BUILD:-yes}" = no ] ||
    flock /tmp/morvish-build.lock cmake --build "$build" -j2 --target morvish morvish-empty-window \
        morvish-bench >/dev/null

scratch=$(mktemp -d)
xvfb=""
jackd=""
trap '[ -z "$jackd" ] || kill $jackd 2>/dev/null; [ -z "$xvfb" ] || kill $xvfb 2>/dev/null; rm -rf "$scratch"' EXIT
trap 'exit 1' INT TERM

. bench/private-display.sh
start_display
if [ "${JACK_SERVER:-no}" = yes ]; then
    export JACK_DEFAULT_SERVER="morvish-bench-$$"
    jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$scratch/jackd.log" 2>&1 &
    jackd=$!
    wait_for jackd "$jackd" jack_lsp
fi

# The program keeps its library beside itself when it runs from a writable folder: one copy
# with no library, one beside a large one.
mkdir "$scratch/none" "$scratch/large"
cp "$program" "$scratch/none/morvish"
cp "$program" "$scratch/large/morvish"
awk -v n="$patches" 'BEGIN { printf "[patch]\r\n"; for (i = 0; i < n; i++)
    printf "patch %d=190000007F000040640040404000194B00\r\n", i }' >"$scratch/large/morvish.lib"

rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }

# Appends "microseconds rss-at-show-KiB rss-settled-KiB" to file $1 for a start of "$3..."
# until a visible window titled "$2" exists; fails when the program ends first or shows no
# window within 30 s.
measure() {
    into="$1" title="$2"
    shift 2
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
    shown=$(rss "$pid")
    sleep "$settle"
    settled=$(rss "$pid")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    echo "$(((end - start) / 1000)) $shown $settled" >>"$into"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column() { awk -v c="$2" '{ print $c }' "$1" | median; }

floor() { measure "$1" morvish-empty-window "$build/bench/morvish-empty-window"; }
jackfloor() { measure "$1" morvish-empty-window "$build/bench/morvish-empty-window" --jack; }
none() { measure "$1" "Morvish pad" "$scratch/none/morvish"; }
large() { measure "$1" "Morvish pad" "$scratch/large/morvish"; }

floor "$scratch/warm" # warm the caches
jackfloor "$scratch/warm"
none "$scratch/warm"
large "$scratch/warm"
: >"$scratch/floor"
: >"$scratch/jackfloor"
: >"$scratch/none.runs"
: >"$scratch/large.runs"
i=0
while [ "$i" -lt "$runs" ]; do
    floor "$scratch/floor"
    jackfloor "$scratch/jackfloor"
    none "$scratch/none.runs"
    large "$scratch/large.runs"
    i=$((i + 1))
done

ms() { echo "$1" | awk '{ printf "%.1f ms", $1 / 1000 }'; }
mib() { echo "$1" | awk '{ printf "%.1f MiB", $1 / 1024 }'; }
report() {
    printf '%-36s median %s; resident at show %s, %s s later %s\n' "$1:" "$(ms "$(column "$2" 1)")" \
        "$(mib "$(column "$2" 2)")" "$settle" "$(mib "$(column "$2" 3)")"
}
ratio() { echo "$1 $2" | awk '{ printf "%.2f", $1 / $2 }'; }
echo "runs: $runs of each, interleaved; MIDI: ${MORVISH_MIDI_API:-automatic choice}; JACK server: ${JACK_SERVER:-no}"
report "floor (menu bar, label, combo box)" "$scratch/floor"
report "floor opening one JACK client" "$scratch/jackfloor"
report "Morvish pad, no library" "$scratch/none.runs"
report "Morvish pad, $patches patches ($(stat -c %s "$scratch/large/morvish.lib") bytes)" \
    "$scratch/large.runs"
f=$(column "$scratch/floor" 1) n=$(column "$scratch/none.runs" 1) l=$(column "$scratch/large.runs" 1)
echo "start, no library / floor: $(ratio "$n" "$f") (time), $(ratio "$(column "$scratch/none.runs" 2)" "$(column "$scratch/floor" 2)") (memory at show)"
echo "start, no library / floor opening a JACK client: $(ratio "$n" "$(column "$scratch/jackfloor" 1)") (time)"
echo "start, $patches patches / no library: $(ratio "$l" "$n") (time), $(mib "$(echo "$(column "$scratch/large.runs" 3) $(column "$scratch/none.runs" 3)" | awk '{ print $1 - $2 }')") more once settled"
# The library window's figures, on Qt's offscreen platform.
QT_QPA_PLATFORM=offscreen "$build/bench/morvish-bench" --library-window | grep '^find box'
