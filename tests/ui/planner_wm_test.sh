#!/usr/bin/env bash
# The planner under a window manager that draws frames (openbox on an Xvfb of its own): it opens
# beside the main window on the side with room, Esc closes it, and its outer bounds come back from
# its own settings section. With PLANNER_SHOTS=DIR the screens are kept there as PNG files.
set -euo pipefail
exe=$1
probe=$2
. "$(dirname "$0")/program_session.sh"
planner=立体を組む
shot() {
  [ -n "${PLANNER_SHOTS:-}" ] && import -window root "$PLANNER_SHOTS/$1.png"
  return 0
}
open_planner() {  # a double click on the status bar
  local id w h
  read -r _ _ w h < <("$probe" client Vorinth)
  id=$(wm_visible Vorinth)
  xdotool mousemove --window "$id" 30 $((h - 8)) click --repeat 2 --delay 80 1
  for _ in $(seq 1 100); do [ -n "$(wm_visible "$planner")" ] && break; sleep 0.1; done
  [ -n "$(wm_visible "$planner")" ] || fail "the planner did not open"
  sleep 0.8  # the frame settles
}

# Room on the right: the planner opens there, beside the main window's frame, on the screen.
printf '[TMainFm]\nLeft=40\nTop=60\nWidth=611\nHeight=566\nSideLine1=40\nSideLine2=70\nSideLine3=100\n' >"$ini"
start
open_planner
read -r mx my mw mh < <("$probe" frame Vorinth)
read -r px py pw ph < <("$probe" frame "$planner")
shot beside_right
[ "$px" -ge $((mx + mw)) ] && [ $((px + pw)) -le 1600 ] && [ "$py" -eq "$my" ] ||
  fail "planner at $px $py $pw $ph beside main $mx $my $mw $mh"

# Esc closes it, and the place is kept in its own section. Under load xdotool sometimes finds the
# planner's window id refused by the server (BadWindow) right after opening; look it up again then.
sent=
for _ in 1 2 3 4 5; do
  id=$(wm_visible "$planner")
  xdotool windowactivate --sync "$id" >/dev/null 2>&1 || true
  xdotool key --window "$id" Escape 2>/dev/null && sent=1 && break
  sleep 0.5
done
[ -n "$sent" ] || fail "Esc could not be sent to the planner"
for _ in $(seq 1 50); do [ -z "$(wm_visible "$planner")" ] && break; sleep 0.1; done
[ -z "$(wm_visible "$planner")" ] || fail "Esc did not close the planner"
[ "$(stored TPolyhedraFm)" = "$px $py $pw $ph" ] || fail "stored $(stored TPolyhedraFm), frame was $px $py $pw $ph"
stop

# Next start: the kept place, not beside.
start
open_planner
read -r qx qy qw qh < <("$probe" frame "$planner")
[ "$qx $qy $qw $qh" = "$px $py $pw $ph" ] || fail "planner came back at $qx $qy $qw $qh, kept $px $py $pw $ph"
stop

# Room only on the left: it opens there.
printf '[TMainFm]\nLeft=960\nTop=60\nWidth=611\nHeight=566\n' >"$ini"
start
open_planner
read -r mx my mw mh < <("$probe" frame Vorinth)
read -r px py pw ph < <("$probe" frame "$planner")
shot beside_left
[ $((px + pw)) -le "$mx" ] && [ "$px" -ge 0 ] || fail "planner at $px $py $pw $ph beside main $mx $my $mw $mh"
stop
echo "the planner opens beside the main window on the side with room, Esc closes it, its place is kept"
