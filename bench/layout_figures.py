#!/usr/bin/env python3
"""Time and peak memory of quorvantil-batch on result files read by a layout.

Generates, in a temporary folder (TMPDIR, or the folder given with --dir),
1,000,000 rows of the 25-column layout of examples/lab25.edl twice: one
patient on one day, and 20,000 patients of 50 results; and the same results
as name,value lines. Then runs, each a few times, keeping the fastest:
  csv         the name,value file (the baseline)
  one         --layout on the file of one patient (it converts at once)
  each        --layout --each on the file of 20,000 patients (20,000 reports)
and prints each run's time as a ratio to the baseline, its peak memory and
its peak memory beyond the input (read whole).

Usage: bench/layout_figures.py [path/to/quorvantil-batch] [--dir FOLDER]
"""

import os
import random
import resource
import shutil
import subprocess
import sys
import tempfile
import time

ROWS = 1000000
PER_PATIENT = 50
HERE = os.path.dirname(os.path.abspath(__file__))


def generate(d):
    rng = random.Random(25)
    names = [b"T%03d" % i for i in range(200)]
    with open(os.path.join(d, "items.edb"), "wb") as f:
        f.write(b"DataBase for QRVN,,,,,\r\n")
        for n in names:
            f.write(n + b"," + n + b",1,mg/dL,10,100\r\n")
    shutil.copy(os.path.join(HERE, "..", "examples", "lab25.edl"), d)
    kana = "ﾔﾏﾀﾞ ﾊﾅｺ".encode("cp932")
    # Written as they are made, so that this process stays small: the memory
    # a child is measured with starts from it.
    names_of = ("one.csv", "many.csv", "results.csv")
    files = {key: open(os.path.join(d, key), "wb") for key in names_of}
    for row in range(ROWS):
        name = names[rng.randrange(200)]
        value = b"%d.%d" % (rng.randrange(200), rng.randrange(10))
        flag = b"H" if rng.randrange(10) == 0 else b""
        for key, patient in (("one.csv", 0), ("many.csv", row // PER_PATIENT)):
            files[key].write(b"QV01,%06d,2024050%d,\"%s\",F,,,0,F,01,G,,00%03d,9X%03d000002399901,"
                             b"%s,%s,10-100,%s,mg/dL,023,S,,,,\r\n" % (
                                 100000 + patient, 1 + patient % 9, kana, row % 1000, row % 1000,
                                 name, flag, value))
        files["results.csv"].write(name + b"," + value + b"\r\n")
    for f in files.values():
        f.close()


def run(batch, d, args):
    """The fastest of three runs: seconds and peak memory (bytes)."""
    best = None
    for _ in range(3):
        start = time.monotonic()
        child = subprocess.Popen([batch] + args, cwd=d, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        seconds = time.monotonic() - start
        if os.waitstatus_to_exitcode(status) != 0:
            sys.exit("quorvantil-batch failed: %s" % " ".join(args))
        peak = usage.ru_maxrss * 1024
        if best is None or seconds < best[0]:
            best = (seconds, peak)
    return best


def main():
    args = sys.argv[1:]
    folder = None
    if "--dir" in args:
        folder = args[args.index("--dir") + 1]
        del args[args.index("--dir"):args.index("--dir") + 2]
    batch = os.path.abspath(args[0] if args else
                            os.path.join(HERE, "..", "build", "release", "cli", "quorvantil-batch"))
    d = tempfile.mkdtemp(dir=folder, prefix="qv-layout-figures-")
    try:
        generate(d)
        os.mkdir(os.path.join(d, "each"))
        runs = [
            ("csv", "results.csv", ["-H", "-d", "items.edb", "-o", "out.txt", "csv", "results.csv"]),
            ("one", "one.csv", ["-H", "-d", "items.edb", "--layout", "lab25.edl", "-o", "out.txt",
                                "csv", "one.csv"]),
            ("each", "many.csv", ["-H", "-d", "items.edb", "--layout", "lab25.edl", "--each",
                                  "each", "csv", "many.csv"]),
        ]
        base = None
        print("%-6s %10s %8s %10s %12s" % ("run", "input MB", "ratio", "peak MB", "beyond input"))
        for label, input_name, run_args in runs:
            seconds, peak = run(batch, d, run_args)
            base = base or seconds
            size = os.path.getsize(os.path.join(d, input_name))
            print("%-6s %10.1f %7.2fx %10.1f %12.1f" % (label, size / 1e6, seconds / base,
                                                          peak / 1e6, (peak - size) / 1e6))
    finally:
        shutil.rmtree(d)


if __name__ == "__main__":
    main()
