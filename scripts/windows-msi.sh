#!/bin/sh
# Builds the Windows installer from the folder windows-package.sh packed the
# zip from, with wixl: packaging/windows/quorvantil.wxs and the list of that
# folder's files that program_files.py makes. wixl leaves out the
# NeverOverwrite bit of the sample files' components; msibuild sets it.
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
cp "$root/packaging/windows/quorvantil.wxs" "$work/"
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

# The sample files' components: no GUID (never registered, so never removed)
# and NeverOverwrite (128: not installed where the file is already there).
msibuild "$work/quorvantil.msi" -q "UPDATE \`Component\` SET \`Attributes\` = 128 WHERE \`Component\` = 'SampleDatabase' OR \`Component\` = 'SampleResults' OR \`Component\` = 'SamplePasted'"
msiinfo export "$work/quorvantil.msi" Component | tr -d '\r' >"$work/components.txt"
for c in SampleDatabase SampleResults SamplePasted; do
  grep -q "^$c		DATADIR	128		$c\$" "$work/components.txt" ||
    { echo "windows-msi: the component $c is not as it must be:" >&2; grep "^$c" "$work/components.txt" >&2; exit 1; }
done
mv "$work/quorvantil.msi" "$msi_path"
echo "windows-msi: $msi_path ($(du -k "$msi_path" | cut -f1) KB)"
