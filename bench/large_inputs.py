#!/usr/bin/env python3
"""Feeds quorvantil-batch large inputs and prints time and peak memory.

  - a 200 MB CSV file against a 2,000-item database;
  - a database of 1,000,000 items;
  - a single 50 MB line, as a CSV line, as text to convert, and inside a database;
Each run must end with status 0 and without a crash; memory is given as a
multiple of the input (the input file plus the database).

Usage: bench/large_inputs.py [path/to/quorvantil-batch]
"""

import os
import subprocess
import sys
import tempfile
import time


def generate(d):
    names = [b"T%05d" % i for i in range(2000)]
    with open(os.path.join(d, "small.edb"), "wb") as f:
        f.write(b"DataBase for QRVN,,,,,\r\n")
        for n in names:
            f.write(n + b"," + n + b",1,mg/dL,10,100\r\n")
    with open(os.path.join(d, "big.csv"), "wb") as f:
        chunk = b"".join(names[i % 2000] + b",%d.%d\r\n" % (i % 500, i % 10) for i in range(100000))
        while f.tell() < 200 * 1000 * 1000:
            f.write(chunk)
    with open(os.path.join(d, "million.edb"), "wb") as f:
        f.write(b"DataBase for QRVN,,,,,\r\n")
        for i in range(1000000):
            f.write(b"N%07d,Out%d,1,mg/dL,1.5,%d\r\n" % (i, i % 1000, 100 + i % 50))
    with open(os.path.join(d, "few.csv"), "wb") as f:
        f.write(b"N0000001,7.2\r\nN0999999,150\r\nNONE,1\r\n")
    long_value = b"7" * (50 * 1000 * 1000)
    with open(os.path.join(d, "long.csv"), "wb") as f:
        f.write(b"T00001," + long_value + b"\r\n")
    with open(os.path.join(d, "long.txt"), "wb") as f:
        f.write(b" T00001 " + long_value + b" \r\n")
    with open(os.path.join(d, "long.edb"), "wb") as f:
        f.write(b"DataBase for QRVN,,,,,\r\nT00001," + long_value + b",1,u,,\r\n")


def run(args):
    start = time.perf_counter()
    with open(os.devnull, "wb") as null:
        process = subprocess.Popen(args, stdout=null, stderr=null)
        _, status, usage = os.wait4(process.pid, 0)
    return time.perf_counter() - start, os.waitstatus_to_exitcode(status), usage.ru_maxrss * 1024


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--generate":
        generate(sys.argv[2])
        return
    program = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/release/cli/quorvantil-batch")
    with tempfile.TemporaryDirectory(prefix="qv-large-") as d:
        subprocess.run([sys.executable, os.path.abspath(__file__), "--generate", d], check=True)
        p = lambda name: os.path.join(d, name)
        cases = [
            ("200 MB CSV, 2,000 items", ["-d", p("small.edb"), "-H", "csv", p("big.csv")],
             ["big.csv", "small.edb"]),
            ("1,000,000-item database", ["-d", p("million.edb"), "-H", "csv", p("few.csv")],
             ["million.edb", "few.csv"]),
            ("one 50 MB CSV line", ["-d", p("small.edb"), "csv", p("long.csv")],
             ["long.csv", "small.edb"]),
            ("one 50 MB line to convert", ["-d", p("small.edb"), "convert", p("long.txt")],
             ["long.txt", "small.edb"]),
            ("database with a 50 MB line", ["-d", p("long.edb"), "csv", p("few.csv")],
             ["long.edb", "few.csv"]),
        ]
        print("%-30s %9s %9s %10s %7s" % ("input", "size MB", "time s", "peak MB", "x size"))
        for label, args, files in cases:
            size = sum(os.path.getsize(p(f)) for f in files)
            elapsed, status, peak = run([program] + args)
            if status != 0:
                raise SystemExit("%s: exit status %d" % (label, status))
            print("%-30s %9.1f %9.2f %10.1f %7.2f" % (label, size / 1e6, elapsed, peak / 1e6, peak / size))


if __name__ == "__main__":
    main()
