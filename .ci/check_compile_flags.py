#!/usr/bin/env python3
"""Checks that every C++ compile of a build carries each of the given flags,
from the compile_commands.json that CMake writes with
CMAKE_EXPORT_COMPILE_COMMANDS.

Usage: check_compile_flags.py COMPILE_COMMANDS FLAG..."""
import json
import shlex
import sys


def main():
    path, *flags = sys.argv[1:]
    with open(path) as file:
        compiles = [entry for entry in json.load(file)
                    if entry["file"].endswith(".cpp")]
    missing = [(entry["file"], flag) for entry in compiles for flag in flags
               if flag not in shlex.split(entry["command"])]
    for source, flag in missing:
        print(f"{path}: {source} is compiled without {flag}", file=sys.stderr)
    if not compiles:
        print(f"{path}: no C++ compile", file=sys.stderr)
    if missing or not compiles:
        return 1
    print(f"{path}: all {len(compiles)} C++ compiles carry {' '.join(flags)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
