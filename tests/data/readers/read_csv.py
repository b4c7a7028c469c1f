# Prints a CSV file as JSON rows, read with Python's csv module, and whether it starts with a BOM.
import csv, json, sys

with open(sys.argv[1], "rb") as f:
    bom = f.read(3) == b"\xef\xbb\xbf"
with open(sys.argv[1], encoding="utf-8-sig", newline="") as f:
    rows = list(csv.reader(f, strict=True))
json.dump({"bom": bom, "rows": rows}, sys.stdout, ensure_ascii=False)
