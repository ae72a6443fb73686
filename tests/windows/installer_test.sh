#!/bin/sh
# The Windows installer as a user meets it, under Wine on a private X server,
# with a Wine prefix and a home folder of the test's own (Wine's Documents is
# the home folder):
#  1. Installed as a user double-clicks it (msiexec /i, no options), it ends
#     with its message, which OK closes. It puts the zip's files, byte for
#     byte, into %LOCALAPPDATA%\Programs\Quorvantil, the samples into
#     Documents\Quorvantil, a Start-menu shortcut (the program, that folder
#     to start in, the program's icon), the entry under installed apps (its
#     folder, the programs' publisher and language) and the program under
#     "Open with" for .csv, .edb and .edr, beside a spreadsheet's own
#     settings for .csv, which stay as they were.
#  2. The user edits every sample file there. The program, started
#     through the shortcut, opens and saves the results through Windows' own
#     file dialogs, and started as "Open with" starts it, with the results
#     file, saves them at once; the saved bytes must be quorvantil-batch.exe's
#     report with the edited files (the samples give another), which shows
#     that it started in the data folder. It writes nothing.
#  3. Installed again, repaired (as /fa repairs, and REINSTALL=ALL
#     REINSTALLMODE=vamus), it leaves every edited file as the user left it.
#  4. msiexec /x /qn removes every program file, the shortcut, the entry and
#     the "Open with" entries; the data folder stays as the user left it.
#  5. Installed again, it puts back a sample the user deleted and leaves the
#     edited files. A rebuild of the same version (windows-msi.sh from the
#     same build folder) replaces it: one entry, whose removal leaves no
#     program file. A later version replaces it and keeps the data; this
#     version then refuses to install over the later one, which removes as
#     cleanly.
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
for tool in unzip msiinfo wixl msibuild python3 xdotool; do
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
# The data of value $2 of registry key $1 (the key's default value when $2 is
# empty); fails when there is none.
reg_get() {
  if [ -n "$2" ]; then
    wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | grep "^ *$2  *REG_" | sed "s/^ *$2  *REG_[A-Z_]* *//"
  else
    wine reg query "$1" /ve 2>/dev/null | tr -d '\r' | grep "^ *([^)]*)  *REG_" | sed 's/^ *([^)]*)  *REG_[A-Z_]* *//'
  fi | grep '' || return 1
}
reg_has() { wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | grep -q "^ *$2  *REG_"; }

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
# How many entries under installed apps are named $1.
entries_named() {
  for hive in HKCU HKLM; do
    wine reg query "$hive\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall" /s 2>/dev/null
  done | tr -d '\r' | grep -c "^ *DisplayName  *REG_SZ  *$1\$"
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
  location=$(entry_value "$1" InstallLocation | sed 's/\\$//')
  [ "$(lower "$location")" = "$(lower "$install_win")" ] || fail "the entry's InstallLocation is '$location'"
  [ "$(entries_named Quorvantil)" = 1 ] || fail "$(entries_named Quorvantil) entries named Quorvantil"
  check_open_with
}

classes='HKCU\Software\Classes'
# Explorer's "Open with": the program's file type, whose command opens the
# file given in the program, among the candidates of each extension; the
# program with the types it takes. The spreadsheet's settings of .csv (its
# default program and its own candidate) stay.
check_open_with() {
  command=$(reg_get "$classes\\Quorvantil.File\\shell\\open\\command" "") ||
    fail "the program's file type has no command"
  [ "$(lower "$command")" = "$(lower "\"$install_win\\quorvantil.exe\" \"%1\"")" ] ||
    fail "the program's file type runs $command"
  [ "$(lower "$(reg_get "$classes\\Applications\\quorvantil.exe\\shell\\open\\command" "")")" = \
    "$(lower "$command")" ] || fail "the program's own command is not its file type's"
  for extension in .csv .edb .edr; do
    reg_has "$classes\\$extension\\OpenWithProgids" Quorvantil.File ||
      fail "the program is not offered to open $extension files"
    reg_has "$classes\\Applications\\quorvantil.exe\\SupportedTypes" "$extension" ||
      fail "the program does not say it takes $extension files"
  done
  check_spreadsheet
}
check_no_open_with() {
  for key in "$classes\\Quorvantil.File" "$classes\\Applications\\quorvantil.exe"; do
    wine reg query "$key" >/dev/null 2>&1 && fail "removal left $key"
  done
  for extension in .csv .edb .edr; do
    reg_has "$classes\\$extension\\OpenWithProgids" Quorvantil.File &&
      fail "removal left the program among the candidates of $extension"
  done
  check_spreadsheet
}
check_spreadsheet() {
  [ "$(reg_get "$classes\\.csv" "")" = Excel.CSV ] ||
    fail "the default program of .csv is now '$(reg_get "$classes\\.csv" "")'"
  reg_has "$classes\\.csv\\OpenWithProgids" Excel.CSV || fail "the spreadsheet's candidate of .csv is gone"
}

