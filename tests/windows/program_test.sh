#!/bin/sh
# The Windows zip as a user meets it, under Wine on a private X server:
# unpacked into a folder of its own, quorvantil.exe started there (it loads
# the sample default.edb), the sample results opened with Ctrl+O and saved
# with Ctrl+S through Windows' own file dialogs; the saved bytes must be
# quorvantil-batch.exe's report for the same file. A screenshot of the main
# window is kept. Then, as a Windows user meets them: the About box and the
# question before a file is overwritten are windows of the main window; a
# UTF-8 copy of the results, opened with the dialog's UTF-8 filter, and a
# spreadsheet's copy with a byte-order mark, opened with the first filter,
# give the same report; ' WBC 5400 /µL ' pasted from the clipboard is saved
# with μ (83 CA) and converts as quorvantil-batch.exe --from utf-8 converts
# it. A result file of a million lines, opened the same way, shows the
# progress window, a window of the main window; Esc in it stops the import
# and the report saved then is the one that was there. Started again, the
# program's first open dialog starts in its working folder, whatever folder
# the system's dialogs visited before. A laboratory's file of two patients,
# opened through its layout's file type and the patient chooser, gives
# quorvantil-batch.exe's report for the patient chosen; a file of HL7 result
# messages, opened through the HL7 file type, the report of a CSV file of the
# same results for the message's patient, and so do the same messages read
# from SS-MIX2 storage through its dialog. The main window shows the program's
# own icon (the one the build renders from packaging/quorvantil.svg); the
# age dialog and manual entry are windows of the main window, manual entry's
# value dialog a window of manual entry. Started with a result file and a
# database named on its command line (as Explorer's "Open with" and a file
# dropped on its icon start it), the program loads the database, then opens
# the results with the open dialog's first filter, without a dialog. The
# program must leave nothing behind: no new file in its folder, no key in
# the registry. The zip carries the licences of what it ships that is not
# ours (licenses_check.py). A UTF-8 copy with LF line ends, as Linux tools
# write it, gives the same report through the UTF-8 filter, and a file that
# is not a database, chosen in データベース読込, leaves the items: the results
# still give their report. Skipped (77) only when Xvfb or Wine cannot start.
# Usage: program_test.sh ZIP SCREENSHOT.png
set -u
zip_path=$(realpath "$1")
screenshot=$(realpath -m "$2")
here=$(dirname "$(realpath "$0")")
. "$here/../e2e/x11_session.sh"
. "$here/wine_program.sh"
command -v wine >/dev/null 2>&1 || { echo "SKIP: wine is missing"; exit 77; }
for tool in unzip xwd xwdtopnm pnmtopng python3 xprop xclip iconv rsvg-convert; do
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

echo "step: the program's own icon"
# The icon Wine gives the window (from the program's resource, as the system
# shows it in the title bar, the taskbar and Alt+Tab) is the program's, not
# the system's default one.
for size in 16 32; do
  rsvg-convert -w $size -h $size -o "$work_dir/icon-$size.png" "$here/../../packaging/quorvantil.svg" ||
    fail "the icon could not be rendered"
done
xprop -id "$main" -notype 32c _NET_WM_ICON >"$work_dir/window-icon.txt" 2>&1
python3 "$here/../support/window_icon.py" "$work_dir/window-icon.txt" 12 \
  "$work_dir/icon-16.png" "$work_dir/icon-32.png" || fail "the main window's icon is not the program's"

open_and_save "$main" "$(winepath -w "$folder/results.csv")" "$work_dir/saved.txt"
same_bytes "$work_dir/saved.txt" "$work_dir/expected.txt"

keys_to "$main" ctrl+End
sleep 1
mkdir -p "$(dirname "$screenshot")"
xwd -silent -id "$main" | xwdtopnm 2>/dev/null | pnmtopng -compression 9 >"$screenshot.tmp" ||
  fail "the screenshot failed"
