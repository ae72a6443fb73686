#!/bin/sh
# Drives the real program through the work that used to hold it up, as a user
# does, and prints how long each part took (the times are shown, not
# checked, beyond the waits that give up after a long time):
#   1. a result file of a million lines opened with Ctrl+O, then opened again
#      over the million lines it gave: the progress window shows, drawn (not
#      an empty frame), Esc in it stops the import, and the report saved then
#      is the first import's, byte for byte;
#   2. a result file whose LF line ends make one line of 2 MB: opened, word
#      wrap switched on, keys typed at its end and a line break typed in its
#      middle, then 変換！ and a save, which shows every key arrived.
# Usage: responsiveness_test.sh PROGRAM BATCH_PROGRAM EXAMPLES_DIR
set -u
program=$1
batch=$2
examples=$3
. "$(dirname "$0")/x11_session.sh"
for tool in xwd xwdtopnm ppmhist; do
  command -v $tool >/dev/null 2>&1 || fail "$tool is missing (scripts/setup.sh installs it)"
done

cd "$work_dir"
printf 'DataBase for QRVN,,,,,\r\nTP,TP,1,g/dl,6.5,8.3\r\n' >default.edb
awk 'BEGIN { for (i = 0; i < 1000000; i++) printf "TP,%d.%d\r\n", i % 10, i % 7 }' >big.csv
"$batch" csv big.csv >expected-big.txt || fail "the batch converter failed"
# 2 MB of results with LF line ends: one line for a Shift-JIS result file.
awk 'BEGIN { while (n < 2000000) { s = "TP,7." n % 10 "\n"; printf "%s", s; n += length(s) } }' >long.csv

now_ms() { date +%s%3N; }

"$program" >"$work_dir/out.log" 2>&1 &
app_pid=$!
main=$(wait_window Quorvantil 60) || exit 1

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

# Waits until the main window is the program's only window again: a command
# that runs longer than the progress window's delay shows it meanwhile.
wait_alone() {
  sleep 1
  i=0
  while [ $i -lt 600 ]; do
    [ "$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | grep -vc "^$main\$")" = 0 ] &&
      return 0
    sleep 0.1; i=$((i + 1))
  done
  fail "the program's other windows did not close"
}

# The distinct colours of window $1: an empty frame has one.
colours() { xwd -silent -id "$1" | xwdtopnm 2>/dev/null | ppmhist -noheader 2>/dev/null | wc -l; }

echo "step: a million lines opened, then opened again and stopped with Esc"
file_dialog ctrl+o "$work_dir/big.csv"
progress=$(wait_other_window "$app_pid" "$main") || exit 1
wait_gone "$progress"
file_dialog ctrl+o "$work_dir/big.csv"
start=$(now_ms)
progress=$(wait_other_window "$app_pid" "$main") || exit 1
shown=$(now_ms)
[ "$(window_size "$progress")" = "300x92" ] || fail "the window that showed is $(window_size "$progress")"
sleep 0.5
drawn=$(colours "$progress")
[ "$drawn" -gt 1 ] || fail "the progress window is an empty frame"
pressed=$(now_ms)
keys_to "$progress" Escape
wait_gone "$progress"
gone=$(now_ms)
echo "progress window shown $((shown - start)) ms after the dialog closed, drawn in $drawn colours;" \
  "Esc to closed $((gone - pressed - 200)) ms (less the 200 ms the key helper waits)"
file_dialog ctrl+s "$work_dir/saved-big.txt"
wait_file saved-big.txt
same_bytes saved-big.txt expected-big.txt

echo "step: a line of 2 MB, wrapped, typed in and converted"
start=$(now_ms)
file_dialog ctrl+o "$work_dir/long.csv"
wait_alone
keys_to "$main" alt+o w
wrapped=$(now_ms)
keys_to "$main" ctrl+End a b c
keys_to "$main" ctrl+Home
xdotool key --delay 80 Right Right Right Right Right Right Return
typed=$(now_ms)
keys_to "$main" alt+t c
wait_alone
converted=$(now_ms)
# The save goes through only once every key and the conversion were taken.
file_dialog ctrl+s "$work_dir/saved-long.txt"
wait_file saved-long.txt
saved=$(now_ms)
echo "opened and wrapped in $((wrapped - start)) ms, 11 keys in $((typed - wrapped)) ms" \
  "(xdotool waits 80 ms after each, and 200 ms after giving the focus)," \
  "converted in $((converted - typed)) ms, saved $((saved - converted)) ms later"
head -c 8 saved-long.txt | grep -q '^TP 7.0' || fail "the converted report does not begin with TP 7.0"
tr -d '\r\n' <saved-long.txt | grep -q 'abc' || fail "the keys typed at the end are not in the report"

keys_to "$main" alt+f x
i=0
while kill -0 "$app_pid" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
kill -0 "$app_pid" 2>/dev/null && fail "the program did not end after Exit"
app_pid=""
echo "PASS"
