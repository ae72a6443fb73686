#!/usr/bin/env python3
"""Prints the version resource of a Windows program, as Explorer's Details
show it: one line per string (name, a tab, the value), then the line
"Translation<TAB>LANGUAGE,CODEPAGE" in decimal, as the resource declares it.

Usage: version_info.py PROGRAM.exe
"""
import struct
import sys

KEY = "VS_VERSION_INFO".encode("utf-16-le") + b"\0\0"


def align(offset):
    return (offset + 3) & ~3


def node(data, start):
    """The node at `start`: (its key, its value bytes, its children, its end)."""
    length, value_length, kind = struct.unpack_from("<HHH", data, start)
    end = start + length
    key_start = start + 6
    key_end = key_start
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[key_start:key_end].decode("utf-16-le")
    value_start = align(key_end + 2)
    value_size = value_length * 2 if kind == 1 else value_length  # text counts characters
    value = data[value_start:value_start + value_size]
    children = []
    child = align(value_start + value_size)
    while child < end:
        child_node = node(data, child)
        children.append(child_node)
        child = align(child_node[3])
    return key, value, children, end


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    found = data.find(KEY)
    if found < 6:
        raise SystemExit("version_info.py: %s has no version resource" % sys.argv[1])
    _, _, children, _ = node(data, found - 6)
    for key, _, blocks, _ in children:
        if key == "StringFileInfo":
            for _, _, strings, _ in blocks:
                for name, value, _, _ in strings:
                    print("%s\t%s" % (name, value.decode("utf-16-le").rstrip("\0")))
        elif key == "VarFileInfo":
            for name, value, _, _ in blocks:
                if name == "Translation":
                    language, codepage = struct.unpack_from("<HH", value)
                    print("Translation\t%d,%d" % (language, codepage))


if __name__ == "__main__":
    main()
