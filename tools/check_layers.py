#!/usr/bin/env python3
"""Checks that every include in src/ runs one way between the core's layers:

    platform  <-  text  <-  interaction  <-  the rest (database, convert, ui)

src/platform (the operating-system seam) includes only itself, src/text only
itself and the seam, src/interaction (how commands talk to the user) only
those three. Names every include that runs the other way and exits with 1.
Run by `make test`.
"""

import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Each layer and the folders of src/ its sources may include from.
ALLOWED = {
    "platform": {"platform"},
    "text": {"text", "platform"},
    "interaction": {"interaction", "text", "platform"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/[^"]*"', re.MULTILINE)


def main():
    wrong = []
    for layer, allowed in sorted(ALLOWED.items()):
        folder = os.path.join(ROOT, "src", layer)
        for directory, _, names in os.walk(folder):
            for name in sorted(names):
                path = os.path.join(directory, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for match in INCLUDE.finditer(text):
                    if match.group(1) not in allowed:
                        line = text.count("\n", 0, match.start()) + 1
                        wrong.append("%s:%d: %s includes %s" % (
                            os.path.relpath(path, ROOT), line, layer, match.group(0).strip()))
    for w in wrong:
        print(w)
    if wrong:
        print("\nplatform <- text <- interaction <- the rest: these run the other way")
        return 1
    print("every include of src/platform, src/text and src/interaction runs one way")
    return 0


if __name__ == "__main__":
    sys.exit(main())
