#!/bin/sh
# A date of a patient in SS-MIX2 standardized storage through the real
# program, as a user reads it: High-Low on from the Tools menu, then
# ファイル → SS-MIX2から読込(&M)..., the storage's folder typed, Alt+I and the
# patient ID, Enter lists the dates, Enter converts the newest; the report is
# saved. It is what the batch converter gives for a CSV file of the same
# results (the current messages' ALB 4.4 and TP 7.2, not the replaced TP
# 6.2) for the same patient, and the title names her as the messages do.
# Usage: storage_test.sh PROGRAM BATCH_PROGRAM EXAMPLES_DIR
set -u
program=$1
batch=$2
examples=$3
storage="$examples/../tests/data/ss-mix2"
. "$(dirname "$0")/x11_session.sh"

cd "$work_dir"
cp "$examples/default.edb" "$examples/default.edr" .
cp -R "$storage" storage
printf 'アルブミン,4.4\r\n総蛋白,7.2\r\n' | iconv -f UTF-8 -t CP932 >same.csv
"$batch" -H --sex F --age 44.62 csv same.csv >expected.txt 2>expected-messages.txt ||
  fail "the batch converter failed"
[ -s expected.txt ] || fail "the batch converter gave no report"

"$program" >"$work_dir/out.log" 2>&1 &
app_pid=$!
main=$(wait_window Quorvantil 60)

keys_to "$main" alt+t h
keys_to "$main" alt+f m
dialog=$(wait_window "SS-MIX2から読込" 30)
sleep 0.3
# The folder's box has the focus at first.
xdotool type --delay 20 "$work_dir/storage"
keys_to "$dialog" alt+i
xdotool type --delay 20 "0001234567"
xdotool key Return
sleep 0.5
windows_named ".*" | grep -q "^$dialog\$" || fail "Enter in the ID closed the dialog"
xdotool key Return
wait_gone "$dialog"

i=0
while [ "$(xdotool getwindowname "$main")" != "Quorvantil - 女性 44.62歳" ] && [ $i -lt 50 ]; do
  sleep 0.1; i=$((i + 1))
done
[ "$(xdotool getwindowname "$main")" = "Quorvantil - 女性 44.62歳" ] ||
  fail "the title is '$(xdotool getwindowname "$main")'"

keys_to "$main" ctrl+s
dialog=$(wait_other_window "$app_pid" "$main")
sleep 0.3
keys_to "$dialog" ctrl+a
xdotool type --delay 20 "$work_dir/saved.txt"
xdotool key Return
wait_gone "$dialog"
wait_file saved.txt
same_bytes saved.txt expected.txt

keys_to "$main" alt+f x
i=0
while kill -0 "$app_pid" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
kill -0 "$app_pid" 2>/dev/null && fail "the program did not end after Exit"
app_pid=""
echo "PASS"
