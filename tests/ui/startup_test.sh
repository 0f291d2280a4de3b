#!/usr/bin/env bash
# Starts the real program on a virtual X display, waits for its main window, closes it as a
# user would, and checks that it ended cleanly and saved its settings beside itself.
set -euo pipefail
exe=$1
probe=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$exe" "$work/vorinth"
export HOME="$work"
unset QT_QPA_PLATFORM  # a real X window, not the headless platform of the unit tests

xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  "$1/vorinth" > "$1/out.log" 2>&1 & pid=$!
  "$2" wait Vorinth 30 || { echo "main window did not appear"; kill $pid; exit 1; }
  "$2" close Vorinth
  for _ in $(seq 1 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  if kill -0 $pid 2>/dev/null; then echo "still running after the close request"; kill $pid; exit 1; fi
  wait $pid
' _ "$work" "$probe"

ini="$work/vorinth.ini"
[ -f "$ini" ] || { echo "no settings file written"; cat "$work/out.log"; exit 1; }
for key in Top Left Width Height SideLine1 SideLine2 SideLine3 Flange FlangeAng; do
  grep -q "^$key=" "$ini" || { echo "missing $key"; cat "$ini"; exit 1; }
done
grep -q "^SideLine1=48$" "$ini"
echo "window appeared, closed cleanly, settings saved"
