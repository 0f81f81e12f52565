#!/usr/bin/env python3
"""Checks the library graph of src/. The libraries, their files and their dependencies are read
from src/CMakeLists.txt (tramexa_library calls); files of no library count as one library per
folder. Fails on:
  - an include against the layers (platform <- services <- components <- transfer <- shell),
  - an include into a library that the including library does not depend on, directly or not,
  - a declared dependency on a higher layer, or any cycle (of includes or of dependencies),
  - a library named in CORE_LIBRARIES that reaches Qt Widgets or PrintSupport through its
    dependencies (its core tests would then link widgets and prove nothing),
  - and, given the folder of the built archives (--archives) and the widget libraries
    (--widgets), a symbol that an object of a core library's archive needs and that Qt Widgets,
    PrintSupport or one of our libraries reaching them defines. The linker proves only the objects
    a test pulls in; this reads every object of the archive.
Usage: check_layers.py SRC [--archives FOLDER --widgets LIB.so...]"""
import os
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

RANK = {"platform": 0, "services": 1, "components": 2, "transfer": 3, "shell": 4, "tools": 5}


def expand(text, variables):
    """Replaces ${VAR} by its value (a list) in a whitespace-separated argument text."""
    out = []
    for word in text.split():
        m = re.fullmatch(r"\$\{(\w+)\}(.*)", word)
        if m and m.group(1) in variables:
            value = variables[m.group(1)]
            if m.group(2):
                out += [v + m.group(2) for v in value]
            else:
                out += value
        else:
            out.append(word)
    return out


def read_libraries(src):
    """({name: {"dir": folder relative to src, "only": set, "except": set, "deps": [names]}},
    the CORE_LIBRARIES list)"""
    path = os.path.join(src, "CMakeLists.txt")
    with open(path, encoding="utf-8") as fh:
        text = re.sub(r"#[^\n]*", "", fh.read())
    variables = {"CMAKE_CURRENT_SOURCE_DIR": [src]}
    libraries = {}
    for m in re.finditer(r"\b(set|tramexa_library)\s*\(([^()]*)\)", text):
        args = expand(m.group(2), variables)
        if not args:
            continue
        if m.group(1) == "set":
            variables[args[0]] = args[1:]
            continue
        name, folder, rest = args[0], args[1], args[2:]
        lib = {"dir": os.path.relpath(folder, src), "only": set(), "except": set(), "deps": []}
        key = None
        for a in rest:
            if a in ("ONLY", "EXCEPT", "DEPS"):
                key = a
            elif key == "ONLY":
                lib["only"].add(a)
            elif key == "EXCEPT":
                lib["except"].add(a)
            elif key == "DEPS":
                lib["deps"].append(a)
        libraries[name] = lib
    return libraries, variables.get("CORE_LIBRARIES", [])


def library_of(src, path, libraries):
    rel_dir = os.path.relpath(os.path.dirname(path), src)
    unit = os.path.splitext(os.path.basename(path))[0]
    for name, lib in libraries.items():
        d = lib["dir"]
        if rel_dir != d and not rel_dir.startswith(d + os.sep):
            continue
        if lib["only"] and unit not in lib["only"]:
            continue
        if unit in lib["except"]:
            continue
        return name
    return rel_dir  # a file of no library: its folder


def rank_of(src, name, libraries):
    d = libraries[name]["dir"] if name in libraries else name
    return RANK[d.split(os.sep)[0]]


def find_cycles(edges, errors, what):
    state = {}

    def visit(n, stack):
        state[n] = 1
        for m in edges.get(n, {}):
            if state.get(m) == 1:
                cyc = stack[stack.index(m):] + [m]
                errors.append(f"{what} cycle: " + " -> ".join(cyc))
            elif state.get(m) is None:
                visit(m, stack + [m])
        state[n] = 2

    for n in sorted(edges):
        if state.get(n) is None:
            visit(n, [n])


WIDGETS = ("Qt6::Widgets", "Qt6::PrintSupport")


def nm(path, *options):
    """[(object, symbol, type)] of a library, symbols mangled and without their version."""
    out = subprocess.run(["nm", "-A", "-P", *options, path], check=True, capture_output=True,
                         text=True).stdout
    result = []
    for line in out.splitlines():
        where, _, rest = line.rpartition(": ")
        parts = rest.split()
        if len(parts) >= 2:
            result.append((where, parts[0].split("@")[0], parts[1]))
    return result


