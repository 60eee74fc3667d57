#!/usr/bin/env python3
"""Terminal tests: run programs in a private tmux server (80x25, TERM=tmux-256color,
UTF-8 locale), type keys at them and read the screen back.

usage: run_terminal_tests.py TESSALY SOURCE_DIR [--list] [TEST_NAME ...]

Each test is a function named test_*; naming tests on the command line runs only
those. The last line is "N passed, M failed"; the exit status is non-zero when a
test failed.
"""

import importlib
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import traceback
import uuid

WIDTH, HEIGHT = 80, 25
TIMEOUT = 5.0     # seconds to wait for any expected screen or file
POLL = 0.02


class Tmux:
    """One private tmux server; every test runs in a session of its own."""

    def __init__(self):
        self.socket = "tessaly-test-%d-%s" % (os.getpid(), uuid.uuid4().hex[:8])

    def run(self, *args, check=True):
        result = subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", *args],
                                capture_output=True, text=True)
        if check and result.returncode != 0:
            raise AssertionError("tmux %s failed: %s" % (" ".join(args), result.stderr.strip()))
        return result.stdout

    def kill_server(self):
        self.run("kill-server", check=False)


class Session:
    """A program running in an 80x25 pane. It runs inside sh, which afterwards
    records its exit status and the terminal's stty settings, so a test can check
    that the program gave the terminal back in its normal mode."""

    def __init__(self, tmux, command, workdir, width=WIDTH, height=HEIGHT):
        self.tmux = tmux
        self.name = "s" + uuid.uuid4().hex[:8]
        self.status_file = os.path.join(workdir, self.name + ".status")
        self.stty_file = os.path.join(workdir, self.name + ".stty")
        # sh then stays, so the pane keeps its screen and cursor state for checking.
        script = "%s; echo EXIT=$? > %s; stty -a > %s; exec sleep 3600" % (
            command, shlex.quote(self.status_file), shlex.quote(self.stty_file))
        tmux.run("new-session", "-d", "-s", self.name, "-x", str(width), "-y", str(height),
                 "-e", "TERM=tmux-256color", "-e", "LANG=C.UTF-8", "-e", "LC_ALL=C.UTF-8",
                 "sh", "-c", script)

    def keys(self, *names):
        """Keys by tmux name (C-s, F5, M-x, Escape) or literal text."""
        self.tmux.run("send-keys", "-t", self.name, *names)

    def literal(self, text):
        self.tmux.run("send-keys", "-t", self.name, "-l", text)

    def raw(self, data):
        """Bytes exactly as a terminal would send them, in one write."""
        self.tmux.run("send-keys", "-t", self.name, "-H", *("%02x" % b for b in data))

    def screen(self, colours=False):
        args = ["capture-pane", "-p", "-t", self.name]
        if colours:
            args.append("-e")
        return self.tmux.run(*args)

    def lines(self):
        return self.screen().split("\n")

    def show(self, fmt):
        return self.tmux.run("display-message", "-p", "-t", self.name, fmt).strip()

    def wait_screen(self, text, timeout=TIMEOUT):
        deadline = time.monotonic() + timeout
        while True:
            screen = self.screen()
            if text in screen:
                return screen
            if time.monotonic() > deadline:
                raise AssertionError("screen never showed %r; it shows:\n%s" % (text, screen))
            time.sleep(POLL)

    def exit_status(self, timeout=TIMEOUT):
        """The program's exit status as sh saw it (128 + n after signal n)."""
        text = wait_file(self.status_file, lambda t: t.endswith("\n"), timeout)
        return int(text.strip().split("=", 1)[1])

    def stty_after(self):
        return wait_file(self.stty_file, lambda t: "speed" in t and t.endswith("\n"))

    def resize(self, width, height):
        self.tmux.run("resize-window", "-t", self.name, "-x", str(width), "-y", str(height))

    def close(self):
        self.tmux.run("kill-session", "-t", self.name, check=False)


