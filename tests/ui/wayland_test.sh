#!/usr/bin/env bash
# The main window under a Wayland compositor (weston, headless): sizes come back, places are kept.
set -euo pipefail
helper=$1
work=$(mktemp -d)
weston_pid=
cleanup() {
  [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DISPLAY
weston --backend=headless-backend.so --socket=vorinth-test --width=1280 --height=900 --idle-time=0 \
  >"$work/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 1 100); do [ -S "$XDG_RUNTIME_DIR/vorinth-test" ] && break; sleep 0.1; done
[ -S "$XDG_RUNTIME_DIR/vorinth-test" ] || { echo "weston did not start"; cat "$work/weston.log"; exit 1; }
printf '[TMainFm]\nLeft=150\nTop=90\nWidth=700\nHeight=600\n' >"$work/vorinth.ini"
WAYLAND_DISPLAY=vorinth-test QT_QPA_PLATFORM=wayland "$helper" "$work/vorinth.ini"
