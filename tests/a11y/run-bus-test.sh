#!/bin/sh
# Runs a program (the bus test, "$@") as a screen reader's user would: on a private X display,
# with a private session bus and the accessibility bus on it, and Qt's accessibility on.
set -e
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
xvfb="" bus_pid="" launcher=""
cleanup() {
    [ -n "$launcher" ] && kill "$launcher" 2>/dev/null || true
    [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT INT TERM
. "$here/../../bench/private-display.sh"
start_display

mkdir -m 700 "$scratch/run"
export XDG_RUNTIME_DIR="$scratch/run"
# The session bus, then the accessibility bus that its launcher starts and names on it.
dbus-daemon --session --fork --nopidfile --print-address=3 --print-pid=4 \
    3>"$scratch/bus-address" 4>"$scratch/bus-pid" >"$scratch/dbus.log" 2>&1
bus_pid=$(cat "$scratch/bus-pid")
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$scratch/bus-address")
export DBUS_SESSION_BUS_ADDRESS
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$scratch/at-spi.log" 2>&1 &
launcher=$!
wait_for at-spi "$launcher" dbus-send --session --dest=org.a11y.Bus --print-reply \
    /org/a11y/bus org.a11y.Bus.GetAddress

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
"$@"
