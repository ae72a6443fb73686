# Shared by the tests of the Windows program under Wine: Windows' own file
# dialogs and the end of the program. Source it after tests/e2e/x11_session.sh.

# Asks for a file in the dialog that keys $2 (ctrl+o, or a menu's: alt+d b)
# open in window $1: types the Windows path $3. Keys $4, if given, are
# pressed in the dialog first (to choose a filter: alt+t Down), then the
# name box is typed into afresh.
file_dialog() {
  # shellcheck disable=SC2086
  keys_to "$1" $2
  i=0
  dialog=""
  while [ $i -lt 100 ] && [ -z "$dialog" ]; do
    dialog=$(xdotool search --onlyvisible --name '^(Open|Save As|開く|名前を付けて保存)$' 2>/dev/null | head -n 1)
    sleep 0.1; i=$((i + 1))
  done
  [ -n "$dialog" ] || fail "no file dialog opened for $2"
  sleep 0.5
  xdotool windowfocus --sync "$dialog" 2>/dev/null
  if [ -n "${4:-}" ]; then
    xdotool key --delay 150 $4 alt+n
    sleep 0.3
  fi
  xdotool type --delay 30 "$3"
  xdotool key Return
  wait_gone "$dialog"
}

# Opens the results file $2 (a Windows path) in the main window $1 with
# Ctrl+O and saves the report with Ctrl+S as $3 (a Unix path).
open_and_save() {
  file_dialog "$1" ctrl+o "$2"
  file_dialog "$1" ctrl+s "$(winepath -w "$3")"
  wait_file "$3"
}

# Fails unless window $1 is a window of window $2 for the system: its owner,
# as Wine gives it to X (WM_TRANSIENT_FOR), is $2. $3 names window $1. The
# owner is waited for up to 5 seconds, as a window is.
owned_by() {
  i=0
  owner=""
  while [ -z "$owner" ] && [ $i -lt 50 ]; do
    [ $i -gt 0 ] && sleep 0.1
    owner=$(xprop -id "$1" WM_TRANSIENT_FOR 2>/dev/null | sed -n 's/.*window id # \(0x[0-9a-fA-F]*\).*/\1/p')
    i=$((i + 1))
  done
  [ -n "$owner" ] ||
    fail "$3 (window $1, $(window_size "$1")) has no owner: it can fall behind the program's other windows"
  [ "$(printf '%d' "$owner")" = "$2" ] ||
    fail "$3 belongs to window $owner, not to window $(printf '0x%x' "$2")"
  return 0
}

# Ends the program of main window $1 with ファイル(F) → 終了(X) and waits up to
# 10 seconds for the process $2 to end.
quit_program() {
  keys_to "$1" alt+f x
  i=0
  while kill -0 "$2" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
  kill -0 "$2" 2>/dev/null && fail "the program did not end"
  return 0
}

# Fails when the program left settings in the registry.
check_no_settings() {
  wine reg query 'HKCU\Software\Wine' >/dev/null 2>&1 || fail "reg cannot read the registry"
  for key in 'HKCU\Software\QtProject' 'HKCU\Software\Quorvantil'; do
    wine reg query "$key" >/dev/null 2>&1 && fail "the program left $key in the registry"
  done
  return 0
}

# At the end, Wine's server of the test's own prefix stops before the test's
# folder goes, so that it writes nothing there while it is removed.
wine_cleanup() {
  case "${WINEPREFIX:-}" in
    "$work_dir"/*) wineserver --kill 2>/dev/null; wineserver --wait 2>/dev/null ;;
  esac
  e2e_cleanup
}
trap wine_cleanup EXIT
