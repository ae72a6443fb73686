#!/usr/bin/env python3
"""Writes src/text/cp932_table.inc: the Shift-JIS (code page 932) tables of the codec.

The tables come from the C library's iconv "CP932" converter (glibc), called
through ctypes. Python's own cp932 codec is not used: the codec follows glibc.

Run from anywhere:
    tools/gen_cp932_table.py                 # writes src/text/cp932_table.inc
    tools/gen_cp932_table.py OUTPUT          # writes OUTPUT ("-" for stdout)

The script checks what the codec takes for granted (ASCII to itself, A1..DF to
the half-width katakana, every pair one BMP character, no pair colliding with
the code points the codec gives to other bytes, glibc encoding every character
back to one of its pairs) and writes nothing when a check fails.
"""

import ctypes
import ctypes.util
import errno
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_OUTPUT = os.path.join(ROOT, "src", "text", "cp932_table.inc")

FIRST_TRAIL, LAST_TRAIL = 0x40, 0xFC
LEAD_MARK, INVALID_MARK = 0x110000, 0x110001

# Code points the codec gives to bytes other than valid pairs, or that a text
# widget treats specially; no pair may decode to one of them.
RESERVED = (
    set(range(0x0000, 0x0080))  # ASCII
    | set(range(0xFF61, 0xFFA0))  # half-width katakana (A1..DF)
    | set(range(0xF700, 0xF800))  # bytes that are no character
    | set(range(0xFE00, 0xFE10))  # variation selectors marking duplicate pairs
    | set(range(0xD800, 0xE000))  # surrogates
    | {0x240A, 0x240D, 0x00A0, 0x2028, 0x2029, 0xFDD0, 0xFDD1}
)
FALLBACKS = {0x301C: b"\x81\x60", 0x2212: b"\x81\x7C", 0x00A5: b"\x5C",
             0x203E: b"\x7E", 0x2014: b"\x81\x5C"}


class Iconv:
    def __init__(self, to_code, from_code):
        self.libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
        self.libc.iconv_open.restype = ctypes.c_void_p
        self.libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
        self.libc.iconv.restype = ctypes.c_size_t
        pp = ctypes.POINTER(ctypes.c_char_p)
        sp = ctypes.POINTER(ctypes.c_size_t)
        self.libc.iconv.argtypes = [ctypes.c_void_p, pp, sp, pp, sp]
        self.cd = self.libc.iconv_open(to_code.encode(), from_code.encode())
        if self.cd in (None, ctypes.c_void_p(-1).value):
            sys.exit("iconv_open(%s, %s) failed" % (to_code, from_code))

    def __call__(self, data):
        """Returns (errno or 0, bytes left unconverted, output)."""
        self.libc.iconv(self.cd, None, None, None, None)
        in_buf = ctypes.create_string_buffer(data, len(data))
        out_buf = ctypes.create_string_buffer(64)
        in_ptr = ctypes.cast(in_buf, ctypes.c_char_p)
        out_ptr = ctypes.cast(out_buf, ctypes.c_char_p)
        in_left = ctypes.c_size_t(len(data))
        out_left = ctypes.c_size_t(64)
        ctypes.set_errno(0)
        result = self.libc.iconv(self.cd, ctypes.byref(in_ptr), ctypes.byref(in_left),
                                 ctypes.byref(out_ptr), ctypes.byref(out_left))
        err = ctypes.get_errno() if result == ctypes.c_size_t(-1).value else 0
        return err, in_left.value, out_buf.raw[:64 - out_left.value]


def code_points(utf32):
    return [int.from_bytes(utf32[i:i + 4], "little") for i in range(0, len(utf32), 4)]


def fail(message):
    sys.exit("gen_cp932_table.py: " + message)


def build():
    decode = Iconv("UTF-32LE", "CP932")
    encode = Iconv("CP932", "UTF-32LE")

    # Each byte on its own: a character, a lead byte (incomplete input) or invalid.
    singles = []
    for b in range(256):
        err, left, out = decode(bytes([b]))
        if err == 0 and left == 0 and len(code_points(out)) == 1:
            singles.append(code_points(out)[0])
        elif err == errno.EINVAL:
            singles.append(LEAD_MARK)
        elif err == errno.EILSEQ:
            singles.append(INVALID_MARK)
        else:
            fail("byte %02X: unexpected iconv result %r" % (b, (err, left, out)))
    for b in range(0x80):
        if singles[b] != b:
            fail("byte %02X does not decode to itself" % b)
    for b in range(0xA1, 0xE0):
        if singles[b] != 0xFF61 + b - 0xA1:
            fail("byte %02X does not decode to U+%04X" % (b, 0xFF61 + b - 0xA1))
    leads = [b for b in range(256) if singles[b] == LEAD_MARK]

    # Each lead + trail pair.
    pairs = {}
    for lead in leads:
        for trail in range(256):
            err, left, out = decode(bytes([lead, trail]))
            if err == 0 and left == 0 and len(code_points(out)) == 1:
                if not FIRST_TRAIL <= trail <= LAST_TRAIL:
                    fail("pair %02X %02X: trail out of range" % (lead, trail))
                cp = code_points(out)[0]
                if cp > 0xFFFF or cp in RESERVED or cp in FALLBACKS:
                    fail("pair %02X %02X decodes to reserved U+%04X" % (lead, trail, cp))
                pairs[(lead, trail)] = cp
            elif err != errno.EILSEQ:
                fail("pair %02X %02X: unexpected iconv result %r" % (lead, trail, (err, left, out)))

    # Characters reached by several pairs: the canonical pair is the one glibc encodes to.
    by_char = {}
    for key in sorted(pairs):
        by_char.setdefault(pairs[key], []).append(key)
    duplicates = []
    for cp in sorted(by_char):
        err, left, out = encode(cp.to_bytes(4, "little"))
        if err or left or len(out) != 2 or (out[0], out[1]) not in by_char[cp]:
            fail("U+%04X does not encode to one of its pairs: %r" % (cp, (err, left, out)))
        if len(by_char[cp]) > 1:
            canonical = (out[0], out[1])
            others = [key for key in by_char[cp] if key != canonical]
            duplicates.append((cp, canonical, others))
    max_others = max(len(others) for _, _, others in duplicates)
    if max_others > 16:
        fail("more duplicates of one character than variation selectors")
    return singles, leads, pairs, duplicates, max_others


