#!/usr/bin/env python3
"""Tessaly against the editors installed among vim, mg, nano and kakoune.

Each editor runs as a whole program on a pseudo-terminal of 80x25 over the
same corpus (Debian's Emacs Lisp and Guile sources concatenated, or a
generated LISP corpus when they are absent). Measured, as the terminal sees
it: the time until the first screen shows the file's first line, the peak
memory, the CPU to leave, the CPU used while waiting for a key, and for 300
PgDn and 3,000 Down written at once, and for Down, PgDn and typing (a
letter into the middle of a line) one key at a time, the CPU and the bytes
written to the terminal per key. Keys one at a time go to every editor in
turn, a key to each before the next key, in an order shuffled for each key:
the CPU a key then costs depends on how the machine wakes a program that
waits, and that drifts over minutes, so each editor meets the same drift.
Every editor runs on one CPU and the benchmark on another. Each figure is
the median of the runs; the last column is Tessaly's figure over the best
peer's. `--before OLD` runs a build from before a change beside the one
measured, in the same run, with a ratio column of its own.

    python3 bench/peers.py build/tessaly [--runs 3] [--editors vim,mg] [--before OLD]

This is a benchmark: it takes minutes and is no part of `make test`.
"""

import argparse
import fcntl
import glob
import gzip
import os
import pty
import random
import select
import shutil
import signal
import statistics
import struct
import sys
import termios
import time

COLS, ROWS = 80, 25
TERM = "xterm-256color"
# The corpus starts with this line; the first screen is seen when its end
# reaches the terminal (an editor may draw its cursor over the first
# characters, and no letter is doubled, so none writes it as a repeat).
FIRST_LINE = b";; A Lisp corpus of Debian sources"
MARKER = b"Lisp corpus of Debian sources"
DOWN = b"\x1bOB"  # the keypad-mode cursor key every peer reads
PGDN = b"\x1b[6~"
RIGHT = b"\x1bOC"
F6 = b"\x1b[17~"
tessaly_binaries = set()  # the tessaly binaries as given (and the one before a change), set by main
# What an editor (by its command) needs before it types the letters it is
# given; the others type at once.
INSERT_MODE = {"vim": b"i", "kak": b"i"}
# What turns line numbers on in an editor that can show them in the text
# (mg shows the line number in its mode line only).
NUMBERS_ON = {"vim": b":set number\r", "nano": b"\x1bn",
              "kak": b":add-highlighter global/ number-lines\r"}


def peers(tessaly, before=None):
    """Name, command line (the file goes last) and the keys that leave, none
    of them a lone Esc, which an editor holds back to tell it from a key's
    sequence. With `before`, a build of Tessaly from before a change runs
    beside the one measured."""
    own = [("tessaly", [tessaly], b"\x1bx")]  # Alt-X
    if before:
        own.append(("tessaly-before", [before], b"\x1bx"))
    return own + [
        # Defaults as a user without a vimrc gets them; no swap or viminfo file.
        ("vim", ["vim", "-u", "DEFAULTS", "-i", "NONE", "-n"], b":qa!\r"),
        ("mg", ["mg", "-n"], b"\x18\x03"),
        ("nano", ["nano", "-I"], b"\x18"),
        ("kakoune", ["kak", "-n"], b":q!\r"),
    ]


# ---- corpora ----


def debian_sources():
    """The Emacs Lisp and Guile sources on this machine, in a fixed order."""
    files = sorted(glob.glob("/usr/share/emacs/*/lisp/**/*.el.gz", recursive=True))
    files += sorted(glob.glob("/usr/share/emacs/*/lisp/**/*.el", recursive=True))
    files += sorted(glob.glob("/usr/share/guile/*/**/*.scm", recursive=True))
    return files


def read_source(path):
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rb") as f:
        return f.read()


