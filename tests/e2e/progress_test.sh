#!/bin/sh
# Drives the real program through a long import the way a user does: types a
# line, opens a result file of a million lines with Ctrl+O, waits for the
# progress window, presses Esc in it, and checks that the memo still holds
# only the typed line (saved with Ctrl+S) and that the program goes on.
# Usage: progress_test.sh PROGRAM BATCH_PROGRAM EXAMPLES_DIR
set -u
program=$1
examples=$3
. "$(dirname "$0")/x11_session.sh"

cd "$work_dir"
cp "$examples/default.edb" .
awk 'BEGIN { for (i = 0; i < 1000000; i++) printf "TP,%d.%d\r\n", i % 10, i % 7 }' >big.csv
printf 'keep me\r\n' >expected.txt

"$program" >"$work_dir/out.log" 2>&1 &
app_pid=$!
main=$(wait_window Quorvantil 60) || exit 1
keys_to "$main" k e e p space m e

# Asks for the file $2 in the dialog that key $1 opens.
file_dialog() {
  keys_to "$main" "$1"
  dialog=$(wait_other_window "$app_pid" "$main")
  sleep 0.3
  keys_to "$dialog" ctrl+a
  xdotool type --delay 20 "$2"
  xdotool key Return
  wait_gone "$dialog"
}

file_dialog ctrl+o "$work_dir/big.csv"
progress=$(wait_other_window "$app_pid" "$main") || exit 1
[ "$(window_size "$progress")" = "300x92" ] || fail "the window that showed is $(window_size "$progress")"
keys_to "$progress" Escape
wait_gone "$progress"

file_dialog ctrl+s "$work_dir/saved.txt"
wait_file saved.txt
same_bytes saved.txt expected.txt

keys_to "$main" alt+f x
i=0
while kill -0 "$app_pid" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
kill -0 "$app_pid" 2>/dev/null && fail "the program did not end after Exit"
app_pid=""
echo "PASS"
