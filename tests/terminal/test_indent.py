"""Indenting in a real terminal, in Emacs Lisp: Tab, Enter, Alt-Q (sent as
ESC q) and Ctrl-K I, each taken back whole by one Ctrl-U."""

import os

from run_terminal_tests import check
from test_editor import Editor

FORM = "(defun f (x)\n(let ((y x))\n(g y)))\n(h)\n"
AS_IS = ["   1: (defun f (x)", "   2: (let ((y x))", "   3: (g y)))", "   4: (h)"]
INDENTED = ["   1: (defun f (x)", "   2:   (let ((y x))", "   3:     (g y)))", "   4: (h)"]


def editor_on(ctx, leaf, text):
    path = os.path.join(ctx.workdir, leaf)
    with open(path, "w") as f:
        f.write(text)
    return Editor(ctx, path)


def text_rows(e, n):
    return [r.rstrip() for r in e.rows()[1:1 + n]]


def wait_rows(e, expected):
    e.session.wait_screen("\n".join(expected) + "\n")


def test_tab_indents_the_line_and_ctrl_u_takes_it_back(ctx):
    e = editor_on(ctx, "tab.el", FORM)
    e.keys("Down", "Tab", wait_for="   2:   (let ((y x))")
    check(e.rows()[0].startswith("   2:3 "), "cursor after Tab: %r" % e.rows()[0])
    e.keys("C-u")
    wait_rows(e, AS_IS)


def test_enter_indents_the_new_line_and_ctrl_u_takes_it_back(ctx):
    e = editor_on(ctx, "enter.el", "(defun f (x)\n")
    e.keys("End", "Enter", wait_for="   2:3 ")
    e.session.literal("x)")
    e.session.wait_screen("   2:   x)")
    e.keys("C-u", "C-u", wait_for="   1:13 ")
    check(text_rows(e, 2) == ["   1: (defun f (x)", ""], "after undo: %r" % text_rows(e, 2))


def test_alt_q_indents_the_form_and_ctrl_u_takes_it_back(ctx):
    e = editor_on(ctx, "form.el", FORM)
    e.keys("Down", "Down", "M-q")
    wait_rows(e, INDENTED)
    check(e.rows()[0].startswith("   3:5 "), "cursor after Alt-Q: %r" % e.rows()[0])
    e.keys("C-u")
    wait_rows(e, AS_IS)


def test_ctrl_k_i_indents_the_block_and_ctrl_u_takes_it_back(ctx):
    e = editor_on(ctx, "block.el", FORM)
    e.keys("Down", "C-k", "b", "Down", "End", "C-k", "k", "C-k", "i")
    wait_rows(e, INDENTED)
    e.keys("C-u")
    wait_rows(e, AS_IS)
