#!/usr/bin/env python3
"""What the ranges file costs the batch converter, as ratios against a baseline.

Uses the data of bench/batch_figures.py (a 2,000-item and a 100,000-item
database, a 1,000,000-line CSV for each) and times `-H csv`:

  - the new converter without a ranges file against the baseline converter
    (another build, e.g. of the commit before the ranges file; target <= 1.02);
  - the new converter with a ranges file of one row per item (for any
    patient: Low, High and critical limits, some values beyond them) against
    the same baseline (target <= 1.10);
  - the same with a row per sex and item, for a patient given by --sex F.

Usage: bench/ranges_figures.py BASELINE-BATCH [NEW-BATCH]
(default NEW-BATCH: build/release/cli/quorvantil-batch). Each time is the best
of several runs, the programs taking turns.
"""

import os
import random
import subprocess
import sys
import tempfile
import time

RUNS = 7
HERE = os.path.dirname(os.path.abspath(__file__))


def run_time(args):
    with open(os.devnull, "wb") as null:
        start = time.perf_counter()
        subprocess.run(args, stdout=null, stderr=null, check=True)
        return time.perf_counter() - start


def names_of(database):
    with open(database, "rb") as f:
        lines = f.read().split(b"\r\n")[1:]
    return [line.split(b",")[0] for line in lines if line]


def write_ranges(path, names, by_sex, rng):
    lines = [b"Ranges for QRVN,,,,,,,"]
    for name in names:
        low = b"%.1f" % rng.uniform(1, 50)
        high = b"%.1f" % rng.uniform(50, 200)
        if by_sex:
            lines.append(b",".join([name, b"M", b"", b"", low, high, b"0.5", b"295"]))
            lines.append(b",".join([name, b"F", b"", b"", low, high, b"0.5", b"295"]))
        else:
            lines.append(b",".join([name, b"", b"", b"", low, high, b"0.5", b"295"]))
    with open(path, "wb") as f:
        f.write(b"\r\n".join(lines) + b"\r\n")


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    baseline = os.path.abspath(sys.argv[1])
    program = os.path.abspath(sys.argv[2] if len(sys.argv) > 2
                              else "build/release/cli/quorvantil-batch")
    rng = random.Random(2026)
    with tempfile.TemporaryDirectory(prefix="qv-ranges-bench-") as d:
        subprocess.run([sys.executable, os.path.join(HERE, "batch_figures.py"), "--generate", d],
                       check=True)
        for size, csv in (("small", "small.csv"), ("large", "large.csv")):
            plain = os.path.join(d, size + ".edb")
            names = names_of(plain)
            with open(plain, "rb") as f:
                items = f.read()
            variants = {}
            for variant, by_sex in (("one", False), ("sex", True)):
                database = os.path.join(d, "%s-%s.edb" % (size, variant))
                with open(database, "wb") as f:
                    f.write(items)
                write_ranges(database[:-4] + ".edr", names, by_sex, rng)
                variants[variant] = database
            csv_path = os.path.join(d, csv)
            runs = {
                "baseline": [baseline, "-d", plain, "-H", "csv", csv_path],
                "no ranges file": [program, "-d", plain, "-H", "csv", csv_path],
                "one row per item": [program, "-d", variants["one"], "-H", "csv", csv_path],
                "a row per sex and item, --sex F": [program, "-d", variants["sex"], "-H", "--sex",
                                                    "F", "csv", csv_path],
            }
            best = {name: None for name in runs}
            for _ in range(RUNS):
                for name, args in runs.items():
                    t = run_time(args)
                    best[name] = t if best[name] is None else min(best[name], t)
            print("%s database (%d items), 1,000,000 lines, -H csv:" % (size, len(names)))
            for name, t in best.items():
                print("  %-34s %8.1f ms   %5.3fx the baseline"
                      % (name, t * 1e3, t / best["baseline"]))


if __name__ == "__main__":
    main()
