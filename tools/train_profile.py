#!/usr/bin/env python3
"""Runs an editor built to record a profile through a scripted session: the
keys a user presses most (moving, paging, typing, deleting), one at a time
on an 80x25 pseudo-terminal over a long Lisp file, then leaves. The build
then optimises the editor for the code this session ran.

    train_profile.py EDITOR SAMPLE WORKDIR

A session that goes wrong leaves a partial profile or none: the build goes
on, and the editor is optimised without it."""

import fcntl
import os
import pty
import select
import struct
import sys
import termios
import time

ROWS, COLS = 25, 80
UP, DOWN, RIGHT, LEFT = b"\x1bOA", b"\x1bOB", b"\x1bOC", b"\x1bOD"
PGUP, PGDN, HOME, END = b"\x1b[5~", b"\x1b[6~", b"\x1bOH", b"\x1bOF"
BACKSPACE, ENTER, DELETE = b"\x7f", b"\r", b"\x1b[3~"
LEAVE, EXIT_UNSAVED = b"\x1bx", b"E"


def session():
    """The keys, in the order a user might press them."""
    keys = [DOWN] * 300 + [UP] * 60 + [PGDN] * 150 + [PGUP] * 40
    keys += [RIGHT] * 30 + [LEFT] * 10 + [END, HOME]
    for _ in range(6):
        keys += [bytes([c]) for c in b"(defun twice (x) (* 2 x))"] + [ENTER]
        keys += [DOWN] * 3 + [BACKSPACE] * 8 + [DELETE] * 4 + [UP]
    return keys + [PGDN] * 20 + [DOWN] * 50


def read_until_quiet(fd, quiet, limit):
    """Reads the editor's output until it pauses for `quiet` seconds."""
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], quiet)
        if not ready:
            return True
        try:
            if not os.read(fd, 65536):
                return False
        except OSError:
            return False
    return True


def main():
    editor, sample, workdir = sys.argv[1:4]
    path = os.path.join(workdir, "session.lsp")
    with open(sample, "rb") as f:
        text = f.read()
    with open(path, "wb") as f:
        f.write(text * 40)
    env = dict(os.environ, TERM="xterm-256color", LC_ALL="C.UTF-8")
    env.pop("TMUX", None)
    pid, fd = pty.fork()
    if pid == 0:
        try:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
            os.execve(editor, [editor, path], env)
        finally:
            os._exit(127)
    try:
        read_until_quiet(fd, 0.3, 20)
        for key in session() + [LEAVE]:
            os.write(fd, key)
            read_until_quiet(fd, 0.005, 2)
        os.write(fd, EXIT_UNSAVED)
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            done, _ = os.waitpid(pid, os.WNOHANG)
            if done:
                return
            read_until_quiet(fd, 0.05, 0.5)
        print("train_profile: the editor did not leave", file=sys.stderr)
    except OSError as e:
        print(f"train_profile: the session broke off: {e}", file=sys.stderr)
    try:
        os.kill(pid, 9)
        os.waitpid(pid, 0)
    except OSError:
        pass


if __name__ == "__main__":
    try:
        main()
    except Exception as e:  # no profile, no failed build
        print(f"train_profile: no session: {e}", file=sys.stderr)
