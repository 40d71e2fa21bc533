#!/usr/bin/python3
"""Runs the program under Orca, Debian's screen reader, and checks what Orca says.

Started by tests/a11y/run-bus-test.sh (private display, session bus and accessibility bus, HOME
and the XDG folders in a scratch folder) with the program to run:
    run-bus-test.sh orca_test.py PROGRAM
Orca speaks through speech-dispatcher and espeak-ng, whose sound goes to libao's null driver.
What Orca speaks is read from its debug log, written to a pseudo-terminal: on a terminal the
log is written line by line, into a plain file only in large blocks. Keys go to the window
through xdotool. Every process started here is stopped here, Orca before speech-dispatcher.
Exits with 77 (a skipped test) when Orca or the speech packages are not installed.
"""
import os
import pty
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

SKIPPED = 77
PACKAGES = "orca speech-dispatcher speech-dispatcher-espeak-ng espeak-ng"
ESPEAK_MODULE = "/usr/lib/speech-dispatcher-modules/sd_espeak-ng"


class Speech:
    """What Orca says, line by line from its debug log, with the time each line came."""

    # The text, then the voice it is spoken in: "SPEECH OUTPUT: 'text' {'established': ...}".
    PATTERN = re.compile(r"SPEECH OUTPUT: '(.*?)'(?: *\{.*\})?$")

    def __init__(self, fd, log_path):
        self._fd = fd
        self._log = open(log_path, "w", encoding="utf-8", errors="replace")
        self._lock = threading.Lock()
        self._said = []  # (time, text)
        self._thread = threading.Thread(target=self._read, daemon=True)
        self._thread.start()

    def _read(self):
        pending = b""
        while True:
            try:
                chunk = os.read(self._fd, 65536)
            except OSError:  # the terminal is closed when Orca ends
                break
            if not chunk:
                break
            pending += chunk
            *lines, pending = pending.split(b"\n")
            for raw in lines:
                line = raw.decode("utf-8", "replace").rstrip("\r")
                self._log.write(line + "\n")
                self._log.flush()
                found = self.PATTERN.search(line)
                if found and found.group(1).strip():
                    with self._lock:
                        self._said.append((time.monotonic(), found.group(1).strip()))

    def mark(self):
        with self._lock:
            return len(self._said)

    def since(self, mark):
        with self._lock:
            return [text for _, text in self._said[mark:]]

    def wait(self, mark, pattern, timeout=15.0, settle=0.8):
        """Waits for a phrase matching `pattern` said after `mark`, then until Orca has been
        quiet for `settle` seconds; returns every phrase said after `mark`."""
        deadline = time.monotonic() + timeout
        found = False
        while time.monotonic() < deadline:
            if not found:
                found = any(re.search(pattern, text) for text in self.since(mark))
            if found:
                with self._lock:
                    last = self._said[-1][0]
                if time.monotonic() - last >= settle:
                    break
            time.sleep(0.05)
        return found, self.since(mark)


def stop(process, name, timeout=5.0):
    if process is None or process.poll() is not None:
        return
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        print("%s did not stop on SIGTERM; killed" % name, flush=True)
        process.kill()
        process.wait()


def wait_until(condition, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.1)
    raise SystemExit("%s: not within %d s" % (what, timeout))


def other_orcas():
    found = subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"],
                           capture_output=True, text=True)
    return found.stdout.split()


def set_up_speech(home):
    """A private speech-dispatcher set-up: espeak-ng, its sound to libao's null driver."""
    with open(os.path.join(home, ".libao"), "w") as f:
        f.write("default_driver=null\nquiet\n")
    conf = os.path.join(home, "speech-dispatcher")
    os.makedirs(os.path.join(conf, "modules"), exist_ok=True)
    os.makedirs(os.path.join(home, "speechd-log"), exist_ok=True)
    shutil.copy("/etc/speech-dispatcher/modules/espeak-ng.conf", os.path.join(conf, "modules"))
    with open(os.path.join(conf, "speechd.conf"), "w") as f:
        f.write('LogLevel 3\nLogDir "%s"\nAudioOutputMethod "libao"\n'
                'AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"\n'
                'DefaultModule espeak-ng\nDefaultLanguage "en"\n'
                % os.path.join(home, "speechd-log"))
    return conf


