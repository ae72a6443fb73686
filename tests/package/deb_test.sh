#!/bin/sh
# Builds the Debian package from a built tree with CPack, unpacks it with
# dpkg-deb -x into a temporary folder and checks it as a user gets it: the
# control fields, where every file lands, the desktop entry, the AppStream data,
# lintian, the manual pages, the unpacked quorvantil-batch on the sample files
# the package ships, and the unpacked program started the way the menu starts
# it, in a home folder without default.edb (its windows with the icon the
# package installs), and the way a file manager opens a result file with it.
# Usage: deb_test.sh BUILD_DIR SOURCE_DIR VERSION APP_ID BUILT_BATCH
set -u
build=$1
source=$2
version=$3
id=$4
built_batch=$5

fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in cpack dpkg-deb desktop-file-validate appstreamcli lintian man lexgrog iconv xprop python3; do
  command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing (scripts/setup.sh installs it)"
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# 1. The package, built as `make package` builds it.
cpack --config "$build/CPackConfig.cmake" -B "$tmp/cpack" >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log"; fail "cpack failed"; }
deb="$tmp/cpack/quorvantil_${version}_amd64.deb"
[ -f "$deb" ] || fail "no $(basename "$deb"); cpack made: $(ls "$tmp/cpack")"

# 2. Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quorvantil ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)'"
[ "$(field Architecture)" = amd64 ] || fail "Architecture is '$(field Architecture)'"
for name in Section Priority Maintainer Homepage Description; do
  [ -n "$(field $name)" ] || fail "the control field $name is empty"
done
depends=$(field Depends)
# From dpkg-shlibdeps (the linked libraries), and what Qt loads at run time:
# the xcb platform plugin (in libqt6gui6) and the Japanese translation.
for package in libc6 libstdc++6 libqt6core6 libqt6widgets6 libqt6gui6 qt6-translations-l10n; do
  echo ", $depends," | grep -q ", $package[ ,]" || fail "Depends lacks $package: $depends"
done
echo "$(field Recommends)" | grep -q fonts-ipafont-gothic || fail "Recommends lacks a Japanese font"

# 3. Where the files land.
root="$tmp/root"
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"
share="$root/usr/share"
doc="$share/doc/quorvantil"
for path in usr/bin/quorvantil usr/bin/quorvantil-batch \
    "usr/share/applications/$id.desktop" "usr/share/metainfo/$id.metainfo.xml" \
    "usr/share/icons/hicolor/scalable/apps/$id.svg" \
    "usr/share/icons/hicolor/48x48/apps/$id.png" "usr/share/icons/hicolor/256x256/apps/$id.png" \
    usr/share/man/man1/quorvantil.1.gz usr/share/man/man1/quorvantil-batch.1.gz \
    usr/share/man/ja/man1/quorvantil.1.gz usr/share/man/ja/man1/quorvantil-batch.1.gz \
    usr/share/doc/quorvantil/README.md usr/share/doc/quorvantil/copyright \
    usr/share/doc/quorvantil/changelog.gz usr/share/doc/quorvantil/examples/default.edb \
    usr/share/doc/quorvantil/examples/default.edr \
    usr/share/doc/quorvantil/examples/results.csv usr/share/doc/quorvantil/examples/pasted.txt \
    usr/share/doc/quorvantil/examples/lab25.edl usr/share/doc/quorvantil/examples/lab25.csv \
    usr/share/doc/quorvantil/examples/lab36.edl usr/share/doc/quorvantil/examples/lab36.csv; do
  [ -f "$root/$path" ] || fail "the package lacks /$path"
done
outside=$(cd "$root" && find . -mindepth 1 -maxdepth 1 ! -name usr)
[ -z "$outside" ] || fail "files outside /usr: $outside"
for size in 48 256; do
  file "$share/icons/hicolor/${size}x$size/apps/$id.png" | grep -q "PNG image data, $size x $size" ||
    fail "the ${size} px icon is $(file -b "$share/icons/hicolor/${size}x$size/apps/$id.png")"
done
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$doc/copyright" ||
  fail "the copyright file is not in the machine-readable format"

# The version stands in the program, the changelog, the AppStream release and
# the manual pages alike.
[ "$("$root/usr/bin/quorvantil-batch" --version)" = "Quorvantil $version" ] ||
  fail "quorvantil-batch --version says '$("$root/usr/bin/quorvantil-batch" --version)'"
