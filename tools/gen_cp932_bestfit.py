#!/usr/bin/env python3
"""Writes src/text/cp932_bestfit.inc: Windows' best fit for code page 932.

Windows hands Unicode text (the clipboard, a drop, a typed character) to a
code-page-932 program through WideCharToMultiByte(932, 0, ...). Past the code
page's own characters, that call maps some characters to a near form (the
micro sign to the Greek mu 83 CA, the superscript two to "2", e acute to "e")
and every other one to the default character "?". The codec takes text from
outside the same way: its own forms first, then this table, then "?". The
table holds only the characters the codec has no form of its own for
(tools/gen_cp932_table.py, plus the codec's private characters and
fallbacks), each with the bytes Windows gives.

The mapping is Windows' published best-fit table for code page 932, which
Wine implements: the script builds a tiny Windows program with mingw-w64,
runs it under Wine for every BMP character, and keeps what did not become the
default character. Wine runs in a prefix of its own in a temporary folder,
without a display and with WINEDEBUG=-all, and its server is stopped at the
end (the first run in a new prefix takes about 20 seconds).

Needs x86_64-w64-mingw32-gcc (Debian: gcc-mingw-w64-x86-64), 64-bit Wine and
glibc (for the codec's own table). No build system is involved; run from
anywhere:
    tools/gen_cp932_bestfit.py                 # writes src/text/cp932_bestfit.inc
    tools/gen_cp932_bestfit.py OUTPUT          # writes OUTPUT ("-" for stdout)
    tools/gen_cp932_bestfit.py --wineprefix DIR [OUTPUT]
                                               # runs Wine in DIR, kept for the next run

The script checks that Windows and the codec agree on every character both
map, and writes nothing when they do not.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unicodedata

sys.dont_write_bytecode = True  # nothing left in tools/
import gen_cp932_table  # noqa: E402  (beside this script)

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_OUTPUT = os.path.join(ROOT, "src", "text", "cp932_bestfit.inc")

COMPILERS = ("x86_64-w64-mingw32-gcc-posix", "x86_64-w64-mingw32-gcc",
             "x86_64-w64-mingw32-gcc-win32")
WINES = ("wine", "wine64", "wine-stable")

# Prints, for every BMP character, a line "XXXX D BB[ BB]": the code point, 1
# when Windows fell back to the default character, and the bytes it gave.
PROBE = r"""
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>

