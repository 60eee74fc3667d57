"""Find, replace, repeat and mark all in a real terminal, on the sample file."""

import os
import shutil

from run_terminal_tests import check
from test_editor import Editor, sample

MARK = "\x1b[30m\x1b[42m"  # a mark: black on green
MATCH = "\x1b[97m\x1b[45m"  # the match found: white on magenta
HIDDEN = "\x1b[30m"  # comment text under COM: black on black
SELECTED = "\x1b[30m\x1b[46m"  # an offered reply: black on cyan
NOT_FOUND = " Search string not found!   Press any key to continue..."


def ask(e, letter, *replies, options="U", wait_for=None):
    """Ctrl-Q, the command letter, then one reply and Enter per prompt; find
    and replace then take the options (U, either case, unless told)."""
    e.keys("C-q", letter, wait_for="Search for:")
    asks_options = letter in "fa"
    for i, reply in enumerate(replies):
        if reply:
            e.session.literal(reply)
        last = i == len(replies) - 1
        e.keys("Enter", wait_for=None if last and asks_options else
               wait_for if last else "Replace with:")
    if asks_options:
        e.session.wait_screen("Options (B U W R N G):")
        if options:
            e.session.literal(options)
        e.keys("Enter", wait_for=wait_for)


def text_row(e, prefix):
    """The screen row (from 1) of the text row that starts with prefix."""
    return next(i for i, r in enumerate(e.rows()[1:], 2) if r.startswith(prefix))


def copy_of_sample(ctx):
    path = os.path.join(os.path.dirname(sample(ctx)), "shop.lsp")
    shutil.copyfile(sample(ctx), path)
    return path


def test_find_and_repeat(ctx):
    e = Editor(ctx, sample(ctx))
    # Line 27 lies below the window: it becomes the top row, cursor on the match.
    ask(e, "f", "ITEM-COUNT", wait_for="  27:8 ")
    rows = e.rows()
    check(rows[1].startswith("  27: (defun item-count (item)"), "top row: %r" % rows[1])
    check(e.session.show("#{cursor_x},#{cursor_y}") == "13,1", "cursor not on the match")
    # Ctrl-L goes on after the cursor; line 30 is inside the window, which stays.
    e.keys("C-l", wait_for="  30:12 ")
    check(e.rows()[1].startswith("  27:"), "the window moved: %r" % e.rows()[1])
    check(e.session.show("#{cursor_x},#{cursor_y}") == "17,4", "cursor not on line 30's match")


def test_find_wraps_and_only_a_text_found_nowhere_is_not_found(ctx):
    e = Editor(ctx, sample(ctx))
    e.keys("C-x", "C-x", wait_for="   3:1 ")
    ask(e, "f", ";;; sample", wait_for=" Search wrapped.")  # only in line 1
    check(e.rows()[0].startswith("   1:1 "), "not on line 1: %r" % e.rows()[0])
    ask(e, "f", ";;; nowhere", wait_for=NOT_FOUND)
    e.keys("Space", wait_for="Hidden:")
    rows = e.rows()
    check(rows[0].startswith("   1:1 "), "the cursor moved: %r" % rows[0])
    check(NOT_FOUND not in e.session.screen(), "the notice stayed")


def test_the_match_found_shows_in_its_colour_until_the_next_key(ctx):
    e = Editor(ctx, sample(ctx))
    # Backwards from the start wraps to the last *cash* (line 254).
    ask(e, "f", "*cash*", options="B", wait_for=" 254:3 ")
    row = text_row(e, " 254:")
    check(MATCH + "*cash*" in e.coloured_row(row), "match not shown: %r" % e.coloured_row(row))
    e.keys("Right", wait_for=" 254:4 ")
    e.session.wait_screen("Hidden:")
    check(MATCH not in e.session.screen(colours=True), "the match colour stayed")


