#!/usr/bin/env python3
"""Writes the installer's list of program files: every file of the zip's
folder, each its own component whose key path is the file, in a WiX fragment
that fills the folder INSTALLDIR and the component group ProgramFiles.
The identifiers come from the files' paths, so that the same folder always
gives the same list (and wixl the same component GUIDs).

Usage: program_files.py STAGE_DIR > program-files.wxs
"""
import hashlib
import os
import re
import sys
from xml.sax.saxutils import quoteattr

# Windows Installer's identifiers: a letter or an underscore, then letters,
# digits, underscores and periods, at most 72 characters.
MAX_ID = 72


def identifier(prefix, relative, used):
    name = prefix + re.sub(r"[^A-Za-z0-9_.]", "_", relative.replace("/", "."))
    if len(name) > MAX_ID or name in used:
        digest = hashlib.sha1(relative.encode("utf-8")).hexdigest()[:16].upper()
        name = name[:MAX_ID - 17] + "_" + digest
    if name in used:
        raise SystemExit("program_files.py: two files give the identifier " + name)
    used.add(name)
    return name


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    stage = sys.argv[1]
    if not os.path.isdir(stage):
        raise SystemExit("program_files.py: no folder " + stage)
    used = set()
    components = []
    out = ['<?xml version="1.0" encoding="utf-8"?>',
           "<!-- Made by program_files.py from the zip's folder. -->",
           '<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">',
           "  <Fragment>",
           '    <DirectoryRef Id="INSTALLDIR">']

    def folder(path, relative, depth):
        indent = "  " * depth
        names = sorted(os.listdir(path))
        for name in names:
            full = os.path.join(path, name)
            rel = relative + "/" + name if relative else name
            if os.path.isdir(full):
                continue
            if not os.path.isfile(full):
                raise SystemExit("program_files.py: %s is not a file" % full)
            component = identifier("c.", rel, used)
            components.append(component)
            out.append('%s<Component Id="%s" Guid="*">' % (indent, component))
            out.append('%s  <File Id="%s" Name=%s KeyPath="yes" Source=%s/>' %
                       (indent, identifier("f.", rel, used), quoteattr(name),
                        quoteattr("$(var.StageDir)/" + rel)))
            out.append("%s</Component>" % indent)
        for name in names:
            full = os.path.join(path, name)
            if os.path.isdir(full):
                rel = relative + "/" + name if relative else name
                out.append('%s<Directory Id="%s" Name=%s>' %
                           (indent, identifier("d.", rel, used), quoteattr(name)))
                folder(full, rel, depth + 1)
                out.append("%s</Directory>" % indent)

    folder(stage, "", 3)
    if not components:
        raise SystemExit("program_files.py: %s is empty" % stage)
    out += ["    </DirectoryRef>",
            '    <ComponentGroup Id="ProgramFiles">']
    out += ['      <ComponentRef Id="%s"/>' % c for c in components]
    out += ["    </ComponentGroup>", "  </Fragment>", "</Wix>"]
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