def key(*names):
    subprocess.run(["xdotool", "key", "--delay", "80"] + list(names), check=True)


def main():
    if len(sys.argv) != 2:
        raise SystemExit("usage: orca_test.py PROGRAM")
    program = sys.argv[1]
    missing = [p for p in ("orca", "speech-dispatcher", "xdotool") if not shutil.which(p)]
    if not os.path.exists(ESPEAK_MODULE):
        missing.append("speech-dispatcher-espeak-ng")
    if missing:
        print("SKIPPED: the Orca test needs %s, which cannot be installed here "
              "(scripts/deps test installs %s)" % (", ".join(missing), PACKAGES), flush=True)
        return SKIPPED

    home = os.environ["HOME"]  # the scratch folder of run-bus-test.sh
    env = dict(os.environ, GSETTINGS_BACKEND="memory", NO_AT_BRIDGE="0")
    speechd = orca = window = None
    failures = []
    try:
        conf = set_up_speech(home)
        socket = os.path.join(os.environ["XDG_RUNTIME_DIR"], "speech-dispatcher", "speechd.sock")
        speechd = subprocess.Popen(
            ["speech-dispatcher", "--run-single", "--timeout", "0", "--config-dir", conf,
             "--pid-file", os.path.join(home, "speechd.pid")],
            env=env, stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(home, "speechd.err"), "w"))
        wait_until(lambda: os.path.exists(socket) or speechd.poll() is not None, 30,
                   "speech-dispatcher's socket")
        if speechd.poll() is not None:
            raise SystemExit("speech-dispatcher ended at start")

        # Orca refuses to start beside another Orca of the same user; never replace that one.
        wait_until(lambda: not other_orcas(), 120, "another Orca of this user to end")
        master, slave = pty.openpty()
        orca = subprocess.Popen(
            ["orca", "--debug-file=/dev/stdout"], env=env, stdin=subprocess.DEVNULL,
            stdout=slave, stderr=open(os.path.join(home, "orca.err"), "w"))
        os.close(slave)
        speech = Speech(master, os.path.join(home, "orca-debug.log"))
        found, said = speech.wait(0, r"Screen reader on", timeout=60, settle=0.3)
        if not found:
            raise SystemExit("Orca did not start speaking: %r" % said)

        mark = speech.mark()
        window = subprocess.Popen([program], env=env,
                                  stdout=open(os.path.join(home, "program.log"), "w"),
                                  stderr=subprocess.STDOUT)
        # Without a window manager the window has the keyboard once it is given the focus.
        ids = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^Morvish pad$"],
                             capture_output=True, text=True, timeout=60).stdout.split()
        if not ids:
            raise SystemExit("the window did not show")
        subprocess.run(["xdotool", "windowfocus", "--sync", ids[0]], check=True)
        found, said = speech.wait(mark, r"Continuous Update", timeout=30)
        print("window shown:", said, flush=True)
        if not found:
            failures.append("the window's focused check box was not announced: %r" % said)

        def step(keys, pattern, what):
            mark = speech.mark()
            key(*keys)
            found, said = speech.wait(mark, pattern)
            print("%-24s %r" % (what + ":", said), flush=True)
            if not found:
                failures.append("%s: expected /%s/, Orca said %r" % (what, pattern, said))
            return said

        said = step(["F6"], r"^EA-1 Part 1 .+ slider", "F6 onto a field")
        value = None
        for text in said:
            m = re.search(r"^EA-1 Part 1 .+ slider (\d+)", text)
            if m:
                value = int(m.group(1))
        if value is None:
            failures.append("F6: no value said for the field")
        else:
            step(["Up"], r"^%d\b" % (value + 1), "Up on the field")

        # Tab from the field on until the channel box of EA-1 Part 1.
        heard = []
        for _ in range(16):
            mark = speech.mark()
            key("Tab")
            _, said = speech.wait(mark, r".", timeout=5)
            heard.append(said)
            if any("EA-1 Part 1 channel" in text for text in said):
                break
        print("%-24s %r" % ("Tab onto a channel box:", heard[-1]), flush=True)
        m = re.search(r"EA-1 Part 1 channel combo box\W+(\d+)\b", " ".join(heard[-1]))
        if not m:
            failures.append("Tab onto the channel box: expected its name, role and channel, "
                            "Orca said %r" % heard[-1])
        else:
            shown = int(m.group(1))
            step(["Down"], r"^%d\b" % (shown + 1), "Down on the channel box")
            step(["Up"], r"^%d\b" % shown, "Up on the channel box")

        # On through the focus chain to the first library button.
        heard = []
        for _ in range(20):
            mark = speech.mark()
            key("Tab")
            _, said = speech.wait(mark, r".", timeout=5)
            heard.append(said)
            if any(re.search(r"^(Store|Recall) .+ push button", t) for t in said):
                break
        print("%-24s %r" % ("Tab onto a library button:", heard[-1]), flush=True)
        if not any(re.search(r"^Store EA-1 Part 1 push button", t) for t in heard[-1]):
            failures.append("library button: expected 'Store EA-1 Part 1 push button', "
                            "Orca said %r" % heard[-1])

        def refocus(pattern, what):
            mark = speech.mark()
            subprocess.run(["xdotool", "windowfocus", "--sync", ids[0]], check=True)
            found, said = speech.wait(mark, pattern)
            print("%-24s %r" % (what + ":", said), flush=True)
            if not found:
                failures.append("%s: expected /%s/, Orca said %r" % (what, pattern, said))

        def until(keys, pattern, what, tries=16):
            """Presses `keys` until Orca says something matching `pattern`."""
            for _ in range(tries):
                mark = speech.mark()
                key(*keys)
                _, said = speech.wait(mark, r".", timeout=5, settle=0.5)
                if any(re.search(pattern, text) for text in said):
                    print("%-24s %r" % (what + ":", said), flush=True)
                    return True
            failures.append("%s: Orca never said /%s/" % (what, pattern))
            return False

        # Learn arms the focused field: its description says so.
        step(["F6"], r"^EA-1 Part 1 .+ slider", "F6 back onto a field")
        step(["ctrl+shift+l"], r"armed for learn", "Learn on the field")
        step(["ctrl+shift+l"], r".", "Learn off")

        # Explore from the group menu: Space marks and unmarks the variant, said at once.
        step(["shift+F10"], r".", "Shift+F10, the group menu")
        if until(["Down"], r"^Explore EA-1 Part 1", "down to Explore"):
            step(["Return"], r"^Variants", "Explore opens")
            step(["Down"], r"^Variant 2", "Down to a variant")
            said = step(["space"], r"(?<!not )checked", "Space marks the variant")
            if any("not checked" in text for text in said):
                failures.append("Space marks the variant: Orca said 'not checked': %r" % said)
            step(["space"], r"not checked", "Space unmarks it")
            step(["Escape"], r".", "Escape closes Explore")
        # With no window manager, the window closed leaves the keyboard with no window.
        refocus(r"EA-1 Part 1 Porta slider", "back in the main window")

        # Morph from the held sound to the one edited from it: the slider's name and value.
        step(["ctrl+h"], r".", "Hold as A")
        step(["Up"], r"^\d+", "Up on the field again")
        step(["alt+m"], r".", "Alt+M, the MIDI menu")
        if until(["Down"], r"^Morph", "down to Morph"):
            step(["Return"], r"Morph", "Morph opens")
            # Orca names the slider by its label, and reads what it morphs as its description.
            step(["alt+p"], r"^Position:? slider 0\b", "Alt+P onto the slider")
            step(["Right"], r"^1\b", "Right on the slider")
            step(["Escape"], r".", "Escape closes Morph")
        refocus(r".", "back in the main window")

        everything = speech.since(0)
        if any("Button1" in text for text in everything):
            failures.append("Orca spoke of Button1: %r" % everything)
    finally:
        stop(window, "the program")
        stop(orca, "Orca")
        stop(speechd, "speech-dispatcher")
    if failures:
        for failure in failures:
            print("FAILED:", failure, flush=True)
        print("Orca's debug log, speech-dispatcher's log: %s" % home, flush=True)
        return 1
    print("PASSED", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
