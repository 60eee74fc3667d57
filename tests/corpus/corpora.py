"""The LISP sources Debian ships, gathered into a scratch directory: Emacs
Lisp (emacs-el, unpacked), Guile's Scheme, SBCL's and the cl-* libraries'
Common Lisp, and Clojure's own sources (out of its jar)."""

import contextlib
import glob
import gzip
import os
import shutil
import tempfile
import zipfile


def gather(scratch):
    """{dialect: [paths]}, leaving out what is not installed."""
    found = {}
    el = []
    for gz in glob.glob("/usr/share/emacs/*/lisp/**/*.el.gz", recursive=True):
        out = os.path.join(scratch, "el", os.path.relpath(gz, "/usr/share/emacs")[:-3])
        os.makedirs(os.path.dirname(out), exist_ok=True)
        with gzip.open(gz, "rb") as f, open(out, "wb") as g:
            g.write(f.read())
        el.append(out)
    found["elisp"] = el
    found["scheme"] = glob.glob("/usr/share/guile/3.0/**/*.scm", recursive=True)
    cl = []
    for root in ("/usr/share/sbcl-source", "/usr/share/common-lisp/source"):
        for ext in ("lisp", "cl", "asd"):
            cl += glob.glob(root + "/**/*." + ext, recursive=True)
    found["cl"] = [p for p in cl if os.path.isfile(p)]
    clj = []
    jars = sorted(glob.glob("/usr/share/java/clojure*.jar"))
    if jars:
        jar = jars[0]
        with zipfile.ZipFile(jar) as z:
            for name in z.namelist():
                if name.endswith((".clj", ".cljc", ".cljs", ".edn")):
                    out = os.path.join(scratch, "clj", name)
                    os.makedirs(os.path.dirname(out), exist_ok=True)
                    with open(out, "wb") as g:
                        g.write(z.read(name))
                    clj.append(out)
    found["clojure"] = clj
    return {k: sorted(v) for k, v in found.items() if v}


@contextlib.contextmanager
def gathered(prefix):
    """(scratch, {dialect: [paths]}) in a fresh scratch directory, removed
    afterwards unless KEEP is set in the environment."""
    scratch = tempfile.mkdtemp(prefix=prefix)
    try:
        yield scratch, gather(scratch)
    finally:
        if os.environ.get("KEEP") is None:
            shutil.rmtree(scratch, ignore_errors=True)