def generated_lisp(rng):
    """One definition of the shape bench/corpus.h generates."""
    words = ["car", "cdr", "cons", "list", "setq", "let", "cond", "eq", "item", "count",
             "total", "nil", "t", "apply", "mapcar", "x"]

    def form(depth):
        parts = ["(" + rng.choice(words)]
        for _ in range(1 + rng.randrange(4)):
            kind = rng.randrange(10)
            if kind < 3 and depth < 12:
                parts.append(form(depth + 1))
            elif kind == 3:
                parts.append('"say \\"hi\\" to c:\\\\dir"')
            else:
                parts.append(rng.choice(words) + str(rng.randrange(1000)))
        return " ".join(parts) + ")"

    n = rng.randrange(1 << 30)
    body = "".join("  " + form(2) + ("  ; note on this step" if rng.randrange(4) == 0 else "")
                   + "\n" for _ in range(2 + rng.randrange(6)))
    return f";;; Definition number {n}\n(defun fn{n} (a b)\n{body}  nil)\n\n".encode()


def make_corpus(path, size):
    """Writes a corpus of about size bytes (whole lines) starting with MARKER."""
    if os.path.exists(path) and os.path.getsize(path) >= size:
        return
    sources = debian_sources()
    rng = random.Random(12345)
    written = 0
    with open(path + ".part", "wb") as out:
        out.write(FIRST_LINE + b"\n")
        written = len(FIRST_LINE) + 1
        while written < size:
            for src in sources or [None]:
                chunk = read_source(src) if src else generated_lisp(rng)
                if not chunk.endswith(b"\n"):
                    chunk += b"\n"
                out.write(chunk)
                written += len(chunk)
                if written >= size:
                    break
    os.replace(path + ".part", path)


# ---- one editor on a pseudo-terminal ----