mv "$screenshot.tmp" "$screenshot"

echo "step: a long import stopped with Esc"
# A million result lines take seconds: the progress window shows over the main
# window, which owns it; Esc stops the import and the text area keeps the
# report that was there, saved byte for byte as before.
awk 'BEGIN { for (i = 0; i < 1000000; i++) printf "TP,%d.%d\r\n", i % 10, i % 7 }' >"$work_dir/big.csv"
file_dialog "$main" ctrl+o "$(winepath -w "$work_dir/big.csv")"
progress=$(wait_window Quorvantil 60 "$main")
[ "$(window_size "$progress")" = "300x92" ] ||
  fail "the window that showed is $(window_size "$progress"), not the progress window"
owned_by "$progress" "$main" "the progress window"
keys_to "$progress" Escape
wait_gone "$progress"
file_dialog "$main" ctrl+s "$(winepath -w "$work_dir/saved-stopped.txt")"
wait_file "$work_dir/saved-stopped.txt"
same_bytes "$work_dir/saved-stopped.txt" "$work_dir/expected.txt"

echo "step: the About box and the overwrite question"
# The About box is a window of the main window: it stays in front of it.
keys_to "$main" alt+h a
about=$(wait_window Quorvantil 10 "$main")
owned_by "$about" "$main" "the About box"
keys_to "$about" Return
wait_gone "$about"

# So is the question before a file is overwritten; はい overwrites it.
: >"$work_dir/saved.txt"
file_dialog "$main" ctrl+s "$(winepath -w "$work_dir/saved.txt")"
question=$(wait_window 警告 10)
owned_by "$question" "$main" "the overwrite question"
keys_to "$question" Return
wait_gone "$question"
wait_file "$work_dir/saved.txt"
same_bytes "$work_dir/saved.txt" "$work_dir/expected.txt"

echo "step: the age dialog, manual entry and its value dialog"
# Each is a window of the window it opens from: a click on that window
# cannot bring it over them, and none has a taskbar button of its own.
keys_to "$main" alt+t a
age=$(wait_window 年齢 10)
owned_by "$age" "$main" "the age dialog"
keys_to "$age" Escape
wait_gone "$age"
keys_to "$main" alt+t m
manual=$(wait_window 手入力 10)
owned_by "$manual" "$main" "manual entry"
keys_to "$manual" Down Up Menu
sleep 0.3
xdotool key i
value=$(wait_other_window "$(xdotool getwindowpid "$main")" "$main $manual")
owned_by "$value" "$manual" "the value dialog"
keys_to "$value" Escape
wait_gone "$value"
keys_to "$manual" alt+o  # OK with no value: the text area is emptied
wait_gone "$manual"

echo "step: UTF-8 results through the open dialog's filters"
# A UTF-8 copy of the results through the open dialog's UTF-8 filter (the
# third, as in the save dialog), and a spreadsheet's copy, with a byte-order
# mark, through the first: the report is the Shift-JIS file's.
iconv -f CP932 -t UTF-8 results.csv >"$work_dir/results-utf8.csv"
{ printf '\357\273\277'; cat "$work_dir/results-utf8.csv"; } >"$work_dir/results-bom.csv"
cmp -s results.csv "$work_dir/results-utf8.csv" && fail "the sample results are not Japanese"
file_dialog "$main" ctrl+o "$(winepath -w "$work_dir/results-utf8.csv")" "alt+t Down Down"
file_dialog "$main" ctrl+s "$(winepath -w "$work_dir/saved-utf8.txt")"
wait_file "$work_dir/saved-utf8.txt"
same_bytes "$work_dir/saved-utf8.txt" "$work_dir/expected.txt"
file_dialog "$main" ctrl+o "$(winepath -w "$work_dir/results-bom.csv")" "alt+t Up Up"
file_dialog "$main" ctrl+s "$(winepath -w "$work_dir/saved-bom.txt")"
wait_file "$work_dir/saved-bom.txt"
same_bytes "$work_dir/saved-bom.txt" "$work_dir/expected.txt"

