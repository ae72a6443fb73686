#!/usr/bin/env python3
"""The Windows batch converter, run under Wine, gives byte for byte what the
Linux one gives: the same report, the same messages, the same exit status,
for the sample files and for generated databases, result files and texts.

Usage: same_report_test.py LINUX_BATCH WINDOWS_BATCH_EXE EXAMPLES_FOLDER
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile

HEADER = b"DataBase for QRVN,,,,,"


def run(command, folder):
    # Files, not pipes: Wine's own background processes inherit the program's
    # streams, and a pipe would stay open until they end.
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        status = subprocess.run(command, cwd=folder, stdin=subprocess.DEVNULL, stdout=out,
                                stderr=err, timeout=300).returncode
        out.seek(0)
        err.seek(0)
        return status, out.read(), err.read()


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


class Comparison:
    def __init__(self, linux, windows):
        self.linux = linux
        self.windows = windows
        self.wine = shutil.which("wine") or shutil.which("wine64")
        self.failures = 0
        self.runs = 0

    def check(self, folder, args, what):
        """Runs both converters with `args` in `folder`; with -o, compares the files too."""
        outputs = {}
        for name, command in (("linux", [self.linux]), ("windows", [self.wine, self.windows])):
            result = run(command + args, folder)
            output = None
            if "-o" in args:
                output = read(os.path.join(folder, args[args.index("-o") + 1]))
                os.remove(os.path.join(folder, args[args.index("-o") + 1]))
            outputs[name] = (result, output)
        self.runs += 1
        if outputs["linux"] != outputs["windows"]:
            self.failures += 1
            (ls, lo, le), lf = outputs["linux"]
            (ws, wo, we), wf = outputs["windows"]
            print(f"DIFFERENT: {what}: {args}")
            print(f"  status {ls} / {ws}; stdout {len(lo)} / {len(wo)} bytes; file "
                  f"{None if lf is None else len(lf)} / {None if wf is None else len(wf)}")
            for i, (a, b) in enumerate(zip(lo.split(b"\r\n"), wo.split(b"\r\n"))):
                if a != b:
                    print(f"  first different line {i}: {a!r} / {b!r}")
                    break
            if le != we:
                print(f"  stderr: {le.decode(errors='replace')!r} / {we.decode(errors='replace')!r}")


NAMES = ["TP", "Alb", "GLU", "T-Bil", "WBC", "総蛋白", "アルブミン", "Ｎａ", "表", "ソ", "A B", ""]
UNITS = ["g/dl", "mg/dl", "U/L", "×10^3/μL", "%", "", "mEq/l"]


def random_number(rng):
    """A number text of the kinds results and databases hold, and some they should not."""
    kind = rng.randrange(10)
    if kind == 0:
        return rng.choice(["", "abc", "<0.1", "陰性", "1,000", " 7.2 ", ".", "1e", "-0", "+5",
                           "＞５００", "0.1未満", "≧9", "(+)", "2+", "±", "　6.8　", "100<"])
    if kind == 1:
        return f"{rng.randrange(1, 10)}.{rng.randrange(10**15):015d}e{rng.randrange(-40, 40)}"
    if kind == 2:
        return str(rng.randrange(10**25))
    if kind == 3:
        return f"{rng.random() * 10 ** rng.randrange(-8, 16):.{rng.randrange(0, 20)}g}"
    if kind == 4:
        return rng.choice(["1e4000", "1e-4000", "1e4931", "9.99e4931", "2e-4951"])
    return f"{rng.randrange(0, 1000)}.{rng.randrange(0, 100)}"


def encode(text):
    return text.encode("cp932")


def random_database(rng):
    lines = [HEADER]
    for _ in range(rng.randrange(0, 40)):
        fields = [rng.choice(NAMES), rng.choice(NAMES + ["X"]), random_number(rng) if rng.random() < 0.5
                  else rng.choice(["1", "0.001", "1000", ""]), rng.choice(UNITS),
                  random_number(rng), random_number(rng)]
        lines.append(b",".join(encode(f) for f in fields))
    return b"\r\n".join(lines) + b"\r\n"


def random_line_end(rng):
    return rng.choice([b"\r\n", b"\r\n", b"\r\n", b"\r", b"\n"])


def random_csv(rng):
    out = b""
    for _ in range(rng.randrange(0, 300)):
        out += encode(rng.choice(NAMES)) + b"," + encode(random_number(rng)) + random_line_end(rng)
    if rng.random() < 0.2:
        out += b"\x1a" + bytes(rng.randrange(256) for _ in range(20))
    if rng.random() < 0.2:
        out += bytes(rng.randrange(256) for _ in range(50))
    return out


def random_text(rng):
    out = b""
    for _ in range(rng.randrange(0, 300)):
        spaces = b" " * rng.randrange(0, 3)
        out += (spaces + encode(rng.choice(NAMES)) + b" " * rng.randrange(0, 4) +
                encode(random_number(rng)) + b" " + encode(rng.choice(UNITS)) + spaces +
                random_line_end(rng))
    return out


def main():
    linux, windows, examples = (os.path.abspath(a) for a in sys.argv[1:4])
    comparison = Comparison(linux, windows)
    with tempfile.TemporaryDirectory(prefix="qv-same-report-") as folder:
        for name in ("default.edb", "default.edr", "results.csv", "pasted.txt"):
            shutil.copy(os.path.join(examples, name), folder)
        for flags in ([], ["-H"], ["-HJ", "--sex", "F", "--age", "45"], ["-J", "--age", "10"]):
            comparison.check(folder, flags + ["csv", "results.csv"], "sample")
            comparison.check(folder, flags + ["convert", "pasted.txt"], "sample")
            comparison.check(folder, flags + ["-o", "out.txt", "csv", "results.csv"], "sample")
            comparison.check(folder, flags + ["-o", "out.txt", "convert", "pasted.txt"], "sample")
        # Result files read by the sample layouts: a patient and date chosen,
        # or the list of them when none is.
        for name in ("lab25.edl", "lab25.csv", "lab36.edl", "lab36.csv"):
            shutil.copy(os.path.join(examples, name), folder)
        layout25 = ["--layout", "lab25.edl"]
        for choice in ([], ["--patient", "000456", "--date", "20240501"], ["--patient", "000123"],
                       ["--patient", "999"]):
            comparison.check(folder, ["-H"] + layout25 + choice + ["csv", "lab25.csv"], "layout")
        for patient in ("0000789", "0000790"):
            comparison.check(folder, ["-HJ", "--layout", "lab36.edl", "--patient", patient,
                                      "-o", "out.txt", "csv", "lab36.csv"], "layout")
        # HL7 messages and SS-MIX2 storage: the tests' own fixtures.
        data = os.path.join(examples, "..", "tests", "data")
        for name in ("oul_r22_iso_ir87.hl7", "oul_r22_utf8.hl7", "oru_r01_two_patients.hl7"):
            shutil.copy(os.path.join(data, "hl7", name), folder)
        shutil.copytree(os.path.join(data, "ss-mix2"), os.path.join(folder, "ss-mix2"))
        two = "oru_r01_two_patients.hl7"
        for args in (["-H", "hl7", "oul_r22_iso_ir87.hl7"],
                     ["-HJ", "--to", "utf-8", "hl7", "oul_r22_utf8.hl7"],
                     ["-H", "hl7", two],
                     ["-H", "--patient", "0000000022", "hl7", two],
                     ["-HJ", "--patient", "0000000011", "--date", "20240115", "-o", "out.txt",
                      "hl7", two],
                     ["--patient", "0000000033", "hl7", two]):
            comparison.check(folder, args, "hl7")
        for args in (["-H", "--patient", "0001234567"],
                     ["--patient", "0001234567", "--date", "20231002", "--to", "utf-8"],
                     ["-H", "--patient", "0001234567", "--date", "-", "-o", "out.txt"],
                     ["--patient", "0001234567", "--date", "20230501"],
                     ["--patient", "..\\0001234567"]):
            comparison.check(folder, args + ["ss-mix2", "ss-mix2"], "ss-mix2")
        comparison.check(folder, ["--patient", "0001234567", "ss-mix2", "nowhere"], "ss-mix2")
        comparison.check(folder, ["csv", "none.csv"], "missing input")
        comparison.check(folder, ["-d", "none.edb", "csv", "results.csv"], "missing database")

        rng = random.Random(int(os.environ.get("QV_SEED", "20261214")))
        for case in range(12):
            with open(os.path.join(folder, "r.edb"), "wb") as f:
                f.write(random_database(rng))
            with open(os.path.join(folder, "r.csv"), "wb") as f:
                f.write(random_csv(rng))
            with open(os.path.join(folder, "r.txt"), "wb") as f:
                f.write(random_text(rng))
            flags = ["-d", "r.edb"] + (["-H"] if case % 2 else []) + (["-J"] if case % 3 else [])
            comparison.check(folder, flags + ["csv", "r.csv"], f"random case {case}")
            comparison.check(folder, flags + ["convert", "r.txt"], f"random case {case}")
    print(f"{comparison.runs} runs compared, {comparison.failures} different")
    return 1 if comparison.failures else 0


if __name__ == "__main__":
    sys.exit(main())
