# Sourced by the bench scripts once they have set $scratch (a temporary folder of their own):
# waits with a deadline, and a private X display.

# Seconds since the epoch, against which each wait's deadline is set.
now() { date +%s; }

# Waits until "$3..." succeeds, for at most 30 s; fails when process $2 ("$1") ends first,
# showing its log "$scratch/$1.log".
wait_for() {
    what=$1 pid=$2
    shift 2
    deadline=$(($(now) + 30))
    until "$@" >/dev/null 2>&1; do
        kill -0 "$pid" 2>/dev/null || { echo "$what ended at start:" >&2; cat "$scratch/$what.log" >&2; exit 1; }
        [ "$(now)" -lt "$deadline" ] || { echo "$what did not start within 30 s" >&2; exit 1; }
        sleep 0.05
    done
}

# Starts Xvfb on a display number it picks itself ($xvfb is its process), and points DISPLAY,
# HOME and the XDG folders at it and at $scratch, so no user setting is read or written.
start_display() {
    # -noreset: the server would reset once its last client left, refusing the next program
    # that connects meanwhile.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$scratch/display" \
        >"$scratch/Xvfb.log" 2>&1 &
    xvfb=$!
    wait_for Xvfb "$xvfb" test -s "$scratch/display"
    export DISPLAY=":$(cat "$scratch/display")" HOME="$scratch" XDG_CONFIG_HOME="$scratch/config"
    export XDG_DATA_HOME="$scratch/data" QT_QPA_PLATFORM=xcb
    # The number is written when the server listens; a client's first connection can still be
    # refused while an earlier server of that number goes away, so wait for one that works.
    wait_for Xvfb "$xvfb" xdotool getdisplaygeometry
}
