#!/bin/sh
# A laboratory's file of several patients through the real program, as a
# user opens it: Ctrl+O, the file type of the sample layout lab25.edl (the
# fourth, after the three CSV types), the file; the patient chooser lists the
# patients and the second is chosen with the arrow key and Enter; the
# critical notice and the message on the preliminary result are answered;
# the report is saved. It is what the batch converter gives for that patient
# and date, and the title names the sex the file gave.
# Usage: layout_test.sh PROGRAM BATCH_PROGRAM EXAMPLES_DIR
set -u
program=$1
batch=$2
examples=$3
. "$(dirname "$0")/x11_session.sh"

cd "$work_dir"
cp "$examples/default.edb" "$examples/default.edr" "$examples/lab25.edl" "$examples/lab25.csv" .
"$batch" --layout lab25.edl --patient 000456 --date 20240501 csv lab25.csv >expected.txt \
  2>expected-messages.txt || fail "the batch converter failed"
grep -q "判定: 000456 ｽｽﾞｷ ｲﾁﾛｳ 男性" expected-messages.txt || fail "the notice names nobody"

"$program" >"$work_dir/out.log" 2>&1 &
app_pid=$!
main=$(wait_window Quorvantil 60)

# The open dialog: Tab reaches the file types after the name box.
keys_to "$main" ctrl+o
dialog=$(wait_other_window "$app_pid" "$main")
sleep 0.3
keys_to "$dialog" Tab
xdotool key Down Down Down
sleep 0.2
xdotool key shift+Tab
keys_to "$dialog" ctrl+a
xdotool type --delay 20 "$work_dir/lab25.csv"
xdotool key Return
wait_gone "$dialog"

chooser=$(wait_window "患者の選択" 30)
keys_to "$chooser" Down Return
wait_gone "$chooser"

# The notice, which ignores keys in its first second, then the message on
# the preliminary result.
notice=$(wait_window "Quorvantil - 危険値" 30)
sleep 1.2
keys_to "$notice" Return
wait_gone "$notice"
message=$(wait_other_window "$app_pid" "$main")
keys_to "$message" Return
wait_gone "$message"

i=0
while [ "$(xdotool getwindowname "$main")" != "Quorvantil - 男性" ] && [ $i -lt 50 ]; do
  sleep 0.1; i=$((i + 1))
done
[ "$(xdotool getwindowname "$main")" = "Quorvantil - 男性" ] ||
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
