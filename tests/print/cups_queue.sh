#!/usr/bin/env bash
# Test fixture: a real CUPS queue on the cups-pdf backend, made the default printer.
#   cups_queue.sh start STATE_DIR   starts cupsd when none runs, adds the queue
#   cups_queue.sh stop STATE_DIR    removes the queue, stops the cupsd it started (by its PID)
set -euo pipefail
action=$1
state=$2
queue=VorinthTestPDF
mkdir -p "$state"

case "$action" in
start)
  if ! lpstat -r 2>/dev/null | grep -q "is running"; then
    /usr/sbin/cupsd -f >"$state/cupsd.log" 2>&1 &
    echo $! >"$state/cupsd.pid"
    for _ in $(seq 1 100); do
      lpstat -r 2>/dev/null | grep -q "is running" && break
      sleep 0.1
    done
  fi
  lpstat -r | grep -q "is running" || { echo "cupsd did not start"; exit 1; }
  ppd=$(lpinfo -m 2>/dev/null | awk '/CUPS-PDF/ {print $1; exit}')
  [ -n "$ppd" ] || { echo "no cups-pdf driver found (package printer-driver-cups-pdf)"; exit 1; }
  lpstat -d 2>/dev/null | sed -n 's/^system default destination: //p' >"$state/old-default" || true
  lpadmin -p "$queue" -E -v cups-pdf:/ -m "$ppd" 2>/dev/null
  lpadmin -d "$queue"
  cupsenable "$queue"
  cupsaccept "$queue"
  out=$(sed -n 's/^Out[[:space:]]\+//p' /etc/cups/cups-pdf.conf | head -n 1)
  out=${out:-'${HOME}/PDF'}
  # cups-pdf writes below the job owner's home as the password database has it
  home=$(getent passwd "$(id -un)" | cut -d: -f6)
  echo "${out//\$\{HOME\}/${home:-$HOME}}" >"$state/out-dir"
  echo "queue $queue ready, PDFs in $(cat "$state/out-dir")"
  ;;
stop)
  lpadmin -x "$queue" 2>/dev/null || true
  old=$(cat "$state/old-default" 2>/dev/null || true)
  if [ -n "$old" ] && [ "$old" != "$queue" ]; then lpadmin -d "$old" 2>/dev/null || true; fi
  if [ -f "$state/cupsd.pid" ]; then
    kill "$(cat "$state/cupsd.pid")" 2>/dev/null || true
    rm -f "$state/cupsd.pid"
  fi
  ;;
*)
  echo "usage: $0 start|stop STATE_DIR"; exit 2 ;;
esac