echo "step: UTF-8 results with LF line ends"
# The UTF-8 copy as Linux tools write it, LF ending every line: through the
# UTF-8 filter the same report, one line per result, as the batch converter's
# --from utf-8 gives it.
tr -d '\r' <"$work_dir/results-utf8.csv" >"$work_dir/results-lf.csv"
grep -q "$(printf '\r')" "$work_dir/results-lf.csv" && fail "the LF copy still has CR"
wine quorvantil-batch.exe --from utf-8 csv "$(winepath -w "$work_dir/results-lf.csv")" \
  >"$work_dir/expected-lf.txt" 2>"$work_dir/batch.err" ||
  fail "the batch converter failed on LF line ends: $(cat "$work_dir/batch.err")"
same_bytes "$work_dir/expected-lf.txt" "$work_dir/expected.txt"
file_dialog "$main" ctrl+o "$(winepath -w "$work_dir/results-lf.csv")" "alt+t Down Down"
file_dialog "$main" ctrl+s "$(winepath -w "$work_dir/saved-lf.txt")"
wait_file "$work_dir/saved-lf.txt"
same_bytes "$work_dir/saved-lf.txt" "$work_dir/expected.txt"

echo "step: a database load refused"
# A file that is not a database, chosen in データベース読込: its message, and
# the items stay, so the results still give their report lines.
file_dialog "$main" "alt+d b" "$(winepath -w "$folder/results.csv")"
refused=$(wait_window Quorvantil 10 "$main")
owned_by "$refused" "$main" "the message of the refused database"
keys_to "$refused" Return
wait_gone "$refused"
# The open dialog opens on the UTF-8 filter chosen last: back to the first.
file_dialog "$main" ctrl+o "$(winepath -w "$folder/results.csv")" "alt+t Up Up"
file_dialog "$main" ctrl+s "$(winepath -w "$work_dir/saved-kept.txt")"
wait_file "$work_dir/saved-kept.txt"
same_bytes "$work_dir/saved-kept.txt" "$work_dir/expected.txt"

echo "step: a pasted micro sign"
# A result line with the micro sign, pasted from the clipboard: saved as μ
# (83 CA), and converted as the batch converter converts the same UTF-8 text.
printf ' WBC 5400 /\302\265L ' >"$work_dir/wbc-utf8.txt"
printf ' WBC 5400 /\203\312L ' >"$work_dir/wbc-pasted.txt"
wine quorvantil-batch.exe --from utf-8 convert "$(winepath -w "$work_dir/wbc-utf8.txt")" \
  >"$work_dir/expected-wbc.txt" 2>"$work_dir/batch.err" ||
  fail "the batch converter failed on the micro sign: $(cat "$work_dir/batch.err")"
xclip -quiet -selection clipboard -i <"$work_dir/wbc-utf8.txt" >/dev/null 2>&1 &
clip_pid=$!
sleep 0.5
keys_to "$main" ctrl+a ctrl+v
sleep 0.5
file_dialog "$main" ctrl+s "$(winepath -w "$work_dir/saved-pasted.txt")"
wait_file "$work_dir/saved-pasted.txt"
tr -d '\r\n' <"$work_dir/saved-pasted.txt" >"$work_dir/saved-pasted-line.txt"
same_bytes "$work_dir/saved-pasted-line.txt" "$work_dir/wbc-pasted.txt"
keys_to "$main" alt+t c
sleep 0.5
file_dialog "$main" ctrl+s "$(winepath -w "$work_dir/saved-wbc.txt")"
wait_file "$work_dir/saved-wbc.txt"
same_bytes "$work_dir/saved-wbc.txt" "$work_dir/expected-wbc.txt"
kill "$clip_pid" 2>/dev/null

