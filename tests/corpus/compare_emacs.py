"""Removes one closer, or adds one, at seeded random places of the Debian
LISP sources, and checks that the line Emacs's check-parens stops at (emacs
-Q --batch) is among the lines `tessaly --check` lists. Usage:
compare_emacs.py TESSALY [CASES_PER_DIALECT [SEED]]. Prints the share of
files where it is, and where it is the first line listed; exits 1 below
MIN_AGREEMENT, 77 without emacs or sources."""

import os
import random
import shutil
import subprocess
import sys

from corpora import gathered

MIN_AGREEMENT = 0.97

MODES = {"elisp": "emacs-lisp-mode", "cl": "lisp-mode", "scheme": "scheme-mode",
         # No Clojure mode comes with Emacs: Lisp data with {} as brackets too.
         "clojure": "lisp-data-mode"}
EXT = {"elisp": ".el", "cl": ".lisp", "scheme": ".scm", "clojure": ".clj"}

CHECKER = r"""
(dolist (entry command-line-args-left)
  (let ((mode (intern (car (split-string entry "=")))) (file (cadr (split-string entry "="))))
    (with-temp-buffer
      (insert-file-contents file)
      (funcall mode)
      (when (eq mode 'lisp-data-mode)
        (modify-syntax-entry ?{ "(}") (modify-syntax-entry ?} "){")
        (modify-syntax-entry ?, " "))
      (syntax-propertize (point-max))
      (goto-char (point-min))
      (princ (format "%s %s\n" file
                     (condition-case nil (progn (check-parens) 0)
                       (error (line-number-at-pos))))))))
(setq command-line-args-left nil)
"""


def mutate(text, rng):
    closers = [i for i, c in enumerate(text) if c in ")]}"]
    if not closers:
        return None
    at = rng.choice(closers)
    if rng.random() < 0.5:
        return text[:at] + text[at + 1:]
    return text[:at] + text[at] + text[at:]


def main(argv):
    tessaly = argv[1]
    per = int(argv[2]) if len(argv) > 2 else 100
    seed = int(argv[3]) if len(argv) > 3 else 12
    if shutil.which("emacs") is None:
        print("SKIP: emacs is not installed")
        return 77
    with gathered("tessaly-emacs-") as (scratch, corpora):
        if not corpora:
            print("SKIP: no LISP sources installed")
            return 77
        rng = random.Random(seed)
        cases = []
        for dialect, files in corpora.items():
            made = 0
            while made < per:
                path = rng.choice(files)
                with open(path, encoding="utf-8", errors="surrogateescape") as f:
                    text = f.read()
                changed = mutate(text, rng)
                if changed is None:
                    continue
                out = os.path.join(scratch, "m%05d%s" % (len(cases), EXT[dialect]))
                with open(out, "w", encoding="utf-8", errors="surrogateescape") as f:
                    f.write(changed)
                cases.append((dialect, out, path))
                made += 1
        checker = os.path.join(scratch, "checker.el")
        with open(checker, "w") as f:
            f.write(CHECKER)
        r = subprocess.run(["emacs", "-Q", "--batch", "-l", checker] +
                           ["%s=%s" % (MODES[d], p) for d, p, _ in cases],
                           capture_output=True, text=True)
        emacs = dict(l.split() for l in r.stdout.splitlines() if l.count(" ") == 1)
        r = subprocess.run([tessaly, "--check"] + [p for _, p, _ in cases],
                           capture_output=True, text=True)
        # Every line --check names for each file, in its order, and which
        # of them are closers of the wrong kind.
        ours, wrong_kind = {}, {}
        for l in r.stdout.splitlines():
            path, number = l.split(":")[0], l.split(":")[1]
            ours.setdefault(path, []).append(number)
            if "wrong closer" in l:
                wrong_kind.setdefault(path, []).append(number)
        total, among, first, kinds, listed = {}, {}, {}, {}, {}
        for dialect, path, source in cases:
            e, o = emacs.get(path, "?"), ours.get(path, [])
            if e == "0" and not o:
                continue  # the closer stood in a string or comment: no change
            if e == "0" and o == wrong_kind.get(path):
                # Emacs lets any closer close any level; a closer of the
                # wrong kind is a problem here, and the only one.
                kinds[dialect] = kinds.get(dialect, 0) + 1
                continue
            total[dialect] = total.get(dialect, 0) + 1
            listed[dialect] = listed.get(dialect, 0) + len(o)
            if o and o[0] == e:
                first[dialect] = first.get(dialect, 0) + 1
            if e in o:
                among[dialect] = among.get(dialect, 0) + 1
            else:
                print("differ: %s (from %s): emacs %s, tessaly %s" % (path, source, e,
                                                                     ", ".join(o) or "0"))
        worst = 1.0
        for dialect in total:
            share = among.get(dialect, 0) / total[dialect]
            worst = min(worst, share)
            print("%s: in %d of %d changed files the line Emacs names is among the problems "
                  "--check lists (%.1f %%), in %d the first of them (%.2f lines a file); %d more "
                  "hold only closers of the wrong kind, which Emacs takes" % (
                      dialect, among.get(dialect, 0), total[dialect], 100 * share,
                      first.get(dialect, 0), listed.get(dialect, 0) / total[dialect],
                      kinds.get(dialect, 0)))
        return 0 if worst >= MIN_AGREEMENT else 1

if __name__ == "__main__":
    sys.exit(main(sys.argv))
