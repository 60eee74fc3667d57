"""What the command line prints without a terminal, on a pipe: a hostile
name or argument never brings a control byte along."""

import os
import subprocess

from run_terminal_tests import check

# Sets the title, clears the screen, writes the clipboard, then an 8-bit CSI.
HOSTILE = b"\x1b]0;owned\x07\x1b[2J\x1b]52;c;aGk=\x07\x9b31m"
ESCAPED = b"\\e]0;owned\\a\\e[2J\\e]52;c;aGk=\\a\\x9b31m"


def raw_controls(data):
    return [b for b in data if (b < 0x20 and b != 0x0A) or 0x7F <= b < 0xA0]


def test_messages_escape_control_bytes_of_names(ctx):
    name = os.path.join(os.fsencode(ctx.workdir), HOSTILE + b".el")
    with open(name, "wb") as f:
        f.write(b"(a\n")
    missing = os.path.join(os.fsencode(ctx.workdir), HOSTILE + b"-none.el")
    tessaly = os.fsencode(ctx.tessaly)
    runs = [
        ([b"--check", name, missing], 2),
        ([b"+12" + HOSTILE, name], 2),
        ([b"--syntax", HOSTILE, name], 2),
        ([b"--syntax=" + HOSTILE, name], 2),
        ([b"--" + HOSTILE, name], 2),
    ]
    for args, status in runs:
        r = subprocess.run([tessaly, *args], capture_output=True, stdin=subprocess.DEVNULL)
        said = r.stdout + r.stderr
        check(r.returncode == status, "%r: status %d" % (args, r.returncode))
        check(not raw_controls(said), "%r printed raw control bytes: %r" % (args, said))
        check(ESCAPED in said, "%r did not show the name escaped: %r" % (args, said))
    r = subprocess.run([tessaly, b"--check", name, missing], capture_output=True)
    check(r.stdout == name.replace(HOSTILE, ESCAPED) + b":1:1: '(' is not closed\n",
          "stdout: %r" % r.stdout)
    check(r.stderr == b"tessaly: " + missing.replace(HOSTILE, ESCAPED) +
          b": No such file or directory\n", "stderr: %r" % r.stderr)
