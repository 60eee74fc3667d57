"""What the terminal shows after scrolling: keys that arrive together are all
applied before the screen is drawn, and the terminal's own scrolling leaves
the same cells as drawing the window afresh."""

import os
import time
import uuid

from run_terminal_tests import check
from test_editor import Editor

DOWN, UP, PGDN, PGUP = b"\x1bOB", b"\x1bOA", b"\x1b[6~", b"\x1b[5~"


def long_document(ctx, lines=2000):
    """Lines of code at several depths with strings and comments, in pairs
    of equal lines: without line numbers, a row left from before a scroll
    looks like the one that should replace it. Each line begins with a
    blank, so the cursor in column 1 never stands on a bracket, whose pair
    would be highlighted only where the cursor is."""
    path = os.path.join(ctx.workdir, "long-%s.lsp" % uuid.uuid4().hex[:8])
    with open(path, "w") as f:
        for i in range(2, lines + 2):
            n = i // 2
            depth = n % 5
            f.write(" %s(form-%d \"s%d\"%s)%s ; line %d\n" % (
                "  " * depth, n, n, " (x" * depth + ")" * depth, ")" * (n % 7 == 0), n))
    return path


def settled(editor, position):
    """The screen with colours once the status line shows position."""
    editor.session.wait_screen(position)
    time.sleep(0.2)
    return editor.session.screen(colours=True).split("\n")


def fresh_window(ctx, path, top, *keys):
    """The window rows as drawn whole with line `top` in the first row,
    after keys."""
    e = Editor(ctx, path)
    e.keys(*keys)
    e.keys("C-q", "g", wait_for="Goto line #")
    e.session.literal(str(top))
    e.keys("Enter")
    return settled(e, "%4d:1 " % top)[1:24]


def check_window(got, expected, what):
    for i, (g, x) in enumerate(zip(got, expected)):
        check(g == x, "%s: window row %d is\n%r\nexpected\n%r" % (what, i + 1, g, x))


def test_keys_written_at_once_are_all_applied(ctx):
    path = long_document(ctx)
    e = Editor(ctx, path)
    e.session.raw(PGDN * 40 + DOWN * 7)
    got = settled(e, " 888:1 ")
    check_window(got[1:24], fresh_window(ctx, path, 881), "after 40 PgDn and 7 Down at once")


def test_one_line_scrolls_leave_the_window_a_fresh_draw_shows(ctx):
    path = long_document(ctx)
    for gutter in ([], ["F6"]):
        e = Editor(ctx, path)
        e.keys(*gutter)
        # One key at a time, so each scroll is drawn on its own: the last 8
        # Down scroll the window up, the last 3 Up scroll it back down.
        for n in range(2, 32):
            e.session.raw(DOWN)
            e.session.wait_screen("%4d:1 " % n)
        check_window(settled(e, "  31:1 ")[1:24], fresh_window(ctx, path, 9, *gutter),
                     "after 30 Down %s" % gutter)
        for n in range(30, 5, -1):
            e.session.raw(UP)
            e.session.wait_screen("%4d:1 " % n)
        check_window(settled(e, "   6:1 ")[1:24], fresh_window(ctx, path, 6, *gutter),
                     "after 25 Up %s" % gutter)


def test_pages_and_typing_leave_the_window_a_fresh_draw_shows(ctx):
    path = long_document(ctx)
    for gutter in ([], ["F6"]):
        e = Editor(ctx, path)
        e.keys(*gutter)
        # Pages down and back, each drawn on its own over the page before.
        for key, top in ((PGDN, 23), (PGDN, 45), (PGDN, 67), (PGUP, 45), (PGDN, 67)):
            e.session.raw(key)
            e.session.wait_screen("%4d:1 " % top)
            check_window(settled(e, "%4d:1 " % top)[1:24], fresh_window(ctx, path, top, *gutter),
                         "after a page to line %d %s" % (top, gutter))
    # Letters typed one at a time into the middle of a line, an opening
    # bracket among them, which deepens every line after it.
    moves = ["Down", "Down"] + ["Right"] * 6
    typed = ["a", "b", "(", "c"]
    e = Editor(ctx, path)
    e.keys(*moves)
    for i, key in enumerate(typed):
        e.keys(key, wait_for="   3:%d " % (8 + i))
    got = settled(e, "   3:11 ")[1:24]
    # The same keys at once, then the window drawn whole by going to line 1
    # (which puts the cursor in column 1).
    fresh = Editor(ctx, path)
    fresh.keys(*moves, *typed)
    fresh.keys("C-q", "g", wait_for="Goto line #")
    fresh.session.literal("1")
    fresh.keys("Enter")
    check_window(got, settled(fresh, "   1:1 ")[1:24], "after typing")


def test_typing_into_lines_past_the_right_edge_leaves_what_a_fresh_draw_shows(ctx):
    # Letters typed one at a time move the rest of the line right, the
    # cells at the right edge with them, and change the width of a tab
    # after them.
    path = os.path.join(ctx.workdir, "wide-%s.lsp" % uuid.uuid4().hex[:8])
    with open(path, "w") as f:
        for n in range(1, 40):
            f.write(" (defvar name-%d \"a\ttab\" (list %d 2 3)) ; a comment that runs on well"
                    " past the right edge of the window, line %d\n" % (n, n, n))
    moves = ["Down", "Down"] + ["Right"] * 6
    typed = ["a", "b", "c", "d"]
    for gutter in ([], ["F6"]):
        e = Editor(ctx, path)
        e.keys(*gutter, *moves)
        for i, key in enumerate(typed):
            e.keys(key, wait_for="   3:%d " % (8 + i))
        got = settled(e, "   3:11 ")[1:24]
        fresh = Editor(ctx, path)
        fresh.keys(*gutter, *moves, *typed)
        fresh.keys("C-q", "g", wait_for="Goto line #")
        fresh.session.literal("1")
        fresh.keys("Enter")
        check_window(got, settled(fresh, "   1:1 ")[1:24], "after typing %s" % gutter)
