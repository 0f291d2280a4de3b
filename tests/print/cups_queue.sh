#!/usr/bin/env bash
# Test fixture: a real CUPS queue on the cups-pdf backend, and queues from CUPS's generic drivers that
# write their jobs into files:
#   VorinthTestPDF     cups-pdf, at 600 dpi, writing into a folder of this run
#   VorinthTestPS      Generic PostScript Printer, default Letter
#   VorinthTestPWG     Generic IPP Everywhere Printer (PWG raster), default Letter
#   VorinthTestPWGA4   the same driver with A4 made the queue's default
#   VorinthTestPS/a4   an lpoptions instance of the PostScript queue whose user default is A4
# Each run names its queues with a suffix of its own (in STATE_DIR/queue-suffix), so suites running at
# once on the one cupsd neither print on nor remove each other's queues. What they share (cupsd, its
# "FileDevice Yes" in cups-files.conf, the lpoptions files) is set up by the first run that needs it
# and put back by the last one to stop, under a lock; runs whose ctest is gone no longer count.
#   cups_queue.sh start STATE_DIR   starts cupsd when none runs, adds the queues
#   cups_queue.sh stop STATE_DIR    removes the queues; the last run out puts back what it changed
set -euo pipefail
action=$1
state=$2
conf=/etc/cups/cups-files.conf
pdfconf=/etc/cups/cups-pdf.conf
lpoptions_files=("$HOME/.cups/lpoptions" /etc/cups/lpoptions)
shared=/tmp/vorinth-cups-fixture
mkdir -p "$state" "$shared/users"
chmod 700 "$shared"
exec 9>"$shared/lock"
flock 9

running() { lpstat -r 2>/dev/null | grep -q "is running"; }
wait_running() {
  for _ in $(seq 1 100); do
    running && return 0
    sleep 0.1
  done
  return 1
}
cupsd_pid() {
  if [ -f "$shared/cupsd.pid" ]; then cat "$shared/cupsd.pid"; else pgrep -o -x cupsd || true; fi
}
reload_cupsd() {
  kill -HUP "$(cupsd_pid)"
  sleep 1
  wait_running || { echo "cupsd did not come back after the reload"; return 1; }
}
# The runs still using the shared set-up. A run whose ctest ended without its stop counts no more,
# and its queues go.
users() {
  local u s
  for u in "$shared/users"/*; do
    [ -e "$u" ] || continue
    if kill -0 "$(cat "$u")" 2>/dev/null; then
      echo "$u"
      continue
    fi
    s=${u##*/run}
    for q in PDF PS PWG PWGA4; do lpadmin -x "VorinthTest$q$s" 2>/dev/null || true; done
    rm -f "$u" "/etc/cups/cups-pdf-vorinth$s.conf"
  done
}
suffix=$(cat "$state/queue-suffix" 2>/dev/null || true)
queues() { echo "VorinthTestPDF$suffix VorinthTestPS$suffix VorinthTestPWG$suffix VorinthTestPWGA4$suffix"; }

remove_own() {
  [ -n "$suffix" ] || return 0
  lpoptions -x "VorinthTestPS$suffix/a4" 2>/dev/null || true
  for q in $(queues); do lpadmin -x "$q" 2>/dev/null || true; done
  rm -f "/etc/cups/cups-pdf-vorinth$suffix.conf"
  local dir
  for f in file-dir out-dir; do
    dir=$(cat "$state/$f" 2>/dev/null || true)
    case "$dir" in /tmp/vorinth-cups-files.* | /tmp/vorinth-cups-pdf.*) rm -rf "$dir" ;; esac
    rm -f "$state/$f"
  done
  rm -f "$shared/users/run$suffix" "$state/queue-suffix"
  suffix=
}

# The last run out puts back what the first one changed.
restore_shared() {
  [ -z "$(users)" ] || return 0
  for f in "${lpoptions_files[@]}"; do
    key=$(echo "$f" | tr / _)
    if [ -f "$shared/lpoptions$key" ]; then
      cp -p "$shared/lpoptions$key" "$f"
      rm -f "$shared/lpoptions$key"
    elif [ -f "$shared/lpoptions$key.absent" ]; then
      rm -f "$f" "$shared/lpoptions$key.absent"
    fi
  done
  if [ -f "$shared/dotcups.absent" ]; then
    rmdir "$HOME/.cups" 2>/dev/null || true
    rm -f "$shared/dotcups.absent"
  fi
  restored=0
  if [ -f "$shared/cups-files.conf.orig" ]; then
    cp -p "$shared/cups-files.conf.orig" "$conf"
    rm -f "$shared/cups-files.conf.orig"
    restored=1
  fi
  if [ -f "$shared/cupsd.pid" ]; then
    kill "$(cat "$shared/cupsd.pid")" 2>/dev/null || true
    rm -f "$shared/cupsd.pid"
  elif [ "$restored" = 1 ] && running; then
    # someone else's cupsd: it goes on running, with the settings it had
    reload_cupsd || true
  fi
}

