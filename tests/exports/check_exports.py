#!/usr/bin/env python3
"""Fails when a plug-in binary exports more than its format's entry points.

    check_exports.py <shared object> <entry point>...

The instrument's own code and JUCE's are built with hidden visibility, so the
dynamic symbol table should hold only the entry points the format's hosts
look up, plus instances of the C++ standard library's templates (libstdc++
declares those visible, whoever instantiates them). Anything else, above all
the instrument's own classes, is reported by its demangled name.
"""

import re
import subprocess
import sys

# _Z, a special name (vtable, typeinfo, its name, guard variable), a local
# entity (Z...E), a nested name (N), const (K), then "St": the namespace std.
STANDARD_LIBRARY = re.compile(r"^_Z(T[VIS]|GV)?Z?N?[KVr]*St")


def exported_symbols(path):
    output = subprocess.run(["nm", "-D", "--defined-only", path],
                            check=True, capture_output=True, text=True).stdout
    return [line.split()[-1] for line in output.splitlines() if line.strip()]


def demangled(name):
    return subprocess.run(["c++filt", name], check=True, capture_output=True, text=True).stdout.strip()


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2

    path, entry_points = sys.argv[1], set(sys.argv[2:])
    symbols = exported_symbols(path)
    unexpected = [s for s in symbols if s not in entry_points and not STANDARD_LIBRARY.match(s)]
    missing = sorted(entry_points - set(symbols))

    for name in missing:
        print(f"entry point not exported: {name}")
    for name in unexpected:
        print(f"exported but not an entry point: {demangled(name)}")

    print(f"{path}: {len(symbols)} symbols exported, {len(symbols) - len(unexpected)} expected")
    return 1 if unexpected or missing else 0


if __name__ == "__main__":
    sys.exit(main())
