#!/usr/bin/env python3
"""Checks the licences in the Windows program's folder (the zip unpacked, or
the installed folder): every licence text is there and is the licence it is
named after, THIRD-PARTY.txt names every library and translation the folder
ships and every licence file beside it, with versions filled in, and the
read-me points at the folder. Prints what is wrong and exits 1.

Usage: licenses_check.py FOLDER
"""
import os
import re
import sys

# Each licence file and lines its text must hold.
TEXTS = {
    "LGPL-3.0.txt": ["GNU LESSER GENERAL PUBLIC LICENSE", "Version 3, 29 June 2007"],
    "GPL-3.0.txt": ["GNU GENERAL PUBLIC LICENSE", "Version 3, 29 June 2007", "END OF TERMS AND CONDITIONS"],
    "GCC-exception-3.1.txt": ["GCC RUNTIME LIBRARY EXCEPTION", "Version 3.1, 31 March 2009",
                              "2. No Weakening of GCC Copyleft."],
    "winpthreads.txt": ["winpthreads", "Permission is hereby granted, free of charge",
                        "Lockless Inc."],
    "Qt-GPL-exception-1.0.txt": ["The Qt Company GPL Exception 1.0", "Exception 2:"],
    "Qt-third-party.txt": ["In: Qt6Core.dll", "In: Qt6Gui.dll", "HarfBuzz", "PCRE2", "zlib"],
    "THIRD-PARTY.txt": ["同梱している他者のソフトウェア", "Third-party software shipped with Quorvantil",
                        "apt-get source qt6-base=", "-DFEATURE_"],
}


def main():
    folder = sys.argv[1]
    licenses = os.path.join(folder, "licenses")
    problems = []
    texts = {}
    for name, needed in TEXTS.items():
        path = os.path.join(licenses, name)
        if not os.path.isfile(path):
            problems.append("licenses/%s is missing" % name)
            continue
        with open(path, "rb") as f:
            data = f.read()
        if b"\n" in data.replace(b"\r\n", b""):
            problems.append("licenses/%s has lines that do not end in CR LF" % name)
        text = data.decode("utf-8").lstrip("\ufeff")
        texts[name] = text
        problems += ["licenses/%s lacks %r" % (name, line) for line in needed if line not in text]
        if re.search(r"@[A-Z_]+@", text):
            problems.append("licenses/%s has a placeholder left" % name)

    third_party = texts.get("THIRD-PARTY.txt", "")
    if third_party:
        with open(os.path.join(licenses, "THIRD-PARTY.txt"), "rb") as f:
            if not f.read(3) == b"\xef\xbb\xbf":
                problems.append("licenses/THIRD-PARTY.txt has no byte-order mark")
        # Every library and translation shipped, and every licence file.
        shipped = []
        for base, _, files in os.walk(folder):
            shipped += [f for f in files if f.lower().endswith((".dll", ".qm"))]
        shipped += [f for f in os.listdir(licenses) if f != "THIRD-PARTY.txt"]
        problems += ["licenses/THIRD-PARTY.txt does not name %s" % f for f in sorted(shipped)
                     if f not in third_party]

    readme = os.path.join(folder, "README.txt")
    with open(readme, encoding="utf-8-sig") as f:
        text = f.read()
    if "licenses\\THIRD-PARTY.txt" not in text:
        problems.append("README.txt does not point at licenses\\THIRD-PARTY.txt")

    for problem in problems:
        print("licenses_check: " + problem)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
