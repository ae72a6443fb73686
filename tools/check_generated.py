#!/usr/bin/env python3
"""Checks that every generated source in the repository is what its generator
writes today: the fixed texts, the powers of ten and the code-page table.

Each generator runs into memory and its output is compared byte for byte with
the committed file. On a difference the script shows where the two part and
how to write the file again, and exits with 1. Run by `make test`.

The best-fit table's generator runs Windows' own conversion under Wine (about
20 seconds): where Wine or mingw-w64 is missing, the table is not checked here,
and the script says so. Its content is checked against Microsoft's published
table by tests/core/sjis_bestfit_test.cpp in any case.
"""

import difflib
import os
import platform
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# (generator writing to standard output, committed file, what writes the
# file again, what the generator needs)
GENERATED = [
    (["tools/gen_texts.py"], "src/text/texts.h",
     "tools/gen_texts.py > src/text/texts.h", None),
    (["tools/gen_number_pow10.py"], "src/text/number_pow10.cpp",
     "tools/gen_number_pow10.py > src/text/number_pow10.cpp", None),
    # The table follows the C library's own CP932 converter.
    (["tools/gen_cp932_table.py", "-"], "src/text/cp932_table.inc",
     "tools/gen_cp932_table.py", "glibc"),
    # The table follows Windows' conversion as Wine runs it, past the codec's own forms.
    (["tools/gen_cp932_bestfit.py", "-"], "src/text/cp932_bestfit.inc",
     "tools/gen_cp932_bestfit.py", "wine"),
]


def missing(needs):
    """Why the generator cannot run here, or None."""
    if needs in ("glibc", "wine") and platform.libc_ver()[0] != "glibc":
        return "its generator needs glibc"
    if needs == "wine":
        if not any(shutil.which(w) for w in ("wine", "wine64", "wine-stable")):
            return "its generator needs Wine"
        if not any(shutil.which("x86_64-w64-mingw32-gcc" + s) for s in ("-posix", "", "-win32")):
            return "its generator needs mingw-w64 (x86_64-w64-mingw32-gcc)"
    return None


def main():
    failed = False
    for command, path, regenerate, needs in GENERATED:
        reason = missing(needs)
        if reason:
            print(f"{path}: not checked, {reason}")
            continue
        run = subprocess.run([sys.executable] + [os.path.join(ROOT, command[0])] + command[1:],
                             cwd=ROOT, capture_output=True, check=False)
        if run.returncode != 0:
            print(f"{path}: {command[0]} failed:\n{run.stderr.decode(errors='replace')}")
            failed = True
            continue
        with open(os.path.join(ROOT, path), "rb") as f:
            committed = f.read()
        if run.stdout == committed:
            print(f"{path}: as generated")
            continue
        failed = True
        print(f"{path}: differs from what {command[0]} writes; write it again with")
        print(f"    {regenerate}")
        diff = difflib.unified_diff(
            committed.decode("ascii", errors="replace").splitlines(),
            run.stdout.decode("ascii", errors="replace").splitlines(),
            "committed", "generated", lineterm="", n=1)
        for count, line in enumerate(diff):
            if count == 40:
                print("    ...")
                break
            print("    " + line)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
