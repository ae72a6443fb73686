#!/bin/sh
# Builds Qt's base module for 64-bit Windows with mingw-w64: Core, Gui and
# Widgets with the Windows platform plugin and the Windows style, from
# Debian's source package of the installed qt6-base-dev, with the host's Qt
# tools. No tests, examples, SQL, network or D-Bus. The result is kept in
# OUT/install and reused: a second run does nothing.
# Usage: scripts/windows-qt.sh OUT
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "$1" && cd "$1" && pwd)
prefix=$out/install
if [ -f "$out/built" ]; then
  exit 0
fi

version=$(dpkg-query -W -f '${Version}' qt6-base-dev)
echo "windows-qt: Qt $version for x86_64-w64-mingw32 into $prefix"

# The source comes through a private apt configuration: the machine's own
# sources, as deb-src, used by this step only. The machine's sources stay as
# they are.
apt_dir=$out/apt
rm -rf "$apt_dir"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d"
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] && sed -n 's/^deb\([[:space:]]\)/deb-src\1/p' "$f"
done >"$apt_dir/sources.list"
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] && sed 's/^Types:.*$/Types: deb-src/' "$f" >"$apt_dir/sources.list.d/$(basename "$f")"
done
apt() {
  apt-get -q -o Dir::Etc::SourceList="$apt_dir/sources.list" \
    -o Dir::Etc::SourceParts="$apt_dir/sources.list.d" -o Dir::State::Lists="$apt_dir/lists" \
    -o Dir::Cache="$apt_dir/cache" -o APT::Sandbox::User=root "$@"
}
apt update
rm -rf "$out/source"
mkdir -p "$out/source"
(cd "$out/source" && apt source "qt6-base=$version")
src=$(find "$out/source" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
[ -n "$src" ] || { echo "windows-qt: no source folder" >&2; exit 1; }

# The runtime of the compiler is linked dynamically here: the program and
# Qt's libraries share one C++ runtime, whose DLLs go beside them.
cmake -S "$src" -B "$out/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DQV_STATIC_RUNTIME=OFF \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DQT_BUILD_TESTS=OFF -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_BENCHMARKS=OFF \
  -DQT_BUILD_MANUAL_TESTS=OFF -DQT_GENERATE_SBOM=OFF \
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_testlib=OFF \
  -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
  -DFEATURE_tabletevent=OFF
cmake --build "$out/build"
cmake --install "$out/build"
touch "$out/built"
