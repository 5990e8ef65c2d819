#!/usr/bin/env python3
"""Fails when the LV2 bundle's dsp.ttl, as the build leaves it, would mislead
a host.

    check_turtle.py <dsp.ttl>

Every parameter's default and bounds must be a float: Turtle reads a whole
number written without a point ("1") as an integer, and LV2 hosts and linters
refuse that for a range. And no IRI may be empty: a host resolves "<>" to the
Turtle file itself.
"""

import re
import sys

RANGE = re.compile(r"^\s*lv2:(default|minimum|maximum)\s+(.*?)\s*[;.]?\s*$")
# Turtle's DECIMAL and DOUBLE; its INTEGER is what must not appear.
FLOAT = re.compile(r"[+-]?([0-9]*\.[0-9]+|([0-9]+\.?[0-9]*|\.[0-9]+)[eE][+-]?[0-9]+)")


def main(path):
    with open(path, encoding="utf-8") as file:
        lines = file.read().splitlines()

    problems = []
    ranges = 0
    for number, line in enumerate(lines, 1):
        match = RANGE.match(line)
        if match:
            ranges += 1
            if not FLOAT.fullmatch(match.group(2)):
                problems.append(f"{path}:{number}: lv2:{match.group(1)} is not a float: {match.group(2)}")
        if "<>" in line:
            problems.append(f"{path}:{number}: empty IRI: {line.strip()}")

    if ranges == 0:
        problems.append(f"{path}: no lv2:default, lv2:minimum or lv2:maximum found")

    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