echo "step: a laboratory's file by its layout"
# lab36.csv through the file type of its layout, lab36.edl (the fifth: the
# three CSV types, then a type per layout beside the database, by name); the
# patient chooser, a window of the main window, gives the second patient:
# the report is quorvantil-batch.exe's for that patient.
wine quorvantil-batch.exe --layout lab36.edl --patient 0000790 csv lab36.csv \
  >"$work_dir/expected-lab36.txt" 2>"$work_dir/batch.err" ||
  fail "the batch converter failed on lab36.csv: $(cat "$work_dir/batch.err")"
file_dialog "$main" ctrl+o "$(winepath -w "$folder/lab36.csv")" "alt+t Down Down Down Down"
chooser=$(wait_window 患者の選択 30)
owned_by "$chooser" "$main" "the patient chooser"
keys_to "$chooser" Down Return
wait_gone "$chooser"
sleep 0.5
file_dialog "$main" ctrl+s "$(winepath -w "$work_dir/saved-lab36.txt")"
wait_file "$work_dir/saved-lab36.txt"
same_bytes "$work_dir/saved-lab36.txt" "$work_dir/expected-lab36.txt"

echo "step: HL7 messages through the open dialog's HL7 filter"
# Two result messages of one patient and collection time in one file, in
# ISO IR87 (JIS) text: ALB 4.4 sent at 11:00, TP 7.2 at 12:00, as SS-MIX2
# storage keeps them. Through the HL7 filter (the sixth: the three CSV
# types, the two layouts, then the messages') the report is the one
# quorvantil-batch.exe gives for a CSV file of the same results for the
# message's patient (a woman of 44.62), byte for byte.
messages="$here/../data/ss-mix2/000/123/0001234567/20240115/OML-11"
cat "$messages"/0001234567_20240115_OML-11_O124_*_1 "$messages"/0001234567_20240115_OML-11_O123_*_1 \
  >"$work_dir/results.hl7"
printf '\203A\203\213\203u\203~\203\223,4.4\r\n\221\215\222`\224\222,7.2\r\n' >"$work_dir/same-hl7.csv"
wine quorvantil-batch.exe --sex F --age 44.62 csv "$(winepath -w "$work_dir/same-hl7.csv")" \
  >"$work_dir/expected-hl7.txt" 2>"$work_dir/batch.err" ||
  fail "the batch converter failed on the messages' results: $(cat "$work_dir/batch.err")"
grep -q '^TP 7.2 ' "$work_dir/expected-hl7.txt" || fail "the CSV of the messages' results gives no TP"
file_dialog "$main" ctrl+o "$(winepath -w "$work_dir/results.hl7")" \
  "alt+t Up Up Up Up Up Up Down Down Down Down Down"
sleep 0.5
[ -z "$(windows_named Quorvantil | grep -v "^$main\$")" ] ||
  fail "a message showed after the messages were opened"
file_dialog "$main" ctrl+s "$(winepath -w "$work_dir/saved-hl7.txt")"
wait_file "$work_dir/saved-hl7.txt"
same_bytes "$work_dir/saved-hl7.txt" "$work_dir/expected-hl7.txt"

echo "step: the same messages from SS-MIX2 storage"
# ファイル → SS-MIX2から読込(&M)..., a window of the main window; 参照(&B)...
# shows the system's folder dialog, a window of it (Esc closes it); the
# storage's folder typed, Alt+I and the patient ID, Enter lists the dates,
# Enter converts the newest: the same report as the file of its messages.
keys_to "$main" alt+f m
storage_dialog=$(wait_window "SS-MIX2から読込" 30)
owned_by "$storage_dialog" "$main" "the storage's dialog"
keys_to "$storage_dialog" alt+b
folders=$(wait_other_window "$(xdotool getwindowpid "$main")" "$main $storage_dialog")
owned_by "$folders" "$storage_dialog" "the folder dialog"
keys_to "$folders" Escape
wait_gone "$folders"
keys_to "$storage_dialog" alt+r
xdotool type --delay 30 "$(winepath -w "$here/../data/ss-mix2")"
keys_to "$storage_dialog" alt+i
xdotool type --delay 30 "0001234567"
xdotool key Return
sleep 1
xdotool key Return
wait_gone "$storage_dialog"
sleep 0.5
file_dialog "$main" ctrl+s "$(winepath -w "$work_dir/saved-storage.txt")"
wait_file "$work_dir/saved-storage.txt"
same_bytes "$work_dir/saved-storage.txt" "$work_dir/expected-hl7.txt"

