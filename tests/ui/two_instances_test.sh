#!/usr/bin/env bash
# Two copies of the program open on one settings file, under a window manager that draws frames
# (openbox on an Xvfb of its own): each changes a different slider from the keyboard, both close,
# in turns either first. Both changes must be in the file after every round.
set -euo pipefail
exe=$1
probe=$2
rounds=${3:-10}
. "$(dirname "$0")/../wm_session.sh"
wm_session_prepare
export HOME=$work XDG_CONFIG_HOME=$work/.config
export CUPS_SERVER=/nonexistent/cups.sock  # no printer: the print tests' queues are not this test's business

wm_session_start "$work" || exit 1

cp "$exe" "$work/vorinth"
ini=$work/vorinth.ini
fail() {
  echo "FAIL: $*"
  cat "$work"/out*.log 2>/dev/null || true
  cat "$ini"
  exit 1
}
key() { sed -n '/^\[TMainFm\]/,/^\[/p' "$ini" | sed -n "s/^$1=//p" | head -n 1; }
window_of() {  # pid -> X id of its main window, once shown
  local id=
  for _ in $(seq 1 300); do
    id=$(xdotool search --all --onlyvisible --pid "$1" --name '^Vorinth$' 2>/dev/null | head -n 1) && [ -n "$id" ] && break
    sleep 0.1
  done
  echo "$id"
}
keys_to() {  # window id, keys: the window is raised and focused first
  xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
  sleep 0.5
  shift
  xdotool key --delay 100 "$@"
  sleep 0.3
}
close_and_wait() {  # window id, pid
  "$probe" close "id:$1"
  for _ in $(seq 1 100); do kill -0 "$2" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$2" 2>/dev/null && fail "still running after the close request"
  wait "$2" || fail "exit status $?"
}

printf '[TMainFm]\nLeft=100\nTop=50\nWidth=611\nHeight=566\nSideLine1=48\nSideLine2=48\nSideLine3=48\nFlange=5\nFlangeAng=60\n' >"$ini"
for round in $(seq 1 "$rounds"); do
  side=$(key SideLine1) flange=$(key Flange)
  "$work/vorinth" >"$work/outA.log" 2>&1 &
  a=$!
  wa=$(window_of $a)
  [ -n "$wa" ] || fail "round $round: first window did not appear"
  "$work/vorinth" >"$work/outB.log" 2>&1 &
  b=$!
  wb=$(window_of $b)
  [ -n "$wb" ] || fail "round $round: second window did not appear"
  # A fresh window has no focus: the first Tab goes to the first side's slider, the fifth to the flap's.
  keys_to "$wa" Tab Right
  if [ $((round % 2)) -eq 1 ]; then step=Right; else step=Left; fi
  keys_to "$wb" Tab Tab Tab Tab Tab "$step"
  if [ $((round % 2)) -eq 1 ]; then
    close_and_wait "$wa" $a
    close_and_wait "$wb" $b
  else
    close_and_wait "$wb" $b
    close_and_wait "$wa" $a
  fi
  [ "$(key SideLine1)" = $((side + 1)) ] || fail "round $round: SideLine1 is $(key SideLine1), want $((side + 1))"
  if [ $((round % 2)) -eq 1 ]; then want=$((flange + 1)); else want=$((flange - 1)); fi
  [ "$(key Flange)" = "$want" ] || fail "round $round: Flange is $(key Flange), want $want"
  grep -c '^SideLine1=' "$ini" | grep -qx 1 || fail "round $round: SideLine1 written twice"
done
echo "both instances' changes kept over $rounds rounds"
