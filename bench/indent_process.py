#!/usr/bin/env python3
"""`tessaly --indent` as a whole process against Emacs's indent-region.

The same 10 MB of Emacs Lisp (Debian's Emacs sources, repeated when they
are fewer, cut at a line end) is indented by `tessaly --indent FILE >
/dev/null` and by `emacs -Q --batch` visiting the file in emacs-lisp-mode,
running indent-region over it and writing the result to /dev/null: each a
whole process, its start, its read of the file and its exit included, in
the same run. Each figure is the median of the runs, in wall-clock time
and in CPU (user and system); the last line is Emacs's time over
Tessaly's. `--before OLD` runs a build from before a change beside it.

    python3 bench/indent_process.py build/tessaly [--runs 11] [--emacs-runs 3] [--before OLD]

This is a benchmark: it takes some seconds and is no part of `make test`.
"""

import argparse
import glob
import gzip
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

TEN_MB = 10_000_000


def sources():
    """Debian's Emacs Lisp sources, one after the other."""
    parts = []
    for name in sorted(glob.glob("/usr/share/emacs/*/lisp/**/*.el.gz", recursive=True)):
        with gzip.open(name, "rb") as f:
            parts.append(f.read())
    return b"".join(parts)


def ten_megabytes(all_text):
    text = b""
    while len(text) < TEN_MB:
        text += all_text[: TEN_MB - len(text)]
    return text[: text.rfind(b"\n") + 1]


def run(command):
    """Wall-clock seconds and CPU seconds of one whole process."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def measure(command, runs):
    walls, cpus = [], []
    for _ in range(runs):
        wall, cpu = run(command)
        walls.append(wall)
        cpus.append(cpu)
    return statistics.median(walls), statistics.median(cpus)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("tessaly")
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--emacs-runs", type=int, default=3)
    parser.add_argument("--before", help="a build from before a change, run beside it")
    args = parser.parse_args()
    all_text = sources()
    if not all_text:
        print("skipped: Debian's Emacs Lisp sources are not installed")
        return 0
    emacs = shutil.which("emacs")
    with tempfile.TemporaryDirectory(prefix="tessaly-indent-") as scratch:
        name = os.path.join(scratch, "ten.el")
        with open(name, "wb") as f:
            f.write(ten_megabytes(all_text))
        rows = [("tessaly --indent", [args.tessaly, "--indent", name], args.runs)]
        if args.before:
            rows.append(("before --indent", [args.before, "--indent", name], args.runs))
        if emacs:
            lisp = (
                f'(progn (require \'cl-indent) (find-file "{name}") (emacs-lisp-mode) '
                "(setq indent-tabs-mode nil) (let ((inhibit-message t)) "
                '(indent-region (point-min) (point-max))) (write-region nil nil "/dev/null"))'
            )
            rows.append(("emacs indent-region", [emacs, "-Q", "--batch", "--eval", lisp],
                         args.emacs_runs))
        # One run of each first, so that the file and the programs are cached.
        for _, command, _ in rows:
            run(command)
        results = {}
        print(f"{'':24}{'wall ms':>10}{'CPU ms':>10}")
        for label, command, runs in rows:
            wall, cpu = measure(command, runs)
            results[label] = (wall, cpu)
            print(f"{label:24}{wall * 1000:10.1f}{cpu * 1000:10.1f}")
        if emacs:
            ew, ec = results["emacs indent-region"]
            tw, tc = results["tessaly --indent"]
            print(f"{'emacs / tessaly':24}{ew / tw:10.1f}{ec / tc:10.1f}")
        else:
            print("emacs not installed: no ratio")
    return 0


if __name__ == "__main__":
    sys.exit(main())