def wait_file(path, ready, timeout=TIMEOUT):
    deadline = time.monotonic() + timeout
    while True:
        try:
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            if ready(text):
                return text
        except FileNotFoundError:
            text = None
        if time.monotonic() > deadline:
            raise AssertionError("%s never became ready; it holds %r" % (path, text))
        time.sleep(POLL)


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def check_terminal_restored(session):
    stty = session.stty_after().split()
    for flag in ("icanon", "echo", "isig", "ixon", "icrnl"):
        check(flag in stty, "stty after the program lacks %s:\n%s" % (flag, " ".join(stty)))
    check(session.show("#{alternate_on}") == "0", "the alternate screen is still on")
    check(session.show("#{cursor_flag}") == "1", "the cursor is still hidden")
    check(session.show("#{mouse_any_flag}") == "0", "mouse reporting is still on")


# ---- key_echo: the terminal backend on its own ----

class KeyEcho:
    """key_echo logs each key it reads as "code" or "0 scan"; '!' ends it."""

    def __init__(self, ctx, *args, size=(WIDTH, HEIGHT)):
        self.log = os.path.join(ctx.workdir, "keys-%s.log" % uuid.uuid4().hex[:8])
        command = " ".join(shlex.quote(a) for a in [ctx.key_echo, self.log, *args])
        self.session = Session(ctx.tmux, command, ctx.workdir, *size)
        ctx.sessions.append(self.session)
        wait_file(self.log, lambda t: "ready\n" in t)
        self.session.wait_screen("key_echo ready")
        self.seen = 0

    def pid(self):
        with open(self.log) as f:
            return int(f.readline().split()[1])

    def logged(self):
        with open(self.log) as f:
            lines = f.read().split("\n")
        return lines[lines.index("ready") + 1:-1]

    def expect(self, expected, timeout=TIMEOUT):
        """The next keys logged are exactly `expected` (strings like "19", "0 45")."""
        deadline = time.monotonic() + timeout
        while len(self.logged()) < self.seen + len(expected) and time.monotonic() < deadline:
            time.sleep(POLL)
        time.sleep(0.1)  # anything extra, such as stray bytes of a sequence, shows up now
        got = self.logged()[self.seen:]
        self.seen += len(got)
        check(got == expected, "expected keys %s, got %s" % (expected, got))


def test_control_keys_arrive_as_codes(ctx):
    k = KeyEcho(ctx)
    # Flow control, signal and literal-next keys must not be eaten by the tty.
    k.session.keys("C-s", "C-q", "C-c", "C-z", "C-v", "C-y", "C-\\", "C-o")
    k.expect(["19", "17", "3", "26", "22", "25", "28", "15"])
    k.session.keys("BSpace", "C-h", "Enter", "Tab", "a", "~")
    k.expect(["8", "8", "13", "9", "97", "126"])


def test_function_keys(ctx):
    k = KeyEcho(ctx)
    k.session.keys(*("F%d" % n for n in range(1, 11)))
    k.expect(["0 %d" % scan for scan in range(59, 69)])
    k.session.keys("M-F5", "M-x", "M-X")
    k.expect(["0 108", "0 45", "0 45"])


def test_cursor_keys(ctx):
    k = KeyEcho(ctx)
    k.session.keys("Home", "Up", "PPage", "Left", "Right", "End", "Down", "NPage", "IC", "DC")
    k.expect(["0 %d" % scan for scan in (71, 72, 73, 75, 77, 79, 80, 81, 82, 83)])
    k.session.keys("C-Left", "C-Right", "C-End", "C-NPage", "C-Home", "C-PPage")
    k.expect(["0 %d" % scan for scan in (115, 116, 117, 118, 119, 132)])


def test_sequences_of_other_terminals(ctx):
    k = KeyEcho(ctx)
    forms = [b"\x1b[A", b"\x1bOD", b"\x1b[1;5D", b"\x1b[5D", b"\x1bOd", b"\x1b[[A",
             b"\x1b[[E", b"\x1b[11~", b"\x1b[7~", b"\x1b[5^", b"\x1bx",
             b"\x1b\x1b[15~", b"\x1b\x1b[A", b"\x1b\x1bOB"]
    for form in forms:
        k.session.raw(form)
        time.sleep(0.05)
    # An Esc in front of a key's sequence holds Alt: Alt-F5, Alt-Up, Alt-Down.
    k.expect(["0 72", "0 75", "0 115", "0 115", "0 115", "0 59", "0 63", "0 59", "0 71",
              "0 132", "0 45", "0 108", "0 152", "0 160"])


