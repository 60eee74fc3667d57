"""UTF-8 text, tabs and pastes in a real terminal: what tmux shows of a file
with tabs and wide characters, typed characters outside ASCII, a bracketed
paste, the paste mode given back on leaving, and a wide character erased from
a prompt."""

import os
import time
import unicodedata

from run_terminal_tests import check, check_terminal_restored, wait_file
from test_editor import Editor, foreground_at


def display_expand(line, tab=8):
    """expand(1) by display columns: a wide character takes two."""
    out, column = "", 0
    for ch in line:
        if ch == "\t":
            spaces = tab - column % tab
            out += " " * spaces
            column += spaces
        else:
            out += ch
            column += 2 if unicodedata.east_asian_width(ch) in "WF" else 1
    return out


LINES = [
    "(defun f (x)\t; tab after code",
    "\t(let ((\u03bb 1))\t\u2026)",
    "\t\t\"\u6f22\u5b57\tk\u00e9\"",
    "a\tbc\tdef\tg",
]


def write_sample(ctx, name="chars.lsp"):
    path = os.path.join(ctx.workdir, name)
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(LINES) + "\n")
    return path


def test_utf8_tabs_and_wide_characters_show_as_expand_does(ctx):
    for tab in (8, 4):
        e = Editor(ctx, "--tab-width", str(tab), write_sample(ctx))
        e.session.wait_screen("   4: a")
        rows = e.rows()
        for n, line in enumerate(LINES, start=1):
            want = ("%4d: " % n) + display_expand(line, tab)
            check(rows[n].rstrip() == want.rstrip(),
                  "tab width %d, row %d: %r, not %r" % (tab, n, rows[n], want))
        # End on line 3 counts display columns in the status line.
        e.keys("Down", "Down", "End")
        width = len(display_expand(LINES[2], tab)) + 2  # two wide characters
        e.session.wait_screen("   3:%-3d" % (width + 1))
        e.keys("Escape")
        check(e.session.exit_status() == 0, "did not leave")


def test_typing_e_acute_and_lambda_saves_their_bytes(ctx):
    path = os.path.join(ctx.workdir, "typed.lsp")
    e = Editor(ctx, path)
    e.session.literal("(\u00e9 \u03bb)")
    e.session.wait_screen("   1: (\u00e9 \u03bb)")
    e.keys("Left", "Left", "BSpace", wait_for="   1: (\u00e9\u03bb)")
    e.keys("F2")
    text = wait_file(path, lambda t: t.endswith("\n"))
    check(text.encode("utf-8") == b"(\xc3\xa9\xce\xbb)\n", "file on disk: %r" % text)


def test_bracketed_paste_keeps_tabs_and_line_breaks(ctx):
    path = os.path.join(ctx.workdir, "pasted.lsp")
    e = Editor(ctx, path)
    e.keys("F8")  # MAT on: a paste with a line break is refused
    ctx.tmux.run("set-buffer", "-b", "t", "(a\tb)\n  (c \u03bb)")
    ctx.tmux.run("paste-buffer", "-p", "-b", "t", "-t", e.session.name)
    e.session.wait_screen("line breaks")
    e.keys("Space")
    e.keys("F8", wait_for="Editing: FULL")
    ctx.tmux.run("paste-buffer", "-p", "-b", "t", "-t", e.session.name)
    e.session.wait_screen("   2:   (c \u03bb)")
    check(e.rows()[1].startswith("   1: (a      b)"), "first pasted line: %r" % e.rows()[1])
    e.keys("F2")
    text = wait_file(path, lambda t: t.endswith("\n"))
    check(text == "(a\tb)\n  (c \u03bb)\n", "file on disk: %r" % text)


def test_leaving_turns_bracketed_paste_off(ctx):
    e = Editor(ctx, write_sample(ctx))
    e.keys("Escape")
    check(e.session.exit_status() == 0, "did not leave")
    check_terminal_restored(e.session)
    # The shell's sleep now reads the terminal: an unbracketed paste echoes
    # as it is, a bracketed one with its marks.
    ctx.tmux.run("set-buffer", "-b", "after", "XYZZY")
    ctx.tmux.run("paste-buffer", "-p", "-b", "after", "-t", e.session.name)
    screen = e.session.wait_screen("XYZZY")
    check("200~" not in screen, "still in bracketed-paste mode:\n%s" % screen)


def test_a_space_with_a_mark_takes_the_colour_before_it(ctx):
    # A space carrying a combining mark counts as a blank: after a
    # parenthesis it is drawn in the parenthesis's colours, and so is its
    # mark, as in the row drawn whole and in the row painted cell by cell.
    path = os.path.join(ctx.workdir, "mark.lsp")
    with open(path, "w", encoding="utf-8") as f:
        f.write("(a) \u0301b\n")
    e = Editor(ctx, path)
    coloured = e.session.screen(colours=True)
    row = next(i for i, line in enumerate(e.rows(), 1) if "(a)" in line)
    check(foreground_at(coloured, row, " \u0301") == foreground_at(coloured, row, ")"),
          "the marked space is not in the parenthesis's colour: %r" % coloured.split("\n")[row - 1])



def test_backspace_over_a_wide_character_in_a_prompt(ctx):
    e = Editor(ctx, os.path.join(ctx.workdir, "prompt.lsp"))
    e.keys("C-q", "f", wait_for="Search for:")
    e.session.literal("a\u65e5\u672c")
    e.session.wait_screen(" Search for: a\u65e5\u672c")
    e.keys("BSpace")
    # The reply's row is redrawn over both cells of the character taken away.
    deadline = time.monotonic() + 5
    while "\u672c" in e.session.screen() and time.monotonic() < deadline:
        time.sleep(0.02)
    row = e.session.screen().split("\n")[24]
    check(row.rstrip() == " Search for: a\u65e5", "the prompt row: %r" % row)
    e.keys("Enter", wait_for="Options (B U W R N G):")
    e.keys("Enter", wait_for="Search string not found")


def test_byte_order_mark_and_form_feed_in_a_dialect(ctx):
    path = os.path.join(ctx.workdir, "paged.el")
    data = b"\xef\xbb\xbf(a)\n\x0c ;c\n(b)\n"
    with open(path, "wb") as f:
        f.write(data)
    e = Editor(ctx, path)
    e.session.wait_screen("   3: (b)")
    rows = e.rows()
    check(rows[1].rstrip() == "   1: (a)", "the mark shows: %r" % rows[1])
    check(rows[2].rstrip() == "   2: ^L ;c", "the form feed: %r" % rows[2])
    coloured = e.session.screen(colours=True)
    check(foreground_at(coloured, 3, "^L") == foreground_at(coloured, 3, ";c"),
          "^L is not in the comment colour")
    e.keys("Down", "Right", wait_for="   2:3 ")
    e.keys("Up", "Home", "F2")
    e.keys("Escape")
    check(e.session.exit_status() == 0, "did not leave")
    with open(path, "rb") as f:
        check(f.read() == data, "saved bytes differ")


def test_every_combining_mark_reaches_the_terminal(ctx):
    # A mark on a question mark (a character literal) and four marks on one
    # character show as the file has them.
    path = os.path.join(ctx.workdir, "marks.el")
    lines = ["(list ?\u0301 ?e)", "(\"\u0e01\u0e34\u0e48\u0e4c\" e\u0301\u0323\u0308\u0302)"]
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    e = Editor(ctx, path)
    screen = e.session.wait_screen("   2: ")
    missing = [n for n, line in enumerate(lines, start=1) if ("%4d: " % n) + line not in screen]
    check(not missing, "rows %s: %r" % (missing, e.rows()[1:3]))
