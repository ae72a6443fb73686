# Shared by the end-to-end tests: a private X server, helpers to find and
# drive the program's windows with xdotool, and cleanup. Source it; the test
# is skipped (exit 77) when no X server can be started.

command -v Xvfb >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1 || exit 77

fail() { echo "FAIL: $*" >&2; exit 1; }

e2e_cleanup() {
  [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null
  [ -n "${work_dir:-}" ] && rm -rf "$work_dir"
  return 0
}
trap e2e_cleanup EXIT

xvfb_pid=""
for n in $(seq 101 199); do
  [ -e "/tmp/.X$n-lock" ] && continue
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$n"
  i=0
  while [ $i -lt 50 ] && ! xdpyinfo >/dev/null 2>&1; do
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1; i=$((i + 1))
  done
  xdpyinfo >/dev/null 2>&1 && break
  kill "$xvfb_pid" 2>/dev/null; xvfb_pid=""
done
[ -n "$xvfb_pid" ] || { echo "SKIP: no X server could be started"; exit 77; }

work_dir=$(mktemp -d)
export QT_QPA_PLATFORM=xcb
# A configuration folder of the test's own: the program must leave it empty.
export XDG_CONFIG_HOME="$work_dir/config"
mkdir "$XDG_CONFIG_HOME"

# Visible windows whose title is exactly $1, one id a line.
windows_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true; }

# Waits up to $2 seconds (default 30) for exactly one visible window titled $1
# that is not the window $3, and prints its id.
wait_window() {
  title=$1; limit=$(( ${2:-30} * 10 )); other=${3:-none}; i=0
  while [ $i -lt $limit ]; do
    ids=$(windows_named "$title" | grep -v "^$other\$" || true)
    if [ -n "$ids" ] && [ "$(echo "$ids" | wc -l)" -eq 1 ]; then echo "$ids"; return 0; fi
    sleep 0.1; i=$((i + 1))
  done
  fail "no single window titled '$title' appeared (found: $(windows_named "$title" | tr '\n' ' '))"
}

# Started where there is no default.edb, the program shows two messages before
# its main window: checks that the window $1 is the first of them, answers
# both and prints the main window's id once it shows at its size.
answer_missing_database() {
  message=$1
  [ "$(window_size "$message")" != "484x376" ] || fail "the main window showed before the messages"
  keys_to "$message" Return
  wait_gone "$message"
  second=$(wait_window Quorvantil 30 "$message") || exit 1
  [ "$(window_size "$second")" != "484x376" ] || fail "the second message did not show"
  keys_to "$second" Return
  wait_gone "$second"
  main=$(wait_window Quorvantil 30 "$second") || exit 1
  [ "$(window_size "$main")" = "484x376" ] || fail "the main window is $(window_size "$main")"
  echo "$main"
}

# Waits until window $1 is no longer visible.
wait_gone() {
  i=0
  while [ $i -lt 300 ]; do
    windows_named ".*" | grep -q "^$1\$" || return 0
    sleep 0.1; i=$((i + 1))
  done
  fail "window $1 did not close"
}

window_size() { xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: //p'; }

# Gives window $1 the keyboard focus (there is no window manager) and types keys.
keys_to() { w=$1; shift; xdotool windowfocus --sync "$w" 2>/dev/null || xdotool windowfocus "$w"; sleep 0.2; xdotool key --delay 80 "$@"; }

# Waits up to 30 seconds for a visible window of process $1 other than the
# windows listed in $2 (space separated), and prints its id.
wait_other_window() {
  pid=$1; known=" $2 "; i=0
  while [ $i -lt 300 ]; do
    for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
      case "$known" in *" $w "*) ;; *) echo "$w"; return 0 ;; esac
    done
    sleep 0.1; i=$((i + 1))
  done
  fail "no new window of process $pid appeared"
}

# Waits until the file $1 exists and has stopped growing.
wait_file() {
  i=0
  while [ $i -lt 300 ]; do
    if [ -f "$1" ]; then
      a=$(wc -c <"$1"); sleep 0.2; b=$(wc -c <"$1")
      [ "$a" = "$b" ] && return 0
    fi
    sleep 0.1; i=$((i + 1))
  done
  fail "$1 was not written"
}

# Compares two files byte for byte.
same_bytes() { cmp -s "$1" "$2" || { echo "--- $1"; od -c "$1" | head -20; echo "--- $2"; od -c "$2" | head -20; fail "$1 differs from $2"; }; }
