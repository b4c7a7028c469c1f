# Prints the cards of a vCard file as JSON, parsed with vobject.
import json, sys
import vobject

def values(card, name):
    return [c.value for c in card.contents.get(name, [])]

cards = []
with open(sys.argv[1], encoding="utf-8", newline="") as f:
    for card in vobject.readComponents(f.read()):
        n = card.contents.get("n", [None])[0]
        adr = card.contents.get("adr", [None])[0]
        cards.append({
            "version": values(card, "version"),
            "fn": values(card, "fn"),
            "n_family": n.value.family if n else None,
            "org": [v if isinstance(v, str) else ";".join(v) for v in values(card, "org")],
            "tel": values(card, "tel"),
            "adr_street": adr.value.street if adr else None,
            "url": values(card, "url"),
            "url_types": [",".join(c.params.get("TYPE", [])) for c in card.contents.get("url", [])],
            "geo": values(card, "geo"),
            "email": values(card, "email"),
            "categories": [c for v in values(card, "categories") for c in v],
            "note": values(card, "note"),
        })
json.dump(cards, sys.stdout, ensure_ascii=False)