def test_replace_and_repeat(ctx):
    e = Editor(ctx, copy_of_sample(ctx))
    ask(e, "a", "*CASH", "*cash-x", options="UN", wait_for="*cash-x*")
    rows = e.rows()
    check(rows[13].startswith("  13: (defvar *cash-x* 0)"), "line 13: %r" % rows[13])
    check(rows[0][42] == "*", "no modified mark: %r" % rows[0])
    check(rows[0].startswith("  13:9 "), "cursor not on the replacement: %r" % rows[0])
    # The repeat goes on after the replacement: line 72, below the window,
    # comes to the top row.
    e.keys("C-l", wait_for="(incf *cash-x*")
    rows = e.rows()
    check(rows[1].startswith("  72:   (incf *cash-x* amount))"), "line 72: %r" % rows[1])
    check(rows[0].startswith("  72:9 "), "cursor not on the replacement: %r" % rows[0])
    check("*cash-x-x*" not in e.session.screen(), "the replacement was matched again")


def test_the_replace_question_and_a_global_replace_undone_in_one_step(ctx):
    e = Editor(ctx, copy_of_sample(ctx))
    before = e.rows()
    # G: from the document's start, asking at each match, shown in its colour.
    ask(e, "a", "*cash*", "*money*", options="G", wait_for="Replace (Y/N/A=all/Q=quit)?")
    row = text_row(e, "  13:")
    check(MATCH + "*cash*" in e.coloured_row(row), "match not shown: %r" % e.coloured_row(row))
    e.keys("n", wait_for="  72:9 ")  # the first kept, the next one asked
    e.keys("y", wait_for=" 203:")
    e.keys("a", wait_for=" 4 replacements.")
    # The first *money* is on line 72: line 13 was kept.
    ask(e, "f", "*money*", options="G", wait_for="  72:9 ")
    check("(incf *money* amount))" in e.session.screen(), "line 72 not replaced")
    # One Ctrl-U takes back every replacement.
    e.keys("C-q", "r", wait_for="   1:1 ")
    e.keys("C-u")
    e.keys("C-q", "r", wait_for="   1:1 ")
    ask(e, "f", "*money*", options="G", wait_for=NOT_FOUND)
    e.keys("Space", wait_for="Hidden:")
    e.keys("C-q", "r", wait_for="   1:1 ")
    check(e.rows()[1:24] == before[1:24], "the text is not as it was")


def test_mark_all_stands_out_until_f5(ctx):
    e = Editor(ctx, sample(ctx))
    ask(e, "v", "CASH", wait_for="Hidden:")
    row13 = e.coloured_row(14)
    check(MARK + "cash" in row13, "cash not marked: %r" % row13)
    check(e.rows()[0].startswith("   1:1 "), "the cursor moved: %r" % e.rows()[0])
    # A mark inside a comment stays visible under COM, the rest of it does not.
    ask(e, "v", "till", wait_for="Hidden:")
    e.keys("F7", wait_for="COM")
    row13 = e.coloured_row(14)
    check("\x1b[42mtill" in row13, "till not marked under COM: %r" % row13)
    check(HIDDEN + "; money in the " in row13, "comment not hidden under COM: %r" % row13)
    e.keys("F7")
    e.keys("F5")
    e.session.wait_screen("Editing: FULL ")
    row13 = e.coloured_row(14)
    check(MARK not in row13, "F5 left the marks: %r" % row13)



def test_esc_leaves_a_prompt_and_the_last_reply_comes_back_selected(ctx):
    e = Editor(ctx, copy_of_sample(ctx))
    before = e.rows()
    # Esc at the replacement: nothing is replaced and nothing is said.
    e.keys("C-q", "a", wait_for="Search for:")
    e.session.literal("defvar")
    e.keys("Enter", wait_for="Replace with:")
    e.keys("Escape", wait_for="Hidden:")
    check(e.rows() == before, "the screen changed: %r" % e.rows())
    # The search text is offered again, selected; Enter takes it.
    e.keys("C-q", "f", wait_for="Search for: defvar")
    check(SELECTED + "defvar" in e.coloured_row(25), "not selected: %r" % e.coloured_row(25))
    e.keys("Enter", wait_for="Options (B U W R N G):")
    e.keys("Enter", wait_for="  11:2 ")
    # Typing replaces the offered text; Left and Delete edit in place.
    e.keys("C-q", "f", wait_for="Search for: defvar")
    e.session.literal("wiht")
    e.keys("Left", "Left", "Delete", "Right", "h", wait_for="Search for: with")
    check(SELECTED not in e.coloured_row(25), "still selected: %r" % e.coloured_row(25))
    e.keys("C-g", wait_for="Hidden:")
