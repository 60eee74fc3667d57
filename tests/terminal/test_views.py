"""Two views in a real terminal: Ctrl-O 2 shows two status lines and two
windows, an edit in one shows in the other, Ctrl-O O and Ctrl-O 1."""

import os

from run_terminal_tests import check
from test_editor import Editor, foreground_at, DARK_GREY


def numbered(ctx, n):
    path = os.path.join(ctx.workdir, "views.lsp")
    with open(path, "w") as f:
        for i in range(1, n + 1):
            f.write("(l%d)\n" % i)
    return path


def test_two_views_in_the_terminal(ctx):
    e = Editor(ctx, numbered(ctx, 60))
    e.keys("C-o", "2", wait_for="  1:1  ")
    e.session.wait_screen("  1: (l1)")
    rows = e.rows()
    # Status 1, text 1 on rows 2-12, status 2 on row 13, text 2, mode line.
    for status in (0, 12):
        what = "status row %d: %r" % (status + 1, rows[status])
        check(rows[status].startswith("   1:1  "), what)
        check(rows[status].rstrip().endswith("views.lsp"), what)
    for text in (1, 13):
        check(rows[text].startswith("   1: (l1)"), "text row %d: %r" % (text + 1, rows[text]))
    check(rows[11].startswith("  11: (l11)"), "last upper row: %r" % rows[11])
    check(rows[23].startswith("  11: (l11)"), "last lower row: %r" % rows[23])
    check(rows[24][49:56] == "Hidden:", "mode line: %r" % rows[24])
    screen = e.session.screen(colours=True)
    check(foreground_at(screen, 13, "1:1") == DARK_GREY,
          "other status line not dark grey: %r" % screen.split("\n")[12])
    check(foreground_at(screen, 1, "1:1") != DARK_GREY, "current status line dimmed")
    # Typing in the upper view shows in the lower one.
    e.session.literal("zz")
    e.session.wait_screen("   1: zz(l1)")
    check(e.rows()[13].startswith("   1: zz(l1)"), "lower view: %r" % e.rows()[13])
    # The keys go to the lower view: PgDn moves it alone.
    e.keys("C-o", "o", "PageDown")
    e.session.wait_screen("  21: (l21)")
    rows = e.rows()
    check(rows[13].startswith("  11: (l11)"), "lower view after PgDn: %r" % rows[13])
    check(rows[1].startswith("   1: zz(l1)"), "upper view after PgDn: %r" % rows[1])
    # Down on its last row: the terminal moves the lower view's rows alone.
    e.keys("C-End", "Down")
    e.session.wait_screen("  22:3 ")
    rows = e.rows()
    check(rows[13].startswith("  12: (l12)"), "lower view after Down: %r" % rows[13])
    check(rows[23].startswith("  22: (l22)"), "lower view's last row: %r" % rows[23])
    check(rows[11].startswith("  11: (l11)"), "upper view's last row: %r" % rows[11])
    check(rows[0].startswith("   1:3 "), "upper status line: %r" % rows[0])
    # Ctrl-O 1: the lower view's place on the whole window.
    e.keys("C-o", "1")
    e.session.wait_screen("  34: (l34)")
    rows = e.rows()
    check(rows[1].startswith("  12: (l12)"), "one view: %r" % rows[1])
    check(rows[12].startswith("  23: (l23)"), "one view row 13: %r" % rows[12])
