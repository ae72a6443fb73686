#!/bin/sh
# The Windows installer as a user meets it, under Wine on a private X server,
# with a Wine prefix and a home folder of the test's own (Wine's Documents is
# the home folder):
#  1. msiexec /i /qn installs the zip's files, byte for byte, into
#     %LOCALAPPDATA%\Programs\Quorvantil, the samples into
#     Documents\Quorvantil, a Start-menu shortcut (the program, that folder
#     to start in, the program's icon) and the entry under installed apps.
#  2. The user edits default.edb there. The program, started through the
#     shortcut, opens and saves the sample results through Windows' own file
#     dialogs; the saved bytes must be quorvantil-batch.exe's report with the
#     edited database (the sample one gives another), which shows that it
#     started in the data folder. It writes nothing.
#  3. msiexec /x /qn removes every program file, the shortcut and the entry;
#     the data folder stays as the user left it.
#  4. Installed again, it puts back a sample the user deleted and leaves the
#     edited database. A later version (windows-msi.sh from the same build
#     folder) replaces it and keeps the data; this version then refuses to
#     install over the later one, which removes as cleanly.
# Skipped (77) only when Xvfb or Wine cannot start.
# Usage: installer_test.sh MSI ZIP BUILD_DIR
#   BUILD_DIR  the program's build folder, from which windows-msi.sh makes
#              the later version
set -u
msi=$(realpath "$1")
zip_path=$(realpath "$2")
build_dir=$(realpath "$3")
here=$(dirname "$(realpath "$0")")
root=$(cd "$here/../.." && pwd)
. "$here/../e2e/x11_session.sh"
. "$here/wine_program.sh"
command -v wine >/dev/null 2>&1 || { echo "SKIP: wine is missing"; exit 77; }
for tool in unzip msiinfo wixl msibuild python3; do
  command -v $tool >/dev/null 2>&1 || fail "$tool is missing (make windows installs it)"
done

# Wine links Documents and the desktop to the home folder: this one is the
# test's. The menu builder, which would mirror the Start menu into the home
# folder's desktop entries, stays off.
export HOME="$work_dir/home" WINEPREFIX="$work_dir/wineprefix" WINEDEBUG=-all LANG=C.UTF-8
export WINEDLLOVERRIDES=winemenubuilder.exe=d
unset QT_QPA_PLATFORM
mkdir -p "$HOME"
wineboot --init >/dev/null 2>&1 || { echo "SKIP: Wine could not make its prefix"; exit 77; }
wineserver --wait

# A Windows environment variable's value.
win_env() { wine cmd /c echo "%$1%" | tr -d '\r'; }
# Lower case, for Windows paths, whose case does not count.
lower() { printf '%s' "$1" | tr 'A-Z' 'a-z'; }
# A property of an .msi.
msi_property() { msiinfo export "$1" Property | tr -d '\r' | sed -n "s/^$2	//p"; }

