#!/usr/bin/env bash
# The real program under a window manager that draws frames (openbox on an Xvfb of its own), as a
# user meets it: stored outer bounds come back exactly over start/close rounds, stored places off
# every screen and sizes below the minimum are corrected, and the X server holds the captions as
# designed.
set -euo pipefail
exe=$1
probe=$2
. "$(dirname "$0")/program_session.sh"
click() {  # window title, x, y in its client area
  local id
  id=$(wm_visible "$1")
  xdotool mousemove --window "$id" "$2" "$3" click 1
}
client() { "$probe" client "$1"; }
# The frame as the X server has it once things settle: a busy machine may take a moment.
frame_is() {  # title, "left top width height"
  for _ in $(seq 1 30); do
    [ "$("$probe" frame "$1")" = "$2" ] && return 0
    sleep 0.1
  done
  return 1
}
open_generator() {
  local w h
  read -r _ _ w h < <(client Vorinth)
  click Vorinth $((w - 163 + 50)) 300  # Hotchpotch
  "$probe" wait Tessaly 10 || fail "generator did not appear"
  sleep 0.5
}
save_generator() {
  local w h
  read -r _ _ w h < <(client Tessaly)
  click Tessaly $((w - 185 + 50)) $((h - 21))  # 設定を保存
  sleep 0.5
}

# Main window: store, start, close, store is the identity, and the frame sits where it was stored.
printf '[TMainFm]\nLeft=150\nTop=90\nWidth=611\nHeight=566\n' >"$ini"
for round in 1 2 3; do
  start
  frame_is Vorinth "150 90 611 566" || fail "round $round: main frame at $("$probe" frame Vorinth)"
  stop
  [ "$(stored TMainFm)" = "150 90 611 566" ] || fail "round $round: main stored as $(stored TMainFm)"
done

# No settings file: the designed place and client area, then the same bounds on every start.
rm -f "$ini"
start
read -r x y _ _ < <("$probe" frame Vorinth)
read -r _ _ cw ch < <(client Vorinth)
[ "$x $y $cw $ch" = "200 107 603 539" ] || fail "designed window is $x $y with client $cw x $ch"
first=$("$probe" frame Vorinth)
stop
[ "$(stored TMainFm)" = "$first" ] || fail "stored $(stored TMainFm), frame was $first"
for round in 2 3; do
  start
  frame_is Vorinth "$first" || fail "round $round: main frame at $("$probe" frame Vorinth)"
  stop
done

# The designed layout as the X server holds it, every widget a window of its own for the count: the
# status bar 19 high across the bottom with its panels 160 and 50 wide, and the preview taking
# exactly the rest beside the panel (163) and the splitter (3), as designed and after a resize.
layout() {  # -> "bar-height panel-width panel-width preview-width preview-height"
  "$probe" children Vorinth | awk -v cw="$1" -v ch="$2" '
    $1 == 1 { inBar = $2 == 0 && $4 == cw && $3 + $5 == ch }
    $1 == 1 && inBar { bar = $5 }
    $1 == 2 && inBar { panels = panels " " $4 }
    $1 == 1 && $2 == 0 && $3 == 0 { preview = $4 " " $5 }
    END { print bar panels " " preview }'
}
layout_is() {  # client width, height, the layout wanted
  for _ in $(seq 1 30); do
    [ "$(client Vorinth | cut -d' ' -f3-)" = "$1 $2" ] && [ "$(layout "$1" "$2")" = "$3" ] && return 0
    sleep 0.1
  done
  fail "client $(client Vorinth): layout $(layout "$1" "$2"), wanted $3 in $1 x $2"
}
rm -f "$ini"
export QT_USE_NATIVE_WINDOWS=1
start
layout_is 603 539 "19 160 50 437 520"
xdotool windowsize "$(wm_visible Vorinth)" 800 600
layout_is 800 600 "19 160 50 634 581"
stop
unset QT_USE_NATIVE_WINDOWS

# Generator window, saved with its button.
printf '[TImageMkFm]\nLeft=300\nTop=120\nWidth=620\nHeight=460\n' >"$ini"
for round in 1 2 3; do
  start
  open_generator
  frame_is Tessaly "300 120 620 460" || fail "round $round: generator frame at $("$probe" frame Tessaly)"
  save_generator
  stop
  [ "$(stored TImageMkFm)" = "300 120 620 460" ] || fail "round $round: generator stored as $(stored TImageMkFm)"
done

# Off every screen and too small: both windows open on the screen with a usable size.
printf '[TMainFm]\nLeft=2500\nTop=-9999\nWidth=1\nHeight=1\n[TImageMkFm]\nLeft=-5000\nTop=300\nWidth=0\nHeight=0\n' >"$ini"
start
open_generator
for t in Vorinth Tessaly; do
  read -r x y w h < <("$probe" frame "$t")
  [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 1600 ] && [ $((y + h)) -le 1000 ] ||
    fail "$t frame $x $y $w $h is not on the 1600 x 1000 screen"
done
read -r _ _ w h < <(client Vorinth)
[ "$w" -ge 246 ] && [ "$h" -ge 509 ] || fail "main client $w x $h is below its minimum"
read -r _ _ w h < <(client Tessaly)
[ "$w" -ge 268 ] && [ "$h" -ge 400 ] || fail "generator client $w x $h is below its minimum"

# Captions as the X server holds them, in both title properties, and the class that names the
# desktop entry.
names() { "$probe" names "$1" | tr '\n' '|'; }
want_class="vorinth io.github.vorinth.Vorinth"
for t in Vorinth Tessaly; do
  [ "$(names "$t")" = "$t|$t|$want_class|" ] || fail "names of $t: $(names "$t")"
done
read -r _ _ w h < <(client Vorinth)
click Vorinth $((w - 163 + 100)) $((h - 19 - 30 + 11))  # the "?" button
"$probe" wait "ﾊﾞｰｼﾞｮﾝ情報" 10 || fail "about box did not appear"
[ "$(names "ﾊﾞｰｼﾞｮﾝ情報")" = "ﾊﾞｰｼﾞｮﾝ情報|ﾊﾞｰｼﾞｮﾝ情報|$want_class|" ] || fail "about box: $(names "ﾊﾞｰｼﾞｮﾝ情報")"
"$probe" close "ﾊﾞｰｼﾞｮﾝ情報"
sleep 0.5
click Vorinth $((w - 163 + 40)) $((h - 19 - 30 + 11))  # 印刷設定
"$probe" wait "印刷設定" 10 || fail "print settings did not appear"
[ "$(names "印刷設定")" = "印刷設定|印刷設定|$want_class|" ] || fail "print settings: $(names "印刷設定")"
"$probe" close "印刷設定"
sleep 0.5
stop
echo "bounds kept over three rounds for both windows, corrected onto the screen, captions exact, layout as designed"
