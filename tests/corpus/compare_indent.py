"""Indents Debian's LISP sources with `tessaly --indent` and with Emacs's
indent-region (emacs -Q --batch, the file's own indentation declarations
applied the same way), and reports per dialect the share of non-blank lines
whose column agrees, and of the files Emacs leaves as they are, the share
that --indent leaves as they are too. Clojure, which Emacs has no mode for,
is compared with the files as they stand. Usage:
compare_indent.py TESSALY [--all] [--files N] [--seed S] [--min SHARE] [--show N]
Without --all a seeded sample of N files a dialect (25) is taken. Exits 1
when a dialect agrees on less than SHARE of its lines (0.9), 77 without
emacs or sources."""

import argparse
import concurrent.futures
import os
import random
import shutil
import subprocess
import sys

from corpora import gathered

MODES = {"elisp": "emacs-lisp-mode", "cl": "lisp-mode", "scheme": "scheme-mode"}

# Files of data rather than code: the input methods' dictionary tables.
SKIP = ("/leim/",)

DRIVER = r"""
;; Loaded now, so that its table does not later replace a file's own styles.
(require 'cl-indent)
(defun tessaly--own-styles (mode)
  "Applies the buffer's own indentation declarations; returns what to restore."
  (let* ((saved nil)
         (put-style (lambda (sym prop value)
                     (when (and (symbolp sym) (or (integerp value) (symbolp value)))
                       (push (list sym prop (get sym prop)) saved)
                       (put sym prop value)))))
    (progn
      (save-excursion
        (goto-char (point-min))
        (if (eq mode 'lisp-mode)
            (while (re-search-forward "(defmacro[ \t\n]+\\([^ \t\n()]+\\)[ \t\n]+(" nil t)
              (let ((name (match-string 1)) (start (match-beginning 0)) (args (1- (point))))
                (when (= 0 (car (save-excursion (syntax-ppss start))))
                  (save-excursion
                    (goto-char (1+ args))
                    (let ((before 0) (done nil))
                      (condition-case nil
                          (while (not done)
                            (forward-comment (buffer-size))
                            (if (eq (char-after) ?\)) (setq done t)
                              (let ((b (point)))
                                (forward-sexp 1)
                                (let ((word (downcase (buffer-substring-no-properties b (point)))))
                                  (cond ((equal word "&body")
                                         (funcall put-style (intern (downcase name))
                                                   'common-lisp-indent-function before)
                                         (setq done t))
                                        ((string-prefix-p "&" word))
                                        (t (setq before (1+ before))))))))
                        (error nil)))))))
          (while (re-search-forward "(\\(cl-defmacro\\|cl-defun\\|defmacro\\|defun\\|defsubst\\|put\\)[ \t\n]" nil t)
            (let ((start (match-beginning 0)))
              (when (= 0 (car (save-excursion (syntax-ppss start))))
                (let ((form (save-excursion (goto-char start)
                                            (condition-case nil (read (current-buffer))
                                              (error nil)))))
                  (pcase form
                    (`(put ',name 'lisp-indent-function ,value)
                     (funcall put-style name 'lisp-indent-function (if (eq (car-safe value) 'quote)
                                                              (cadr value) value)))
                    (`(,_ ,name ,_ . ,body)
                     (dolist (e (let ((forms nil) (k 0)) (dolist (b body) (when (and (< k 3) (not (stringp b))) (push b forms) (setq k (1+ k)))) forms))
                       (when (eq (car-safe e) 'declare)
                         (let ((style (assq 'indent (cdr e))))
                           (when style
                             (funcall put-style name 'lisp-indent-function
                                       (if (eq (car-safe (cadr style)) 'quote)
                                           (cadr (cadr style)) (cadr style))))))))))))))))
    saved))

(dolist (entry command-line-args-left)
  (let* ((parts (split-string entry "="))
         (mode (intern (nth 0 parts))) (file (nth 1 parts)) (out (nth 2 parts)))
    (condition-case err
    (with-temp-buffer
      (insert-file-contents file)
      (funcall mode)
      (setq indent-tabs-mode nil)
      (let ((saved (tessaly--own-styles mode)))
        (let ((inhibit-message t)) (indent-region (point-min) (point-max)))
        (dolist (s saved) (put (nth 0 s) (nth 1 s) (nth 2 s))))
      (let ((coding-system-for-write buffer-file-coding-system))
        (write-region (point-min) (point-max) out nil 'quiet)))
      (error (message "%s: %S" file err)))))
(setq command-line-args-left nil)
"""