case "$action" in
start)
  remove_own  # what a former run into this state folder left
  suffix=_$$
  echo "$suffix" >"$state/queue-suffix"
  echo "$PPID" >"$shared/users/run$suffix"  # ctest, which outlives this script
  if [ ! -f "$shared/cups-files.conf.orig" ] && ! grep -qiE '^[[:space:]]*FileDevice[[:space:]]+yes' "$conf"; then
    cp -p "$conf" "$shared/cups-files.conf.orig"
    sed -i '/^[[:space:]]*FileDevice[[:space:]]/d' "$conf"
    echo "FileDevice Yes" >>"$conf"
    # a reload reads cups-files.conf again and keeps the same cupsd running
    if running; then reload_cupsd || exit 1; fi
  fi
  if ! running; then
    /usr/sbin/cupsd -f >"$shared/cupsd.log" 2>&1 9>&- &  # not holding the lock
    echo $! >"$shared/cupsd.pid"
    wait_running || true
  fi
  running || { echo "cupsd did not start"; exit 1; }
  ppd=$(lpinfo -m 2>/dev/null | awk '/CUPS-PDF/ {print $1; exit}')
  [ -n "$ppd" ] || { echo "no cups-pdf driver found (package printer-driver-cups-pdf)"; exit 1; }
  # cups-pdf:/NAME reads cups-pdf-NAME.conf: a configuration of this run's own, writing into a folder of
  # its own. cups-pdf's /prepress settings bring colour images down to 300 ppi but keep one-bit images
  # as they are, so a sheet without images (one bit a pixel) and one with images would reach the PDF at
  # different resolutions; the tests compare the two, so cups-pdf keeps every image as printed.
  out=$(mktemp -d /tmp/vorinth-cups-pdf.XXXXXX)
  chmod 1777 "$out"
  echo "$out" >"$state/out-dir"
  {
    grep -vE '^[[:space:]]*(Out|GSCall)[[:space:]]' "$pdfconf" || true
    echo "Out $out"
    echo 'GSCall %s -q -dCompatibilityLevel=%s -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -sOutputFile="%s" -dAutoRotatePages=/PageByPage -dAutoFilterColorImages=false -dColorImageFilter=/FlateEncode -dPDFSETTINGS=/prepress -dDownsampleColorImages=false -dDownsampleGrayImages=false -dDownsampleMonoImages=false -c -f %s'
  } >"/etc/cups/cups-pdf-vorinth$suffix.conf"
  # The program draws at the queue's default resolution; cups-pdf's own is 300 dpi, where one pixel
  # (0.085 mm) and the renderer's edge blur reach the tolerance of the 48 mm measurement.
  queue=VorinthTestPDF$suffix
  lpadmin -p "$queue" -E -v "cups-pdf:/vorinth$suffix" -m "$ppd" -o Resolution=600dpi 2>/dev/null
  cupsenable "$queue"
  cupsaccept "$queue"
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
  add_file_queue "VorinthTestPS$suffix" drv:///sample.drv/generic.ppd
  add_file_queue "VorinthTestPWG$suffix" drv:///cupsfilters.drv/pwgrast.ppd
  add_file_queue "VorinthTestPWGA4$suffix" drv:///cupsfilters.drv/pwgrast.ppd -o PageSize=A4
  # lpoptions rewrites the whole file, the default destination included: the first run keeps it to put back
  if [ ! -f "$shared/lpoptions.kept" ]; then
    [ -d "$HOME/.cups" ] || touch "$shared/dotcups.absent"
    for f in "${lpoptions_files[@]}"; do
      key=$(echo "$f" | tr / _)
      if [ -f "$f" ]; then cp -p "$f" "$shared/lpoptions$key"; else touch "$shared/lpoptions$key.absent"; fi
    done
    touch "$shared/lpoptions.kept"
  fi
  lpoptions -p "VorinthTestPS$suffix/a4" -o PageSize=A4 >/dev/null
  echo "queues $(queues) ready; PDFs in $out, file queues write into $files"
  ;;
stop)
  remove_own
  if [ -z "$(users)" ]; then
    restore_shared
    rm -f "$shared/lpoptions.kept"
  fi
  ;;
*)
  echo "usage: $0 start|stop STATE_DIR"; exit 2 ;;
esac
