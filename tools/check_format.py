#!/usr/bin/env python3
"""Checks that the C++ sources in src/, app/, cli/ and tests/ are formatted as
the repository's .clang-format says, and names every file that is not.

The code is formatted with clang-format 14 (Debian 12's); other versions lay
some code out differently, so with another version, or with none installed,
the check is skipped (exit 77). Format a file with: clang-format -i FILE.
Run by `make test`.
"""

import os
import re
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FOLDERS = ["src", "app", "cli", "tests"]
SUFFIXES = (".cpp", ".h", ".inc")
VERSION = 14
SKIP = 77


def find_clang_format():
    for name in (f"clang-format-{VERSION}", "clang-format"):
        path = shutil.which(name)
        if not path:
            continue
        run = subprocess.run([path, "--version"], capture_output=True, text=True, check=False)
        match = re.search(r"version (\d+)\.", run.stdout)
        if match and int(match.group(1)) == VERSION:
            return path
    return None


def sources():
    for folder in FOLDERS:
        for directory, _, names in os.walk(os.path.join(ROOT, folder)):
            for name in sorted(names):
                if name.endswith(SUFFIXES):
                    yield os.path.join(directory, name)


def main():
    clang_format = find_clang_format()
    if not clang_format:
        print(f"clang-format {VERSION} not found: formatting not checked")
        return SKIP
    files = sorted(sources())
    run = subprocess.run([clang_format, "--dry-run", "--Werror"] + files, cwd=ROOT,
                         capture_output=True, text=True, check=False)
    # Each difference is reported as "FILE:LINE:COLUMN: error: ...".
    unformatted = sorted({os.path.relpath(m.group(1), ROOT)
                          for m in re.finditer(r"^(.+?):\d+:\d+: (?:error|warning):",
                                               run.stderr, re.MULTILINE)})
    if run.returncode != 0 and not unformatted:
        print(run.stderr)
        return 1
    for path in unformatted:
        print(f"{path}: not formatted")
    if unformatted:
        print(run.stderr.rstrip()[:4000])
        print(f"\n{len(unformatted)} of {len(files)} files are not formatted; run")
        print("    clang-format -i " + " ".join(unformatted))
        return 1
    print(f"{len(files)} files formatted")
    return 0


if __name__ == "__main__":
    sys.exit(main())
