#!/bin/sh
# Two patients in a row through the real program's Tools menu: High-Low on,
# 性別 → 女性 and 年齢 45, then pasted result text converted in place. The title and the
# bar show the patient, the critical notice shows in its own box that an Enter
# pressed at once does not close, and the saved report is what the batch
# converter gives with --sex F --age 45. Then the next patient's text, pasted and
# converted with nobody chosen, is judged for nobody: the report is the batch
# converter's without --sex, and the title says no patient.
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
"$batch" -H --sex F --age 45 convert pasted.txt >expected-female.txt 2>expected-notice.txt ||
  fail "the batch converter failed"
"$batch" -H convert pasted.txt >expected-unknown.txt 2>/dev/null
cmp -s expected-female.txt expected-unknown.txt &&
  fail "the sample gives the same report for a woman as for anybody"
grep -q "K 6.8 mmol/L（危険上限 6）" expected-notice.txt || fail "the batch converter gave no notice"
grep -q "判定: 女性 45歳" expected-notice.txt || fail "the notice does not name the patient"

"$program" >"$work_dir/out.log" 2>&1 &
app_pid=$!
main=$(wait_window Quorvantil 60)

wait_title() {
  i=0
  while [ "$(xdotool getwindowname "$main")" != "$1" ] && [ $i -lt 50 ]; do
    sleep 0.1; i=$((i + 1))
  done
  [ "$(xdotool getwindowname "$main")" = "$1" ] ||
    fail "the title is '$(xdotool getwindowname "$main")', not '$1'"
}

# Pastes the results, converts them in place and answers the one notice box:
# Enter at once is ignored, Enter after a second closes it. Nothing else
# comes after it.
convert_with_notice() {
  iconv -f CP932 -t UTF-8 pasted.txt | xclip -selection clipboard -i
  keys_to "$main" ctrl+a ctrl+v
  sleep 0.3
  keys_to "$main" alt+t c
  notice=$(wait_other_window "$app_pid" "$main")
  [ "$(xdotool getwindowname "$notice")" = "Quorvantil - 危険値" ] ||
    fail "no critical notice: '$(xdotool getwindowname "$notice")'"
  keys_to "$notice" Return
  sleep 0.3
  windows_named ".*" | grep -q "^$notice\$" || fail "an Enter at once closed the notice"
  sleep 1
  keys_to "$notice" Return
  wait_gone "$notice"
  sleep 0.5
  for w in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
    [ "$w" = "$main" ] || fail "another window came after the notice: $(xdotool getwindowname "$w")"
  done
}

save_as() {
  keys_to "$main" ctrl+s
  dialog=$(wait_other_window "$app_pid" "$main")
  sleep 0.3
  keys_to "$dialog" ctrl+a
  xdotool type --delay 20 "$work_dir/$1"
  xdotool key Return
  wait_gone "$dialog"
  wait_file "$1"
}

# The first patient: High-Low on, then Tools → Sex → Female and Tools → Age
# 45, all by the menus' letters.
keys_to "$main" alt+t h
keys_to "$main" alt+t s f
wait_title "Quorvantil - 女性"
keys_to "$main" alt+t a
age=$(wait_other_window "$app_pid" "$main")
keys_to "$age" 4 5 Return
wait_gone "$age"
wait_title "Quorvantil - 女性 45歳"
convert_with_notice
wait_title "Quorvantil - 女性 45歳"
save_as saved-female.txt
same_bytes saved-female.txt expected-female.txt

# The next patient, nobody chosen: judged for nobody.
convert_with_notice
wait_title "Quorvantil"
save_as saved-unknown.txt
same_bytes saved-unknown.txt expected-unknown.txt

keys_to "$main" alt+f x
i=0
while kill -0 "$app_pid" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
kill -0 "$app_pid" 2>/dev/null && fail "the program did not end after Exit"
app_pid=""
echo "PASS"
