"""Editing in a real terminal: type a form into a new file, break and join
lines, delete a word, save with F2 and read the file back."""

import os

from run_terminal_tests import check, wait_file
from test_editor import Editor


def test_type_break_join_delete_word_and_save(ctx):
    path = os.path.join(ctx.workdir, "square.lsp")
    e = Editor(ctx, path)
    e.session.literal("(defun junk sq (x) (* x x))")
    e.session.wait_screen("   1: (defun junk sq (x) (* x x))")
    check(e.rows()[0][42] == "*", "no modified mark: %r" % e.rows()[0])
    # Ctrl-T on the j removes the word and its blank.
    e.keys("Home", *(["Right"] * 7), "C-t", wait_for="   1: (defun sq (x) (* x x))\n")
    e.keys("Home", *(["Right"] * 14))
    # Enter before "(*" breaks the line; Backspace at column 1 joins it again.
    e.keys("Enter", wait_for="   2: (* x x))")
    rows = e.rows()
    check(rows[1].rstrip() == "   1: (defun sq (x)", "first line after Enter: %r" % rows[1])
    check(rows[0].startswith("   2:1 "), "cursor not at line 2 column 1: %r" % rows[0])
    e.keys("BSpace", wait_for="   1: (defun sq (x) (* x x))")
    check(e.rows()[2].strip() == "", "joined line still shown: %r" % e.rows()[2])
    check(e.rows()[0].startswith("   1:15 "), "cursor after the join: %r" % e.rows()[0])
    # Break it again and indent the body.
    e.keys("Enter")
    e.session.literal("  ")
    e.session.wait_screen("   2:   (* x x))")
    e.keys("F2")
    text = wait_file(path, lambda t: t.endswith("))\n"))
    check(text == "(defun sq (x) \n  (* x x))\n", "file on disk: %r" % text)


def test_keys_before_an_unknown_sequence_show_without_another_key(ctx):
    # A key and a sequence that means nothing, written at once: what the key
    # did shows though no key comes after the sequence.
    e = Editor(ctx, os.path.join(ctx.workdir, "unknown.lsp"))
    for sent, shown in ((b"z\x1b[99~", "   1: z"), (b"y\x1b[1;20A", "   1: zy")):
        e.session.raw(sent)
        e.session.wait_screen(shown + "\n", timeout=3)
