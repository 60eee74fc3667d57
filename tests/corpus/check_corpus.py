"""Every LISP source Debian ships passes `tessaly --check`: usage
check_corpus.py TESSALY. Skips (status 77) when none of the packages is
installed (emacs-el, guile-3.0-libs, sbcl-source, cl-*, clojure)."""

import subprocess
import sys

from corpora import gathered

# Files that are unbalanced in fact; Emacs's check-parens finds the same line.
KNOWN = {
    "cl-containers/dev/historical-notes.lisp": 249,
}


def main(argv):
    tessaly = argv[1]
    with gathered("tessaly-corpus-") as (_, corpora):
        if not corpora:
            print("SKIP: no LISP sources installed")
            return 77
        failed = False
        for dialect, files in corpora.items():
            r = subprocess.run([tessaly, "--check"] + files, capture_output=True, text=True)
            problems = [l for l in r.stdout.splitlines() if l]
            unexpected = []
            for line in problems:
                path, number = line.split(":")[0], int(line.split(":")[1])
                if not any(path.endswith(k) and number == n for k, n in KNOWN.items()):
                    unexpected.append(line)
            print("%s: %d files, %d unbalanced as known" % (dialect, len(files),
                                                           len(problems) - len(unexpected)))
            if unexpected or r.stderr or r.returncode not in (0, 1):
                failed = True
                print("\n".join(unexpected) + r.stderr)
        return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
