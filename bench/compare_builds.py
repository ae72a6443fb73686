#!/usr/bin/env python3
"""Times two builds of quorvantil-batch on the same generated files and prints
the new build's times as ratios of the old one's, measured in the same run.

The files are batch_figures.py's: a 1,000,000-line CSV against a 2,000-item
and a 100,000-item database, 100,000 pasted lines, and the CSV in UTF-8. The
runs alternate between the builds, and each time is the best of RUNS.

Usage: bench/compare_builds.py OLD_PROGRAM NEW_PROGRAM [--runs N] [-- EXTRA_ARGS...]
EXTRA_ARGS are given to the new build only (for example a patient's sex).
"""

import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def timed(args):
    with open(os.devnull, "wb") as null:
        start = time.perf_counter()
        process = subprocess.Popen(args, stdout=null, stderr=null)
        _, status, usage = os.wait4(process.pid, 0)
        elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit("failed: %s (status %d)" % (" ".join(args), status))
    return elapsed, usage.ru_maxrss * 1024


def main():
    args = sys.argv[1:]
    extra = []
    if "--" in args:
        i = args.index("--")
        extra = args[i + 1:]
        args = args[:i]
    runs = 7
    if "--runs" in args:
        i = args.index("--runs")
        runs = int(args[i + 1])
        del args[i:i + 2]
    old, new = (os.path.abspath(a) for a in args[:2])
    with tempfile.TemporaryDirectory(prefix="qv-compare-") as d:
        subprocess.run([sys.executable, os.path.join(HERE, "batch_figures.py"), "--generate", d],
                       check=True)
        p = lambda name: os.path.join(d, name)
        cases = [
            ("csv, 1M lines, 2,000 items", ["-d", p("small.edb"), "-H", "csv", p("small.csv")]),
            ("csv, 1M lines, 100,000 items", ["-d", p("large.edb"), "-H", "csv", p("large.csv")]),
            ("csv -o, 1M lines, 2,000 items",
             ["-d", p("small.edb"), "-H", "-o", p("out.txt"), "csv", p("small.csv")]),
            ("convert, 100,000 lines", ["-d", p("small.edb"), "-H", "convert", p("pasted.txt")]),
            ("csv UTF-8 in and out, 1M lines",
             ["-d", p("small.edb"), "-H", "--from", "utf-8", "--to", "utf-8", "csv", p("utf8.csv")]),
        ]
        print("%-34s %10s %10s %8s %9s %9s" % ("case", "old ms", "new ms", "new/old",
                                                "old MB", "new MB"))
        for label, case in cases:
            best = {old: None, new: None}
            peak = {old: 0, new: 0}
            for _ in range(runs):
                for program in (old, new):
                    t, m = timed([program] + (extra if program == new else []) + case)
                    best[program] = t if best[program] is None else min(best[program], t)
                    peak[program] = max(peak[program], m)
            print("%-34s %10.1f %10.1f %8.3f %9.1f %9.1f" %
                  (label, best[old] * 1e3, best[new] * 1e3, best[new] / best[old],
                   peak[old] / 1e6, peak[new] / 1e6))


if __name__ == "__main__":
    main()
