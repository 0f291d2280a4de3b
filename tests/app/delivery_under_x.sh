#!/usr/bin/env bash
# The message delivery tests on a real X display with a window manager, where window system
# events come from the server through Qt's reader thread rather than from the test itself.
set -euo pipefail
tests=$1
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
unset QT_QPA_PLATFORM
. "$(dirname "$0")/../wm_session.sh"
wm_session_start "$work" 1024x768x24 || exit 1
QT_QPA_PLATFORM=xcb "$tests" --gtest_filter="ApplicationTest.*"
