#!/usr/bin/env python3
"""Reads a Windows shortcut (.lnk, the Shell Link format) and prints what it
starts, one field a line: target, working folder, icon, arguments, each as
'name<TAB>value' (empty when the shortcut has none).

Usage: shortcut.py FILE.lnk
"""
import struct
import sys

HAS_ID_LIST = 0x01
HAS_LINK_INFO = 0x02
HAS_NAME = 0x04
HAS_RELATIVE_PATH = 0x08
HAS_WORKING_DIR = 0x10
HAS_ARGUMENTS = 0x20
HAS_ICON_LOCATION = 0x40
IS_UNICODE = 0x80
LINK_CLSID = bytes.fromhex("0114020000000000c000000000000046")


def fail(message):
    raise SystemExit("shortcut.py: " + message)


def c_string(data, offset, wide):
    if wide:
        end = offset
        while data[end:end + 2] != b"\0\0":
            end += 2
        return data[offset:end].decode("utf-16-le")
    # The ANSI path is in the system's code page; the tests' paths are ASCII.
    end = data.index(b"\0", offset)
    return data[offset:end].decode("cp1252", errors="replace")


def parse(data):
    if len(data) < 0x4C or struct.unpack_from("<I", data, 0)[0] != 0x4C or data[4:20] != LINK_CLSID:
        fail("not a shortcut")
    flags = struct.unpack_from("<I", data, 0x14)[0]
    pos = 0x4C
    if flags & HAS_ID_LIST:
        pos += 2 + struct.unpack_from("<H", data, pos)[0]
    target = ""
    if flags & HAS_LINK_INFO:
        size, header = struct.unpack_from("<II", data, pos)
        local_flags = struct.unpack_from("<I", data, pos + 8)[0]
        if local_flags & 1:  # VolumeIDAndLocalBasePath
            if header >= 0x24:
                target = c_string(data, pos + struct.unpack_from("<I", data, pos + 0x1C)[0], True)
            else:
                target = c_string(data, pos + struct.unpack_from("<I", data, pos + 0x10)[0], False)
        pos += size
    fields = {}
    wide = bool(flags & IS_UNICODE)
    for flag, name in ((HAS_NAME, "name"), (HAS_RELATIVE_PATH, "relative"),
                       (HAS_WORKING_DIR, "workdir"), (HAS_ARGUMENTS, "arguments"),
                       (HAS_ICON_LOCATION, "icon")):
        if flags & flag:
            count = struct.unpack_from("<H", data, pos)[0]
            pos += 2
            width = 2 if wide else 1
            raw = data[pos:pos + count * width]
            if len(raw) != count * width:
                fail("the shortcut ends early")
            text = raw.decode("utf-16-le") if wide else raw.decode("cp1252", errors="replace")
            # Some writers count the closing NUL.
            fields[name] = text.rstrip("\0")
            pos += count * width
    return {"target": target, "workdir": fields.get("workdir", ""),
            "icon": fields.get("icon", ""), "arguments": fields.get("arguments", "")}


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    with open(sys.argv[1], "rb") as f:
        fields = parse(f.read())
    for name in ("target", "workdir", "icon", "arguments"):
        print("%s\t%s" % (name, fields[name]))


if __name__ == "__main__":
    main()