# No program file, no shortcut, no icon, no entry of product $1.
check_removed() {
  [ -e "$install" ] && fail "removal left $(cd "$install" && find . | sort | tr '\n' ' ')"
  [ -e "$shortcut" ] && fail "removal left the shortcut"
  [ -n "${icon:-}" ] && [ -e "$(winepath -u "$icon")" ] && fail "removal left the icon $icon"
  no_entry "$1"
  check_no_open_with
}

# The data folder holds the samples, each with the bytes of its copy in
# the folder $1.
samples="default.edb default.edr lab25.csv lab25.edl lab36.csv lab36.edl pasted.txt results.csv"
check_data() {
  [ "$(cd "$data" && ls | sort | tr '\n' ' ')" = "$samples " ] ||
    fail "the data folder holds $(ls "$data" | tr '\n' ' ')"
  for f in $samples; do same_bytes "$data/$f" "$1/$f"; done
}

# The programs name the installer's makers, in the product's language, as
# the installer and its summary do.
language=$(msi_property "$msi" ProductLanguage)
[ "$(msiinfo suminfo "$msi" | sed -n 's/^Template: x64;//p')" = "$language" ] ||
  fail "the installer's summary is not in its language $language: $(msiinfo suminfo "$msi" | grep Template)"
for program in quorvantil.exe quorvantil-batch.exe; do
  python3 "$here/version_info.py" "$zip_folder/$program" >"$work_dir/version.txt" ||
    fail "$program has no version resource"
  [ "$(sed -n 's/^CompanyName	//p' "$work_dir/version.txt")" = "$(msi_property "$msi" Manufacturer)" ] ||
    fail "$program names the company '$(sed -n 's/^CompanyName	//p' "$work_dir/version.txt")'"
  grep -qx "Translation	$language,1200" "$work_dir/version.txt" ||
    fail "$program is not in the language $language: $(grep Translation "$work_dir/version.txt")"
done

# A spreadsheet's settings of .csv: its default program and its candidate.
wine reg add "$classes\\.csv" /ve /d Excel.CSV /f >/dev/null 2>&1 || fail "reg add failed"
wine reg add "$classes\\.csv\\OpenWithProgids" /v Excel.CSV /d "" /f >/dev/null 2>&1 || fail "reg add failed"

# 1. Installed as a user double-clicks it: Windows Installer's own progress
#    (Wine shows none), then the message at its end.
[ "$(msi_property "$msi" LIMITUI)" = 1 ] || fail "an interactive installation shows no progress"
wine msiexec /i "$(winepath -w "$msi")" >"$work_dir/msiexec.log" 2>&1 &
app_pid=$!
message=$(wait_window "Windows Installer" 120)
keys_to "$message" Return
wait "$app_pid" || fail "the interactive installation failed: $(cat "$work_dir/msiexec.log")"
app_pid=""
wineserver --wait
check_installed "$code" "$version"
check_data "$zip_folder"

# 2. The user's own files, and the program as the shortcut and as "Open with"
#    start it.
mkdir "$work_dir/edited"
LC_ALL=C sed 's/^AST,AST,/AST,GOT,/' "$data/default.edb" >"$work_dir/edited/default.edb"
LC_ALL=C sed 's/^K,,,,,,2\.5,6\.0/K,,,,,,2.5,7.0/' "$data/default.edr" >"$work_dir/edited/default.edr"
{ cat "$data/results.csv"; printf 'ZZZ,1\r\n'; } >"$work_dir/edited/results.csv"
{ cat "$data/pasted.txt"; printf ' ZZZ 1 \r\n'; } >"$work_dir/edited/pasted.txt"
for f in lab25.csv lab36.csv; do
  { cat "$data/$f"; printf 'QV09,999999,20240701,,M\r\n'; } >"$work_dir/edited/$f"
done
for f in lab25.edl lab36.edl; do
  { cat "$data/$f"; printf 'FlagCode,A,Abnormal\r\n'; } >"$work_dir/edited/$f"
done
for f in $samples; do
  cmp -s "$work_dir/edited/$f" "$data/$f" && fail "the sample $f has nothing to edit"
  cp "$work_dir/edited/$f" "$data/$f"
done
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

