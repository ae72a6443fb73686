#!/usr/bin/env python3
"""Peak memory of quorvantil-batch against the size of its input.

The report is held until the run ends, but only up to a fixed amount in
memory, and so are the messages and the critical notice: whatever the report's
size and whatever the run says, a run should take at most the input (read
whole) plus about 100 MB. Generates, in a temporary folder (TMPDIR, or the
folder given with --dir), result files and texts to convert of 200 MB and
1 GB (typical lines: a known name and a value), and 100 MB of blank lines,
whose report is 15 times the input (every line "はデータベースにありません。");
then the runs that say much: 60 MB and 120 MB of "K,9" lines, every one
beyond a critical limit (the notice lists them all), 60 MB of text to convert
with a duplicate message on every line, and a 160 MB result file whose lines
end in LF alone (one line, as a result file is read, with a 160 MB value). It
runs csv and convert, to standard output (a pipe read to its end) and to -o,
in Shift-JIS and in UTF-8, and prints time, peak memory and peak memory
beyond the input.

Usage: bench/memory_figures.py [path/to/quorvantil-batch] [--dir FOLDER] [--quick]
--quick runs the 200 MB, blank-line and saying-much inputs only.
"""

import os
import subprocess
import sys
import tempfile
import time

MB = 1000 * 1000


def fill(path, chunk, size):
    with open(path, "wb") as f:
        block = chunk * (1000000 // len(chunk) + 1)
        while f.tell() < size:
            f.write(block)


def generate(d, quick):
    names = [b"T%05d" % i for i in range(2000)]
    with open(os.path.join(d, "items.edb"), "wb") as f:
        f.write(b"DataBase for QRVN,,,,,\r\n")
        for n in names:
            f.write(n + b"," + n + b",1,mg/dL,10,100\r\n")
    # K with critical limits (its ranges file), and Na before it, so that a
    # line " Na 140 K 9 " converts to K's line after a duplicate message.
    with open(os.path.join(d, "critical.edb"), "wb") as f:
        f.write(b"DataBase for QRVN,,,,,\r\nNa,Na,1,mmol/L,138,145\r\nK,K,1,mmol/L,3.6,4.8\r\n")
    with open(os.path.join(d, "critical.edr"), "wb") as f:
        f.write(b"Ranges for QRVN,,,,,,,\r\nK,,,,,,2.5,6.0\r\n")
    csv_chunk = b"".join(names[i % 2000] + b",%d.%d\r\n" % (i % 500, i % 10) for i in range(100000))
    text_chunk = b"".join(b" " + names[i % 2000] + b" %d.%d \r\n" % (i % 500, i % 10)
                          for i in range(100000))
    sizes = [("200MB", 200 * MB)] + ([] if quick else [("1GB", 1000 * MB)])
    inputs = []
    for label, size in sizes:
        for kind, chunk in (("csv", csv_chunk), ("txt", text_chunk)):
            path = os.path.join(d, "%s.%s" % (label, kind))
            with open(path, "wb") as f:
                while f.tell() < size:
                    f.write(chunk)
            inputs.append((label, kind, path))
    for kind in ("csv", "txt"):
        path = os.path.join(d, "blank100MB.%s" % kind)
        with open(path, "wb") as f:
            f.write(b"\r\n" * (50 * MB))
        inputs.append(("blank 100MB", kind, path))
    critical = os.path.join(d, "critical.edb")
    for label, size in (("critical 60MB", 60 * MB), ("critical 120MB", 120 * MB)):
        path = os.path.join(d, label.replace(" ", "") + ".csv")
        fill(path, b"K,9\r\n", size)
        inputs.append((label, "csv", path, critical))
    path = os.path.join(d, "duplicates60MB.txt")
    fill(path, b" Na 140 K 9 \r\n", 60 * MB)
    inputs.append(("duplicate 60MB", "txt", path, critical))
    path = os.path.join(d, "lf160MB.csv")
    fill(path, b"K,4.1\n", 160 * MB)
    inputs.append(("LF-only 160MB", "csv", path, critical))
    return inputs


def run(args, out_to_pipe):
    """Runs the program; standard output to a pipe that is read and dropped."""
    start = time.perf_counter()
    process = subprocess.Popen(args, stdout=subprocess.PIPE if out_to_pipe else subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    if out_to_pipe:
        while process.stdout.read(1 << 20):
            pass
    _, status, usage = os.wait4(process.pid, 0)
    return time.perf_counter() - start, os.waitstatus_to_exitcode(status), usage.ru_maxrss * 1024


def main():
    args = sys.argv[1:]
    quick = "--quick" in args
    if quick:
        args.remove("--quick")
    folder = None
    if "--dir" in args:
        i = args.index("--dir")
        folder = args[i + 1]
        del args[i:i + 2]
    program = os.path.abspath(args[0] if args else "build/release/cli/quorvantil-batch")
    with tempfile.TemporaryDirectory(prefix="qv-memory-", dir=folder) as d:
        inputs = generate(d, quick)
        database = os.path.join(d, "items.edb")
        out = os.path.join(d, "report.out")
        print("%-15s %-8s %-7s %-10s %9s %8s %9s %10s" %
              ("input", "command", "to", "output", "input MB", "time s", "peak MB", "beyond MB"))
        worst = 0.0
        for label, kind, path, *own_database in inputs:
            command = "csv" if kind == "csv" else "convert"
            size = os.path.getsize(path)
            for to in ("shift_jis", "utf-8"):
                for output in ("stdout", "-o"):
                    cmd = [program, "-d", own_database[0] if own_database else database, "--to", to]
                    if output == "-o":
                        cmd += ["-o", out]
                    cmd += [command, path]
                    elapsed, status, peak = run(cmd, output == "stdout")
                    if status != 0:
                        raise SystemExit("%s %s: exit status %d" % (label, command, status))
                    beyond = (peak - size) / MB
                    worst = max(worst, beyond)
                    print("%-15s %-8s %-7s %-10s %9.0f %8.2f %9.0f %10.0f" %
                          (label, command, to, output, size / MB, elapsed, peak / MB, beyond))
                    if os.path.exists(out):
                        os.remove(out)
        print("largest peak beyond the input: %.0f MB (target: at most 100 MB)" % worst)


if __name__ == "__main__":
    main()
