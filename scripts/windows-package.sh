#!/bin/sh
# Builds quorvantil.exe and quorvantil-batch.exe against the Qt for Windows
# that windows-qt.sh built, and packs what a Windows PC needs into one zip:
# the two programs, the Qt libraries and the plugins the program loads, the
# compiler's runtime, Qt's Japanese translation, the sample files, a read-me
# and the licences of what is not ours (licenses/). Nothing with debug
# symbols, nothing the program does not load. The folder packed stays in
# BUILD_DIR/stage/quorvantil, for windows-msi.sh.
# Usage: scripts/windows-package.sh QT_PREFIX BUILD_DIR ZIP
#   QT_PREFIX  windows-qt.sh's OUT/install; the Qt source it was built from
#              is OUT/source, whose licences go into licenses/
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
qt=$1
build=$2
zip_path=$(realpath -m "$3")
triplet=x86_64-w64-mingw32
qt_source=$(find "$(dirname "$qt")/source" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
[ -n "$qt_source" ] || { echo "windows-package: no Qt source beside $qt" >&2; exit 1; }

"$qt/bin/qt-cmake" -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQV_STATIC_RUNTIME=OFF -DQV_WITH_TESTS=OFF -DQV_WITH_BENCH=OFF -DQV_WERROR=ON
cmake --build "$build" --target quorvantil quorvantil-batch

stage=$build/stage/quorvantil
rm -rf "$build/stage"
mkdir -p "$stage/platforms" "$stage/styles" "$stage/translations"
cp "$build/app/quorvantil.exe" "$build/cli/quorvantil-batch.exe" "$stage/"
for library in Qt6Core Qt6Gui Qt6Widgets; do cp "$qt/bin/$library.dll" "$stage/"; done
cp "$qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
# The compiler's runtime, shared by the programs and Qt's libraries.
for library in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
  found=$($triplet-g++-posix -print-file-name="$library")
  [ -f "$found" ] || found=$(find /usr/lib/gcc/$triplet /usr/$triplet -name "$library" | head -n 1)
  [ -f "$found" ] || { echo "windows-package: $library not found" >&2; exit 1; }
  cp "$found" "$stage/"
done
# Qt's Japanese translation is the same file on every system.
cp /usr/share/qt6/translations/qtbase_ja.qm "$stage/translations/"
# Qt finds its plugins and translation beside the programs.
printf '[Paths]\r\nPrefix = .\r\nPlugins = .\r\nTranslations = translations\r\n' >"$stage/qt.conf"
cp "$root/examples/default.edb" "$root/examples/default.edr" "$root/examples/results.csv" "$root/examples/pasted.txt" "$stage/"
# The sample import layouts and their result files, beside the database.
cp "$root/examples/lab25.edl" "$root/examples/lab25.csv" "$root/examples/lab36.edl" "$root/examples/lab36.csv" "$stage/"
# The read-me in UTF-8 with a byte-order mark and CR LF, as Notepad reads it.
{ printf '\357\273\277'; sed 's/$/\r/' "$root/packaging/windows/README.txt"; } >"$stage/README.txt"
# The licences of Qt, its translation and the compiler's runtime, and
# THIRD-PARTY.txt, which names each with its version and source.
python3 "$root/packaging/windows/licenses.py" "$qt_source" "$stage/licenses"
find "$stage" \( -name '*.exe' -o -name '*.dll' \) -exec $triplet-strip --strip-unneeded {} +

rm -f "$zip_path"
mkdir -p "$(dirname "$zip_path")"
(cd "$build/stage" && zip -q -r -X -9 "$zip_path" quorvantil)
echo "windows-package: $zip_path ($(du -k "$zip_path" | cut -f1) KB)"
