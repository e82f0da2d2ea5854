# Reads vCards from standard input with python3-vobject and prints one line per card, the fields
# separated by tabs: FN, N's family and given name, the ADR's street and locality, the TEL.
import sys

import vobject

for card in vobject.readComponents(sys.stdin.read()):
    n = card.n.value
    adr = card.adr.value if hasattr(card, "adr") else None
    fields = [
        card.fn.value,
        n.family,
        n.given,
        adr.street if adr else "",
        adr.city if adr else "",
        card.tel.value if hasattr(card, "tel") else "",
    ]
    print("\t".join(fields))
