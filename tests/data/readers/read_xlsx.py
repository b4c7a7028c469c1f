# Prints a workbook as JSON, read with openpyxl: sheets, frozen cell, column widths, cells and their types.
import json, sys
import openpyxl
from openpyxl.utils import get_column_letter

wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
out = {
    "sheets": len(wb.worksheets),
    "freeze": ws.freeze_panes,
    "widths": [ws.column_dimensions[get_column_letter(c)].width for c in range(1, ws.max_column + 1)],
    "rows": [],
    "types": sorted({c.data_type for row in ws.iter_rows() for c in row if c.value is not None}),
}
for row in ws.iter_rows(values_only=True):
    out["rows"].append(["" if v is None else v for v in row])
json.dump(out, sys.stdout, ensure_ascii=False)
