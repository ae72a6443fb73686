#!/usr/bin/env python3
"""Measures quorvantil-batch as a whole process and prints the figures as ratios.

Generates (once, in a temporary folder) a 2,000-item and a 100,000-item
database, a 1,000,000-line CSV (90% known names, Shift-JIS names among them,
some non-numeric values) and a 100,000-line pasted text, then times:

  - `quorvantil-batch -H csv` against `wc -l` of the same file (a plain read
    with a memchr line count), and against the same route with the exact
    number paths (QV_NUMBER_PATHS=exact);
  - the per-line cost with the 100,000-item database against the 2,000-item one;
  - `convert` of the pasted text against `csv` of the same results;
  - `csv --from utf-8 --to utf-8` of the same CSVs in UTF-8 against the plain runs;
  - peak memory against the input file plus the database.

Usage: bench/batch_figures.py [path/to/quorvantil-batch]   (default: build/release/cli/...)
Each time is the best of several runs.
"""

import os
import random
import subprocess
import sys
import tempfile
import time

RUNS = 5


def sjis(text):
    return text.encode("cp932")


def make_database(path, count, rng):
    kana = "アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモ"
    names = []
    lines = [b"DataBase for QRVN,,,,,"]
    for i in range(count):
        if i % 5 == 0:
            name = sjis("検査" + "".join(rng.choice(kana) for _ in range(3)) + str(i))
        else:
            name = b"T%05d" % i
        order = rng.choice([b"1"] * 8 + [b"0.001", b"10"])
        low = b"%.1f" % rng.uniform(1, 50)
        high = b"%.1f" % rng.uniform(50, 200)
        lines.append(b",".join([name, name[:12], order, b"mg/dL", low, high]))
        names.append(name)
    with open(path, "wb") as f:
        f.write(b"\r\n".join(lines) + b"\r\n")
    return names


def make_values(names, count, rng):
    rows = []
    for _ in range(count):
        if rng.random() < 0.9:
            name = rng.choice(names)
        else:
            name = b"UNKNOWN%d" % rng.randrange(1000)
        r = rng.random()
        if r < 0.05:
            value = rng.choice([sjis("陰性"), b"<0.1", b"++", b""])
        else:
            value = b"%.*f" % (rng.choice([0, 1, 1, 2]), rng.uniform(0, 300))
        rows.append((name, value))
    return rows


def best_time(args, env=None, stdin=None):
    best = None
    peak = 0
    for _ in range(RUNS):
        with open(os.devnull, "wb") as null:
            start = time.perf_counter()
            process = subprocess.Popen(args, stdout=null, stderr=null, env=env)
            _, status, usage = os.wait4(process.pid, 0)
            elapsed = time.perf_counter() - start
        if os.waitstatus_to_exitcode(status) not in (0,):
            raise SystemExit("failed: %s (status %d)" % (" ".join(args), status))
        best = elapsed if best is None else min(best, elapsed)
        peak = max(peak, usage.ru_maxrss * 1024)
    return best, peak


