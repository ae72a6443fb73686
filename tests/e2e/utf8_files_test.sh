#!/bin/sh
# Drives the real program with UTF-8 files the way a user does: opens a UTF-8
# copy of the sample results with Ctrl+O after choosing the file type
# "CSVファイル UTF-8(*.csv)" in the dialog, saves the report as Shift-JIS and
# again as UTF-8 after choosing "テキストファイル UTF-8(*.txt)", then opens the
# UTF-8 copy again without touching the file type, which the dialog kept.
# Each saved file is compared with what the batch converter gives.
# Usage: utf8_files_test.sh PROGRAM BATCH_PROGRAM EXAMPLES_DIR
set -u
program=$1
batch=$2
examples=$3
. "$(dirname "$0")/x11_session.sh"

cd "$work_dir"
cp "$examples/default.edb" "$examples/results.csv" .
iconv -f CP932 -t UTF-8 results.csv >results-utf8.csv
"$batch" --from utf-8 csv results-utf8.csv >expected.txt
"$batch" csv results.csv >expected-sjis.txt
same_bytes expected.txt expected-sjis.txt
"$batch" --from utf-8 --to utf-8 csv results-utf8.csv | sed 's/$/\r/' >expected-utf8.txt
grep -q '総蛋白' results-utf8.csv || fail "the UTF-8 copy holds no Japanese name"

"$program" >"$work_dir/out.log" 2>&1 &
app_pid=$!
main=$(wait_window Quorvantil 60)

# Asks for a file in the dialog that key $1 opens, choosing the file type $3
# places down the list first (0: the one the dialog opened on): the file name
# box has the focus, and Tab reaches the list of file types after it.
file_dialog() {
  keys_to "$main" "$1"
  dialog=$(wait_other_window "$app_pid" "$main")
  sleep 0.3
  if [ "$3" -gt 0 ]; then
    keys_to "$dialog" Tab
    i=0
    while [ $i -lt "$3" ]; do xdotool key Down; i=$((i + 1)); done
    sleep 0.2
    xdotool key shift+Tab
  fi
  keys_to "$dialog" ctrl+a
  xdotool type --delay 20 "$2"
  xdotool key Return
  wait_gone "$dialog"
}

# 1. Open the UTF-8 results under the UTF-8 file type, the open dialog's
#    third as the save dialog's; save as Shift-JIS.
file_dialog ctrl+o "$work_dir/results-utf8.csv" 2
file_dialog ctrl+s "$work_dir/saved.txt" 0
wait_file saved.txt
same_bytes saved.txt expected.txt

# 2. Save the same report as UTF-8, the save dialog's third file type.
file_dialog ctrl+s "$work_dir/saved-utf8.txt" 2
wait_file saved-utf8.txt
same_bytes saved-utf8.txt expected-utf8.txt

# 3. The open dialog opens on the UTF-8 file type again.
keys_to "$main" ctrl+a Delete
file_dialog ctrl+o "$work_dir/results-utf8.csv" 0
keys_to "$main" ctrl+s
dialog=$(wait_other_window "$app_pid" "$main")
sleep 0.3
keys_to "$dialog" ctrl+a
xdotool type --delay 20 "$work_dir/again.txt"
xdotool key Return
wait_gone "$dialog"
wait_file again.txt
same_bytes again.txt expected-utf8.txt

keys_to "$main" alt+f x
i=0
while kill -0 "$app_pid" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
kill -0 "$app_pid" 2>/dev/null && fail "the program did not end after Exit"
app_pid=""
echo "PASS"
