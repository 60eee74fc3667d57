"""The editor fills the terminal it runs in, at any size."""

import os
import time

from run_terminal_tests import check
from test_editor import Editor, sample


def test_fills_a_default_80x24_terminal(ctx):
    e = Editor(ctx, sample(ctx), size=(80, 24))
    rows = e.rows()
    check(rows[23][29:43] == "Editing: FULL ", "mode line not on row 24: %r" % rows[23])
    check(rows[22].startswith("  22: "), "last text row: %r" % rows[22])


def test_large_terminal_and_resize_while_editing(ctx):
    e = Editor(ctx, sample(ctx), size=(120, 40))
    rows = e.rows()
    check(rows[39][49:56] == "Hidden:", "mode line not on row 40: %r" % rows[39])
    check(rows[38].startswith("  38:"), "window not 38 rows: %r" % rows[38])
    e.keys("NPage", "Down", "Down")
    e.session.wait_screen("  40:1  ")
    e.session.resize(80, 25)
    e.session.wait_screen("Editing: FULL ")
    time.sleep(0.2)
    rows = e.rows()
    check(rows[1].startswith("  38:"), "top line not kept: %r" % rows[1])
    check(rows[0].startswith("  40:1  "), "cursor line not kept: %r" % rows[0])
    check(rows[24][29:43] == "Editing: FULL ", "mode line after resize: %r" % rows[24])


def test_resize_while_a_prompt_is_up(ctx):
    e = Editor(ctx, sample(ctx))
    e.keys("C-q", "g", wait_for="Goto line #")
    e.keys("1", "2")
    e.session.wait_screen(" Goto line # 12")
    e.session.resize(100, 30)
    deadline = time.monotonic() + 5
    while time.monotonic() < deadline and not e.rows()[29].startswith(" Goto line # 12"):
        time.sleep(0.05)
    check(e.rows()[29].startswith(" Goto line # 12"), "prompt not redrawn: %r" % e.rows()[29])
    e.keys("0", "Enter")
    e.session.wait_screen(" 120:1  ")
    check(e.rows()[1].startswith(" 120: "), "goto after resize: %r" % e.rows()[1])


def test_too_small_terminal_waits_until_it_grows(ctx):
    e = Editor(ctx, sample(ctx))
    e.session.resize(15, 2)
    # However narrow, the notice says the size it needs.
    e.session.wait_screen("Needs 20x3")
    e.session.resize(60, 2)
    e.session.wait_screen("Terminal too small: Tessaly needs 20x3")
    e.keys("x", "y")  # dropped while the editor cannot be seen
    e.session.resize(80, 25)
    e.session.wait_screen("Hidden:")
    time.sleep(0.2)
    rows = e.rows()
    check(rows[1].startswith("   1: ;;; sample.lsp"), "not back: %r" % rows[1])
    check(rows[0][42] == " ", "keys typed while too small changed the document")
    e.keys("Escape")
    check(e.session.exit_status() == 0, "could not leave after growing back")


def test_the_file_name_takes_the_status_lines_room(ctx):
    # 71 columns of name: whole at 160 columns, its end behind an ellipsis at 80.
    name = "n" * 60 + "-\u65e5\u672c\u8a9e.lsp"
    with open(os.path.join(ctx.workdir, name), "w") as f:
        f.write("(a)\n")
    e = Editor(ctx, name, size=(160, 30), cwd=ctx.workdir)
    e.keys("C-k")
    e.session.wait_screen("^K")
    rows = e.rows()
    check(rows[0][44:].rstrip() == name, "name at 160 columns: %r" % rows[0])
    check(rows[0][26:28] == "^K", "pending Ctrl-K: %r" % rows[0])
    e.keys("h")
    e.session.resize(80, 25)
    shown = "\u2026" + "n" * 24 + "-\u65e5\u672c\u8a9e.lsp"
    e.session.wait_screen(shown)
    rows = e.rows()
    check(rows[0][44:] == shown, "name at 80 columns: %r" % rows[0])
    check(rows[0][26:28] == "  ", "Ctrl-K still pending: %r" % rows[0])
