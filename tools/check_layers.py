#!/usr/bin/env python3
"""Checks the program's include graph: each folder includes only its own floor and those below it,
and no two modules (a .h with its .cpp) include each other, directly or around a loop.

Usage: check_layers.py SOURCE_DIR. Prints every breach and exits 1 when there is one."""
import os
import re
import sys

# Floors from the bottom up; a folder may include its own floor and any floor below.
FLOORS = [
    ["platform/program", "platform/text"],
    ["platform/files"],
    ["platform/display"],
    ["platform/input"],
    ["platform/printer"],
    ["platform/window", "platform/print_queue", "platform/web", "platform/win"],
    ["store"],
    ["ui"],
    ["screens", "print"],
    # The converter's folders, from its values up to its command line.
    ["convert/model", "convert/numbers"],
    ["convert/vcard", "convert/csv", "convert/io"],
    ["convert/mapping"],
    ["convert/import", "convert/sync"],
    ["app", "convert"],
]
INCLUDE = re.compile(r'^\s*#include "([^"]+)"', re.M)


def floor_of(folder):
    for level, folders in enumerate(FLOORS):
        if folder in folders:
            return level
    return None


def main(root):
    modules = {}  # module (path without extension) -> included modules
    for folders in FLOORS:
        for folder in folders:
            path = os.path.join(root, folder)
            for name in sorted(os.listdir(path)):
                if not name.endswith((".h", ".cpp")):
                    continue
                module = folder + "/" + os.path.splitext(name)[0]
                text = open(os.path.join(path, name), encoding="utf-8").read()
                targets = modules.setdefault(module, set())
                for included in INCLUDE.findall(text):
                    target = os.path.splitext(included)[0]
                    if target != module and "/" in target:
                        targets.add(target)
    breaches = []
    for module, targets in sorted(modules.items()):
        here = floor_of(os.path.dirname(module))
        for target in sorted(targets):
            there = floor_of(os.path.dirname(target))
            if there is not None and there > here:
                breaches.append(f"{module} includes {target}, a floor above it")
    # Loops: depth-first search over modules.
    state = {}

    def visit(module, trail):
        state[module] = "open"
        for target in sorted(modules.get(module, ())):
            if target not in modules:
                continue
            if state.get(target) == "open":
                loop = trail[trail.index(target):] + [target]
                breaches.append("include loop: " + " -> ".join(loop))
            elif target not in state:
                visit(target, trail + [target])
        state[module] = "done"

    for module in sorted(modules):
        if module not in state:
            visit(module, [module])
    for breach in breaches:
        print(breach)
    return 1 if breaches else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