def test_lone_escape(ctx):
    k = KeyEcho(ctx)
    k.session.keys("Escape")
    k.expect(["27"])
    k.session.keys("a")
    k.expect(["97"])


def test_unknown_sequences_are_swallowed(ctx):
    k = KeyEcho(ctx)
    for form in (b"\x1b[99~", b"\x1b[<0;10;5M", b"\x1b[1;20A", b"\x1b[I", b"\x1bOE"):
        k.session.raw(form)
        k.session.keys("z")
        k.expect(["122"])


def test_normal_exit_restores_terminal(ctx):
    k = KeyEcho(ctx)
    k.session.literal("!")
    check(k.session.exit_status() == 0, "key_echo did not exit with 0")
    k.session.wait_screen("key_echo done")
    check_terminal_restored(k.session)


def signal_test(signame, number):
    def test(ctx):
        k = KeyEcho(ctx)
        os.kill(k.pid(), number)
        status = k.session.exit_status()
        check(status == 128 + number, "exit status %d, not death by %s" % (status, signame))
        check_terminal_restored(k.session)
    test.__name__ = "test_%s_restores_terminal" % signame.lower()
    return test


for _name, _number in (("SIGTERM", 15), ("SIGHUP", 1), ("SIGINT", 2), ("SIGSEGV", 11),
                       ("SIGABRT", 6)):
    globals()["test_%s_restores_terminal" % _name.lower()] = signal_test(_name, _number)


def test_terminate_hook_runs_on_sigterm(ctx):
    k = KeyEcho(ctx, "--hook")
    os.kill(k.pid(), 15)
    check(k.session.exit_status() == 7, "the hook did not end the program")
    check("hook 15" in k.logged(), "hook not called with 15: %s" % k.logged())
    check_terminal_restored(k.session)


def test_crash_restores_terminal(ctx):
    k = KeyEcho(ctx)
    k.session.literal("#")  # key_echo writes through a null pointer
    status = k.session.exit_status()
    check(status == 128 + 11, "exit status %d, not death by SIGSEGV" % status)
    check_terminal_restored(k.session)


def cp437_row(first):
    """The glyphs of bytes first..first+31 as key_echo --glyphs lays them out."""
    raw = bytes(range(first, first + 32))
    if first == 0:
        low = (" \u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640"
               "\u266a\u266b\u263c\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191"
               "\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc")
        glyphs = low
    else:
        glyphs = raw.decode("cp437")
        if first == 96:
            glyphs = glyphs[:31] + "\u2302"
    return " ".join(glyphs).rstrip()


def test_every_byte_is_one_visible_glyph(ctx):
    k = KeyEcho(ctx, "--glyphs")
    lines = k.session.lines()
    for row in range(8):
        got = lines[2 + row].rstrip()
        want = cp437_row(32 * row)
        check(got == want.rstrip("\u00a0").rstrip(),
              "glyph row %d:\n got %r\nwant %r" % (row, got, want))
    check(all(len(line) <= WIDTH for line in lines), "a line is wider than the screen")


def test_cell_attributes_become_colours(ctx):
    k = KeyEcho(ctx, "--glyphs")
    screen = k.session.screen(colours=True)
    # Byte 0x1E is drawn in attribute 0x1E: yellow (bright brown) on blue.
    check("\x1b[93m\x1b[44m\u25b2" in screen or "\x1b[44m\x1b[93m\u25b2" in screen
          or "\x1b[93;44m\u25b2" in screen,
          "yellow on blue not found:\n%r" % screen.split("\n")[2])
    # Byte 0x8F (attribute 0x8F) blinks white on black.
    row = screen.split("\n")[6]
    check("\x1b[5m" in row or ";5m" in row or ";5;" in row, "no blinking cell:\n%r" % row)


