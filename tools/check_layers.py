#!/usr/bin/env python3
"""Checks the product's includes against the library table (cmake/Libraries.txt).

A source of folder F may include "G/File.h" only when G is F or a library F builds on,
directly or through the libraries it lists. The table itself must have no cycle and name
only known folders. Prints file:line of every include outside the rule and exits 1.
Usage: check_layers.py ROOT [STAMP]
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"/]+)/[^"]+"')


def read_table(path):
    deps, order = {}, []
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            name, sep, rest = line.partition(":")
            name = name.strip()
            if not sep or not name or name in deps:
                raise SystemExit(f"{path}:{n}: bad or repeated line")
            deps[name] = rest.split()
            order.append(name)
    return deps, order


def closure(deps, path):
    errors, reach, state = [], {}, {}

    def visit(name, chain):
        if state.get(name) == "open":
            errors.append(f"{path}: cycle: {' -> '.join(chain + [name])}")
            return set()
        if name in reach:
            return reach[name]
        state[name] = "open"
        below = set()
        for d in deps[name]:
            if d not in deps:
                errors.append(f"{path}: {name} builds on unknown library {d}")
                continue
            below |= {d} | visit(d, chain + [name])
        state[name] = "done"
        reach[name] = below
        return below

    for name in deps:
        visit(name, [])
    return reach, errors


def main():
    root = sys.argv[1]
    table = os.path.join(root, "cmake", "Libraries.txt")
    deps, _ = read_table(table)
    reach, errors = closure(deps, table)
    if not errors:
        for lib in sorted(deps):
            folder = os.path.join(root, lib)
            if not os.path.isdir(folder):
                errors.append(f"{table}: no folder {lib}")
                continue
            for base, _, files in os.walk(folder):
                for fn in sorted(files):
                    if not fn.endswith((".h", ".cpp", ".c", ".rc")):
                        continue
                    p = os.path.join(base, fn)
                    with open(p, encoding="utf-8", errors="replace") as f:
                        for n, line in enumerate(f, 1):
                            m = INCLUDE.match(line)
                            if not m:
                                continue
                            target = m.group(1)
                            if target == lib or target in reach[lib]:
                                continue
                            if target not in deps and not os.path.isdir(os.path.join(root, target)):
                                continue  # a path beside the file, not a library
                            rel = os.path.relpath(p, root)
                            errors.append(f"{rel}:{n}: {lib} includes {target}/, which it does not build on"
                                          f" ({table})")
    for e in errors:
        print(e, file=sys.stderr)
    if errors:
        return 1
    if len(sys.argv) > 2:
        with open(sys.argv[2], "w") as f:
            f.write("ok\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
