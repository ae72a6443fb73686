#!/usr/bin/env python3
"""Gathers the licence texts of everything the Windows zip and installer ship
that is not ours, into one folder, from what Debian ships: the GNU licences
from /usr/share/common-licenses, the GCC runtime library exception and
winpthreads' licence from the copyright files of the mingw-w64 packages,
the translation's licence from its package's copyright file, and the notices
of the code Qt builds into its libraries from the Qt source the libraries
were built from. THIRD-PARTY.txt, made from THIRD-PARTY.txt.in, names each
component with the exact Debian version it came from.

Every text is written in UTF-8 with CR LF, as Notepad reads it;
THIRD-PARTY.txt, which is partly Japanese, with a byte-order mark as well.

Usage: licenses.py QT_SOURCE OUT_DIR
  QT_SOURCE  the unpacked Debian source of qt6-base that Qt was built from,
             as scripts/windows-qt.sh leaves it: OUT/source/qt6-base-*, the
             .dsc beside it and the build in OUT/build
"""
import glob
import json
import os
import re
import subprocess
import sys
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

# The runtime DLLs and the packages they come from.
GCC_RUNTIME_PACKAGE = "gcc-mingw-w64-x86-64-posix-runtime"
WINPTHREADS_PACKAGE = "mingw-w64-x86-64-dev"
TRANSLATIONS_PACKAGE = "qt6-translations-l10n"

# The code from elsewhere that Qt builds into the libraries we ship, by the
# Id of its entry in Qt's qt_attribution.json files. Qt6Core.dll: the hashes,
# number conversion, easing curves, regular expressions, CBOR, zlib, the
# Unicode and locale data, the hash seed. Qt6Gui.dll: FreeType (with the
# parts of it that carry their own licences), HarfBuzz, libpng, the Markdown
# reader, the sRGB profile, the rasterizer, image scaling, regions, glyph
# names and the OpenGL headers. Left out because they are not in what we
# ship: forkfd and the Core Foundation dispatcher (other systems), libjpeg
# (an image plugin we do not ship), pixman (ARM), Vulkan (not configured),
# libpsl (Qt Network), the D-Bus headers, Qt Test's parts, the Android,
# WebAssembly and X11 parts.
QT_PARTS = [
    ("Qt6Core.dll", "blake2"),
    ("Qt6Core.dll", "doubleconversion"),
    ("Qt6Core.dll", "easing"),
    ("Qt6Core.dll", "md4"),
    ("Qt6Core.dll", "md5"),
    ("Qt6Core.dll", "pcre2"),
    ("Qt6Core.dll", "pcre2-sljit"),
    ("Qt6Core.dll", "rfc6234"),
    ("Qt6Core.dll", "sha1"),
    ("Qt6Core.dll", "sha3_endian"),
    ("Qt6Core.dll", "sha3_keccak"),
    ("Qt6Core.dll", "siphash"),
    ("Qt6Core.dll", "tinycbor"),
    ("Qt6Core.dll", "unicode-character-database"),
    ("Qt6Core.dll", "unicode-cldr"),
    ("Qt6Core.dll", "zlib"),
    ("Qt6Gui.dll", "aglfn"),
    ("Qt6Gui.dll", "freetype"),
    ("Qt6Gui.dll", "freetype-bdf"),
    ("Qt6Gui.dll", "freetype-pcf"),
    ("Qt6Gui.dll", "freetype-zlib"),
    ("Qt6Gui.dll", "grayraster"),
    ("Qt6Gui.dll", "harfbuzz-ng"),
    ("Qt6Gui.dll", "icc-sRGB-color-profile"),
    ("Qt6Gui.dll", "libpng"),
    ("Qt6Gui.dll", "md4c"),
    ("Qt6Gui.dll", "opengl-headers"),
    ("Qt6Gui.dll", "smooth-scaling-algorithm"),
    ("Qt6Gui.dll", "xserverhelper"),
]

# The configure options of the Qt build that a user repeats to rebuild the
# libraries; the rest of that command names folders of the build machine.
QT_OPTION = re.compile(r"-D((?:CMAKE_BUILD_TYPE|QT_BUILD_\w+|QT_GENERATE_SBOM|FEATURE_\w+)=\w+)")


def fail(message):
    raise SystemExit("licenses.py: " + message)


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read().lstrip("\ufeff")


def write(out_dir, name, text, bom=False):
    lines = text.replace("\r\n", "\n").rstrip("\n").split("\n")
    data = "\r\n".join(line.rstrip() for line in lines) + "\r\n"
    with open(os.path.join(out_dir, name), "wb") as f:
        f.write((b"\xef\xbb\xbf" if bom else b"") + data.encode("utf-8"))


def package_field(package, field):
    try:
        return subprocess.run(["dpkg-query", "-W", "-f", "${" + field + "}", package],
                              check=True, capture_output=True, text=True).stdout
    except subprocess.CalledProcessError:
        fail("%s is not installed" % package)


