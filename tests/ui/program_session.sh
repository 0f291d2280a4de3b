# The prelude the window tests of the real program share: openbox on an Xvfb of its own (see
# ../wm_session.sh), a copy of the program in a scratch folder with its settings file beside it,
# and the steps a user takes. Needs $exe and $probe; sets $work, $ini and $pid.
. "$(dirname "${BASH_SOURCE[0]}")/../wm_session.sh"
wm_session_prepare
export HOME=$work XDG_CONFIG_HOME=$work/.config

wm_session_start "$work" || exit 1

cp "$exe" "$work/vorinth"
ini=$work/vorinth.ini
pid=
fail() {
  echo "FAIL: $*"
  [ -f "$work/out.log" ] && cat "$work/out.log"
  [ -f "$ini" ] && cat "$ini"
  exit 1
}
start() {
  "$work/vorinth" >"$work/out.log" 2>&1 &
  pid=$!
  "$probe" wait Vorinth 30 || fail "main window did not appear"
  sleep 0.5  # let a late frame correction, if any, happen before measuring
}
stop() {
  "$probe" close Vorinth
  for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "still running after the close request"
  wait "$pid" || fail "exit status $?"
}
stored() {  # section -> "Left Top Width Height" as stored
  local v=()
  for k in Left Top Width Height; do
    v+=("$(sed -n "/^\[$1\]/,/^\[/p" "$ini" | sed -n "s/^$k=//p" | head -n 1)")
  done
  echo "${v[*]}"
}
