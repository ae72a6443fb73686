#!/bin/sh
# Starts the real program in a folder without default.edb: two messages come
# first, then the main window. With the database editor open and the open
# dialog used once, the File menu's Exit ends the program, which leaves no
# settings behind.
# Usage: startup_test.sh PROGRAM
set -u
program=$1
. "$(dirname "$0")/x11_session.sh"

cd "$work_dir"
"$program" >"$work_dir/out.log" 2>&1 &
app_pid=$!

first=$(wait_window Quorvantil 60) || exit 1
main=$(answer_missing_database "$first") || exit 1

keys_to "$main" alt+d e
editor=$(wait_window DataBase 30)
keys_to "$main" ctrl+o
dialog=$(wait_other_window "$app_pid" "$main $editor")
keys_to "$dialog" Escape
wait_gone "$dialog"
keys_to "$main" alt+f x
i=0
while kill -0 "$app_pid" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
kill -0 "$app_pid" 2>/dev/null && fail "the program did not end after Exit"
wait "$app_pid"; status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "the program ended with status $status"
[ -z "$(ls -A "$XDG_CONFIG_HOME")" ] || fail "settings were stored: $(ls -A "$XDG_CONFIG_HOME")"
echo "PASS"
