#!/usr/bin/env python3
"""Times the batch converter's per-line path as CPU time, against the memchr
reader (bench/memchr_reader.cpp: the file read whole, its line ends found
with memchr) and against a baseline build, measured in the same run.

The files are batch_figures.py's: a 1,000,000-line CSV against a 2,000-item
and a 100,000-item database, 100,000 pasted lines, the CSV in UTF-8. Each
round runs every case once, the builds one after the other, so that the runs
are paired and interleaved; each figure is the median over the rounds of the
process's user + system time (os.wait4), which a loaded machine disturbs far
less than the time on the clock.

Usage: bench/line_path_figures.py OLD_PROGRAM NEW_PROGRAM [MEMCHR_READER] [--rounds N]
  (default reader: build/release/bench/memchr_reader)
"""

import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def cpu_time(args):
    with open(os.devnull, "wb") as null:
        process = subprocess.Popen(args, stdout=null, stderr=null)
        _, status, usage = os.wait4(process.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit("failed: %s (status %d)" % (" ".join(args), status))
    return usage.ru_utime + usage.ru_stime


def main():
    args = sys.argv[1:]
    rounds = 21
    if "--rounds" in args:
        i = args.index("--rounds")
        rounds = int(args[i + 1])
        del args[i:i + 2]
    if len(args) not in (2, 3):
        raise SystemExit(__doc__)
    old, new = (os.path.abspath(a) for a in args[:2])
    reader = os.path.abspath(args[2] if len(args) == 3 else "build/release/bench/memchr_reader")
    with tempfile.TemporaryDirectory(prefix="qv-line-path-") as d:
        subprocess.run([sys.executable, os.path.join(HERE, "batch_figures.py"), "--generate", d],
                       check=True)
        p = lambda name: os.path.join(d, name)
        small = ["-d", p("small.edb"), "-H"]
        cases = [
            ("csv -H, 1M lines, 2,000 items", small + ["csv", p("small.csv")]),
            ("csv -H -o, 1M lines, 2,000 items", small + ["-o", p("out.txt"), "csv", p("small.csv")]),
            ("csv -H, 1M lines, 100,000 items",
             ["-d", p("large.edb"), "-H", "csv", p("large.csv")]),
            ("convert -H, 100,000 lines", small + ["convert", p("pasted.txt")]),
            ("csv -H --to utf-8, 1M lines", small + ["--to", "utf-8", "csv", p("small.csv")]),
            ("csv -H --from/--to utf-8, 1M lines",
             small + ["--from", "utf-8", "--to", "utf-8", "csv", p("utf8.csv")]),
            ("csv -H -J, 1M lines", small + ["-J", "csv", p("small.csv")]),
        ]
        times = {"reader": []}
        for label, _ in cases:
            times[(label, old)] = []
            times[(label, new)] = []
        for _ in range(rounds):
            times["reader"].append(cpu_time([reader, p("small.csv")]))
            for label, case in cases:
                for program in (old, new):
                    times[(label, program)].append(cpu_time([program] + case))
        floor = statistics.median(times["reader"])
        print("medians of %d paired rounds, CPU time (user + system)" % rounds)
        print("memchr reader, 1M lines: %.2f ms" % (floor * 1e3))
        print("%-36s %9s %9s %8s %8s %8s" % ("case", "old ms", "new ms", "new/old", "old/rd",
                                              "new/rd"))
        for label, _ in cases:
            o = statistics.median(times[(label, old)])
            n = statistics.median(times[(label, new)])
            print("%-36s %9.2f %9.2f %8.3f %8.2f %8.2f" % (label, o * 1e3, n * 1e3, n / o,
                                                          o / floor, n / floor))


if __name__ == "__main__":
    main()