def demangle(names):
    out = subprocess.run(["c++filt"], input="\n".join(names), check=True, capture_output=True,
                         text=True).stdout
    return out.splitlines()


def check_archives(libraries, core, folder, widget_libs, errors):
    """Fails on what an object of a core archive needs from a widget library."""
    def reaches_widgets(name, seen=None):
        seen = seen if seen is not None else set()
        if name in WIDGETS:
            return True
        if name in seen or name not in libraries:
            return False
        seen.add(name)
        return any(reaches_widgets(d, seen) for d in libraries[name]["deps"])

    def archive(name):
        path = os.path.join(folder, f"lib{name}.a")
        if not os.path.exists(path):
            errors.append(f"{path}: not built")
            return None
        return path

    # Every listing at once: each is a process of its own.
    widget_archives = [n for n in sorted(libraries) if n not in core and reaches_widgets(n)]
    core_archives = [n for n in core if n in libraries]
    paths = {n: archive(n) for n in widget_archives + core_archives}
    with ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as pool:
        shared = {lib: pool.submit(nm, lib, "-D", "--defined-only") for lib in widget_libs}
        defined = {n: pool.submit(nm, paths[n], "--defined-only") for n in widget_archives if paths[n]}
        needed = {n: pool.submit(nm, paths[n], "--undefined-only") for n in core_archives if paths[n]}
    providers = {}  # symbol -> where it is defined
    for lib, listing in shared.items():
        for _, sym, _ in listing.result():
            providers.setdefault(sym, os.path.basename(lib))
    for name, listing in defined.items():
        # Strong definitions only: inline functions and templates are weak in every object.
        for _, sym, kind in listing.result():
            if kind in ("T", "D", "B", "R", "G"):
                providers.setdefault(sym, name)
    for name in core_archives:
        if name not in needed:
            continue
        found = [(where, sym) for where, sym, _ in needed[name].result() if sym in providers]
        for (where, sym), shown in zip(found, demangle([sym for _, sym in found])):
            member = where[where.find("[") + 1:where.rfind("]")] if "[" in where else where
            errors.append(f"{name}: {member} needs {shown} from {providers[sym]}")


def main():
    args = sys.argv[1:]
    archives, widget_libs = None, []
    if "--archives" in args:
        i = args.index("--archives")
        archives = args[i + 1]
        del args[i:i + 2]
    if "--widgets" in args:
        i = args.index("--widgets")
        widget_libs = args[i + 1:]
        del args[i:]
    src = args[0] if args else "src"
    libraries, core = read_libraries(src)
    errors = []

    # declared dependencies: only to libraries of this tree (Qt, zlib, ... are not ranked)
    declared = {n: {d: True for d in lib["deps"] if d in libraries} for n, lib in libraries.items()}
    for name in core:
        seen, todo = set(), [name]
        while todo:
            n = todo.pop()
            if n in seen or n not in libraries:
                continue
            seen.add(n)
            for d in libraries[n]["deps"]:
                if d in WIDGETS:
                    errors.append(f"src/CMakeLists.txt: core library {name} reaches {d} through {n}")
                todo.append(d)
    for a, deps in declared.items():
        for b in deps:
            if rank_of(src, b, libraries) > rank_of(src, a, libraries):
                errors.append(f"src/CMakeLists.txt: {a} depends on {b}, a higher layer")
    find_cycles(declared, errors, "dependency")

    reach = {}

    def reachable(n):
        if n not in reach:
            reach[n] = set()
            for d in declared.get(n, {}):
                reach[n] |= {d} | reachable(d)
        return reach[n]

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
                a, b = library_of(src, p, libraries), library_of(src, target, libraries)
                if a != b:
                    edges.setdefault(a, {}).setdefault(b, p)
    for a, targets in edges.items():
        for b, where in targets.items():
            if rank_of(src, b, libraries) > rank_of(src, a, libraries):
                errors.append(f"{where}: {a} includes {b}, a higher layer")
            elif a in libraries and b in libraries and b not in reachable(a):
                errors.append(f"{where}: {a} includes {b} but does not depend on it")
    find_cycles(edges, errors, "include")
    if archives:
        check_archives(libraries, core, archives, widget_libs, errors)
    for e in errors:
        print(e)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
