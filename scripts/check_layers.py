#!/usr/bin/env python3
"""Checks the library graph of src/: every folder is one library; an include from one folder
to another is an edge. Fails on an edge against the layers or on any cycle."""
import os
import re
import sys

RANK = {"platform": 0, "components": 1, "services": 1, "transfer": 2, "shell": 3, "tools": 4}


def library(src, path):
    rel = os.path.relpath(os.path.dirname(path), src)
    return rel


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else "src"
    edges = {}
    for root, _, files in os.walk(src):
        for f in files:
            if not f.endswith((".h", ".cpp", ".c")):
                continue
            p = os.path.join(root, f)
            with open(p, encoding="utf-8") as fh:
                text = fh.read()
            for m in re.finditer(r'#include "([^"]+)"', text):
                target = os.path.join(src, m.group(1))
                if not os.path.exists(target):
                    continue
                a, b = library(src, p), library(src, target)
                if a != b:
                    edges.setdefault(a, {}).setdefault(b, p)
    errors = []
    for a, targets in edges.items():
        for b, where in targets.items():
            ra, rb = RANK[a.split("/")[0]], RANK[b.split("/")[0]]
            if rb > ra:
                errors.append(f"{where}: {a} includes {b}, a higher layer")
    # cycles by depth-first search
    state = {}

    def visit(n, stack):
        state[n] = 1
        for m in edges.get(n, {}):
            if state.get(m) == 1:
                cyc = stack[stack.index(m):] + [m]
                errors.append("cycle: " + " -> ".join(cyc))
            elif state.get(m) is None:
                visit(m, stack + [m])
        state[n] = 2

    for n in sorted(edges):
        if state.get(n) is None:
            visit(n, [n])
    for e in errors:
        print(e)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
