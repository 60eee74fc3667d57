"""The file commands in a real terminal: F2 with its backup and questions,
F3 to another file, several documents, leaving with unsaved changes, paging a
long file."""

import os
import stat
import time

from run_terminal_tests import check
from test_editor import Editor


def write(ctx, leaf, text):
    path = os.path.join(ctx.workdir, leaf)
    with open(path, "w") as f:
        f.write(text)
    return path


def read(ctx, leaf):
    with open(os.path.join(ctx.workdir, leaf)) as f:
        return f.read()


def wait_for_file(ctx, leaf, text, timeout=5.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            if read(ctx, leaf) == text:
                return
        except FileNotFoundError:
            pass
        time.sleep(0.02)
    check(False, "%s never held %r" % (leaf, text))


def changed(e, timeout=1.0):
    """Types one character; True once the status line shows the modified mark."""
    e.keys("x")
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if e.rows()[0][42] == "*":
            return True
        time.sleep(0.02)
    return False



def test_f2_saves_and_the_old_file_becomes_the_backup(ctx):
    path = write(ctx, "prog.lsp", "(defun f (x)\n  (* x 2))\n")
    os.chmod(path, 0o750)
    e = Editor(ctx, "prog.lsp", cwd=ctx.workdir)
    # What is on disk changes behind the editor: F2 asks; N writes nothing,
    # Y writes the document over it and keeps the disk's version as the backup.
    write(ctx, "prog.lsp", "(on disk)\n")
    os.chmod(path, 0o750)
    question = " File changed on disk since it was read. Overwrite (Y/N)?"
    e.keys("F2", wait_for=question)
    e.keys("n", wait_for="Editing: FULL ")
    check(read(ctx, "prog.lsp") == "(on disk)\n", "N wrote: %r" % read(ctx, "prog.lsp"))
    e.keys("F2", wait_for=question)
    e.keys("y")
    wait_for_file(ctx, "prog.lsp", "(defun f (x)\n  (* x 2))\n")
    check(read(ctx, "prog.bak") == "(on disk)\n", "backup: %r" % read(ctx, "prog.bak"))
    check(stat.S_IMODE(os.stat(path).st_mode) == 0o750, "mode not kept")
    # F2 says what it saved until the next key gives the mode line back.
    e.session.wait_screen(" Saved prog.lsp (2 lines).")
    e.keys("Down", wait_for="Editing: FULL ")
    check(e.rows()[24][29:43] == "Editing: FULL ", "mode line after F2: %r" % e.rows()[24])
    check(not any(n.startswith(".tessaly-save") for n in os.listdir(ctx.workdir)),
          "a temporary file stayed behind")


def test_a_file_changed_on_disk_is_offered_for_reloading(ctx):
    write(ctx, "prog.lsp", "(mine)\n")
    e = Editor(ctx, "prog.lsp", cwd=ctx.workdir)
    write(ctx, "prog.lsp", "(theirs)\n")
    # Within a second or so, with no key pressed; F3 then offers the name.
    e.session.wait_screen(" prog.lsp changed on disk.  F3, Enter reloads it.")
    e.keys("F3", wait_for=" New file name? prog.lsp")
    e.keys("Enter", wait_for="   1: (theirs)")
    # With unsaved changes no reload is offered.
    e.keys("x", wait_for="   1: x(theirs)")
    write(ctx, "prog.lsp", "(third)\n")
    time.sleep(1.5)
    check("changed on disk" not in e.rows()[24], "offered over unsaved changes: %r" % e.rows()[24])


def test_f2_asks_a_name_and_about_an_existing_file(ctx):
    write(ctx, "taken.lsp", "(theirs)\n")
    e = Editor(ctx, cwd=ctx.workdir)
    e.keys("F2", wait_for=" Output file name?")
    e.keys("Enter", wait_for="Editing: FULL ")  # an empty answer gives the save up
    check("Saved" not in e.rows()[24], "an empty name saved: %r" % e.rows()[24])
    check(not os.path.exists(os.path.join(ctx.workdir, "noname.lsp")), "noname.lsp written")
    e.keys("F2", wait_for=" Output file name?")
    e.keys("taken.lsp", "Enter",
           wait_for=" File taken.lsp already exists.  (O)verwrite or (R)ename ?")
    e.keys("x")  # not an answer: the question stays
    time.sleep(0.2)
    check("(R)ename ?" in e.rows()[24], "question gone after x: %r" % e.rows()[24])
    e.keys("r", wait_for=" Output file name? taken.lsp")  # offered again
    check(read(ctx, "taken.lsp") == "(theirs)\n", "written before O")
    e.keys("Enter", wait_for="(O)verwrite")
    e.keys("o")
    wait_for_file(ctx, "taken.lsp", "\n")
    check(read(ctx, "taken.bak") == "(theirs)\n", "backup: %r" % read(ctx, "taken.bak"))
    e.session.wait_screen("taken.lsp")
    check(e.rows()[0][44:].startswith("taken.lsp"), "status name: %r" % e.rows()[0])


def test_f2_that_cannot_write_says_so_and_asks_again(ctx):
    e = Editor(ctx, "nowhere/x.lsp", cwd=ctx.workdir)
    e.keys("F2", wait_for=" Unable to write nowhere/x.lsp (No such file or directory).  Press any key...")
    e.keys("Space", wait_for=" Output file name?")
    e.keys("here.lsp", "Enter")
    wait_for_file(ctx, "here.lsp", "\n")


def test_f2_asks_before_a_save_without_backup(ctx):
    write(ctx, "lib.el", "(old)\n")
    os.makedirs(os.path.join(ctx.workdir, "lib.el~"), exist_ok=True)
    e = Editor(ctx, "lib.el", cwd=ctx.workdir)
    check(changed(e), "typing did not mark the document changed")
    e.keys("F2", wait_for=" No backup possible (Is a directory). Save anyway (Y/N)?")
    e.keys("n", wait_for=" Output file name?")
    check(read(ctx, "lib.el") == "(old)\n", "written after N")
    e.keys("lib.el", "Enter", wait_for="(O)verwrite")
    e.keys("o", wait_for="Save anyway (Y/N)?")
    e.keys("y")
    wait_for_file(ctx, "lib.el", "x(old)\n")
    # A backup that can be made is the whole name and a tilde.
    write(ctx, "mylib.lisp", "(lisp)\n")
    e = Editor(ctx, "mylib.lisp", cwd=ctx.workdir)
    check(changed(e), "typing did not mark the document changed")
    e.keys("F2")
    wait_for_file(ctx, "mylib.lisp", "x(lisp)\n")
    check(read(ctx, "mylib.lisp~") == "(lisp)\n", "no mylib.lisp~")


def test_f3_opens_another_file(ctx):
    write(ctx, "first.lsp", "(first)\n")
    write(ctx, "second.lsp", ";; second\n(a\n  (b))\n")
    e = Editor(ctx, "first.lsp", cwd=ctx.workdir)
    e.keys("F3", wait_for=" New file name?")
    e.keys("second.lsp", "Enter", wait_for="   3:   (b))")
    rows = e.rows()
    check(rows[1].startswith("   1: ;; second"), "first row: %r" % rows[1])
    check(rows[0].startswith("   1:1  "), "cursor not on line 1: %r" % rows[0])
    check(rows[0][44:].startswith("second.lsp"), "status name: %r" % rows[0])
    check(rows[24][29:43] == "Editing: FULL ", "mode line: %r" % rows[24])
    # Esc, or an empty name, keeps the document.
    e.keys("F3", wait_for=" New file name? second.lsp")
    e.keys("Escape", wait_for="Editing: FULL ")
    e.keys("F3", wait_for=" New file name? second.lsp")
    e.keys("BSpace")  # edits the offered name
    time.sleep(0.2)
    check(e.rows()[24].rstrip() == " New file name? second.ls", "reply: %r" % e.rows()[24])
    e.keys("Home", *["Delete"] * 9)
    time.sleep(0.2)
    check(e.rows()[24].rstrip() == " New file name?", "reply left: %r" % e.rows()[24])
    e.keys("Enter", wait_for="Editing: FULL ")
    rows = e.rows()
    check(rows[1].startswith("   1: ;; second"), "the document changed: %r" % rows[1])
    check(rows[0][44:].startswith("second.lsp"), "status name: %r" % rows[0])


def test_paging_through_a_long_file(ctx):
    write(ctx, "long.lsp", "".join("(line %d)\n" % n for n in range(1, 501)))
    e = Editor(ctx, "long.lsp", cwd=ctx.workdir)
    e.keys("NPage")
    e.session.wait_screen("  23: (line 23)")
    check(e.rows()[1].startswith("  23: (line 23)"), "PgDn top row: %r" % e.rows()[1])
    e.keys("NPage", "NPage")
    e.session.wait_screen("  67: (line 67)")
    e.keys("PPage")
    e.session.wait_screen("  45: (line 45)")
    check(e.rows()[1].startswith("  45: "), "PgUp top row: %r" % e.rows()[1])
    e.keys("C-End")  # the bottom of the window
    e.session.wait_screen("  67:1  ")
    e.keys("C-NPage")  # the end of the document
    e.session.wait_screen(" 500: (line 500)")
    check(e.rows()[0].startswith(" 500:1  "), "Ctrl-PgDn status: %r" % e.rows()[0])
    e.keys("C-PPage")
    e.session.wait_screen("   1: (line 1)")
    check(e.rows()[0].startswith("   1:1  "), "Ctrl-PgUp status: %r" % e.rows()[0])


def test_leaving_with_unsaved_changes(ctx):
    write(ctx, "doc.lsp", "(a)\n")
    e = Editor(ctx, "doc.lsp", cwd=ctx.workdir)
    check(changed(e), "no change made")
    question = " File not saved. (S)ave, (E)xit, or (R)eturn to editing?"
    e.keys("Escape", wait_for=question)
    e.keys("x")  # not an answer: asked again
    time.sleep(0.2)
    check(question in e.rows()[24], "question gone after x: %r" % e.rows()[24])
    e.keys("Escape", wait_for="Editing: FULL ")  # Esc stays in the editor
    e.keys("Escape", wait_for=question)
    e.keys("r")
    e.session.wait_screen("Editing: FULL ")
    e.keys("M-x", wait_for=question)
    e.keys("e")
    check(e.session.exit_status() == 0, "E did not leave")
    check(read(ctx, "doc.lsp") == "(a)\n", "E saved the change")

    e = Editor(ctx, "doc.lsp", cwd=ctx.workdir)
    check(changed(e), "no change made")
    e.keys("Escape", wait_for=question)
    e.keys("s")
    check(e.session.exit_status() == 0, "S did not leave")
    check(read(ctx, "doc.lsp") != "(a)\n", "S did not save")
    check(read(ctx, "doc.bak") == "(a)\n", "no backup after S")


def test_several_documents(ctx):
    write(ctx, "a.el", "(first)\n")
    write(ctx, "b.el", "(second)\n")
    write(ctx, "next.lsp", "(next)\n")
    e = Editor(ctx, "a.el", "b.el", cwd=ctx.workdir)
    check(e.rows()[1].startswith("   1: (first)"), "first shown: %r" % e.rows()[1])
    check(changed(e), "no change made")
    # Alt-N and Alt-P go round the documents, each kept as it was left.
    e.keys("M-n", wait_for="   1: (second)")
    check(e.rows()[0][44:].startswith("b.el"), "status name: %r" % e.rows()[0])
    e.keys("M-p", wait_for="   1: x(first)")
    check(e.rows()[0].startswith("   1:2  "), "cursor not kept: %r" % e.rows()[0])
    # F3 asks nothing about the unsaved change and opens a third document.
    e.keys("F3", wait_for=" New file name?")
    e.keys("next.lsp", "Enter", wait_for="   1: (next)")
    # Alt-L lists them, the changed one starred, and goes by number.
    e.keys("M-l", wait_for=" 1 a.el*  2 b.el  3 next.lsp  Go to:")
    e.keys("2", wait_for="   1: (second)")
    # Leaving asks for the changed one, showing and naming it.
    e.keys("Escape", wait_for=" File a.el not saved. (S)ave, (E)xit, or (R)eturn to editing?")
    check(e.rows()[1].startswith("   1: x(first)"), "not shown: %r" % e.rows()[1])
    e.keys("e")
    check(e.session.exit_status() == 0, "E did not leave")
    check(read(ctx, "a.el") == "(first)\n", "E saved the change")
