#!/bin/sh
# The Windows zip as a user meets it, under Wine on a private X server:
# unpacked into a folder of its own, quorvantil.exe started there (it loads
# the sample default.edb), the sample results opened with Ctrl+O and saved
# with Ctrl+S through Windows' own file dialogs; the saved bytes must be
# quorvantil-batch.exe's report for the same file. A screenshot of the main
# window is kept. The program must leave nothing behind: no new file in its
# folder, no key in the registry. The zip carries the licences of what it
# ships that is not ours (licenses_check.py). Skipped (77) only when Xvfb or
# Wine cannot start.
# Usage: program_test.sh ZIP SCREENSHOT.png
set -u
zip_path=$(realpath "$1")
screenshot=$(realpath -m "$2")
here=$(dirname "$(realpath "$0")")
. "$here/../e2e/x11_session.sh"
. "$here/wine_program.sh"
command -v wine >/dev/null 2>&1 || { echo "SKIP: wine is missing"; exit 77; }
for tool in unzip xwd xwdtopnm pnmtopng python3; do
  command -v $tool >/dev/null 2>&1 || fail "$tool is missing (make windows installs it)"
done

export WINEPREFIX="$work_dir/wineprefix" WINEDEBUG=-all LANG=C.UTF-8
unset QT_QPA_PLATFORM
wineboot --init >/dev/null 2>&1 || { echo "SKIP: Wine could not make its prefix"; exit 77; }
wineserver --wait

cd "$work_dir"
unzip -q "$zip_path"
folder="$work_dir/quorvantil"
cd "$folder"
python3 "$here/licenses_check.py" "$folder" || fail "the licences are not as they must be"
ls -R "$folder" >"$work_dir/files-before.txt"
wine quorvantil-batch.exe csv results.csv >"$work_dir/expected.txt" 2>"$work_dir/batch.err" ||
  fail "the batch converter failed: $(cat "$work_dir/batch.err")"
[ -s "$work_dir/expected.txt" ] || fail "the batch converter gave an empty report"

wine quorvantil.exe >"$work_dir/program.log" 2>&1 &
app_pid=$!
main=$(wait_window Quorvantil 60)

open_and_save "$main" "$(winepath -w "$folder/results.csv")" "$work_dir/saved.txt"
same_bytes "$work_dir/saved.txt" "$work_dir/expected.txt"

keys_to "$main" ctrl+End
sleep 1
mkdir -p "$(dirname "$screenshot")"
xwd -silent -id "$main" | xwdtopnm 2>/dev/null | pnmtopng -compression 9 >"$screenshot.tmp" ||
  fail "the screenshot failed"
mv "$screenshot.tmp" "$screenshot"

quit_program "$main" "$app_pid"
app_pid=""

ls -R "$folder" >"$work_dir/files-after.txt"
cmp -s "$work_dir/files-before.txt" "$work_dir/files-after.txt" ||
  fail "the program left files in its folder: $(diff "$work_dir/files-before.txt" "$work_dir/files-after.txt")"
check_no_settings
wineserver --kill
echo "PASS: the saved report is the batch converter's, byte for byte; screenshot $screenshot"
