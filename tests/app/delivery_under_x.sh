#!/usr/bin/env bash
# The message delivery tests on a real X display with a window manager, where window system
# events come from the server through Qt's reader thread rather than from the test itself.
set -euo pipefail
tests=$1
unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  openbox > /dev/null 2>&1 & wm=$!
  trap "kill $wm 2>/dev/null || true" EXIT
  QT_QPA_PLATFORM=xcb "$1" --gtest_filter="ApplicationTest.*"
' _ "$tests"
