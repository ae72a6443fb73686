#!/bin/sh
# The Windows zip as a user meets it, under Wine on a private X server:
# unpacked into a folder of its own, quorvantil.exe started there (it loads
# the sample default.edb), the sample results opened with Ctrl+O and saved
# with Ctrl+S through Windows' own file dialogs; the saved bytes must be
# quorvantil-batch.exe's report for the same file. A screenshot of the main
# window is kept. The program must leave nothing behind: no new file in its
# folder, no key in the registry. Skipped (77) only when Xvfb or Wine cannot
# start.
# Usage: program_test.sh ZIP SCREENSHOT.png
set -u
zip_path=$(realpath "$1")
screenshot=$(realpath -m "$2")
. "$(dirname "$(realpath "$0")")/../e2e/x11_session.sh"
command -v wine >/dev/null 2>&1 || { echo "SKIP: wine is missing"; exit 77; }
for tool in unzip xwd xwdtopnm pnmtopng; do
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
ls -R "$folder" >"$work_dir/files-before.txt"
wine quorvantil-batch.exe csv results.csv >"$work_dir/expected.txt" 2>"$work_dir/batch.err" ||
  fail "the batch converter failed: $(cat "$work_dir/batch.err")"
[ -s "$work_dir/expected.txt" ] || fail "the batch converter gave an empty report"

wine quorvantil.exe >"$work_dir/program.log" 2>&1 &
app_pid=$!
main=$(wait_window Quorvantil 60)

# Asks for a file in the dialog that key $1 opens: types the Windows path $2.
file_dialog() {
  keys_to "$main" "$1"
  i=0
  dialog=""
  while [ $i -lt 100 ] && [ -z "$dialog" ]; do
    dialog=$(xdotool search --onlyvisible --name '^(Open|Save As|開く|名前を付けて保存)$' 2>/dev/null | head -n 1)
    sleep 0.1; i=$((i + 1))
  done
  [ -n "$dialog" ] || fail "no file dialog opened for $1"
  sleep 0.5
  xdotool windowfocus --sync "$dialog" 2>/dev/null
  xdotool type --delay 30 "$2"
  xdotool key Return
  wait_gone "$dialog"
}

file_dialog ctrl+o "$(winepath -w "$folder/results.csv")"
file_dialog ctrl+s "$(winepath -w "$work_dir/saved.txt")"
wait_file "$work_dir/saved.txt"
same_bytes "$work_dir/saved.txt" "$work_dir/expected.txt"

keys_to "$main" ctrl+End
sleep 1
mkdir -p "$(dirname "$screenshot")"
xwd -silent -id "$main" | xwdtopnm 2>/dev/null | pnmtopng -compression 9 >"$screenshot.tmp" ||
  fail "the screenshot failed"
mv "$screenshot.tmp" "$screenshot"

keys_to "$main" alt+f x
i=0
while kill -0 "$app_pid" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
kill -0 "$app_pid" 2>/dev/null && fail "the program did not end"
app_pid=""

ls -R "$folder" >"$work_dir/files-after.txt"
cmp -s "$work_dir/files-before.txt" "$work_dir/files-after.txt" ||
  fail "the program left files in its folder: $(diff "$work_dir/files-before.txt" "$work_dir/files-after.txt")"
wine reg query 'HKCU\Software\Wine' >/dev/null 2>&1 || fail "reg cannot read the registry"
for key in 'HKCU\Software\QtProject' 'HKCU\Software\Quorvantil'; do
  wine reg query "$key" >/dev/null 2>&1 && fail "the program left $key in the registry"
done
wineserver --kill
echo "PASS: the saved report is the batch converter's, byte for byte; screenshot $screenshot"
