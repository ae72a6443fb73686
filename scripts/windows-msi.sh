#!/bin/sh
# Builds the Windows installer from the folder windows-package.sh packed the
# zip from, with wixl: packaging/windows/quorvantil.wxs and the list of that
# folder's files that program_files.py makes. What wixl leaves out msibuild
# sets, and each is checked after: the NeverOverwrite bit of every component
# in the data folder, the upgrade of an installed build of the same version,
# and the summary's language (the product's).
# Usage: scripts/windows-msi.sh BUILD_DIR MSI [VERSION]
#   BUILD_DIR  windows-package.sh's build folder (stage/quorvantil, the icon
#              app/quorvantil.ico and the version in CMakeCache.txt)
#   VERSION    another version than the program's, for the test of upgrades
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "$1")
msi_path=$(realpath -m "$2")
stage=$build/stage/quorvantil
icon=$build/app/quorvantil.ico
for f in "$stage/quorvantil.exe" "$icon" "$build/CMakeCache.txt"; do
  [ -f "$f" ] || { echo "windows-msi: $f is missing (windows-package.sh makes it)" >&2; exit 1; }
done
version=${3:-$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")}
[ -n "$version" ] || { echo "windows-msi: no version in $build/CMakeCache.txt" >&2; exit 1; }

work=$build/msi-$version
rm -rf "$work"
mkdir -p "$work" "$(dirname "$msi_path")"
python3 "$root/packaging/windows/program_files.py" "$stage" >"$work/program-files.wxs"
cp "$root/packaging/windows/quorvantil.wxs" "$root/packaging/windows/installed.js" "$work/"
# wixl finds files only by paths relative to the .wxs, so it runs beside
# them. It warns about the NeverOverwrite attribute it does not know; any
# other warning fails the build.
(cd "$work" && wixl --arch x64 -D Version="$version" -D StageDir=../stage/quorvantil \
  -D Icon=../app/quorvantil.ico -o quorvantil.msi quorvantil.wxs program-files.wxs) \
  2>"$work/wixl.err" || { cat "$work/wixl.err" >&2; exit 1; }
if grep -v -e '^$' "$work/wixl.err" | grep -q -v "has no property named 'NeverOverwrite'"; then
  cat "$work/wixl.err" >&2
  exit 1
fi

msi=$work/quorvantil.msi
# Rows of a table, tab-separated, without the three header lines.
table() { msiinfo export "$msi" "$1" | tr -d '\r' | tail -n +4; }

# Every component of the data folder (DATADIR and any folder in it) is the
# user's file: no GUID (never registered, so never removed) and NeverOverwrite
# (128: not installed where the file is already there, whether by a second
# installation, a repair or an upgrade).
table Directory | awk -F '\t' '
  { parent[$1] = $2 }
  END {
    for (d in parent) {
      for (p = d; p != "" && p != "DATADIR"; p = parent[p]) {}
      if (p == "DATADIR") print d
    }
  }' >"$work/data-folders.txt"
[ -s "$work/data-folders.txt" ] || { echo "windows-msi: the installer has no data folder DATADIR" >&2; exit 1; }
while read -r folder; do
  msibuild "$msi" -q "UPDATE \`Component\` SET \`Attributes\` = 128 WHERE \`Directory_\` = '$folder'"
done <"$work/data-folders.txt"
table Component >"$work/components.txt"
awk -F '\t' -v folders="$work/data-folders.txt" '
  BEGIN { while ((getline d < folders) > 0) data[d] = 1 }
  ($3 in data) {
    n++
    if ($2 != "" || $4 != 128) { print "windows-msi: the data component " $1 " is not as it must be: " $0; bad = 1 }
  }
  END {
    if (n == 0) { print "windows-msi: no component in the data folder"; bad = 1 }
    exit bad
  }' "$work/components.txt" >&2 || exit 1

# An installed build of the same version is replaced as a later version is
# (512: the maximum version included), an earlier one refused. Attributes is
# a key of the table, which SQL cannot change: the table goes back whole.
msiinfo export "$msi" Upgrade | awk 'BEGIN { FS = OFS = "\t" }
  { sub(/\r$/, "") }
  NR > 3 && $7 == "WIX_UPGRADE_DETECTED" { $5 = 513 }
  { printf "%s\r\n", $0 }' >"$work/Upgrade.idt"
msibuild "$msi" -i "$work/Upgrade.idt"
table Upgrade | grep -q "		$version		513		WIX_UPGRADE_DETECTED\$" ||
  { echo "windows-msi: the upgrade is not as it must be:" >&2; table Upgrade >&2; exit 1; }

# The installed version goes before anything is installed; the entry's
# InstallLocation is set once the folders are known, the message comes last.
table InstallExecuteSequence | awk -F '\t' '
  { at[$1] = $3 }
  END {
    exit !(at["CostFinalize"] < at["SetInstallLocation"] && at["SetInstallLocation"] < at["InstallValidate"] &&
           at["InstallValidate"] < at["RemoveExistingProducts"] &&
           at["RemoveExistingProducts"] < at["InstallInitialize"] && at["InstallFinalize"] < at["SayInstalled"])
  }' || { echo "windows-msi: the actions are out of order:" >&2; table InstallExecuteSequence >&2; exit 1; }

# The summary in the product's language, by the same makers.
language=$(table Property | sed -n 's/^ProductLanguage	//p')
manufacturer=$(table Property | sed -n 's/^Manufacturer	//p')
msibuild "$msi" -s "Quorvantil $version" "$manufacturer" "x64;$language"
msiinfo suminfo "$msi" | grep -qx "Template: x64;$language" ||
  { echo "windows-msi: the summary's language is not $language:" >&2; msiinfo suminfo "$msi" >&2; exit 1; }
mv "$msi" "$msi_path"
echo "windows-msi: $msi_path ($(du -k "$msi_path" | cut -f1) KB)"