int main(void) {
  _setmode(_fileno(stdout), _O_BINARY);
  for (unsigned c = 0; c < 0x10000; ++c) {
    const wchar_t text = (wchar_t)c;
    char bytes[8];
    BOOL used_default = FALSE;
    const int n = WideCharToMultiByte(932, 0, &text, 1, bytes, sizeof bytes, NULL, &used_default);
    printf("%04X %d", c, used_default ? 1 : 0);
    for (int i = 0; i < n; ++i) printf(" %02X", (unsigned char)bytes[i]);
    printf("\n");
  }
  return 0;
}
"""


def fail(message):
    sys.exit("gen_cp932_bestfit.py: " + message)


def find_tool(names, what):
    for name in names:
        path = shutil.which(name)
        if path:
            return path
    fail("%s not found (tried %s)" % (what, ", ".join(names)))
    return None


def run_probe(wineprefix):
    """What WideCharToMultiByte(932, 0) gives under Wine: {code point: bytes},
    without the characters that became the default character."""
    compiler = find_tool(COMPILERS, "mingw-w64's C compiler")
    wine = find_tool(WINES, "Wine")
    with tempfile.TemporaryDirectory(prefix="qv-bestfit-") as work:
        source = os.path.join(work, "probe.c")
        program = os.path.join(work, "probe.exe")
        with open(source, "w", encoding="ascii") as f:
            f.write(PROBE)
        build = subprocess.run([compiler, "-O2", "-static", "-o", program, source],
                               capture_output=True, text=True, check=False)
        if build.returncode != 0:
            fail("the probe did not build:\n" + build.stderr)
        prefix = wineprefix or os.path.join(work, "wineprefix")
        os.makedirs(prefix, exist_ok=True)
        env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", DISPLAY="",
                   WINEDLLOVERRIDES="mscoree=;mshtml=")
        env.pop("WAYLAND_DISPLAY", None)
        try:
            run = subprocess.run([wine, program], env=env, capture_output=True, check=False,
                                 timeout=600)
        finally:
            server = shutil.which("wineserver")
            if server:
                subprocess.run([server, "-k"], env=env, capture_output=True, check=False)
        if run.returncode != 0:
            fail("the probe failed under Wine (status %d):\n%s"
                 % (run.returncode, run.stderr.decode(errors="replace")))
    mapped = {}
    lines = run.stdout.decode("ascii").splitlines()
    if len(lines) != 0x10000:
        fail("the probe gave %d lines, not 65536" % len(lines))
    for line in lines:
        fields = line.split()
        cp, used_default = int(fields[0], 16), fields[1] == "1"
        if not used_default:
            mapped[cp] = bytes(int(b, 16) for b in fields[2:])
    return mapped


def codec_forms():
    """Every character the codec encodes by a form of its own: {code point: bytes}."""
    singles, _, pairs, duplicates, _ = gen_cp932_table.build()
    forms = {}
    for b, cp in enumerate(singles):
        if cp not in (gen_cp932_table.LEAD_MARK, gen_cp932_table.INVALID_MARK):
            forms.setdefault(cp, bytes([b]))
    for b in range(256):
        forms.setdefault(0xF700 + b, bytes([b]))  # the characters of bytes that are no character
    forms[0x240A] = b"\n"
    forms[0x240D] = b"\r"
    for (lead, trail), cp in sorted(pairs.items()):
        forms.setdefault(cp, bytes([lead, trail]))
    for cp, canonical, _ in duplicates:
        forms[cp] = bytes(canonical)
    for cp, fallback in gen_cp932_table.FALLBACKS.items():
        forms.setdefault(cp, fallback)
    return forms


def build(wineprefix=None):
    windows = run_probe(wineprefix)
    forms = codec_forms()
    for cp in sorted(windows):
        if cp in forms and forms[cp] != windows[cp]:
            fail("U+%04X: the codec gives %s, Windows %s"
                 % (cp, forms[cp].hex(" "), windows[cp].hex(" ")))
    table = {cp: b for cp, b in windows.items() if cp not in forms}
    for cp, b in table.items():
        if len(b) not in (1, 2) or (len(b) == 2 and b[0] < 0x81):
            fail("U+%04X: unexpected bytes %s" % (cp, b.hex(" ")))
    return table


def name(cp):
    if 0xE000 <= cp <= 0xF8FF:
        return "private use"
    return unicodedata.name(chr(cp), "control").lower()


def render(table):
    out = []
    w = out.append
    w("// Generated by tools/gen_cp932_bestfit.py from Windows' WideCharToMultiByte(932, 0, ...)")
    w("// as Wine runs it. Do not edit; run the script again instead. Included by src/text/sjis.cpp.")
    w("// clang-format off")
    w("")
    w("// The characters that Windows' best fit for code page 932 maps and the codec has no")
    w("// form of its own for, by character, with the bytes Windows gives: a single byte b")
    w("// as b, a pair as lead * 256 + trail.")
    w("struct Cp932BestFit {")
    w("  char16_t ch;")
    w("  unsigned short bytes;")
    w("};")
    w("constexpr int kCp932BestFitCount = %d;" % len(table))
    w("constexpr Cp932BestFit kCp932BestFit[kCp932BestFitCount] = {")
    for cp in sorted(table):
        b = table[cp]
        value = b[0] if len(b) == 1 else b[0] << 8 | b[1]
        w("    {0x%04X, 0x%04X},  // %s" % (cp, value, name(cp)))
    w("};")
    w("// clang-format on")
    return "\n".join(out) + "\n"


def main():
    args = sys.argv[1:]
    wineprefix = None
    if args[:1] == ["--wineprefix"]:
        if len(args) < 2:
            fail("--wineprefix needs a folder")
        wineprefix = os.path.abspath(args[1])
        args = args[2:]
    output = args[0] if args else DEFAULT_OUTPUT
    text = render(build(wineprefix))
    if output == "-":
        sys.stdout.write(text)
    else:
        with open(output, "w", encoding="ascii", newline="\n") as f:
            f.write(text)


if __name__ == "__main__":
    main()
