#!/usr/bin/env python3
"""The layers of src/ run one way: console < store < analysis < search <
screen < shell, and a file includes headers of its own folder and of the
folders below it only.

usage: check_layers.py [ROOT]   (ROOT holds src/; the repository by default)

Fails (status 1) on a folder of src/ that is in no layer, a source file
directly in src/, the first include that points up (walking the folders in
layer order, printed as FILE:LINE: #include "..."), and a circle of includes
between folders. Circles between source units (a .h and its .cpp) are
reported, without failing, so what is left to untangle shows.
"""

import os
import re
import sys

LAYERS = ["console", "store", "analysis", "search", "screen", "shell"]
SOURCE = (".h", ".hpp", ".cpp", ".cc")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def sources(src):
    """Every source file under src, as paths relative to it."""
    found = []
    for top, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE):
                found.append(os.path.relpath(os.path.join(top, name), src))
    return found


def target(src, path, quoted, named):
    """The file of src (relative to it) that an include of `named` in `path`
    reaches, or None for a header from outside src."""
    places = [os.path.dirname(path), ""] if quoted else [""]
    for place in places:
        candidate = os.path.normpath(os.path.join(place, named))
        if not candidate.startswith("..") and os.path.isfile(os.path.join(src, candidate)):
            return candidate
    return None


def includes(src, path):
    """(line number, include as written, file reached) for each include of
    a header under src."""
    found = []
    with open(os.path.join(src, path), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                reached = target(src, path, m.group(1) == '"', m.group(2))
                if reached is not None:
                    found.append((number, line.strip(), reached))
    return found


def folder(path):
    return path.split(os.sep)[0] if os.sep in path else None


def unit(path):
    return os.path.splitext(path)[0]


def circles(graph):
    """The strongly connected sets of more than one node, each sorted
    (Tarjan's algorithm, iterative)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph[start])))]
        index[start] = low[start] = len(index)
        stack.append(start)
        on_stack.add(start)
        while work:
            node, rest = work[-1]
            step = next(rest, None)
            if step is not None:
                if step not in index:
                    index[step] = low[step] = len(index)
                    stack.append(step)
                    on_stack.add(step)
                    work.append((step, iter(sorted(graph.get(step, ())))))
                elif step in on_stack:
                    low[node] = min(low[node], index[step])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                members = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    members.append(member)
                    if member == node:
                        break
                if len(members) > 1:
                    found.append(sorted(members))
    return sorted(found)


def check(root):
    """Prints what is wrong and the unit circles; True when the layers hold."""
    src = os.path.join(root, "src")
    ok = True
    for name in sorted(os.listdir(src)):
        if os.path.isdir(os.path.join(src, name)) and name not in LAYERS:
            print("src/%s/ is in no layer (%s)" % (name, " < ".join(LAYERS)))
            ok = False
    files = sources(src)
    for path in files:
        if folder(path) is None:
            print("src/%s lies in no layer's folder" % path)
            ok = False
    layered = [p for p in files if folder(p) in LAYERS]
    layered.sort(key=lambda p: (LAYERS.index(folder(p)), p))

    folders, units, up = {}, {}, None
    for path in layered:
        here = folder(path)
        for number, written, reached in includes(src, path):
            there = folder(reached)
            if there is None:
                continue
            if there not in LAYERS or LAYERS.index(there) > LAYERS.index(here):
                up = up or (path, number, written, here, there)
            if there != here:
                folders.setdefault(here, set()).add(there)
            if unit(reached) != unit(path):
                units.setdefault(unit(path), set()).add(unit(reached))
    if up is not None:
        path, number, written, here, there = up
        print("src/%s:%d: %s: %s/ includes %s/, a layer above it" %
              (path, number, written, here, there))
        ok = False
    for members in circles(folders):
        print("a circle of includes between folders: %s" % ", ".join(m + "/" for m in members))
        ok = False
    for members in circles(units):
        print("note: a circle of includes between units: %s" % ", ".join(members))
    if ok:
        print("src/ keeps its layers: %s" % " < ".join(LAYERS))
    return ok


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    sys.exit(0 if check(sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(here)) else 1)
