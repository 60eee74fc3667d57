"""Opening at a line and column, the mouse (reports sent as the terminal
sends them: a click, a drag, the wheel), and suspending with SIGTSTP then
resuming with SIGCONT."""

import os
import shutil
import signal
import subprocess
import time

from run_terminal_tests import Session, check, check_terminal_restored, wait_file
from test_editor import Editor, sample

SAMPLE_LINES = 300  # lines of examples/sample.lsp past which +N stops


def editor_pid(e):
    shell = e.session.show("#{pane_pid}")
    deadline = time.monotonic() + 5
    while time.monotonic() < deadline:
        for task in os.listdir("/proc/%s/task" % shell):
            with open("/proc/%s/task/%s/children" % (shell, task)) as f:
                children = f.read().split()
            if children:
                return int(children[0])
        time.sleep(0.02)
    raise AssertionError("no editor process under the pane's shell")


def process_state(pid):
    with open("/proc/%d/stat" % pid) as f:
        return f.read().rsplit(")", 1)[1].split()[0]


def wait_until(predicate, what, timeout=5.0):
    deadline = time.monotonic() + timeout
    while not predicate():
        if time.monotonic() > deadline:
            raise AssertionError("never happened: %s" % what)
        time.sleep(0.02)


def sample_copy(ctx):
    """The sample in the test's directory, so that a test that goes wrong and
    types into it leaves no emergency copy beside the source."""
    path = os.path.join(ctx.workdir, "sample.lsp")
    shutil.copyfile(sample(ctx), path)
    return path


def status(e):
    return e.rows()[0]


def sgr(button, x, y, release=False):
    return b"\x1b[<%d;%d;%d%s" % (button, x, y, b"m" if release else b"M")


def line_count(path):
    with open(path, "rb") as f:
        return f.read().count(b"\n")


def test_open_at_line(ctx):
    e = Editor(ctx, "+120", sample(ctx))
    check(status(e).startswith(" 120:1 "), "status: %r" % status(e))
    check(e.rows()[1].startswith(" 120:"), "top row: %r" % e.rows()[1])


def test_open_at_file_line_column(ctx):
    e = Editor(ctx, sample(ctx) + ":42:7")
    check(status(e).startswith("  42:7 "), "status: %r" % status(e))
    check(sample(ctx)[-30:] in status(e) and ":42" not in status(e)[8:],
          "the document is not named after the file: %r" % status(e))


def test_check_output_can_be_followed(ctx):
    path = os.path.join(ctx.workdir, "surplus.el")
    with open(path, "w", encoding="utf-8") as f:
        f.write("(a)\n\t(\u03bb))\n")
    r = subprocess.run([ctx.tessaly, "--check", "surplus.el"], capture_output=True, text=True,
                       cwd=ctx.workdir)
    place = r.stdout.split(" ", 1)[0]
    check(place == "surplus.el:2:12:", "--check said %r" % r.stdout)
    # The surplus parenthesis after the tab and the lambda: display column 12.
    # The place is opened as it was printed, with the colon after it.
    e = Editor(ctx, place)
    check(status(e).startswith("   2:12 ") and status(e).rstrip().endswith(" surplus.el"),
          "status: %r" % status(e))


def test_line_past_the_end_is_the_last_line(ctx):
    last = line_count(sample(ctx))
    e = Editor(ctx, "+99999", sample(ctx))
    check(status(e).startswith("%4d:1 " % last), "status: %r" % status(e))


def test_malformed_number(ctx):
    err = os.path.join(ctx.workdir, "malformed.err")
    s = Session(ctx.tmux, "%s +12x %s 2>%s" % (ctx.tessaly, sample(ctx), err), ctx.workdir)
    ctx.sessions.append(s)
    check(s.exit_status() == 2, "exit status is not 2")
    text = wait_file(err, lambda t: t.endswith("\n"))
    check(text.count("\n") == 1 and "+12x" in text, "error: %r" % text)
    check(s.screen().strip() == "", "the screen was drawn on: %r" % s.screen())
    check_terminal_restored(s)
    # The number is checked before the terminal: without one it is still status 2.
    r = subprocess.run([ctx.tessaly, sample(ctx) + ":3", "+"], capture_output=True, text=True,
                       stdin=subprocess.DEVNULL)
    check(r.returncode == 2 and r.stderr.count("\n") == 1 and r.stdout == "", "%r" % r)


