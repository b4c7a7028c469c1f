#!/usr/bin/python3
"""Saving and loading 100,000 listing rows: the record table against Python's csv module.

Both sides work on the same rows: record_table_bench writes them out as JSON lines,
this script writes and reads them with csv, then runs the table's SaveToFile and
LoadFromFile benchmarks (both layouts) and prints the ratios. CPU time is compared
on both sides, since the machine may be shared.

Usage: bench/record_table_vs_csv.py [BUILD_DIR]   (default: <repo>/build)
"""
import csv
import json
import os
import subprocess
import sys
import tempfile
import time

REPEATS = 5


def best_cpu_seconds(action):
    best = None
    for _ in range(REPEATS):
        start = time.process_time()
        action()
        spent = time.process_time() - start
        best = spent if best is None else min(best, spent)
    return best


def main():
    repo = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(repo, "build")
    bench = os.path.join(build, "bench", "record_table_bench")
    if not os.path.exists(bench):
        sys.exit(f"{bench} not found: build the record_table_bench target first")

    with tempfile.TemporaryDirectory() as tmp:
        rows_file = os.path.join(tmp, "rows.jsonl")
        subprocess.run([bench, f"--write-rows={rows_file}"], check=True)
        with open(rows_file, encoding="utf-8") as f:
            rows = [json.loads(line) for line in f]
        header = ["NO", "NAME", "PHONE", "ADDRESS", "URL", "EMAIL", "CLASS", "KEYWORD", "TIME", "SOURCE"]
        csv_file = os.path.join(tmp, "listings.csv")

        def write_csv():
            with open(csv_file, "w", encoding="utf-8", newline="") as f:
                writer = csv.writer(f)
                writer.writerow(header)
                writer.writerows(rows)

        def read_csv():
            with open(csv_file, encoding="utf-8", newline="") as f:
                loaded = list(csv.reader(f))
            assert len(loaded) == len(rows) + 1

        csv_write = best_cpu_seconds(write_csv)
        csv_read = best_cpu_seconds(read_csv)

        result = subprocess.run(
            [bench, "--benchmark_filter=BM_SaveToFile|BM_LoadFromFile", "--benchmark_format=json",
             f"--benchmark_repetitions={REPEATS}", "--benchmark_report_aggregates_only=false"],
            check=True, capture_output=True, text=True)
        report = json.loads(result.stdout)

    ours = {}
    for b in report["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        unit = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
        seconds = b["cpu_time"] * unit
        name = b["run_name"]
        ours[name] = min(ours.get(name, seconds), seconds)

    print(f"{len(rows)} rows, best CPU time of {REPEATS}")
    print(f"  python csv write       {csv_write * 1000:8.1f} ms")
    print(f"  python csv read        {csv_read * 1000:8.1f} ms")
    targets = [
        ("BM_SaveToFile/0", "SaveToFile plain", csv_write),
        ("BM_SaveToFile/1", "SaveToFile packaged", csv_write),
        ("BM_LoadFromFile/0", "LoadFromFile plain", csv_read),
        ("BM_LoadFromFile/1", "LoadFromFile packaged", csv_read),
    ]
    failed = False
    for key, label, reference in targets:
        mine = ours[key]
        ratio = reference / mine
        verdict = "faster" if ratio > 1 else "SLOWER"
        failed |= ratio <= 1
        print(f"  {label:22} {mine * 1000:8.1f} ms   csv/ours = {ratio:5.2f}  ({verdict} than csv)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