def package_version(package):
    return package_field(package, "Version")


def source_of(package):
    """The source package and its version that a binary package was built from."""
    return package_field(package, "source:Package"), package_field(package, "source:Version")


def between(text, first, last, what):
    """The lines of text from the one that starts with first to the one that
    ends with last, both included."""
    start = text.find(first)
    end = text.find(last, start)
    if start < 0 or end < 0:
        fail("no %s found" % what)
    return text[start:end + len(last)]


def dep5_paragraphs(text):
    """The paragraphs of a machine-readable Debian copyright file, each a dict
    of its fields with continuation lines joined by newlines."""
    paragraphs = []
    for block in re.split(r"\n\s*\n", text):
        fields, key = {}, None
        for line in block.split("\n"):
            if line[:1] in (" ", "\t") and key:
                fields[key] += "\n" + line
            elif ":" in line:
                key, value = line.split(":", 1)
                fields[key] = value.strip()
        if fields:
            paragraphs.append(fields)
    return paragraphs


def dep5_text(value):
    """A field's continuation lines as plain text: the leading space gone and a
    lone '.' an empty line."""
    lines = []
    for line in value.split("\n"):
        line = line[1:] if line[:1] in (" ", "\t") else line
        lines.append("" if line.strip() == "." else line)
    return "\n".join(lines).strip("\n")


def gcc_exception():
    copyright_file = "/usr/share/doc/%s/copyright" % GCC_RUNTIME_PACKAGE
    text = between(read(copyright_file), "GCC RUNTIME LIBRARY EXCEPTION",
                   "copyleft\nrequirements of the license of GCC.", "GCC runtime library exception in " + copyright_file)
    if "Version 3.1, 31 March 2009" not in text:
        fail("the exception in %s is not version 3.1" % copyright_file)
    return text


def winpthreads_licence():
    """The paragraphs of mingw-w64's copyright file that cover winpthreads'
    library, each with its licence's text."""
    copyright_file = "/usr/share/doc/%s/copyright" % WINPTHREADS_PACKAGE
    paragraphs = dep5_paragraphs(read(copyright_file))
    licences = {p["License"].split("\n")[0]: dep5_text(p["License"].split("\n", 1)[1])
                for p in paragraphs if "Files" not in p and "License" in p and "\n" in p["License"]}
    parts = []
    for p in paragraphs:
        files = p.get("Files", "").split()
        library = [f for f in files if f.startswith("mingw-w64-libraries/winpthreads/")
                   and not f.startswith("mingw-w64-libraries/winpthreads/tests")]
        if not library:
            continue
        name, _, own_text = p["License"].partition("\n")
        body = dep5_text(own_text) if own_text else licences.get(name)
        if body is None:
            fail("no text for the licence %s in %s" % (name, copyright_file))
        parts.append("Files: %s\nCopyright: %s\nLicense: %s\n\n%s" %
                     (" ".join(f.replace("mingw-w64-libraries/", "") for f in library),
                      dep5_text(p["Copyright"]).replace("\n", "\n           "), name, body))
    if not parts:
        fail("no winpthreads paragraph in " + copyright_file)
    return "winpthreads (libwinpthread-1.dll), from mingw-w64\n\n" + "\n\n\n".join(parts)


def qt_translation_exception():
    copyright_file = "/usr/share/doc/%s/copyright" % TRANSLATIONS_PACKAGE
    paragraphs = dep5_paragraphs(read(copyright_file))
    for p in paragraphs:
        name, _, body = p.get("License", "").partition("\n")
        if "Files" not in p and name.startswith("GPL-3 with Qt-1.0 exception"):
            text = dep5_text(body)
            return text[text.index("The Qt Company GPL Exception 1.0"):]
    fail("no Qt GPL exception in " + copyright_file)


def qt_attributions(qt_source):
    entries = {}
    for path in glob.glob(os.path.join(qt_source, "src", "**", "qt_attribution.json"), recursive=True):
        # Some of these files hold line breaks inside strings.
        data = json.loads(read(path), strict=False)
        for entry in data if isinstance(data, list) else [data]:
            entries[entry["Id"]] = (os.path.dirname(path), entry)
    return entries


def qt_parts(qt_source):
    entries = qt_attributions(qt_source)
    sections = []
    for library, part in QT_PARTS:
        if part not in entries:
            fail("no attribution %s in %s" % (part, qt_source))
        folder, entry = entries[part]
        head = [entry.get("Name", part)]
        head.append("  In: " + library)
        if entry.get("Version"):
            head.append("  Version: " + entry["Version"])
        head.append("  License: " + entry.get("License", "see below"))
        copyright_text = entry.get("Copyright", "").strip()
        if copyright_text:
            head.append("  Copyright: " + copyright_text.replace("\n", "\n             "))
        body = ""
        licence_file = entry.get("LicenseFile")
        if licence_file:
            body = read(os.path.normpath(os.path.join(folder, licence_file))).strip("\n")
        sections.append("\n".join(head) + ("\n\n" + body if body else ""))
    return ("Code from elsewhere that Qt builds into Qt6Core.dll and Qt6Gui.dll, with its\n"
            "notices and licences, as Qt's source records them (qt_attribution.json).\n\n" +
            ("\n\n" + "=" * 78 + "\n\n").join(sections))