def test_resize_keeps_running_and_repaints(ctx):
    k = KeyEcho(ctx, "--glyphs")
    k.session.resize(40, 10)
    k.session.keys("a")
    k.expect(["97"])
    screen = k.session.screen()
    check("last key: 97" in screen, "small screen shows:\n%s" % screen)
    k.session.resize(WIDTH, HEIGHT)
    k.session.keys("b")
    k.expect(["98"])
    lines = k.session.lines()
    check(lines[0].startswith("last key: 98"), "row 1 after resize: %r" % lines[0])
    check(lines[9].rstrip() == cp437_row(224), "glyph row lost after resize: %r" % lines[9])
    k.session.literal("!")
    check(k.session.exit_status() == 0, "key_echo failed after resizing")


def test_small_terminal_at_start(ctx):
    k = KeyEcho(ctx, "--glyphs", size=(30, 8))
    k.session.keys("C-Left")
    k.expect(["0 115"])
    lines = k.session.lines()
    check(lines[0].startswith("last key: 0 115"), "row 1: %r" % lines[0])
    check(lines[3].rstrip() == cp437_row(32)[:30].rstrip(), "cut glyph row: %r" % lines[3])
    k.session.literal("!")
    check(k.session.exit_status() == 0, "key_echo failed in a small terminal")


# ---- runner ----

class Context:
    def __init__(self, tessaly, source_dir, tmux, workdir):
        self.tessaly = os.path.abspath(tessaly)
        self.source_dir = os.path.abspath(source_dir)
        self.key_echo = os.path.join(os.path.dirname(self.tessaly), "key_echo")
        self.tmux = tmux
        self.workdir = workdir
        self.sessions = []


def all_tests():
    """The test_* functions of this file and of every test_*.py beside it."""
    found = [(name, fn) for name, fn in globals().items()
             if name.startswith("test_") and callable(fn)]
    here = os.path.dirname(os.path.abspath(__file__))
    sys.path.insert(0, here)
    for leaf in sorted(os.listdir(here)):
        if leaf.startswith("test_") and leaf.endswith(".py"):
            module = importlib.import_module(leaf[:-3])
            found += [(name, fn) for name, fn in vars(module).items()
                      if name.startswith("test_") and callable(fn)]
    return found


def run_one(argv, tmux, workdir, fn):
    """Runs one test; returns None when it passed, else what went wrong. Each
    test has a folder of its own: what one leaves there (a recovery file,
    an emergency copy) meets no other."""
    ctx = Context(argv[1], argv[2], tmux, tempfile.mkdtemp(prefix=fn.__name__[:40] + "-",
                                                            dir=workdir))
    try:
        check(os.access(ctx.key_echo, os.X_OK), "key_echo not built next to tessaly")
        fn(ctx)
        return None
    except Exception as e:  # a failing test reports and the run goes on
        if not isinstance(e, AssertionError):
            traceback.print_exc()
        return str(e)
    finally:
        for s in ctx.sessions:
            s.close()


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip())
        return 2
    tests = all_tests()
    wanted = [a for a in argv[3:] if not a.startswith("--")]
    if "--list" in argv[3:]:
        for name, _ in tests:
            print(name)
        return 0
    if wanted:
        unknown = [w for w in wanted if w not in dict(tests)]
        if unknown:
            print("no such test: %s" % ", ".join(unknown))
            return 2
        tests = [(n, f) for n, f in tests if n in wanted]
    if shutil.which("tmux") is None:
        print("tmux not found")
        return 2

    tmux = Tmux()
    workdir = tempfile.mkdtemp(prefix="tessaly-term-")
    # The editor's emergency copy falls back to the home directory: here it
    # is a folder of the run's own, as it is for the programs tmux starts.
    os.environ["HOME"] = os.path.join(workdir, "home")
    os.mkdir(os.environ["HOME"])
    passed = failed = 0
    try:
        for name, fn in tests:
            # A test is tried a second time before it counts as failed: the
            # tests wait on a real terminal, and a loaded machine can miss a
            # deadline once. A second failure is a real one.
            error = run_one(argv, tmux, workdir, fn)
            if error is not None:
                print("RETRY %s: %s" % (name, error))
                error = run_one(argv, tmux, workdir, fn)
            if error is None:
                print("PASS %s" % name)
                passed += 1
            else:
                print("FAIL %s: %s" % (name, error))
                failed += 1
            sys.stdout.flush()
    finally:
        tmux.kill_server()
        shutil.rmtree(workdir, ignore_errors=True)
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