def test_click_places_the_cursor(ctx):
    e = Editor(ctx, sample_copy(ctx))
    check(e.session.show("#{mouse_sgr_flag}") == "1", "SGR mouse reports not asked for")
    # Screen row 12 shows line 11; column 6 + 9 is its ninth character.
    e.session.raw(sgr(0, 15, 12) + sgr(0, 15, 12, release=True))
    e.session.wait_screen("  11:9 ")
    # The status line, the mode line and the gutter leave the cursor alone.
    for x, y in ((30, 1), (30, 25), (3, 5)):
        e.session.raw(sgr(0, x, y) + sgr(0, x, y, release=True))
    e.keys("C-d", wait_for="  11:10 ")
    # The older report form (ESC [ M and three bytes) is never typed into the text.
    e.session.raw(b"\x1b[M #!")
    e.keys("C-d", wait_for="  11:11 ")
    check("*" not in status(e)[:44], "an old-form report was typed: %r" % e.rows()[11])


def test_drag_marks_a_block(ctx):
    e = Editor(ctx, sample_copy(ctx))
    # Row 12 is line 11, "(defvar *stock* nil) ..."; from its first character
    # to its ninth, as the terminal reports a press, the motion and the release.
    e.session.raw(sgr(0, 7, 12) + sgr(32, 10, 12) + sgr(32, 15, 12) + sgr(0, 15, 12, True))
    e.session.wait_screen("  11:9 ")
    e.keys("C-k", "y")
    e.session.wait_screen("  11: *stock* nil)")


def test_wheel_scrolls_three_lines(ctx):
    e = Editor(ctx, sample_copy(ctx))
    e.session.raw(sgr(65, 20, 10))
    e.session.wait_screen("   4: ")
    check(e.rows()[1].startswith("   4: "), "top row after the wheel: %r" % e.rows()[1])
    e.session.raw(sgr(64, 20, 10))
    e.session.wait_screen("   1: ;;;")


def test_no_mouse(ctx):
    e = Editor(ctx, "--no-mouse", sample_copy(ctx))
    check(e.session.show("#{mouse_any_flag}") == "0", "mouse reports were asked for")
    # A report that arrives anyway is swallowed whole: nothing typed, nothing moved.
    e.session.raw(sgr(0, 15, 12) + sgr(0, 15, 12, release=True))
    e.keys("C-d", wait_for="   1:2 ")
    check("*" not in status(e)[:44], "the report was typed: %r" % status(e))
    e.keys("Escape")
    check(e.session.exit_status() == 0, "did not leave")


def test_suspend_and_resume(ctx):
    e = Editor(ctx, sample_copy(ctx))
    pid = editor_pid(e)
    tty = e.session.show("#{pane_tty}")
    os.kill(pid, signal.SIGTSTP)
    wait_until(lambda: process_state(pid) == "T", "the editor stopped")
    wait_until(lambda: e.session.show("#{alternate_on}") == "0", "the alternate screen left")
    with open(tty) as t:
        stty = subprocess.run(["stty", "-a"], stdin=t, capture_output=True, text=True).stdout
    for flag in ("icanon", "echo", "isig", "ixon", "icrnl"):
        check(flag in stty.split(), "stty while stopped lacks %s:\n%s" % (flag, stty))
    check(e.session.show("#{mouse_any_flag}") == "0", "mouse reports left on while stopped")
    check(e.session.show("#{cursor_flag}") == "1", "the cursor is hidden while stopped")
    os.kill(pid, signal.SIGCONT)
    e.session.wait_screen("Hidden:")
    wait_until(lambda: e.session.show("#{alternate_on}") == "1", "the alternate screen back")
    rows = e.rows()
    check(rows[1].startswith("   1: ;;; sample.lsp"), "not redrawn: %r" % rows[1])
    check(e.session.show("#{mouse_sgr_flag}") == "1", "mouse reports not back")
    # Raw mode again: Ctrl-Z is the editor's key, not the terminal's.
    e.keys("C-z", wait_for="   2: ")
    check(process_state(pid) != "T", "Ctrl-Z stopped the editor")
    e.keys("Escape")
    check(e.session.exit_status() == 0, "did not leave after resuming")
    check_terminal_restored(e.session)
