#!/usr/bin/env bash
# The message delivery tests on a real X display with a window manager, where window system
# events come from the server through Qt's reader thread rather than from the test itself.
set -euo pipefail
tests=$1
. "$(dirname "$0")/../wm_session.sh"
wm_session_prepare
wm_session_start "$work" 1024x768x24 || exit 1
QT_QPA_PLATFORM=xcb "$tests" --gtest_filter="ApplicationTest.*"
