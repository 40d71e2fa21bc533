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
xvfb=""
cleanup() {
    for p in $xvfb $pids; do kill "$p" 2>/dev/null || true; done
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

. bench/private-display.sh
jackd --no-realtime -n "$server" -d dummy -r 48000 -p 256 >"$scratch/jackd.log" 2>&1 &
jackd=$!
pids="$pids $jackd"
start_display
export JACK_DEFAULT_SERVER="$server" JACK_NO_START_SERVER=1 MORVISH_MIDI_API=jack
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
