#!/usr/bin/env python3
"""`make install` into a DESTDIR: the binary and the manual page land under
PREFIX, the page renders with `man -l` without warnings and names every
option that `--help` lists; `make uninstall` removes both again.

usage: test_install.py SOURCE_DIR BUILD_DIR
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def make(source, build, dest, target):
    r = subprocess.run(["make", "-s", "-C", source, target, "BUILD=" + build,
                        "DESTDIR=" + dest, "PREFIX=/opt/tess"],
                       capture_output=True, text=True)
    if r.returncode != 0:
        fail("make %s: %s%s" % (target, r.stdout, r.stderr))


def help_options(binary):
    """Every option --help names: +LINE, FILE:LINE[:COLUMN] aside, each --word."""
    text = subprocess.run([binary, "--help"], capture_output=True, text=True).stdout
    options = set(re.findall(r"(?<![\w-])(--?[a-z][a-z0-9-]*)", text))
    options.update(re.findall(r"(?<!\w)(\+[A-Z]+)", text))
    if "--help" not in options or "--version" not in options:
        fail("--help does not list itself: %r" % text)
    return options


def rendered_page(path):
    env = dict(os.environ, MANWIDTH="100", LC_ALL="C.UTF-8", MAN_KEEP_FORMATTING="")
    r = subprocess.run(["man", "--warnings", "-l", path], capture_output=True, text=True,
                       env=env)
    if r.returncode != 0 or r.stderr.strip():
        fail("man -l %s: status %d, %s" % (path, r.returncode, r.stderr))
    # Hyphens as groff may render them, and no overstriking left over.
    text = re.sub(".\b", "", r.stdout)
    return text.replace("\u2010", "-").replace("\u2212", "-")


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip())
        return 2
    source, build = (os.path.abspath(a) for a in argv[1:])
    if shutil.which("man") is None:
        print("SKIP: man is not installed")
        return 0
    dest = tempfile.mkdtemp(prefix="tessaly-install-")
    try:
        make(source, build, dest, "install")
        binary = os.path.join(dest, "opt/tess/bin/tessaly")
        page = os.path.join(dest, "opt/tess/share/man/man1/tessaly.1")
        for path in (binary, page):
            if not os.path.isfile(path):
                fail("not installed: " + path)
        if not os.access(binary, os.X_OK):
            fail("the installed binary is not executable")
        text = rendered_page(page)
        for section in ("SYNOPSIS", "OPTIONS", "KEYS", "COLOURS", "FILTERS", "FILES",
                        "EXIT STATUS"):
            if section not in text:
                fail("the page has no %s section" % section)
        missing = sorted(o for o in help_options(binary) if o not in text)
        if missing:
            fail("options of --help missing from the page: %s" % ", ".join(missing))
        make(source, build, dest, "uninstall")
        for path in (binary, page):
            if os.path.exists(path):
                fail("not removed by uninstall: " + path)
    finally:
        shutil.rmtree(dest, ignore_errors=True)
    print("PASS install, manual page, uninstall")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
