"""The editor in a real terminal: the first screen, its colours, the view
toggles, leaving, hostile bytes and resizing."""

import os
import re
import shlex
import shutil
import time
import uuid

from run_terminal_tests import Session, check, check_terminal_restored

# SGR colours tmux reports for the PC palette (capture-pane -e).
YELLOW, LIGHT_BLUE, GREEN, BLUE, DARK_GREY = "93m", "94m", "32m", "34m", "90m"


def foreground_at(coloured, row, text):
    """The foreground code (such as "34m") in effect where text first stands
    on row (from 1) of a capture with colours; the colours carry over from
    the rows above, where the terminal was told them."""
    lines = coloured.split("\n")
    before = "\n".join(lines[:row - 1] + [lines[row - 1].split(text)[0]])
    fg = "39m"
    for params in re.findall(r"\x1b\[([0-9;]*)m", before):
        for p in params.split(";"):
            if p in ("", "0", "39"):
                fg = "39m"
            elif p.isdigit() and (30 <= int(p) <= 37 or 90 <= int(p) <= 97):
                fg = p + "m"
    return fg


class Editor:
    """tessaly running on a file in its own 80x25 pane."""

    def __init__(self, ctx, *args, size=(80, 25), cwd=None, term=None):
        cwd = cwd or ctx.workdir
        command = "cd %s && %s%s" % (shlex.quote(cwd), "env TERM=%s " % term if term else "",
                                      " ".join(shlex.quote(a) for a in [ctx.tessaly, *args]))
        self.session = Session(ctx.tmux, command, ctx.workdir, *size)
        ctx.sessions.append(self.session)
        self.session.wait_screen("Hidden:")

    def rows(self):
        return self.session.lines()

    def coloured_row(self, n):
        return self.session.screen(colours=True).split("\n")[n - 1]

    def keys(self, *names, wait_for=None):
        self.session.keys(*names)
        if wait_for:
            self.session.wait_screen(wait_for)


def sample(ctx):
    """The sample, copied into a folder of the test's own, so that no
    recovery file or emergency copy of an edit lands beside the source or
    meets another test's."""
    if not hasattr(ctx, "sample_path"):
        folder = os.path.join(ctx.workdir, "sample-" + uuid.uuid4().hex[:8])
        os.mkdir(folder)
        ctx.sample_path = os.path.join(folder, "sample.lsp")
        shutil.copyfile(os.path.join(ctx.source_dir, "examples", "sample.lsp"), ctx.sample_path)
    return ctx.sample_path


def test_sample_first_screen(ctx):
    e = Editor(ctx, sample(ctx))
    rows = e.rows()
    check(rows[0].startswith("   1:1  "), "status position: %r" % rows[0])
    check(rows[0][19:25] == "Insert", "status insert field: %r" % rows[0])
    name = sample(ctx)
    shown = name if len(name) <= 36 else "\u2026" + name[-35:]
    check(rows[0][44:].rstrip() == shown, "status name: %r" % rows[0])
    check(rows[1].startswith("   1: ;;; sample.lsp"), "first text row: %r" % rows[1])
    check(rows[24][29:43] == "Editing: FULL ", "mode line: %r" % rows[24])
    check(rows[24][49:56] == "Hidden:", "mode line: %r" % rows[24])
    # Line 11 is "(defvar *stock* nil) ; ...": a depth-1 pair and a comment.
    row11 = e.coloured_row(12)
    check(YELLOW + "(" in row11, "depth 1 parenthesis not yellow: %r" % row11)
    check(DARK_GREY + ";" in row11, "comment not dark grey: %r" % row11)
    check(foreground_at(e.session.screen(colours=True), 12, "11:") == BLUE,
          "gutter not blue: %r" % row11)
    bar = e.session.screen(colours=True).split("\n")[0]
    check("44m" in bar, "status bar not on blue: %r" % bar)


def test_unbalanced_parenthesis_blinks(ctx):
    e = Editor(ctx, sample(ctx))
    e.keys("C-q", "g", wait_for="Goto line #")
    e.keys("300", "Enter", wait_for=" 300:")
    screen = e.session.screen(colours=True)
    check("\x1b[5m" in screen, "no blinking cell for the surplus parenthesis")


