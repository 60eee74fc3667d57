"""The structural keys in a real terminal, in Emacs Lisp: Alt-Right (as the
terminal sends Alt with a cursor key, in both forms) goes over a form, Alt-W wraps it,
Alt-B turns balanced typing on, and Ctrl-U takes each edit back."""

import os

from run_terminal_tests import check
from test_editor import Editor


def test_alt_right_alt_w_and_alt_b_and_ctrl_u_takes_them_back(ctx):
    path = os.path.join(ctx.workdir, "forms.el")
    with open(path, "w") as f:
        f.write("(a b) c\n")
    e = Editor(ctx, path)
    e.session.wait_screen("   1: (a b) c")
    e.keys("M-Right", wait_for="   1:6 ")
    e.keys("Home", "M-w", wait_for="   1: ((a b)) c")
    check(e.rows()[0].startswith("   1:2 "), "cursor after Alt-W: %r" % e.rows()[0])
    e.keys("M-b", wait_for="Balanced")
    e.session.literal("(")
    e.session.wait_screen("   1: (()(a b)) c")
    e.keys("C-u", wait_for="   1: ((a b)) c")
    e.keys("C-u", wait_for="   1: (a b) c")
    # Esc in front of the cursor key's own sequence is Alt-Right too.
    e.keys("Home")
    e.session.raw(b"\x1b\x1b[C")
    e.session.wait_screen("   1:6 ")
