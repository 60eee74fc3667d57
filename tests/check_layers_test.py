#!/usr/bin/env python3
"""The layer check on scratch trees: an include that points up, a circle
between folders and a folder in no layer each fail it; a circle between
units of one folder is only reported. (The test `layers` runs it on the
real tree.)

usage: check_layers_test.py
"""

import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

# Each tree: its files (path under src/ and the lines of the file), whether
# the check passes, and what its output must hold.
TREES = [
    ("an include that points up",
     {"store/lines.h": [], "shell/loop.h": [],
      "store/lines.cpp": ['#include "store/lines.h"', '#include "shell/loop.h"']},
     False, ['src/store/lines.cpp:2: #include "shell/loop.h": store/ includes shell/']),
    ("an include that points up through ../",
     {"screen/rows.h": [], "search/scan.cpp": ["", '  #  include "../screen/rows.h"']},
     False, ["src/search/scan.cpp:2:", "search/ includes screen/"]),
    ("a circle between folders",
     {"search/scan.h": ['#include "screen/rows.h"'], "screen/rows.h": ['#include "search/scan.h"']},
     False, ["a circle of includes between folders: screen/, search/"]),
    ("a folder in no layer",
     {"extra/thing.h": [], "store/lines.h": ['#include "console/console.h"'],
      "console/console.h": []},
     False, ["src/extra/ is in no layer"]),
    ("a circle between units of one folder, and includes that point down",
     {"store/lines.h": ['#include "store/history.h"', "#include <string>"],
      "store/history.h": ['#include "store/lines.h"'],
      "shell/loop.cpp": ['#include "store/lines.h"', '#include "console/console.h"'],
      "console/console.h": []},
     True, ["note: a circle of includes between units: store/history, store/lines"]),
]


def run(root):
    r = subprocess.run([sys.executable, os.path.join(HERE, "check_layers.py"), root],
                       capture_output=True, text=True)
    return r.returncode, r.stdout + r.stderr


def main():
    failed = False
    with tempfile.TemporaryDirectory(prefix="tessaly-layers-") as scratch:
        for i, (name, files, passes, said) in enumerate(TREES):
            root = os.path.join(scratch, str(i))
            for path, lines in files.items():
                os.makedirs(os.path.dirname(os.path.join(root, "src", path)), exist_ok=True)
                with open(os.path.join(root, "src", path), "w") as f:
                    f.write("".join(line + "\n" for line in lines))
            status, output = run(root)
            missing = [s for s in said if s not in output]
            if (status == 0) != passes or missing:
                print("FAIL: %s: status %d, output:\n%s" % (name, status, output))
                failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
