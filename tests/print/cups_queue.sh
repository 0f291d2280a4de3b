#!/usr/bin/env bash
# Test fixture: a real CUPS queue on the cups-pdf backend, made the default printer, and queues from
# CUPS's generic drivers that write their jobs into files:
#   VorinthTestPS      Generic PostScript Printer, default Letter
#   VorinthTestPWG     Generic IPP Everywhere Printer (PWG raster), default Letter
#   VorinthTestPWGA4   the same driver with A4 made the queue's default
#   VorinthTestPS/a4   an lpoptions instance of the PostScript queue whose user default is A4
# File devices need "FileDevice Yes" in cups-files.conf: the fixture sets it, has the running cupsd
# reload, and puts the file back as it was when it stops; the same for its line in cups-pdf.conf.
#   cups_queue.sh start STATE_DIR   starts cupsd when none runs, adds the queues
#   cups_queue.sh stop STATE_DIR    removes the queues, stops the cupsd it started (by its PID)
set -euo pipefail
action=$1
state=$2
queue=VorinthTestPDF
file_queues=(VorinthTestPS VorinthTestPWG VorinthTestPWGA4)
conf=/etc/cups/cups-files.conf
pdfconf=/etc/cups/cups-pdf.conf
lpoptions_files=("$HOME/.cups/lpoptions" /etc/cups/lpoptions)
mkdir -p "$state"

running() { lpstat -r 2>/dev/null | grep -q "is running"; }
wait_running() {
  for _ in $(seq 1 100); do
    running && return 0
    sleep 0.1
  done
  return 1
}
cupsd_pid() {
  if [ -f "$state/cupsd.pid" ]; then cat "$state/cupsd.pid"; else pgrep -o -x cupsd || true; fi
}

case "$action" in
start)
  if ! grep -qiE '^[[:space:]]*FileDevice[[:space:]]+yes' "$conf"; then
    cp -p "$conf" "$state/cups-files.conf.orig"
    sed -i '/^[[:space:]]*FileDevice[[:space:]]/d' "$conf"
    echo "FileDevice Yes" >>"$conf"
    if running; then
      # a reload reads cups-files.conf again and keeps the same cupsd running
      kill -HUP "$(cupsd_pid)"
      sleep 1
      wait_running || { echo "cupsd did not come back after the reload"; exit 1; }
    fi
  fi
  if ! running; then
    /usr/sbin/cupsd -f >"$state/cupsd.log" 2>&1 &
    echo $! >"$state/cupsd.pid"
    for _ in $(seq 1 100); do
      lpstat -r 2>/dev/null | grep -q "is running" && break
      sleep 0.1
    done
  fi
  running || { echo "cupsd did not start"; exit 1; }
  ppd=$(lpinfo -m 2>/dev/null | awk '/CUPS-PDF/ {print $1; exit}')
  [ -n "$ppd" ] || { echo "no cups-pdf driver found (package printer-driver-cups-pdf)"; exit 1; }
  lpstat -d 2>/dev/null | sed -n 's/^system default destination: //p' >"$state/old-default" || true
  # The program draws at the queue's default resolution; cups-pdf's own is 300 dpi, where one pixel
  # (0.085 mm) and the renderer's edge blur reach the tolerance of the 48 mm measurement.
  lpadmin -p "$queue" -E -v cups-pdf:/ -m "$ppd" -o Resolution=600dpi 2>/dev/null
  # cups-pdf's /prepress settings bring colour images down to 300 ppi but keep one-bit images as they
  # are, so a sheet without images (one bit a pixel) and one with images would reach the PDF at
  # different resolutions; the tests compare the two, so cups-pdf keeps every image as printed.
  if ! grep -q '^[[:space:]]*GSCall' "$pdfconf"; then
    cp -p "$pdfconf" "$state/cups-pdf.conf.orig"
    echo 'GSCall %s -q -dCompatibilityLevel=%s -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile="%s" -dAutoRotatePages=/PageByPage -dAutoFilterColorImages=false -dColorImageFilter=/FlateEncode -dPDFSETTINGS=/prepress -dDownsampleColorImages=false -dDownsampleGrayImages=false -dDownsampleMonoImages=false -c -f %s' >>"$pdfconf"
  fi
  lpadmin -d "$queue"
  cupsenable "$queue"
  cupsaccept "$queue"
  out=$(sed -n 's/^Out[[:space:]]\+//p' /etc/cups/cups-pdf.conf | head -n 1)
  out=${out:-'${HOME}/PDF'}
  # cups-pdf writes below the job owner's home as the password database has it
  home=$(getent passwd "$(id -un)" | cut -d: -f6)
  echo "${out//\$\{HOME\}/${home:-$HOME}}" >"$state/out-dir"
  # cupsd writes file devices as its own user: a folder anyone may write to, outside the build tree
  files=$(mktemp -d /tmp/vorinth-cups-files.XXXXXX)
  chmod 1777 "$files"
  echo "$files" >"$state/file-dir"
  add_file_queue() {  # name driver [options]
    local name=$1 driver=$2
    shift 2
    lpadmin -p "$name" -E -v "file://$files/$name.out" -m "$driver" "$@" 2>&1 | grep -v deprecated || true
    lpstat -v "$name" >/dev/null 2>&1 || { echo "could not add $name with $driver"; exit 1; }
    cupsenable "$name"
    cupsaccept "$name"
  }
  add_file_queue VorinthTestPS drv:///sample.drv/generic.ppd
  add_file_queue VorinthTestPWG drv:///cupsfilters.drv/pwgrast.ppd
  add_file_queue VorinthTestPWGA4 drv:///cupsfilters.drv/pwgrast.ppd -o PageSize=A4
  # lpoptions rewrites the whole file, the default destination included: keep it to put back
  [ -d "$HOME/.cups" ] || touch "$state/dotcups.absent"
  for f in "${lpoptions_files[@]}"; do
    key=$(echo "$f" | tr / _)
    if [ -f "$f" ]; then cp -p "$f" "$state/lpoptions$key"; else touch "$state/lpoptions$key.absent"; fi
  done
  lpoptions -p VorinthTestPS/a4 -o PageSize=A4 >/dev/null
  echo "queue $queue ready, PDFs in $(cat "$state/out-dir"); file queues write into $files"
  ;;
