#!/usr/bin/python3
"""Writes the same 100,000 listings to .xlsx with openpyxl's write-only mode and with
Larkspire's exporter (the export_bench program), and prints the speed ratio.

Usage: bench/export_vs_openpyxl.py BUILD_DIR [ROWS]
Needs Debian's python3-openpyxl (run with /usr/bin/python3)."""
import datetime
import json
import os
import subprocess
import sys
import tempfile
import time

import openpyxl
from openpyxl.utils import get_column_letter

TITLES = ["序号", "名称", "电话", "地址", "网址", "邮件地址", "类别", "采集关键词", "采集时间",
          "评分", "评论数", "价格", "地图链接", "纬度", "经度", "地点编号"]


def rows(n):
    # Same generator as bench/export_bench.cpp.
    for i in range(n):
        # numbers and the moment as cells of those types, as the exporter writes them
        yield [
            i + 1,
            f"商户名称{i} Shop {i % 97}",
            f"0{10 + i % 89}-{(i * 7919) % 10000000:07d}",
            f"北京市朝阳区建国路{i % 300}号 {i % 20}层",
            f"https://shop{i}.example.cn/",
            f"info@shop{i}.cn" if i % 3 == 0 else "",
            "餐馆",
            "北京 面馆",
            datetime.datetime(2026, 3, 4, 5, 6, i % 60),
            4 + (i % 10) / 10,
            i % 5000,
            "¥¥" if i % 4 == 0 else "",
            f"https://www.google.com/maps/place/Shop{i}/data=!3d39.9!4d116.4!19sChIJ{i}",
            39.9,
            116.4,
            f"ChIJ{i}",
        ]


def openpyxl_seconds(n, repeats=3):
    """Best wall-clock and processor time of a few runs."""
    best = None
    best_cpu = None
    with tempfile.TemporaryDirectory() as d:
        for r in range(repeats):
            start = time.perf_counter()
            start_cpu = time.process_time()
            wb = openpyxl.Workbook(write_only=True)
            ws = wb.create_sheet()
            for c in range(1, len(TITLES) + 1):
                ws.column_dimensions[get_column_letter(c)].width = 20
            ws.freeze_panes = "A2"
            ws.auto_filter.ref = f"A1:{get_column_letter(len(TITLES))}{n + 1}"
            ws.append(TITLES)
            for row in rows(n):
                ws.append(row)
            wb.save(os.path.join(d, f"out{r}.xlsx"))
            took = time.perf_counter() - start
            took_cpu = time.process_time() - start_cpu
            best = took if best is None else min(best, took)
            best_cpu = took_cpu if best_cpu is None else min(best_cpu, took_cpu)
    return best, best_cpu


def larkspire_seconds(build_dir):
    exe = os.path.join(build_dir, "bench", "export_bench")
    out = subprocess.run([exe, "--benchmark_filter=BM_ExportXlsx", "--benchmark_format=json"],
                         check=True, capture_output=True, text=True).stdout
    bench = json.loads(out)["benchmarks"][0]
    unit = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[bench["time_unit"]]
    return bench["real_time"] * unit, bench["cpu_time"] * unit, int(bench["name"].split("/")[1])


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    ours, ours_cpu, n = larkspire_seconds(sys.argv[1])
    theirs, theirs_cpu = openpyxl_seconds(n)
    print(f"rows: {n}")
    print(f"larkspire (libxlsxwriter): {ours:.3f} s wall, {ours_cpu:.3f} s cpu")
    print(f"openpyxl write-only:       {theirs:.3f} s wall, {theirs_cpu:.3f} s cpu")
    print(f"ratio: {theirs / ours:.1f}x wall, {theirs_cpu / ours_cpu:.1f}x cpu (target: at least 5x)")


if __name__ == "__main__":
    main()
