#!/bin/sh
# Checks a manual page source and writes it compressed as Debian wants it.
# Every groff warning fails the check, and so does a NAME section that
# mandb cannot read (lexgrog).
# Usage: manpage.sh SOURCE OUTPUT.gz
set -eu
source=$1
output=$2
warnings=$(preconv -e UTF-8 "$source" | groff -ww -man -Tutf8 -z 2>&1) || true
if [ -n "$warnings" ]; then
  echo "$warnings" >&2
  echo "manpage.sh: $source: groff warns" >&2
  exit 1
fi
lexgrog "$source" >/dev/null || { echo "manpage.sh: $source: no NAME section that lexgrog reads" >&2; exit 1; }
gzip -9n -c "$source" >"$output.tmp"
mv "$output.tmp" "$output"
