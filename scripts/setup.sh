#!/bin/sh
# Installs the Debian packages the build, the tests and the program need.
# Only what `dpkg -s` reports missing is installed, so a second run is quiet.
# Usage: scripts/setup.sh [extra-package ...]
set -eu

packages="cmake ninja-build g++ make pkg-config
qt6-base-dev qt6-base-private-dev qt6-qpa-plugins qt6-translations-l10n
libgtest-dev libgmock-dev libbenchmark-dev
fonts-ipafont-gothic xvfb xdotool x11-utils x11-apps netpbm xclip python3 clang-format
g++-mingw-w64-x86-64-posix wine wine64
dpkg-dev file man-db groff-base librsvg2-bin desktop-file-utils appstream lintian $*"

missing=""
for p in $packages; do
  dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

echo "setup: installing$missing"
sudo=""
if [ "$(id -u)" != 0 ]; then
  command -v sudo >/dev/null 2>&1 || { echo "setup: run as root or install sudo" >&2; exit 1; }
  sudo=sudo
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
# shellcheck disable=SC2086
$sudo apt-get install -y -qq --no-install-recommends $missing