def render(singles, leads, pairs, duplicates, max_others):
    libc_version = os.confstr("CS_GNU_LIBC_VERSION")
    out = []
    w = out.append
    w("// Generated by tools/gen_cp932_table.py from the C library's iconv \"CP932\" (%s)."
      % libc_version)
    w("// Do not edit; run the script again instead. Included by src/text/sjis.cpp.")
    w("// clang-format off")
    w("")
    w("// What each byte is on its own: its code point, kCp932Lead for the lead byte of a")
    w("// pair, or kCp932Invalid.")
    w("constexpr char32_t kCp932Lead = 0x%X;" % LEAD_MARK)
    w("constexpr char32_t kCp932Invalid = 0x%X;" % INVALID_MARK)
    w("constexpr char32_t kCp932Singles[256] = {")
    names = {LEAD_MARK: "kCp932Lead", INVALID_MARK: "kCp932Invalid"}
    for row in range(0, 256, 4):
        cells = [names.get(singles[b], "0x%04X" % singles[b]) for b in range(row, row + 4)]
        w("    %s,  // %02X" % (", ".join(cells), row))
    w("};")
    w("")
    w("// The lead bytes, in order; kCp932Pairs has one row for each.")
    w("constexpr int kCp932LeadCount = %d;" % len(leads))
    w("constexpr unsigned char kCp932Leads[kCp932LeadCount] = {")
    for i in range(0, len(leads), 12):
        w("    %s," % ", ".join("0x%02X" % b for b in leads[i:i + 12]))
    w("};")
    w("")
    w("// kCp932Pairs[row][trail - kCp932FirstTrail]: the character of the pair, 0 if the")
    w("// pair is invalid.")
    w("constexpr unsigned char kCp932FirstTrail = 0x%02X;" % FIRST_TRAIL)
    w("constexpr unsigned char kCp932LastTrail = 0x%02X;" % LAST_TRAIL)
    w("constexpr char16_t kCp932Pairs[kCp932LeadCount][%d] = {" % (LAST_TRAIL - FIRST_TRAIL + 1))
    for lead in leads:
        w("    {")
        w("        // lead %02X" % lead)
        for start in range(FIRST_TRAIL, LAST_TRAIL + 1, 8):
            trails = range(start, min(start + 8, LAST_TRAIL + 1))
            w("        %s,  // %02X" % (", ".join("0x%04X" % pairs.get((lead, t), 0)
                                              for t in trails), start))
        w("    },")
    w("};")
    w("")
    w("// Characters that more than one pair decodes to, by character: the pair the")
    w("// character encodes to, then the other pairs in byte order (0 where there are fewer).")
    w("// Pairs are written lead * 256 + trail.")
    w("constexpr int kCp932MaxOthers = %d;" % max_others)
    w("struct Cp932Duplicate {")
    w("  char16_t ch;")
    w("  unsigned short canonical;")
    w("  unsigned short others[kCp932MaxOthers];")
    w("};")
    w("constexpr int kCp932DuplicateCount = %d;" % len(duplicates))
    w("constexpr Cp932Duplicate kCp932Duplicates[kCp932DuplicateCount] = {")
    for cp, canonical, others in duplicates:
        cells = ["0x%02X%02X" % key for key in others] + ["0"] * (max_others - len(others))
        w("    {0x%04X, 0x%02X%02X, {%s}}," % (cp, canonical[0], canonical[1], ", ".join(cells)))
    w("};")
    w("// clang-format on")
    return "\n".join(out) + "\n"


def main():
    output = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_OUTPUT
    text = render(*build())
    if output == "-":
        sys.stdout.write(text)
    else:
        with open(output, "w", encoding="ascii", newline="\n") as f:
            f.write(text)


if __name__ == "__main__":
    main()