zcat "$doc/changelog.gz" | head -1 | grep -q "^quorvantil ($version) " ||
  fail "the changelog's newest entry is not $version"
grep -q "<release version=\"$version\"" "$share/metainfo/$id.metainfo.xml" ||
  fail "the AppStream data has no release $version"
for page in "$share"/man/man1/*.gz "$share"/man/ja/man1/*.gz; do
  zcat "$page" | head -1 | grep -q "\"Quorvantil $version\"" || fail "$page is not for $version"
done

# 4. The desktop entry and the AppStream data.
desktop="$share/applications/$id.desktop"
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
echo "$out" | grep -q 'error:\|warning:' && fail "desktop-file-validate: $out"
[ -n "$out" ] && echo "desktop-file-validate: $out"
grep -qx "Icon=$id" "$desktop" || fail "the desktop entry's icon is not $id"
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
# The program, given the one file it is opened with (a file manager's "Open
# With", a CSV file dropped on the entry), or none from the menu.
[ "$exec_line" = "quorvantil %f" ] || fail "Exec=$exec_line does not take the file opened"
[ -x "$root/usr/bin/${exec_line%% *}" ] || fail "Exec=$exec_line is not a packaged program"
grep -qx 'MimeType=text/csv;' "$desktop" || fail "the desktop entry does not open CSV files"
grep -q "<id>$id</id>" "$share/metainfo/$id.metainfo.xml" || fail "the AppStream id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$share/metainfo/$id.metainfo.xml" ||
  fail "the AppStream data does not launch $id.desktop"
appstreamcli validate --no-net "$share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
appstreamcli validate-tree --no-net "$root" || fail "appstreamcli validate-tree"

# 5. lintian: no error, and no warning but the ones we accept:
#    national-encoding on the sample files, which are Shift-JIS by design.
lintian --fail-on error "$deb" >"$tmp/lintian.log" 2>&1
status=$?
grep -v '^running with root privileges' "$tmp/lintian.log"
[ $status -eq 0 ] || fail "lintian exited with $status"
unexpected=$(grep '^[EW]: ' "$tmp/lintian.log" |
  grep -v '^W: quorvantil: national-encoding \[usr/share/doc/quorvantil/examples/[a-z0-9]*\.[a-z]*\]$')
[ -z "$unexpected" ] || fail "lintian: $unexpected"

# 6. The manual pages render without a warning and man finds them.
for page in "$share"/man/man1/*.gz "$share"/man/ja/man1/*.gz; do
  out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [ -z "$out" ] || fail "man warns on $page: $out"
  lexgrog "$page" >/dev/null || fail "lexgrog cannot read $page"
done
[ "$(man -M "$share/man" -w quorvantil-batch)" = "$share/man/man1/quorvantil-batch.1.gz" ] ||
  fail "man does not find quorvantil-batch"

# 7. The unpacked converter on the sample files the package ships gives what
#    the built one gives, and the lines the sample database promises.
batch="$root/usr/bin/quorvantil-batch"
"$batch" --help >"$tmp/help.txt" || fail "quorvantil-batch --help failed"
grep -q '^Usage: quorvantil-batch' "$tmp/help.txt" || fail "--help shows no usage"
mkdir "$tmp/examples"
cp "$doc"/examples/* "$tmp/examples/"
cd "$tmp/examples"
"$batch" -H csv results.csv >csv.txt || fail "csv on the samples failed"
"$batch" csv results.csv >csv-plain.txt || fail "csv on the samples failed"
"$batch" -d default.edb -H convert pasted.txt >convert.txt || fail "convert on the samples failed"
"$built_batch" -H csv "$source/examples/results.csv" >built-csv.txt
(cd "$source/examples" && "$built_batch" -H convert pasted.txt) >built-convert.txt
cmp -s csv.txt built-csv.txt || fail "the packaged csv report differs from the built one"
cmp -s convert.txt built-convert.txt || fail "the packaged convert report differs from the built one"
# The sample layouts read their sample files: each patient of lab36.csv, by
# the packaged converter and by the built one.
for patient in 0000789 0000790; do
  "$batch" -H --layout lab36.edl --patient $patient csv lab36.csv >lab36-$patient.txt 2>/dev/null ||
    fail "the packaged lab36.edl did not read lab36.csv"
  (cd "$source/examples" && "$built_batch" -H --layout lab36.edl --patient $patient csv lab36.csv) \
    >built-lab36-$patient.txt 2>/dev/null
  cmp -s lab36-$patient.txt built-lab36-$patient.txt ||
    fail "the packaged layout report of $patient differs from the built one"
done
iconv -f CP932 -t UTF-8 csv.txt >csv-utf8.txt || fail "the csv report is not Shift-JIS"
iconv -f CP932 -t UTF-8 convert.txt >convert-utf8.txt || fail "the convert report is not Shift-JIS"
crlf=$(printf '\r')
for line in "AST 45 U/L ↑, " "WBC 5.4 ×10^3/μL, " "Alb 3.1 g/dL ↓, "; do
  grep -qxF "$line$crlf" csv-utf8.txt || { cat csv-utf8.txt; fail "the csv report lacks '$line'"; }
done
grep -qF "フェリチン 85 ng/mL はデータベースにありません。" convert-utf8.txt ||
  { cat convert-utf8.txt; fail "the convert report does not name the unknown test"; }
cd /

# 8. The unpacked program, started as the menu starts it (the entry's Exec
#    line, without a file, in the home folder, which holds no default.edb):
#    the two messages about the missing database come first, then the main
#    window, with the icon the package installs (the desktop's icon theme
#    finds it among the package's files). Qt's platform plugin and Japanese
#    translation come from the system, nothing from the build or source tree.
#    Then as a file manager opens the sample results with it, in a home
#    folder with the sample database: the report shows at once.
(
  . "$source/tests/e2e/x11_session.sh"
  home="$work_dir/home"
  mkdir "$home"
  # The desktop's launch: the home folder to start in, %f the file, if any.
  launch() {
    HOME=$home XDG_DATA_DIRS="$share:/usr/share" PATH="$root/usr/bin:$PATH" \
      sh -c 'cd && exec quorvantil "$@"' quorvantil "$@" >"$work_dir/out.log" 2>&1 &
    app_pid=$!
  }
  launch
  first=$(wait_window Quorvantil 20)
  maps=$(cat "/proc/$app_pid/maps")
  echo "$maps" | grep -q ' /usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqxcb\.so$' ||
    fail "the system's xcb platform plugin is not loaded"
  echo "$maps" | grep -q ' /usr/share/qt6/translations/qtbase_ja\.qm$' ||
    fail "the system's Japanese Qt translation is not loaded"
  echo "$maps" | grep -q " $root/usr/bin/quorvantil$" || fail "the unpacked program is not the one running"
  from_tree=$(echo "$maps" | grep -F -e " $build/" -e " $source/" || true)
  [ -z "$from_tree" ] || fail "loaded from the build or source tree: $from_tree"
  main=$(answer_missing_database "$first") || exit 1
  xprop -id "$main" -notype 32c _NET_WM_ICON >"$work_dir/icon.txt" 2>&1
  python3 "$source/tests/support/window_icon.py" "$work_dir/icon.txt" 1 \
    "$share/icons/hicolor/48x48/apps/$id.png" || fail "the main window's icon is not the package's"
  keys_to "$main" alt+f x
  i=0
  while kill -0 "$app_pid" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
  kill -0 "$app_pid" 2>/dev/null && fail "the program did not end after Exit"
  wait "$app_pid" || fail "the program ended with status $?"
  app_pid=""
  [ -z "$(ls -A "$home")" ] || fail "the program left files in the home folder: $(ls -A "$home")"

  cp "$tmp/examples/default.edb" "$tmp/examples/default.edr" "$tmp/examples/results.csv" "$home/"
  launch "$home/results.csv"
  main=$(wait_window Quorvantil 20)
  sleep 1
  [ -z "$(windows_named Quorvantil | grep -v "^$main\$")" ] || fail "a message showed beside the main window"
  keys_to "$main" ctrl+s
  dialog=$(wait_other_window "$app_pid" "$main")
  sleep 0.3
  keys_to "$dialog" ctrl+a
  xdotool type --delay 20 "$work_dir/saved.txt"
  xdotool key Return
  wait_gone "$dialog"
  wait_file "$work_dir/saved.txt"
  same_bytes "$work_dir/saved.txt" "$tmp/examples/csv-plain.txt"
  keys_to "$main" alt+f x
  wait "$app_pid" || fail "the program ended with status $?"
  app_pid=""
)
status=$?
[ $status -eq 77 ] && { echo "SKIP: the unpacked program was not started (no X server)"; exit 77; }
[ $status -eq 0 ] || exit $status
echo "PASS"