# "Open with" runs the command of the program's file type with the file, in
# the file's folder: the results show at once.
command=$(reg_get "$classes\\Quorvantil.File\\shell\\open\\command" "")
program_win=$(printf '%s' "$command" | sed -n 's/^"\([^"]*\)" "%1"$/\1/p')
[ -n "$program_win" ] || fail "the command '$command' does not give the file as its one argument"
(cd "$data" && exec wine "$(winepath -u "$program_win")" "$data_win\\results.csv") >"$work_dir/program2.log" 2>&1 &
main=$(wait_window Quorvantil 60)
app_pid=$(xdotool getwindowpid "$main") || fail "the program's window has no process"
file_dialog "$main" ctrl+s "$(winepath -w "$work_dir/saved-open-with.txt")"
wait_file "$work_dir/saved-open-with.txt"
same_bytes "$work_dir/saved-open-with.txt" "$work_dir/expected.txt"
quit_program "$main" "$app_pid"
app_pid=""
ls -R "$data" >"$work_dir/data-after.txt"
cmp -s "$work_dir/data-before.txt" "$work_dir/data-after.txt" ||
  fail "the program left files in the data folder: $(diff "$work_dir/data-before.txt" "$work_dir/data-after.txt")"
check_no_settings

# 3. Installed again and repaired: the user's files stay.
msi_win=$(winepath -w "$msi")
msiexec_qn /i "$msi_win"
check_installed "$code" "$version"
check_data "$work_dir/edited"
# A repair that writes every file again, as msiexec /fa does (Wine's msiexec
# cannot /f an installed product: the same in properties).
msiexec_qn /i "$msi_win" REINSTALL=ALL REINSTALLMODE=a
check_installed "$code" "$version"
check_data "$work_dir/edited"
msiexec_qn /i "$msi_win" REINSTALL=ALL REINSTALLMODE=vamus
check_installed "$code" "$version"
check_data "$work_dir/edited"

# 4. Removed.
msiexec_qn /x "$(winepath -w "$msi")"
check_removed "$code"
check_data "$work_dir/edited"

# 5. Installed again, replaced by a rebuild, upgraded, not downgraded, removed.
rm "$data/pasted.txt"
cp "$zip_folder/pasted.txt" "$work_dir/edited/pasted.txt"
msiexec_qn /i "$(winepath -w "$msi")"
check_installed "$code" "$version"
check_data "$work_dir/edited"

"$root/scripts/windows-msi.sh" "$build_dir" "$work_dir/rebuilt/quorvantil-x64.msi" "$version" >/dev/null ||
  fail "the rebuild could not be built"
rebuilt_msi="$work_dir/rebuilt/quorvantil-x64.msi"
rebuilt_code=$(msi_property "$rebuilt_msi" ProductCode)
[ "$rebuilt_code" != "$code" ] || fail "the rebuild has the same product code"
msiexec_qn /i "$(winepath -w "$rebuilt_msi")"
no_entry "$code"
check_installed "$rebuilt_code" "$version"
check_data "$work_dir/edited"
msiexec_qn /x "$(winepath -w "$rebuilt_msi")"
check_removed "$rebuilt_code"
check_data "$work_dir/edited"
msiexec_qn /i "$(winepath -w "$msi")"
check_installed "$code" "$version"

later=$(echo "$version" | awk -F. '{ printf "%d.%d.%d.%d", $1, $2, $3 + 1, $4 }')
"$root/scripts/windows-msi.sh" "$build_dir" "$work_dir/later/quorvantil-x64.msi" "$later" >/dev/null ||
  fail "the later version could not be built"
later_msi="$work_dir/later/quorvantil-x64.msi"
later_code=$(msi_property "$later_msi" ProductCode)
[ "$later_code" != "$code" ] || fail "the later version has the same product code"
rm "$data/results.csv"
cp "$zip_folder/results.csv" "$work_dir/edited/results.csv"
msiexec_qn /i "$(winepath -w "$later_msi")"
no_entry "$code"
check_installed "$later_code" "$later"
check_data "$work_dir/edited"

wine msiexec /i "$(winepath -w "$msi")" /qn >"$work_dir/msiexec.log" 2>&1 &&
  fail "this version installed over the later one"
wineserver --wait
no_entry "$code"
check_installed "$later_code" "$later"

msiexec_qn /x "$(winepath -w "$later_msi")"
check_removed "$later_code"
check_data "$work_dir/edited"
wineserver --kill
printf "PASS: installed, started from its shortcut in %s and as Open with, reinstalled, repaired, replaced by a rebuild, upgraded and removed; the user's files stay\n" "$data_win"