install_win="$(win_env LOCALAPPDATA)\\Programs\\Quorvantil"
data_win="$(win_env USERPROFILE)\\Documents\\Quorvantil"
shortcut_win="$(win_env APPDATA)\\Microsoft\\Windows\\Start Menu\\Programs\\Quorvantil.lnk"
install=$(winepath -u "$install_win")
data=$(winepath -u "$data_win")
shortcut=$(winepath -u "$shortcut_win")
case "$(realpath -m "$data")" in
  "$work_dir"/*) ;;
  *) fail "Documents is not in the test's folder: $(realpath -m "$data")" ;;
esac

cd "$work_dir"
unzip -q "$zip_path" -d zip
zip_folder="$work_dir/zip/quorvantil"
(cd "$zip_folder" && find . -type f | sort) >"$work_dir/zip-files.txt"
version=$(msi_property "$msi" ProductVersion)
code=$(msi_property "$msi" ProductCode)
[ -n "$version" ] && [ -n "$code" ] || fail "the installer has no version or product code"

# Runs msiexec with the arguments given, without questions; fails unless it
# succeeds.
msiexec_qn() {
  wine msiexec "$@" /qn >"$work_dir/msiexec.log" 2>&1 || fail "msiexec $* failed ($?)"
  wineserver --wait
}

# Prints the value $2 of the entry of product $1 under installed apps (a
# per-user package registers it for the user; Wine keeps it with the
# machine's), or fails when there is no entry.
entry_value() {
  for hive in HKCU HKLM; do
    key="$hive\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$1"
    if wine reg query "$key" >/dev/null 2>&1; then
      wine reg query "$key" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
      return 0
    fi
  done
  fail "no entry for $1 under installed apps"
}
no_entry() {
  for hive in HKCU HKLM; do
    wine reg query "$hive\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$1" >/dev/null 2>&1 &&
      fail "the entry for $1 is still under installed apps"
  done
  return 0
}

# The program, the shortcut and the entry of product $1, version $2.
check_installed() {
  [ -d "$install" ] || fail "nothing in $install_win"
  (cd "$install" && find . -type f | sort) >"$work_dir/installed-files.txt"
  cmp -s "$work_dir/zip-files.txt" "$work_dir/installed-files.txt" ||
    fail "the installed files are not the zip's: $(diff "$work_dir/zip-files.txt" "$work_dir/installed-files.txt")"
  while read -r f; do
    cmp -s "$zip_folder/$f" "$install/$f" || fail "the installed $f differs from the zip's"
  done <"$work_dir/zip-files.txt"

  [ -f "$shortcut" ] || fail "no shortcut $shortcut_win"
  python3 "$here/shortcut.py" "$shortcut" >"$work_dir/shortcut.txt" || fail "the shortcut cannot be read"
  target=$(sed -n 's/^target	//p' "$work_dir/shortcut.txt")
  start_in=$(sed -n 's/^workdir	//p' "$work_dir/shortcut.txt" | sed 's/\\$//')
  icon=$(sed -n 's/^icon	//p' "$work_dir/shortcut.txt")
  [ "$(lower "$target")" = "$(lower "$install_win\\quorvantil.exe")" ] ||
    fail "the shortcut starts $target"
  [ "$(lower "$start_in")" = "$(lower "$data_win")" ] || fail "the shortcut starts in $start_in"
  [ -n "$icon" ] && [ "$(head -c 4 "$(winepath -u "$icon")" | od -An -tx1 | tr -d ' ')" = 00000100 ] ||
    fail "the shortcut's icon $icon is not an icon"

  [ "$(entry_value "$1" DisplayName)" = Quorvantil ] || fail "the entry's name is $(entry_value "$1" DisplayName)"
  [ "$(entry_value "$1" DisplayVersion)" = "$2" ] || fail "the entry's version is $(entry_value "$1" DisplayVersion)"
  [ "$(entry_value "$1" Publisher)" = "The Quorvantil developers" ] ||
    fail "the entry's publisher is $(entry_value "$1" Publisher)"
}

# No program file, no shortcut, no icon, no entry of product $1.
check_removed() {
  [ -e "$install" ] && fail "removal left $(cd "$install" && find . | sort | tr '\n' ' ')"
  [ -e "$shortcut" ] && fail "removal left the shortcut"
  [ -n "${icon:-}" ] && [ -e "$(winepath -u "$icon")" ] && fail "removal left the icon $icon"
  no_entry "$1"
}

# The data folder holds the four samples, default.edb with the bytes of $1.
check_data() {
  [ "$(cd "$data" && ls | sort | tr '\n' ' ')" = "default.edb default.edr pasted.txt results.csv " ] ||
    fail "the data folder holds $(ls "$data" | tr '\n' ' ')"
  same_bytes "$data/default.edb" "$1"
  same_bytes "$data/default.edr" "$zip_folder/default.edr"
  same_bytes "$data/results.csv" "$zip_folder/results.csv"
  same_bytes "$data/pasted.txt" "$zip_folder/pasted.txt"
}

# 1. Installed.
msiexec_qn /i "$(winepath -w "$msi")"
check_installed "$code" "$version"
check_data "$zip_folder/default.edb"

# 2. The user's own database, and the program as the shortcut starts it.
LC_ALL=C sed 's/^AST,AST,/AST,GOT,/' "$data/default.edb" >"$work_dir/edited.edb"
cmp -s "$work_dir/edited.edb" "$data/default.edb" && fail "the sample database has no item AST to edit"
cp "$work_dir/edited.edb" "$data/default.edb"
batch() { wine "$install/quorvantil-batch.exe" -d "$1" csv "$data_win\\results.csv" 2>"$work_dir/batch.err"; }
batch "$data_win\\default.edb" >"$work_dir/expected.txt" ||
  fail "the batch converter failed: $(cat "$work_dir/batch.err")"
batch "$install_win\\default.edb" >"$work_dir/sample-report.txt" ||
  fail "the batch converter failed: $(cat "$work_dir/batch.err")"
cmp -s "$work_dir/expected.txt" "$work_dir/sample-report.txt" &&
  fail "the edited database gives the sample's report: the test could not tell them apart"

ls -R "$data" >"$work_dir/data-before.txt"
# Started as the Start menu starts it: the shell opens the shortcut, which
# gives the program and the folder to start in. start returns at once; the
# program's process is the one that owns its window.
(cd "$work_dir" && wine start "$shortcut_win") >"$work_dir/program.log" 2>&1 ||
  fail "the shortcut could not be opened: $(cat "$work_dir/program.log")"
main=$(wait_window Quorvantil 60)
app_pid=$(xdotool getwindowpid "$main") || fail "the program's window has no process"
open_and_save "$main" "$data_win\\results.csv" "$work_dir/saved.txt"
same_bytes "$work_dir/saved.txt" "$work_dir/expected.txt"
quit_program "$main" "$app_pid"
app_pid=""
ls -R "$data" >"$work_dir/data-after.txt"
cmp -s "$work_dir/data-before.txt" "$work_dir/data-after.txt" ||
  fail "the program left files in the data folder: $(diff "$work_dir/data-before.txt" "$work_dir/data-after.txt")"
check_no_settings

# 3. Removed.
msiexec_qn /x "$(winepath -w "$msi")"
check_removed "$code"
check_data "$work_dir/edited.edb"

# 4. Installed again, upgraded, not downgraded, removed.
rm "$data/pasted.txt"
msiexec_qn /i "$(winepath -w "$msi")"
check_installed "$code" "$version"
check_data "$work_dir/edited.edb"

later=$(echo "$version" | awk -F. '{ printf "%d.%d.%d.%d", $1, $2, $3 + 1, $4 }')
"$root/scripts/windows-msi.sh" "$build_dir" "$work_dir/later/quorvantil-x64.msi" "$later" >/dev/null ||
  fail "the later version could not be built"
later_msi="$work_dir/later/quorvantil-x64.msi"
later_code=$(msi_property "$later_msi" ProductCode)
[ "$later_code" != "$code" ] || fail "the later version has the same product code"
rm "$data/results.csv"
msiexec_qn /i "$(winepath -w "$later_msi")"
no_entry "$code"
check_installed "$later_code" "$later"
check_data "$work_dir/edited.edb"

wine msiexec /i "$(winepath -w "$msi")" /qn >"$work_dir/msiexec.log" 2>&1 &&
  fail "this version installed over the later one"
wineserver --wait
no_entry "$code"
check_installed "$later_code" "$later"

msiexec_qn /x "$(winepath -w "$later_msi")"
check_removed "$later_code"
check_data "$work_dir/edited.edb"
wineserver --kill
printf "PASS: installed, started from its shortcut in %s, upgraded and removed; the user's files stay\n" "$data_win"
