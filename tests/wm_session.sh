# Sourced by the window tests: an X server of their own (Xvfb) with openbox on it, a window manager
# that draws frames, as users have.
#   wm_session_start WORK_DIR [WxHxDEPTH]
# starts both and returns once the X server answers and openbox manages the screen, with DISPLAY
# exported; the two pids are appended to the caller's array `pids`, which its cleanup kills. Returns
# non-zero, having said why, when either does not come up within a minute (a busy machine is slow,
# not broken).

# A scratch folder in $work for the test, removed at exit with every process listed in `pids`
# (the session's own among them); the test then runs on a real X display, not the headless one.
wm_session_prepare() {
  work=$(mktemp -d)
  pids=()
  trap wm_session_cleanup EXIT
  # A command that stops the script under set -e says which, instead of a bare failure.
  set -E
  trap 'echo "FAIL: line $LINENO of ${BASH_SOURCE[0]##*/}: $BASH_COMMAND (status $?)"' ERR
  unset QT_QPA_PLATFORM
}
wm_session_cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}

# Polls `$@` every 0.1 s for up to a minute while process $1 lives.
wm_session_poll() {
  local pid=$1
  shift
  for _ in $(seq 1 600); do
    "$@" && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

wm_session_display_written() { [ -s "$1" ]; }
wm_session_server_answers() { xprop -root _NET_SUPPORTED >/dev/null 2>&1; }
# openbox has taken the screen once the root window names its check window and that window names
# openbox: both are set after it owns the window manager selection and redirects the root's maps.
wm_session_openbox_ready() {
  local check
  check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # //p')
  [ -n "$check" ] && xprop -id "$check" _NET_WM_NAME 2>/dev/null | grep -q '"Openbox"'
}

# The X id of the first shown window titled exactly $1, or nothing. xdotool gives up at an X error
# when a window goes away while it looks (under load, Qt's short-lived windows do): it asks again.
wm_visible() {
  local id=
  for _ in 1 2 3 4 5; do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) && [ -n "$id" ] && break
    id=
    sleep 0.1
  done
  echo "$id"
}
wm_session_start() {
  local work=$1 screen=${2:-1600x1000x24}
  # -noreset: without it the server resets whenever its last client leaves, and a client that
  # connects just then (openbox, after the readiness probe) is refused.
  # With -displayfd the server takes the first display number no other server holds (it checks the
  # lock files and sockets itself, so parallel tests cannot collide) and writes it once it listens.
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
  local xvfb=$!
  pids+=("$xvfb")
  if ! wm_session_poll "$xvfb" wm_session_display_written "$work/display"; then
    echo "Xvfb did not start"
    cat "$work/xvfb.log"
    return 1
  fi
  DISPLAY=:$(head -n 1 "$work/display")
  export DISPLAY
  wm_session_poll "$xvfb" wm_session_server_answers || { echo "the X server on $DISPLAY does not answer"; return 1; }
  local attempt wm
  for attempt in 1 2 3; do
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm=$!
    pids+=("$wm")
    wm_session_poll "$wm" wm_session_openbox_ready && return 0
    kill -0 "$wm" 2>/dev/null && break  # alive but not managing: trying again would not help
  done
  echo "openbox did not take the screen of $DISPLAY"
  cat "$work/openbox.log"
  return 1
}