quit_program "$main" "$app_pid"
app_pid=""

echo "step: started again: the first open dialog's folder"
# Started again, after the system's dialogs last visited another folder: the
# first open dialog starts in the working folder, where a bare name is found.
wine quorvantil.exe >"$work_dir/program2.log" 2>&1 &
app_pid=$!
main=$(wait_window Quorvantil 60)
file_dialog "$main" ctrl+o results.csv
sleep 1
[ -z "$(windows_named Quorvantil | grep -v "^$main\$")" ] ||
  fail "the first open dialog did not start in the working folder: results.csv was not found"
file_dialog "$main" ctrl+s "$(winepath -w "$work_dir/saved-again.txt")"
wait_file "$work_dir/saved-again.txt"
same_bytes "$work_dir/saved-again.txt" "$work_dir/expected.txt"
quit_program "$main" "$app_pid"
app_pid=""

echo "step: files named on the command line"
# As Explorer's "Open with" or a file dropped on the program's icon start it,
# with the files in the order given: the database named after the results is
# loaded first (default.edb before it), then the results open with the first
# filter, a byte-order mark meaning UTF-8; no dialog is shown.
LC_ALL=C sed 's/^AST,AST,/AST,GOT,/' default.edb >"$work_dir/edited.edb"
cmp -s "$work_dir/edited.edb" default.edb && fail "the sample database has no item AST to edit"
wine quorvantil-batch.exe -d "$(winepath -w "$work_dir/edited.edb")" csv results.csv \
  >"$work_dir/expected-edited.txt" 2>"$work_dir/batch.err" ||
  fail "the batch converter failed: $(cat "$work_dir/batch.err")"
cmp -s "$work_dir/expected-edited.txt" "$work_dir/expected.txt" &&
  fail "the edited database gives the sample's report: the test could not tell them apart"
wine quorvantil.exe "$(winepath -w "$work_dir/results-bom.csv")" "$(winepath -w "$work_dir/edited.edb")" \
  >"$work_dir/program3.log" 2>&1 &
app_pid=$!
main=$(wait_window Quorvantil 60)
sleep 2
[ -z "$(windows_named Quorvantil | grep -v "^$main\$")" ] ||
  fail "a window or message showed beside the main window of a program started with files"
file_dialog "$main" ctrl+s "$(winepath -w "$work_dir/saved-named.txt")"
wait_file "$work_dir/saved-named.txt"
same_bytes "$work_dir/saved-named.txt" "$work_dir/expected-edited.txt"
quit_program "$main" "$app_pid"
app_pid=""

ls -R "$folder" >"$work_dir/files-after.txt"
cmp -s "$work_dir/files-before.txt" "$work_dir/files-after.txt" ||
  fail "the program left files in its folder: $(diff "$work_dir/files-before.txt" "$work_dir/files-after.txt")"
check_no_settings
wineserver --kill
echo "PASS: the saved reports are the batch converter's, byte for byte, from Shift-JIS and UTF-8 results (LF line ends too) and pasted text, files named on the command line, HL7 messages and SS-MIX2 storage, after a long import stopped with Esc and after a refused database load; the program's icon; the boxes, the progress window and the dialogs belong to the window they open from; screenshot $screenshot"
