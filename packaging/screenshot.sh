#!/bin/sh
# Makes the AppStream screenshot: the program under Xvfb in a copy of the
# sample folder, the low and high marks turned on, the sample CSV results
# opened, and the main window captured as PNG (xwd, then netpbm).
# Usage: screenshot.sh PROGRAM EXAMPLES_DIR OUTPUT.png
set -u
program=$(realpath "$1")
examples=$(realpath "$2")
output=$(realpath -m "$3")
. "$(dirname "$(realpath "$0")")/../tests/e2e/x11_session.sh"
for tool in xwd xwdtopnm pnmtopng; do
  command -v $tool >/dev/null 2>&1 || fail "$tool is missing (make screenshot installs it)"
done

cd "$work_dir"
cp "$examples/default.edb" "$examples/results.csv" .
"$program" >"$work_dir/out.log" 2>&1 &
app_pid=$!
main=$(wait_window Quorvantil 20)
keys_to "$main" alt+t h
keys_to "$main" ctrl+o
dialog=$(wait_other_window "$app_pid" "$main")
sleep 0.3
keys_to "$dialog" ctrl+a
xdotool type --delay 20 "$work_dir/results.csv"
xdotool key Return
wait_gone "$dialog"
# The end of the text, so the cursor sits after the last line.
keys_to "$main" ctrl+End
sleep 1
mkdir -p "$(dirname "$output")"
xwd -silent -id "$main" | xwdtopnm 2>/dev/null | pnmtopng -compression 9 >"$output.tmp" ||
  fail "the capture failed"
mv "$output.tmp" "$output"
keys_to "$main" alt+f x
wait "$app_pid"
app_pid=""
echo "wrote $output ($(file -b "$output"))"
