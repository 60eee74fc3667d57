"""Recovery files in a real terminal: the editor killed at random moments
(while keys arrive, while a recovery file is written, during F2) comes back
with every change up to its last recovery write, and with nothing that was
never typed. TESSALY_KILL_SEED sets the seed."""

import os
import random
import re
import shlex
import signal
import time

from run_terminal_tests import Session, check

TIMEOUT = 8.0


class Killable:
    """tessaly on one file in its own pane, with its process id."""

    def __init__(self, ctx, path, wait_for="Hidden:"):
        self.ctx = ctx
        command = "cd %s && exec %s %s" % (shlex.quote(ctx.workdir), shlex.quote(ctx.tessaly),
                                           shlex.quote(path))
        self.pid_file = os.path.join(ctx.workdir, "pid-%d" % len(ctx.sessions))
        self.session = Session(ctx.tmux, "echo $$ > %s; %s" % (shlex.quote(self.pid_file),
                                                               "sh -c %s" % shlex.quote(command)),
                               ctx.workdir)
        ctx.sessions.append(self.session)
        self.session.wait_screen(wait_for, timeout=TIMEOUT)
        self.pid = self.editor_pid()

    def editor_pid(self):
        """The editor: the one child of the sh that started it."""
        with open(self.pid_file) as f:
            sh = int(f.read())
        deadline = time.monotonic() + TIMEOUT
        while True:
            kids = children(sh)
            if len(kids) == 1:
                return kids[0]
            check(time.monotonic() < deadline, "no editor under sh %d: %r" % (sh, kids))
            time.sleep(0.02)

    def kill(self, with_writer):
        """SIGKILL for the editor, and for the recovery write that runs when
        with_writer. Returns the writers left running."""
        writers = children(self.pid)
        os.kill(self.pid, signal.SIGKILL)
        for w in writers if with_writer else []:
            try:
                os.kill(w, signal.SIGKILL)
            except ProcessLookupError:
                pass
        status = self.session.exit_status(timeout=TIMEOUT)
        check(status == 128 + signal.SIGKILL, "exit status %d after SIGKILL" % status)
        return [] if with_writer else writers


def children(pid):
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            return [int(p) for p in f.read().split()]
    except FileNotFoundError:
        return []


def running(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        return False


def recovery_path(path):
    folder, leaf = os.path.split(path)
    return os.path.join(folder, "." + leaf + ".tsr")


def recovered_size(path):
    """The byte count in the recovery file's header, or -1 when there is none."""
    try:
        with open(recovery_path(path), "rb") as f:
            head = f.read(200)
    except FileNotFoundError:
        return -1
    m = re.search(rb"\nbytes (\d{20})\n", head)
    check(m is not None, "no byte count in the recovery file's header: %r" % head)
    return int(m.group(1))


def writing(path):
    """A recovery write's temporary file stands beside the document."""
    folder, leaf = os.path.split(path)
    stem = "." + leaf + ".tsr-"
    return any(n.startswith(stem) for n in os.listdir(folder))


def wait_until(ready, what, timeout=TIMEOUT):
    deadline = time.monotonic() + timeout
    while not ready():
        check(time.monotonic() < deadline, "never: %s" % what)
        time.sleep(0.002)


def letters(rng, n):
    return "".join(rng.choice("abcdefghijklmnopqrstuvwxyz ") for _ in range(n))


def test_killed_editor_recovers_every_change_up_to_its_last_recovery_write(ctx):
    seed = int(os.environ.get("TESSALY_KILL_SEED", "20270104"))
    rng = random.Random(seed)
    path = os.path.join(ctx.workdir, "big.lsp")
    # Large enough that a recovery write takes a moment to land a kill in.
    body = "".join("(defun f%d (x) (list x %d))\n" % (i, i * i) for i in range(100000))
    with open(path, "w") as f:
        f.write(body)
    for moment in ("typing", "writing", "F2"):
        with open(path) as f:
            original = f.read()
        where = "seed %d, killed while %s" % (seed, moment)
        e = Killable(ctx, path)
        typed = ""
        # A pause writes the recovery file; it holds all typed so far.
        chunk = letters(rng, rng.randint(5, 60))
        e.session.literal(chunk)
        typed += chunk
        e.session.wait_screen("   1: " + typed)
        wait_until(lambda: recovered_size(path) == len(original) + len(typed),
                   "a recovery write after a pause (%s)" % where)
        # More keys than a write waits for, typed in bursts.
        for _ in range(rng.randint(1, 3)):
            chunk = letters(rng, rng.randint(100, 400))
            e.session.literal(chunk)
            typed += chunk
        if moment == "typing":
            time.sleep(rng.uniform(0, 0.05))
        elif moment == "writing":
            wait_until(lambda: writing(path), "a recovery write (%s)" % where)
        else:
            # Every key taken (the cursor after the last), so F2 itself is cut short.
            e.session.wait_screen("   1:%d " % (len(typed) + 1))
            e.session.keys("F2")
            time.sleep(rng.uniform(0, 0.03))
        confirmed = recovered_size(path) - len(original)
        left = e.kill(with_writer=rng.random() < 0.5)
        # A write that outlives the editor ends whole, or not at all.
        wait_until(lambda: not any(running(w) for w in left), "the writer ended (%s)" % where)

        if os.path.exists(recovery_path(path)):
            e = Killable(ctx, path, wait_for="Recover unsaved changes from")
            e.session.keys("y")
            e.session.wait_screen("Hidden:")
            e.session.keys("F2")
            e.session.wait_screen(" Saved ")
        with open(path) as f:
            now = f.read()
        check(now.endswith(original), "text of the file lost (%s)" % where)
        got = now[:len(now) - len(original)]
        check(typed.startswith(got), "recovered text that was never typed (%s): %r" % (where, got))
        check(len(got) >= confirmed,
              "lost %d characters written to the recovery file (%s)" % (confirmed - len(got), where))
        check(confirmed >= 0 or got == typed,
              "a save that deleted the recovery file did not write every key (%s)" % where)
        check(not os.path.exists(recovery_path(path)), "the recovery file stayed after F2")