def generate(d):
    rng = random.Random(2026)
    db_small = os.path.join(d, "small.edb")
    db_large = os.path.join(d, "large.edb")
    names_small = make_database(db_small, 2000, rng)
    names_large = make_database(db_large, 100000, rng)

    csv_small = os.path.join(d, "small.csv")
    with open(csv_small, "wb") as f:
        f.write(b"".join(n + b"," + v + b"\r\n" for n, v in make_values(names_small, 1000000, rng)))
    csv_large = os.path.join(d, "large.csv")
    with open(csv_large, "wb") as f:
        f.write(b"".join(n + b"," + v + b"\r\n" for n, v in make_values(names_large, 1000000, rng)))
    rows = make_values(names_small, 100000, rng)
    csv_100k = os.path.join(d, "100k.csv")
    with open(csv_100k, "wb") as f:
        f.write(b"".join(n + b"," + v + b"\r\n" for n, v in rows))
    for source, target in ((csv_small, "utf8.csv"), (csv_large, "utf8-large.csv")):
        with open(source, "rb") as f, open(os.path.join(d, target), "wb") as out:
            out.write(f.read().decode("cp932").encode("utf-8"))
    pasted = os.path.join(d, "pasted.txt")
    with open(pasted, "wb") as f:
        f.write(b"".join(b" " + n + b"  " + (v or b"-") + b" mg/dL \r\n" for n, v in rows))


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--generate":
        generate(sys.argv[2])
        return
    program = sys.argv[1] if len(sys.argv) > 1 else "build/release/cli/quorvantil-batch"
    program = os.path.abspath(program)
    with tempfile.TemporaryDirectory(prefix="qv-batch-bench-") as d:
        # The data are made in a process of their own: a child started from this one
        # begins with this one's memory, which would count in its peak.
        subprocess.run([sys.executable, os.path.abspath(__file__), "--generate", d], check=True)
        db_small, db_large = os.path.join(d, "small.edb"), os.path.join(d, "large.edb")
        csv_small, csv_large = os.path.join(d, "small.csv"), os.path.join(d, "large.csv")
        csv_100k, pasted = os.path.join(d, "100k.csv"), os.path.join(d, "pasted.txt")

        wc, _ = best_time(["wc", "-l", csv_small])
        fast, peak = best_time([program, "-d", db_small, "-H", "csv", csv_small])
        exact_env = dict(os.environ, QV_NUMBER_PATHS="exact")
        exact, _ = best_time([program, "-d", db_small, "-H", "csv", csv_small], env=exact_env)
        large, _ = best_time([program, "-d", db_large, "-H", "csv", csv_large])
        convert, _ = best_time([program, "-d", db_small, "-H", "convert", pasted])
        csv100k, _ = best_time([program, "-d", db_small, "-H", "csv", csv_100k])
        load_only, _ = best_time([program, "-d", db_large, "-H", "csv", os.devnull])
        utf8, _ = best_time([program, "-d", db_small, "-H", "--from", "utf-8", "--to", "utf-8",
                             "csv", os.path.join(d, "utf8.csv")])
        utf8_large, _ = best_time([program, "-d", db_large, "-H", "--from", "utf-8", "--to", "utf-8",
                                   "csv", os.path.join(d, "utf8-large.csv")])

        size = os.path.getsize(csv_small) + os.path.getsize(db_small)
        print("files: CSV %.1f MB (1,000,000 lines), databases 2,000 and 100,000 items"
              % (os.path.getsize(csv_small) / 1e6))
        print("wc -l (read + memchr line count)       %8.1f ms" % (wc * 1e3))
        print("csv, 2,000 items, fast numbers          %8.1f ms   %5.1fx wc -l   (target <= 10x)"
              % (fast * 1e3, fast / wc))
        print("csv, 2,000 items, exact numbers         %8.1f ms   %5.1fx the fast run (target >= 3x)"
              % (exact * 1e3, exact / fast))
        print("csv, 100,000 items                      %8.1f ms   per line %4.2fx the 2,000-item run"
              " (target <= 1.5x; %4.2fx without the database load)"
              % (large * 1e3, large / fast, (large - load_only) / fast))
        print("database load alone, 100,000 items   %8.1f ms" % (load_only * 1e3))
        print("convert, 100,000 pasted lines           %8.1f ms   %5.2fx csv of the same results"
              " (target <= 3x)" % (convert * 1e3, convert / csv100k))
        print("csv, UTF-8 in and out                  %8.1f ms   %5.2fx the fast run (target <= 1.5x)"
              % (utf8 * 1e3, utf8 / fast))
        print("csv, UTF-8 in and out, 100,000 items   %8.1f ms   %5.2fx the same run in Shift-JIS"
              % (utf8_large * 1e3, utf8_large / large))
        print("peak memory, csv run                    %8.1f MB   %5.2fx CSV + database (target <= 3x)"
              % (peak / 1e6, peak / size))


if __name__ == "__main__":
    main()