def columns(data):
    """The column of each line's first character, None for a blank line."""
    out = []
    for line in data.split(b"\n"):
        col = 0
        for c in line:
            if c == 0x20:
                col += 1
            elif c == 0x09:
                col = (col // 8 + 1) * 8
            else:
                break
        else:
            out.append(None)
            continue
        out.append(col)
    return out


def run_emacs(scratch, batch, index):
    driver = os.path.join(scratch, "driver.el")
    args = ["%s=%s=%s" % (MODES[d], path, out) for d, path, out, _ in batch]
    r = subprocess.run(["emacs", "-Q", "--batch", "-l", driver] + args,
                       capture_output=True, text=True, errors="replace", timeout=3600)
    for line in r.stderr.splitlines():
        if line.startswith("/"):
            print("Emacs: " + line)


def main(argv):
    ap = argparse.ArgumentParser()
    ap.add_argument("tessaly")
    ap.add_argument("--all", action="store_true")
    ap.add_argument("--files", type=int, default=25)
    ap.add_argument("--seed", type=int, default=26)
    ap.add_argument("--min", type=float, default=0.9)
    ap.add_argument("--show", type=int, default=0, help="print N disagreeing lines a dialect")
    ap.add_argument("--jobs", type=int, default=4)
    a = ap.parse_args(argv[1:])
    if shutil.which("emacs") is None:
        print("SKIP: emacs is not installed")
        return 77
    with gathered("tessaly-indent-") as (scratch, corpora):
        if not corpora:
            print("SKIP: no LISP sources installed")
            return 77
        with open(os.path.join(scratch, "driver.el"), "w") as f:
            f.write(DRIVER)
        rng = random.Random(a.seed)
        cases = []  # (dialect, path, emacs output, ours)
        for dialect, files in sorted(corpora.items()):
            files = [p for p in files if not any(s in p for s in SKIP)]
            if not a.all:
                files = rng.sample(files, min(a.files, len(files)))
            for path in files:
                n = len(cases)
                cases.append((dialect, path, os.path.join(scratch, "e%05d" % n),
                              os.path.join(scratch, "t%05d" % n)))
        for dialect, path, _, ours in cases:
            with open(ours, "wb") as out:
                subprocess.run([a.tessaly, "--indent", "--syntax", dialect, path], stdout=out,
                               check=True)
        batches = [[c for c in cases if c[0] in MODES][i::a.jobs] for i in range(a.jobs)]
        with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
            list(pool.map(lambda ib: run_emacs(scratch, ib[1], ib[0]), enumerate(batches)))
        lines, agree, files, same, unchanged, kept = {}, {}, {}, {}, {}, {}
        shown = {}
        worst = 1.0
        for dialect, path, emacs_out, ours in cases:
            with open(path, "rb") as f:
                original = f.read()
            with open(ours, "rb") as f:
                mine = f.read()
            if dialect in MODES:
                if not os.path.exists(emacs_out):
                    print("no output from Emacs for %s" % path)
                    continue
                with open(emacs_out, "rb") as f:
                    theirs = f.read()
            else:
                theirs = original
            want, got = columns(theirs), columns(mine)
            if len(want) != len(got):
                print("line count differs: %s" % path)
                continue
            files[dialect] = files.get(dialect, 0) + 1
            for i, (w, g) in enumerate(zip(want, got)):
                if w is None or g is None:
                    continue
                lines[dialect] = lines.get(dialect, 0) + 1
                if w == g:
                    agree[dialect] = agree.get(dialect, 0) + 1
                elif shown.get(dialect, 0) < a.show:
                    shown[dialect] = shown.get(dialect, 0) + 1
                    print("%s:%d: emacs %d, tessaly %d" % (path, i + 1, w, g))
            if columns(original) == want:
                unchanged[dialect] = unchanged.get(dialect, 0) + 1
                if mine == original:
                    kept[dialect] = kept.get(dialect, 0) + 1
                elif a.show:
                    print("changed by --indent alone: %s" % path)
        for dialect in sorted(lines):
            share = agree.get(dialect, 0) / lines[dialect]
            against = "Emacs" if dialect in MODES else "the files as they stand"
            print("%s: %d files, %d of %d non-blank lines at the column of %s (%.2f %%); of %d "
                  "files %s leaves as they are, --indent leaves %d (%.1f %%)" % (
                      dialect, files[dialect], agree.get(dialect, 0), lines[dialect], against,
                      100 * share, unchanged.get(dialect, 0), "Emacs" if dialect in MODES
                      else "one", kept.get(dialect, 0),
                      100 * kept.get(dialect, 0) / max(unchanged.get(dialect, 0), 1)))
            if dialect in MODES:
                worst = min(worst, share)
        return 0 if worst >= a.min else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