class Session:
    """An editor on a pty of COLS x ROWS; counts every byte it writes."""

    def __init__(self, argv, cwd):
        env = dict(os.environ, TERM=TERM, LINES=str(ROWS), COLUMNS=str(COLS), LC_ALL="C.UTF-8")
        env.pop("TMUX", None)
        self.start = time.monotonic()
        pid, fd = pty.fork()
        if pid == 0:
            try:
                if EDITOR_CPU is not None:
                    os.sched_setaffinity(0, {EDITOR_CPU})
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
                os.chdir(cwd)
                os.execvpe(argv[0], argv, env)
            finally:
                os._exit(127)
        self.pid, self.fd = pid, fd
        self.output = 0
        self.tail = b""  # the last bytes read, to find a marker split across reads
        self.usage = None

    def _read(self, timeout):
        """Reads what is there within timeout; False once the pty has closed."""
        r, _, _ = select.select([self.fd], [], [], max(timeout, 0))
        if not r:
            return True
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            return False
        if not data:
            return False
        self.output += len(data)
        self.tail = (self.tail + data)[-4096:]
        return True

    def wait_for(self, needle, timeout=120):
        """Seconds from the start until needle appeared in the output."""
        deadline = time.monotonic() + timeout
        while needle not in self.tail:
            if time.monotonic() > deadline or not self._read(deadline - time.monotonic()):
                raise TimeoutError("never showed its first line")
        return time.monotonic() - self.start

    def write(self, data):
        """Writes all of data, reading the output meanwhile so neither side blocks."""
        view = memoryview(data)
        while view:
            r, w, _ = select.select([self.fd], [self.fd], [], 5)
            if r and not self._read(0):
                raise RuntimeError("the editor went away")
            if w:
                view = view[os.write(self.fd, view[:4096]):]

    def cpu_ns(self):
        """CPU time used so far by every thread, in nanoseconds."""
        total = 0
        for stat in glob.glob(f"/proc/{self.pid}/task/*/schedstat"):
            try:
                with open(stat) as f:
                    total += int(f.read().split()[0])
            except (OSError, ValueError, IndexError):
                pass
        return total

    def peak_kb(self):
        with open(f"/proc/{self.pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        return 0

    def settle(self, quiet=0.3, timeout=120):
        """Waits until the editor writes nothing and uses no CPU for `quiet` s."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            before_out, before_cpu = self.output, self.cpu_ns()
            end = time.monotonic() + quiet
            while time.monotonic() < end:
                if not self._read(end - time.monotonic()):
                    return
            # Well under a millisecond: a timer wake-up, not work.
            if self.output == before_out and self.cpu_ns() - before_cpu < 500_000:
                return
        raise TimeoutError("never settled")

    def answer(self, quiet=0.02, timeout=2):
        """After one key: waits for the first output, then for a pause."""
        before = self.output
        deadline = time.monotonic() + timeout
        while self.output == before and time.monotonic() < deadline:
            if not self._read(deadline - time.monotonic()):
                return
        end = time.monotonic() + quiet
        while time.monotonic() < end:
            seen = self.output
            if not self._read(end - time.monotonic()):
                return
            if self.output != seen:
                end = time.monotonic() + quiet

    def quit(self, keys, timeout=30):
        """Leaves; returns (CPU ns, wall s) from the keys to the exit."""
        cpu = self.cpu_ns()
        t = time.monotonic()
        self.write(keys)
        deadline = t + timeout
        while time.monotonic() < deadline:
            pid, status, usage = os.wait4(self.pid, os.WNOHANG)
            if pid:
                wall = time.monotonic() - t
                self.usage = usage
                os.close(self.fd)
                return (usage.ru_utime + usage.ru_stime) * 1e9 - cpu, wall
            self._read(0.001)
        raise TimeoutError("did not leave")

    def kill(self):
        if self.usage is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
            except (ProcessLookupError, ChildProcessError):
                pass
            try:
                os.close(self.fd)
            except OSError:
                pass


# ---- the workloads ----


def big_file(argv, quit_keys, path, cwd):
    """First screen, peak memory and the cost of leaving on the big file."""
    s = Session(argv + [path], cwd)
    try:
        first = s.wait_for(MARKER)
        s.settle()
        peak = s.peak_kb()
        cpu, wall = s.quit(quit_keys)
        return {"first_screen_ms": first * 1e3, "peak_mb": peak / 1024,
                "leave_cpu_ms": cpu / 1e6, "leave_wall_ms": wall * 1e3}
    finally:
        s.kill()


IDLE_SECONDS = 5  # how long an editor waits for a key, its file shown
# Every editor runs on one CPU and this program on another (None: wherever
# the system puts them). Where a program runs changes what a key costs it
# by a third and more from one start to the next; on the same CPU, beside
# the same driver, the editors meet the same machine.
EDITOR_CPU = None


def at_once(s, keys, count):
    """CPU (µs) and bytes per key for count keys written at once."""
    s.settle()
    cpu, out = s.cpu_ns(), s.output
    s.write(keys * count)
    s.settle()
    return (s.cpu_ns() - cpu) / 1e3 / count, (s.output - out) / count


def keys_file(argv, quit_keys, path, cwd):
    """The key workloads on the middle-sized file."""
    s = Session(argv + [path], cwd)
    try:
        s.wait_for(MARKER)
        r = {}
        s.settle()
        cpu, t = s.cpu_ns(), time.monotonic()
        time.sleep(IDLE_SECONDS)
        r["idle_us"] = (s.cpu_ns() - cpu) / 1e3 / (time.monotonic() - t)
        r["pgdn_burst_us"], r["pgdn_burst_bytes"] = at_once(s, PGDN, 300)
        r["down_burst_us"], r["down_burst_bytes"] = at_once(s, DOWN, 3000)
        # Pages without line numbers on either side: Tessaly shows them by
        # default, and F6 takes them away; no peer shows them by default.
        if argv[0] in tessaly_binaries:
            s.write(F6)
            s.settle()
        _, r["pgdn_plain_bytes"] = in_turn([s], PGDN, 50)[0]
        # And pages with line numbers on every side that can show them.
        numbers_on = F6 if argv[0] in tessaly_binaries else NUMBERS_ON.get(argv[0])
        if numbers_on:
            s.write(numbers_on)
            s.settle()
            _, r["pgdn_numbered_bytes"] = in_turn([s], PGDN, 50)[0]
        s.quit(quit_keys)
        return r
    finally:
        s.kill()


def in_turn(sessions, keys, count):
    """CPU (µs) and bytes per key for each session, count keys one at a
    time, each key to every session in turn. The order of the turn is
    shuffled for each key: an editor that follows one that used much CPU
    finds less of its memory in the caches, so none always follows the
    same one."""
    for s in sessions:
        s.settle()
    cpu = [s.cpu_ns() for s in sessions]
    out = [s.output for s in sessions]
    rng = random.Random(count)
    order = list(sessions)
    for _ in range(count):
        rng.shuffle(order)
        for s in order:
            s.write(keys)
            s.answer()
    for s in sessions:
        s.settle()
    return [((s.cpu_ns() - c) / 1e3 / count, (s.output - o) / count)
            for s, c, o in zip(sessions, cpu, out)]


def keys_in_turn(editors, path, work):
    """Down, PgDn and typing one key at a time, on every editor in turn.
    Down starts on the bottom row, so every Down scrolls one line. Letters
    are typed into the middle of the first line, in sessions of their own;
    the typed keys leave the line shorter than the window is wide, so no
    editor wraps or scrolls it. The sessions are killed: an editor with a
    change would ask about it before leaving."""
    results = {name: {} for name, _, _ in editors}

    def open_all(prepare):
        sessions = []
        for name, argv, _ in editors:
            try:
                s = Session(argv + [path], os.path.join(work, "cwd-" + name))
                sessions.append((name, s))
                s.wait_for(MARKER)
                s.settle()
                s.write(prepare(argv))
            except (TimeoutError, RuntimeError, OSError) as e:
                print(f"{name}: keys one at a time: {e}", file=sys.stderr)
                sessions.pop()[1].kill()
        return sessions

    def measure(sessions, keys, count, us, nbytes):
        got = in_turn([s for _, s in sessions], keys, count)
        for (name, _), (cpu, out) in zip(sessions, got):
            results[name][us], results[name][nbytes] = cpu, out

    phases = (
        (lambda argv: DOWN * ROWS,
         ((DOWN, 100, "down_one_us", "down_one_bytes"),
          (PGDN, 50, "pgdn_one_us", "pgdn_one_bytes"))),
        (lambda argv: INSERT_MODE.get(argv[0], b"") + RIGHT * (len(FIRST_LINE) // 2),
         ((b"x", 40, "type_one_us", "type_one_bytes"),)),
    )
    for prepare, workloads in phases:
        sessions = open_all(prepare)
        try:
            for workload in workloads:
                measure(sessions, *workload)
        except (TimeoutError, RuntimeError, OSError) as e:
            print(f"keys one at a time: {e}", file=sys.stderr)
        finally:
            for _, s in sessions:
                s.kill()
    return results


METRICS = [
    ("first_screen_ms", "first screen, big file (ms)"),
    ("peak_mb", "peak memory, big file (MB)"),
    ("leave_cpu_ms", "CPU to leave, big file (ms)"),
    ("leave_wall_ms", "time to leave, big file (ms)"),
    ("idle_us", "waiting for a key: CPU a second (µs)"),
    ("pgdn_burst_us", "300 PgDn at once: CPU a key (µs)"),
    ("pgdn_burst_bytes", "300 PgDn at once: bytes a key"),
    ("down_burst_us", "3,000 Down at once: CPU a key (µs)"),
    ("down_burst_bytes", "3,000 Down at once: bytes a key"),
    ("down_one_us", "Down one at a time: CPU a key (µs)"),
    ("down_one_bytes", "Down one at a time: bytes a key"),
    ("pgdn_one_us", "PgDn one at a time: CPU a key (µs)"),
    ("pgdn_one_bytes", "PgDn one at a time: bytes a page"),
    ("pgdn_plain_bytes", "PgDn, no line numbers: bytes a page"),
    ("pgdn_numbered_bytes", "PgDn, line numbers on: bytes a page"),
    ("type_one_us", "typing one at a time: CPU a key (µs)"),
    ("type_one_bytes", "typing one at a time: bytes a key"),
]


def fmt(v):
    if v is None:
        return "-"
    return f"{v:,.0f}" if v >= 100 else f"{v:.1f}"


def print_table(results, names, big_mb, mid_mb, kind, keys_only=False):
    print(f"\nCorpus: {kind}; big file {big_mb} MB, key workloads on {mid_mb} MB; "
          f"{COLS}x{ROWS} pty, TERM={TERM}; medians.\n")
    own_names = [n for n in names if n.startswith("tessaly")]
    head = ["work"] + names + [f"{n} / best peer" for n in own_names]
    rows = []
    for key, label in METRICS:
        if keys_only and not key.startswith(("pgdn", "down", "type", "idle")):
            continue
        vals = [results.get(n, {}).get(key) for n in names]
        peer_vals = [(v, n) for v, n in zip(vals, names)
                     if not n.startswith("tessaly") and v is not None]
        ratios = []
        for n in own_names:
            own = results.get(n, {}).get(key)
            ratio = "-"
            if peer_vals and own is not None:
                best, who = min(peer_vals)
                ratio = f"{own / best:.2f}x ({who})" if best > 0 else f"- ({who} 0)"
            ratios.append(ratio)
        rows.append([label] + [fmt(v) for v in vals] + ratios)
    widths = [max(len(r[i]) for r in rows + [head]) for i in range(len(head))]
    line = lambda r: "| " + " | ".join(c.ljust(w) for c, w in zip(r, widths)) + " |"
    print(line(head))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in rows:
        print(line(r))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("tessaly", help="the tessaly binary")
    ap.add_argument("--before", help="a build of tessaly from before a change, measured beside it")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--editors", help="comma-separated subset of tessaly,vim,mg,nano,kakoune")
    ap.add_argument("--big-mb", type=int, default=100)
    ap.add_argument("--mid-mb", type=int, default=10)
    ap.add_argument("--keys-only", action="store_true",
                    help="only the key workloads on the middle-sized file")
    ap.add_argument("--dir", default=os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                  "..", "build", "bench-peers"))
    ap.add_argument("--no-pin", action="store_true",
                    help="let the system place the editors and this program on its CPUs")
    args = ap.parse_args()
    cpus = sorted(os.sched_getaffinity(0))
    if not args.no_pin and len(cpus) >= 2:
        global EDITOR_CPU
        EDITOR_CPU = cpus[-1]
        os.sched_setaffinity(0, {cpus[-2]})

    tessaly = os.path.abspath(args.tessaly)
    before = os.path.abspath(args.before) if args.before else None
    tessaly_binaries.update(b for b in (tessaly, before) if b)
    wanted = args.editors.split(",") if args.editors else None
    editors = []
    for name, argv, quit_keys in peers(tessaly, before):
        if wanted and name not in wanted and not (name == "tessaly-before" and "tessaly" in wanted):
            continue
        if shutil.which(argv[0]) is None:
            print(f"{name}: not installed, skipped", file=sys.stderr)
            continue
        editors.append((name, argv, quit_keys))

    os.makedirs(args.dir, exist_ok=True)
    work = os.path.abspath(args.dir)
    big = os.path.join(work, f"corpus-{args.big_mb}mb.lisp")
    mid = os.path.join(work, f"corpus-{args.mid_mb}mb.lisp")
    if not args.keys_only:
        make_corpus(big, args.big_mb << 20)
    make_corpus(mid, args.mid_mb << 20)
    kind = "Debian Emacs Lisp and Guile sources" if debian_sources() else "generated LISP"
    # Each editor starts in an empty directory of its own, so backup, swap
    # or history files land there and not beside the corpus.
    samples = {}

    def add_samples(name, got):
        for k, v in got.items():
            samples.setdefault(name, {}).setdefault(k, []).append(v)

    for run in range(args.runs):
        for name, argv, quit_keys in editors:
            cwd = os.path.join(work, "cwd-" + name)
            os.makedirs(cwd, exist_ok=True)
            got = {}
            workloads = ((keys_file, mid),)
            if not args.keys_only:
                workloads = ((big_file, big),) + workloads
            for workload, path in workloads:
                try:
                    got.update(workload(argv, quit_keys, path, cwd))
                except (TimeoutError, RuntimeError, OSError) as e:
                    print(f"{name}: {workload.__name__}: {e}", file=sys.stderr)
            add_samples(name, got)
            print(f"run {run + 1}/{args.runs}: {name} done", file=sys.stderr)
        for name, got in keys_in_turn(editors, mid, work).items():
            add_samples(name, got)
        print(f"run {run + 1}/{args.runs}: keys one at a time done", file=sys.stderr)
    results = {n: {k: statistics.median(v) for k, v in m.items()} for n, m in samples.items()}
    print_table(results, [e[0] for e in editors], args.big_mb, args.mid_mb, kind,
                args.keys_only)


if __name__ == "__main__":
    main()