stop)
  lpoptions -x VorinthTestPS/a4 2>/dev/null || true
  for f in "${lpoptions_files[@]}"; do
    key=$(echo "$f" | tr / _)
    if [ -f "$state/lpoptions$key" ]; then
      cp -p "$state/lpoptions$key" "$f"
      rm -f "$state/lpoptions$key"
    elif [ -f "$state/lpoptions$key.absent" ]; then
      rm -f "$f" "$state/lpoptions$key.absent"
    fi
  done
  if [ -f "$state/dotcups.absent" ]; then
    rmdir "$HOME/.cups" 2>/dev/null || true
    rm -f "$state/dotcups.absent"
  fi
  for q in "${file_queues[@]}"; do lpadmin -x "$q" 2>/dev/null || true; done
  files=$(cat "$state/file-dir" 2>/dev/null || true)
  case "$files" in /tmp/vorinth-cups-files.*) rm -rf "$files" ;; esac
  rm -f "$state/file-dir"
  lpadmin -x "$queue" 2>/dev/null || true
  old=$(cat "$state/old-default" 2>/dev/null || true)
  if [ -n "$old" ] && [ "$old" != "$queue" ]; then lpadmin -d "$old" 2>/dev/null || true; fi
  if [ -f "$state/cups-pdf.conf.orig" ]; then
    cp -p "$state/cups-pdf.conf.orig" "$pdfconf"
    rm -f "$state/cups-pdf.conf.orig"
  fi
  restored=0
  if [ -f "$state/cups-files.conf.orig" ]; then
    cp -p "$state/cups-files.conf.orig" "$conf"
    rm -f "$state/cups-files.conf.orig"
    restored=1
  fi
  if [ -f "$state/cupsd.pid" ]; then
    kill "$(cat "$state/cupsd.pid")" 2>/dev/null || true
    rm -f "$state/cupsd.pid"
  elif [ "$restored" = 1 ] && running; then
    # someone else's cupsd: it goes on running, with the settings it had
    kill -HUP "$(cupsd_pid)"
    sleep 1
    wait_running || echo "cupsd did not come back after the reload"
  fi
  ;;
*)
  echo "usage: $0 start|stop STATE_DIR"; exit 2 ;;
esac
