#!/bin/sh
# Drives the real program the way a user does: opens a CSV result file with
# Ctrl+O and saves with Ctrl+S, turns on the High-Low marks from the Tools
# menu and repeats, pastes result text from the clipboard and converts it,
# types two values in manual entry, and answers No to the overwrite question. Every saved file is compared with
# what the batch converter gives for the same input.
# Usage: routes_test.sh PROGRAM BATCH_PROGRAM EXAMPLES_DIR
set -u
program=$1
batch=$2
examples=$3
. "$(dirname "$0")/x11_session.sh"
command -v xclip >/dev/null 2>&1 || { echo "SKIP: xclip is missing"; exit 77; }

cd "$work_dir"
cp "$examples/default.edb" "$examples/results.csv" "$examples/pasted.txt" .
"$batch" csv results.csv >expected-csv.txt
"$batch" -H csv results.csv >expected-csv-marks.txt
"$batch" -H convert pasted.txt >expected-convert.txt

"$program" >"$work_dir/out.log" 2>&1 &
app_pid=$!
main=$(wait_window Quorvantil 60)

# Asks for a file in the dialog that key $1 opens: types the path $2.
file_dialog() {
  keys_to "$main" "$1"
  dialog=$(wait_other_window "$app_pid" "$main")
  sleep 0.3
  keys_to "$dialog" ctrl+a
  xdotool type --delay 20 "$2"
  xdotool key Return
  wait_gone "$dialog"
}

# 1. Open the CSV results and save them.
file_dialog ctrl+o "$work_dir/results.csv"
file_dialog ctrl+s "$work_dir/saved-csv.txt"
wait_file saved-csv.txt
same_bytes saved-csv.txt expected-csv.txt

# 2. The same with the High-Low marks, chosen from the Tools menu.
keys_to "$main" alt+t h
file_dialog ctrl+o "$work_dir/results.csv"
file_dialog ctrl+s "$work_dir/saved-csv-marks.txt"
wait_file saved-csv-marks.txt
same_bytes saved-csv-marks.txt expected-csv-marks.txt

# 3. Paste result text from another program, convert it in place, save.
iconv -f CP932 -t UTF-8 pasted.txt | xclip -selection clipboard -i
keys_to "$main" ctrl+a ctrl+v
sleep 0.3
keys_to "$main" alt+t c
file_dialog ctrl+s "$work_dir/saved-convert.txt"
wait_file saved-convert.txt
same_bytes saved-convert.txt expected-convert.txt

# 4. Type two values in manual entry, confirm, save. The first two items of
#    the sample database give the same lines as a CSV file holding them.
printf '%s\r\n' "総蛋白,7.2" "アルブミン,3.1" | iconv -f UTF-8 -t CP932 >typed.csv
"$batch" -H csv typed.csv >expected-manual.txt
keys_to "$main" alt+t m
manual=$(wait_window "手入力" 10)
type_value() {  # $1: the value, then the keys that select its row
  text=$1
  shift
  keys_to "$manual" "$@" Menu
  sleep 0.3
  xdotool key i
  sleep 0.3
  value=$(wait_other_window "$app_pid" "$main $manual")
  keys_to "$value" ctrl+a
  xdotool type --delay 20 "$text"
  xdotool key Return
  wait_gone "$value"
}
type_value 7.2 Down Up
type_value 3.1 Down
keys_to "$manual" alt+o
wait_gone "$manual"
file_dialog ctrl+s "$work_dir/saved-manual.txt"
wait_file saved-manual.txt
same_bytes saved-manual.txt expected-manual.txt

# 5. No to the overwrite question leaves the old file as it was.
cp saved-csv.txt before.txt
keys_to "$main" ctrl+s
dialog=$(wait_other_window "$app_pid" "$main")
sleep 0.3
keys_to "$dialog" ctrl+a
xdotool type --delay 20 "$work_dir/saved-csv.txt"
xdotool key Return
warning=$(wait_window "警告" 10)
keys_to "$warning" alt+n
wait_gone "$warning"
sleep 0.3
same_bytes saved-csv.txt before.txt

keys_to "$main" alt+f x
i=0
while kill -0 "$app_pid" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
kill -0 "$app_pid" 2>/dev/null && fail "the program did not end after Exit"
app_pid=""
echo "PASS"
