"""Hang-up and termination in a real terminal: unsaved changes go to NAME.save,
the terminal is given back, and without changes nothing is written."""

import os
import re
import shlex
import signal
import subprocess
import time
import uuid

from run_terminal_tests import Session, check, check_terminal_restored, wait_file
from test_editor import Editor


def editor_pid(ctx, path, timeout=5.0):
    """The editor's process: its command line is the binary and the unique path
    (the sh around it names the path too, but does not start with the binary)."""
    pattern = "^" + re.escape("%s %s" % (ctx.tessaly, path)) + "$"
    deadline = time.monotonic() + timeout
    while True:
        r = subprocess.run(["pgrep", "-f", pattern], capture_output=True, text=True)
        pids = r.stdout.split()
        if len(pids) == 1:
            return int(pids[0])
        check(time.monotonic() < deadline, "editor process not found: %r" % pids)
        time.sleep(0.05)


def document(ctx, content):
    path = os.path.join(ctx.workdir, "doc-%s.lsp" % uuid.uuid4().hex[:8])
    with open(path, "wb") as f:
        f.write(content)
    return path


def signal_after_edit(signame, number):
    def test(ctx):
        content = b"(defun f (x)\r\n  (* x 2))\r\n"
        path = document(ctx, content)
        e = Editor(ctx, path)
        e.session.literal("zq")
        e.session.wait_screen("   1: zq(defun")
        check(e.rows()[0][42] == "*", "no modified mark: %r" % e.rows()[0])
        os.kill(editor_pid(ctx, path), number)
        status = e.session.exit_status()
        check(status == 128 + number, "exit status %d after %s" % (status, signame))
        check_terminal_restored(e.session)
        with open(path + ".save", "rb") as f:
            copy = f.read()
        check(copy == b"zq" + content, "%s.save holds %r" % (path, copy))
        with open(path, "rb") as f:
            check(f.read() == content, "the document itself was changed")
        # The notice may wrap at the pane's edge: look at the rows joined.
        notice = "saved to %s.save" % path
        joined = "".join(e.session.lines())
        check(notice in joined, "no notice %r on the screen:\n%s" % (notice, e.session.screen()))
    test.__name__ = "test_%s_saves_unsaved_changes" % signame.lower()
    return test


test_sighup_saves_unsaved_changes = signal_after_edit("SIGHUP", signal.SIGHUP)
test_sigterm_saves_unsaved_changes = signal_after_edit("SIGTERM", signal.SIGTERM)


def test_signal_without_changes_writes_nothing(ctx):
    for number in (signal.SIGHUP, signal.SIGTERM):
        path = document(ctx, b"(a)\n")
        e = Editor(ctx, path)
        os.kill(editor_pid(ctx, path), number)
        status = e.session.exit_status()
        check(status == 128 + number, "exit status %d after signal %d" % (status, number))
        check_terminal_restored(e.session)
        check(not os.path.exists(path + ".save"), "a .save file appeared without changes")


def test_a_vanished_terminal_without_a_hang_up_signal_saves(ctx):
    # In a session of its own the editor gets no SIGHUP when the pane goes:
    # it sees only its input closing, and must end as a hang-up would
    # rather than spin on the dead terminal.
    content = b"(defun f (x)\n  (* x 2))\n"
    path = document(ctx, content)
    command = "cd %s && setsid -w %s %s" % (
        shlex.quote(ctx.workdir), shlex.quote(ctx.tessaly), shlex.quote(path))
    session = Session(ctx.tmux, command, ctx.workdir)
    ctx.sessions.append(session)
    session.wait_screen("Hidden:")
    session.literal("zq")
    session.wait_screen("   1: zq(defun")
    pid = editor_pid(ctx, path)
    session.close()
    try:
        copy = wait_file(path + ".save", lambda t: t.endswith("\n")).encode()
        check(copy == b"zq" + content, "%s.save holds %r" % (path, copy))
        deadline = time.monotonic() + 5.0
        while os.path.exists("/proc/%d" % pid) and time.monotonic() < deadline:
            time.sleep(0.05)
        check(not os.path.exists("/proc/%d" % pid), "the editor still runs")
    finally:
        if os.path.exists("/proc/%d" % pid):
            os.kill(pid, signal.SIGKILL)
