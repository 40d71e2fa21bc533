#!/bin/sh
# The program's processor time while idle on a private JACK server, against a bare
# jack_midi_dump client on the same server in the same run. Both run SECONDS_IDLE seconds
# (default 60) after settling; prints each one's share of one core.
#   BUILD_DIR  build folder with the program (default build-bench)
set -e
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build-bench}"
idle="${SECONDS_IDLE:-60}"
[ -f "$build/CMakeCache.txt" ] ||
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DMORVISH_BENCH=ON >/dev/null
flock /tmp/morvish-build.lock cmake --build "$build" -j2 --target morvish >/dev/null

scratch=$(mktemp -d)
server="morvish-idle-$(id -u)"
pids=""
cleanup() {
    for p in $pids; do kill "$p" 2>/dev/null || true; done
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# Waits until "$3..." succeeds, for at most 30 s; fails when process $2 ("$1") ends first.
wait_for() {
    what=$1 pid=$2
    shift 2
    deadline=$(($(date +%s) + 30))
    until "$@" >/dev/null 2>&1; do
        kill -0 "$pid" 2>/dev/null || { echo "$what ended at start:" >&2; cat "$scratch/$what.log" >&2; exit 1; }
        [ "$(date +%s)" -lt "$deadline" ] || { echo "$what did not start within 30 s" >&2; exit 1; }
        sleep 0.1
    done
}

# A display of its own: Xvfb picks a free number and writes it once it takes connections.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" \
    >"$scratch/Xvfb.log" 2>&1 &
xvfb=$!
pids="$xvfb"
jackd --no-realtime -n "$server" -d dummy -r 48000 -p 256 >"$scratch/jackd.log" 2>&1 &
jackd=$!
pids="$pids $jackd"
wait_for Xvfb "$xvfb" test -s "$scratch/display"
export DISPLAY=":$(cat "$scratch/display")" HOME="$scratch" XDG_CONFIG_HOME="$scratch/config"
export XDG_DATA_HOME="$scratch/data" QT_QPA_PLATFORM=xcb
export JACK_DEFAULT_SERVER="$server" JACK_NO_START_SERVER=1 MORVISH_MIDI_API=jack
# The number is written when the server listens; a client's first connection can still be
# refused while an earlier server of that number goes away, so wait for one that works.
wait_for Xvfb "$xvfb" xdotool getdisplaygeometry
wait_for jackd "$jackd" jack_lsp

jack_midi_dump >/dev/null 2>&1 &
dump=$!
pids="$pids $dump"
"$build/morvish" >/dev/null 2>&1 &
program=$!
pids="$pids $program"
sleep 5 # start-up done

# Clock ticks of user and system time used so far.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
p0=$(ticks "$program")
d0=$(ticks "$dump")
sleep "$idle"
p1=$(ticks "$program")
d1=$(ticks "$dump")
hz=$(getconf CLK_TCK)
echo "idle for $idle s on JACK server $server (dummy driver, 256 frames at 48 kHz)"
echo "Morvish pad:    $(echo "$p0 $p1 $hz $idle" | awk '{ printf "%.2f%% of a core (%.2f s)", 100 * ($2 - $1) / $3 / $4, ($2 - $1) / $3 }')"
echo "jack_midi_dump: $(echo "$d0 $d1 $hz $idle" | awk '{ printf "%.2f%% of a core (%.2f s)", 100 * ($2 - $1) / $3 / $4, ($2 - $1) / $3 }')"