def qt_options(qt_build):
    """The options windows-qt.sh gives Qt's configure, checked against the
    cache of the build that made the libraries."""
    script = read(os.path.join(ROOT, "scripts", "windows-qt.sh"))
    command = between(script, 'cmake -S "$src"', 'cmake --build', "Qt configure command")
    options = QT_OPTION.findall(command)
    if not options:
        fail("no configure options in scripts/windows-qt.sh")
    cache_file = os.path.join(qt_build, "CMakeCache.txt")
    cache = dict(re.findall(r"^(\w+):\w+=(.*)$", read(cache_file), re.M))
    for option in options:
        name, value = option.split("=")
        if cache.get(name, "").upper() != value.upper():
            fail("Qt was built with %s=%s, windows-qt.sh now gives %s: build Qt again" %
                 (name, cache.get(name, "(nothing)"), value))
    return "\n".join("     -D" + option for option in options)


def snapshot(source, version):
    """Where Debian's archive of every published version keeps a source."""
    return "https://snapshot.debian.org/package/%s/%s/" % (source, urllib.parse.quote(version, safe=""))


def third_party(qt_build, qt_version):
    gcc_source, gcc_source_version = source_of(GCC_RUNTIME_PACKAGE)
    runtime_version = package_version(GCC_RUNTIME_PACKAGE)
    # Debian's gcc-mingw-w64 is versioned <GCC's Debian version>+<its own>.
    gcc_version = runtime_version.split("+" + gcc_source_version)[0]
    mingw_source, mingw_version = source_of(WINPTHREADS_PACKAGE)
    translations_source, translations_version = source_of(TRANSLATIONS_PACKAGE)
    gcc_debian_source = "gcc-" + gcc_version.split(".")[0]
    values = {
        "QT_VERSION": qt_version,
        "QT_UPSTREAM": qt_version.split("+")[0].split("-")[0],
        "QT_SNAPSHOT": snapshot("qt6-base", qt_version),
        "QT_OPTIONS": qt_options(qt_build),
        "GCC_SOURCE": gcc_source,
        "GCC_SOURCE_VERSION": gcc_source_version,
        "GCC_SNAPSHOT": snapshot(gcc_source, gcc_source_version),
        "GCC_DEBIAN_SOURCE": gcc_debian_source,
        "GCC_VERSION": gcc_version,
        "GCC_DEBIAN_SNAPSHOT": snapshot(gcc_debian_source, gcc_version),
        "GCC_UPSTREAM": gcc_version.split("-")[0],
        "MINGW_SOURCE": mingw_source,
        "MINGW_VERSION": mingw_version,
        "MINGW_SNAPSHOT": snapshot(mingw_source, mingw_version),
        "MINGW_UPSTREAM": mingw_version.split("-")[0],
        "TRANSLATIONS_SOURCE": translations_source,
        "TRANSLATIONS_VERSION": translations_version,
        "TRANSLATIONS_SNAPSHOT": snapshot(translations_source, translations_version),
    }
    text = read(os.path.join(HERE, "THIRD-PARTY.txt.in"))
    text = re.sub(r"@(\w+)@", lambda m: values[m.group(1)], text)
    return text


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    qt_source, out_dir = sys.argv[1], sys.argv[2]
    dsc = glob.glob(os.path.join(os.path.dirname(os.path.abspath(qt_source)), "qt6-base_*.dsc"))
    if len(dsc) != 1:
        fail("no single qt6-base .dsc beside " + qt_source)
    version = re.search(r"^Version: (\S+)$", read(dsc[0]), re.M)
    qt_build = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(qt_source))), "build")
    if not version:
        fail("no version in " + dsc[0])

    os.makedirs(out_dir, exist_ok=True)
    write(out_dir, "LGPL-3.0.txt", read("/usr/share/common-licenses/LGPL-3"))
    write(out_dir, "GPL-3.0.txt", read("/usr/share/common-licenses/GPL-3"))
    write(out_dir, "GCC-exception-3.1.txt", gcc_exception())
    write(out_dir, "winpthreads.txt", winpthreads_licence())
    write(out_dir, "Qt-GPL-exception-1.0.txt", qt_translation_exception())
    write(out_dir, "Qt-third-party.txt", qt_parts(qt_source), bom=True)
    write(out_dir, "THIRD-PARTY.txt", third_party(qt_build, version.group(1)), bom=True)


if __name__ == "__main__":
    main()
