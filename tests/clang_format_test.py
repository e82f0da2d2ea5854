#!/usr/bin/env python3
"""Checks that every C++ source git tracks is formatted as .clang-format says, with clang-format 14
(later versions format some constructs differently). Prints the files that drift and the command
that fixes them; exit status 1 when any drifts. Outside a git checkout it checks the sources below
SOURCE_DIR except build folders.

Usage: clang_format_test.py SOURCE_DIR"""
import os
import subprocess
import sys

CLANG_FORMAT = "/usr/bin/clang-format"
SUFFIXES = (".c", ".cc", ".cpp", ".h", ".hpp")


def tracked_sources(source):
    listed = subprocess.run(["git", "-C", source, "ls-files", "-z"], capture_output=True)
    if listed.returncode == 0:
        names = listed.stdout.decode().split("\0")
    else:
        names = []
        for root, folders, files in os.walk(source):
            folders[:] = [f for f in folders if not f.startswith(("build", ".git"))]
            names += [os.path.relpath(os.path.join(root, f), source) for f in files]
    return sorted(n for n in names if n.endswith(SUFFIXES) and os.path.isfile(os.path.join(source, n)))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    source = sys.argv[1]
    version = subprocess.run([CLANG_FORMAT, "--version"], capture_output=True, text=True)
    if version.returncode != 0 or " version 14." not in version.stdout:
        sys.exit(f"{CLANG_FORMAT} is not clang-format 14: {version.stdout.strip()} {version.stderr.strip()}")
    names = tracked_sources(source)
    if not names:
        sys.exit(f"no C++ sources found in {source}")
    # One run for all: clang-format names each drifting file in its messages.
    checked = subprocess.run([CLANG_FORMAT, "--dry-run", "--Werror"] + names, cwd=source,
                             capture_output=True, text=True)
    print(checked.stderr, end="")
    drifting = sorted({line.split(":")[0] for line in checked.stderr.splitlines() if ": error: " in line})
    if checked.returncode != 0 and not drifting:
        sys.exit(f"clang-format failed with status {checked.returncode}")
    if drifting:
        print(f"\n{len(drifting)} of {len(names)} files drift from .clang-format; fix them with:")
        print("  clang-format -i " + " ".join(drifting))
        return 1
    print(f"{len(names)} files formatted as .clang-format says")
    return 0


if __name__ == "__main__":
    sys.exit(main())