def test_view_toggles(ctx):
    e = Editor(ctx, sample(ctx))
    e.keys("F6")
    e.session.wait_screen(";;; sample.lsp")
    check(e.rows()[1].startswith(";;; sample.lsp"), "F6 did not hide the gutter")
    e.keys("F6", wait_for="   1: ;;;")
    e.keys("F7", wait_for="COM")
    rows = e.rows()
    check(rows[24][29:43] == "Editing: Line ", "COM did not switch to line editing")
    check(rows[1].rstrip() == "   1:", "a comment line under COM shows text: %r" % rows[1])
    e.keys("F9", wait_for="COMPRESS")
    check(e.rows()[1].startswith("  11: (defvar"), "COMPRESS: %r" % e.rows()[1])
    e.keys("F8", wait_for="MAT")
    e.keys("F7", "F8", "F9")
    e.session.wait_screen("Editing: FULL ")
    # The top row followed the first visible line; with the filters off every
    # line below it shows again.
    rows = e.rows()
    check(rows[1].startswith("  21: (defun make-item"), "filters off: %r" % rows[1])
    check(rows[3].startswith("  23:   (list"), "filters off: %r" % rows[3])
    window = lambda: "\n".join(e.session.screen(colours=True).split("\n")[1:24])
    check(YELLOW in window(), "no depth colours before Alt-F5")
    e.keys("M-F5")
    time.sleep(0.3)
    check(YELLOW not in window(), "Alt-F5 left depth colours on")
    e.keys("M-F5")
    time.sleep(0.3)
    check(YELLOW in window(), "Alt-F5 did not bring colours back")


def test_leaving_says_farewell_and_restores(ctx):
    # vt100's clear-screen string asks for a padding delay, which is no text.
    for key, term in (("Escape", None), ("M-x", None), ("M-x", "vt100")):
        e = Editor(ctx, sample(ctx), term=term)
        e.keys(key)
        check(e.session.exit_status() == 0, "exit status after %s" % key)
        rows = e.rows()
        check(rows[0] == "Thank you for using Tessaly Ver. 1.0.", "farewell: %r" % rows[0])
        check(all(r.strip() == "" for r in rows[1:]), "screen not cleared after %s" % key)
        check_terminal_restored(e.session)


def test_a_filter_that_would_hide_every_line_is_refused(ctx):
    path = os.path.join(ctx.workdir, "blank.lsp")
    with open(path, "w") as f:
        f.write("\n\n\n")
    e = Editor(ctx, path)
    e.keys("(important work)", "F9")
    e.keys("F7", wait_for=" No line would be left to show.  Press any key...")
    e.keys("Space", wait_for="Editing: FULL ")
    rows = e.rows()
    check(rows[1].startswith("   1: (important work)"), "the text changed: %r" % rows[1])
    check(rows[24][49:].split() == ["Hidden:", "COMPRESS"], "filters: %r" % rows[24])


def test_escape_sequences_in_a_file_stay_cells(ctx):
    path = os.path.join(ctx.workdir, "hostile.lsp")
    with open(path, "wb") as f:
        f.write(b"(a \x1b[2J\x1b]0;title\x07 b)\n\x1b[31mred\x1b[0m\x9b1m\n(z)\n")
    e = Editor(ctx, path)
    rows = e.rows()
    check(rows[0].startswith("   1:1"), "the status line was disturbed: %r" % rows[0])
    check(rows[1].startswith("   1: (a \u2190[2J\u2190]0;title\u2022 b)"),
          "escape bytes not shown as glyphs: %r" % rows[1])
    check(rows[2].startswith("   2: \u2190[31mred\u2190[0m"), "row 2: %r" % rows[2])
    check(rows[3].startswith("   3: (z)"), "row 3: %r" % rows[3])
    check(e.session.show("#{pane_title}") != "title", "a file byte set the title")


def test_resize_repaints(ctx):
    e = Editor(ctx, sample(ctx))
    e.session.resize(60, 15)
    e.session.resize(80, 25)
    time.sleep(0.3)
    e.session.wait_screen("Hidden:")
    rows = e.rows()
    check(rows[1].startswith("   1: ;;; sample.lsp"), "not repainted: %r" % rows[1])
    check(rows[24][49:56] == "Hidden:", "mode line not repainted: %r" % rows[24])


def test_command_line_without_a_terminal(ctx):
    import subprocess
    for flag, expect in (("--help", "Usage: tessaly [FILE]"), ("--version", "Tessaly 1.0")):
        r = subprocess.run([ctx.tessaly, flag], capture_output=True, text=True,
                           stdin=subprocess.DEVNULL)
        check(r.returncode == 0 and expect in r.stdout, "%s: %r" % (flag, r))
    # Without a terminal the editor says why and leaves the terminal alone.
    r = subprocess.run([ctx.tessaly, sample(ctx)], capture_output=True, text=True,
                       stdin=subprocess.DEVNULL)
    check(r.returncode == 1, "status without a terminal: %d" % r.returncode)
    check(r.stdout == "", "wrote to a non-terminal stdout: %r" % r.stdout)
    check("terminal" in r.stderr and r.stderr.count("\n") == 1, "reason: %r" % r.stderr)
