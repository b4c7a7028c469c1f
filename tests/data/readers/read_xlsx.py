# Prints a workbook as JSON, read with openpyxl: sheets, frozen cell, autofilter, column widths,
# cells (a date and time as ISO text) and the types of the cells (openpyxl's letters).
import datetime, json, sys
import openpyxl
from openpyxl.utils import get_column_letter

wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]

def plain(v):
    if v is None:
        return ""
    if isinstance(v, datetime.datetime):
        return v.isoformat()
    return v

out = {
    "sheets": len(wb.worksheets),
    "freeze": ws.freeze_panes,
    "autofilter": ws.auto_filter.ref,
    "widths": [ws.column_dimensions[get_column_letter(c)].width for c in range(1, ws.max_column + 1)],
    "rows": [],
    "types": sorted({c.data_type for row in ws.iter_rows() for c in row if c.value is not None}),
    "column_types": [sorted({c.data_type for c in col[1:] if c.value is not None}) for col in ws.iter_cols()],
}
for row in ws.iter_rows(values_only=True):
    out["rows"].append([plain(v) for v in row])
json.dump(out, sys.stdout, ensure_ascii=False)
