#!/bin/sh
# Chooses the patient through the real program's Tools menu: High-Low on,
# 性別 → 女性, then pasted result text converted in place. The title shows the
# patient, the critical notice shows in one box, and the saved report is what
# the batch converter gives with --sex F, which is not what it gives for a
# patient whose sex is not given.
# Usage: patient_menu_test.sh PROGRAM BATCH_PROGRAM EXAMPLES_DIR
set -u
program=$1
batch=$2
examples=$3
. "$(dirname "$0")/x11_session.sh"
command -v xclip >/dev/null 2>&1 || { echo "SKIP: xclip is missing"; exit 77; }

cd "$work_dir"
cp "$examples/default.edb" "$examples/default.edr" .
# Hb 13.0 is low for a man only, ALT 30 high for a woman only, K 6.8 critical
# for anybody.
printf ' %s \r\n' "Hb 13.0 g/dL" "ALT 30 U/L" "K 6.8 mmol/L" "クレアチニン 0.9 mg/dL" |
  iconv -f UTF-8 -t CP932 >pasted.txt
"$batch" -H --sex F convert pasted.txt >expected-female.txt 2>expected-notice.txt ||
  fail "the batch converter failed"
"$batch" -H convert pasted.txt >expected-unknown.txt 2>/dev/null
cmp -s expected-female.txt expected-unknown.txt &&
  fail "the sample gives the same report for a woman as for anybody"
grep -q "K 6.8 mmol/L" expected-notice.txt || fail "the batch converter gave no notice"

"$program" >"$work_dir/out.log" 2>&1 &
app_pid=$!
main=$(wait_window Quorvantil 60)

# High-Low on, then Tools → Sex → Female, all by the menus' letters.
keys_to "$main" alt+t h
keys_to "$main" alt+t s f
i=0
while [ "$(xdotool getwindowname "$main")" != "Quorvantil - 女性" ] && [ $i -lt 50 ]; do
  sleep 0.1; i=$((i + 1))
done
[ "$(xdotool getwindowname "$main")" = "Quorvantil - 女性" ] ||
  fail "the title is '$(xdotool getwindowname "$main")'"

# Paste the results, convert them in place: one notice box comes.
iconv -f CP932 -t UTF-8 pasted.txt | xclip -selection clipboard -i
keys_to "$main" ctrl+a ctrl+v
sleep 0.3
keys_to "$main" alt+t c
notice=$(wait_other_window "$app_pid" "$main")
[ "$(xdotool getwindowname "$notice")" = "Quorvantil" ] || fail "no notice box"
keys_to "$notice" Return
wait_gone "$notice"
# One box: nothing else comes after it.
sleep 0.5
for w in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
  [ "$w" = "$main" ] || fail "another window came after the notice: $(xdotool getwindowname "$w")"
done

keys_to "$main" ctrl+s
dialog=$(wait_other_window "$app_pid" "$main")
sleep 0.3
keys_to "$dialog" ctrl+a
xdotool type --delay 20 "$work_dir/saved-female.txt"
xdotool key Return
wait_gone "$dialog"
wait_file saved-female.txt
same_bytes saved-female.txt expected-female.txt

keys_to "$main" alt+f x
i=0
while kill -0 "$app_pid" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
kill -0 "$app_pid" 2>/dev/null && fail "the program did not end after Exit"
app_pid=""
echo "PASS"
