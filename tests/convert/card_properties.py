# Reads vCard files with python3-vobject and prints every property of each, one a line and sorted:
# the file's base name, the property's name with its parameters, and its value, separated by tabs.
# What a card holds can then be compared before and after a sync, whoever re-serialised it.
import os
import sys

import vobject

for path in sys.argv[1:]:
    with open(path, encoding="utf-8") as card_file:
        card = vobject.readOne(card_file.read())
    lines = []
    for child in card.getChildren():
        parameters = ";".join(f"{k}={','.join(sorted(v))}" for k, v in sorted(child.params.items()))
        value = child.value
        if isinstance(value, bytes):
            value = "%d bytes" % len(value)
        lines.append(f"{os.path.basename(path)}\t{(child.group + '.') if child.group else ''}{child.name}"
                     f";{parameters}\t{value}")
    for line in sorted(lines):
        print(line.replace("\n", "\\n"))
