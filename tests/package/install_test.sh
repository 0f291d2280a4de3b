#!/usr/bin/env bash
# Installs the package on a clean Debian 12 as a new user would (apt-get install ./the.deb),
# checks what they get, removes it and checks that nothing of it stays behind.
#   install_test.sh DEB_FILE X11_PROBE VERSION
#
# The clean system is a chroot unpacked from an mmdebstrap tarball, kept in $VORINTH_CHROOT_CACHE
# (default /var/cache/vorinth-tests) with the downloaded .debs, so later runs fetch little.
# The chroot lives in its own mount and PID namespaces: its mounts and processes vanish with
# it however the test ends, and the machine's own /usr is never written.
set -euo pipefail
deb=$(realpath "$1")
probe=$(realpath "$2")
version=$3

if [ "$(id -u)" -ne 0 ]; then
  . "$(dirname "$0")/../skip.sh"
  skip_test package_install "the chroot needs root"
fi
start=$SECONDS
cache=${VORINTH_CHROOT_CACHE:-/var/cache/vorinth-tests}
tarball=$cache/bookworm-apt.tar.zst
mkdir -p "$cache/archives/partial"
exec 9>"$cache/lock"
flock 9  # one run at a time shares the cache

if [ ! -s "$tarball" ]; then
  echo "== making the clean Debian 12 tarball (once)"
  mmdebstrap --quiet --variant=apt --mode=root bookworm "$tarball.new.tar.zst" http://deb.debian.org/debian
  mv "$tarball.new.tar.zst" "$tarball"
  echo "   took $((SECONDS - start)) s"
fi

work=$(mktemp -d)
cleanup() {
  rm -rf --one-file-system "$work"
  echo "== $((SECONDS - start)) s in all"
}
trap cleanup EXIT
root=$work/root
mkdir "$root"

# What runs inside the chroot.
cat > "$work/inside.sh" <<'INSIDE'
set -euo pipefail
deb=$1 version=$2
export DEBIAN_FRONTEND=noninteractive
fail() { echo "FAIL: $*"; exit 1; }
step() { echo "== $* ($((SECONDS)) s)"; }

step "apt-get install ./$deb"
apt-get update -qq
# Without recommends: the dependencies alone must be enough to run.
(cd /tmp/pkg && apt-get install -y -qq --no-install-recommends "./$deb") > /tmp/install.log 2>&1 ||
  { cat /tmp/install.log; fail "installing the package"; }
[ "$(dpkg-query -W -f='${Version}' vorinth)" = "$version" ] || fail "installed version is not $version"
dpkg -L vorinth > /tmp/owned.txt

step "in place"
[ "$(command -v vorinth)" = /usr/bin/vorinth ] || fail "vorinth is not on PATH as /usr/bin/vorinth"
if ldd /usr/bin/vorinth | grep -q "not found"; then ldd /usr/bin/vorinth; fail "libraries missing"; fi
for f in /usr/share/applications/io.github.vorinth.Vorinth.desktop \
         /usr/share/metainfo/io.github.vorinth.Vorinth.metainfo.xml \
         /usr/share/icons/hicolor/scalable/apps/io.github.vorinth.Vorinth.svg \
         /usr/share/icons/hicolor/48x48/apps/io.github.vorinth.Vorinth.png \
         /usr/share/icons/hicolor/256x256/apps/io.github.vorinth.Vorinth.png \
         /usr/share/man/man1/vorinth.1.gz \
         /usr/share/doc/vorinth/copyright; do
  [ -s "$f" ] || fail "missing $f"
done
grep -qx "Exec=vorinth" /usr/share/applications/io.github.vorinth.Vorinth.desktop || fail "desktop entry does not run vorinth"

step "the command line, with no display"
# No network either: no CUPS server of the machine's gives its paper, so it is the stand-in A4.
as_tester=(unshare --net setpriv --reuid=4242 --regid=4242 --clear-groups
           env -i HOME=/home/tester LANG=C.UTF-8 PATH=/usr/bin:/bin)
out=$("${as_tester[@]}" vorinth --version 2>&1) || fail "vorinth --version: $out"
[ "$out" = "Vorinth $version" ] || fail "vorinth --version says '$out'"
out=$(cd /home/tester && "${as_tester[@]}" vorinth --export sheet.svg --sides 60,60,60 2>&1) || fail "vorinth --export: $out"
echo "   $out"
[[ $out == "wrote sheet.svg: "*" faces, A4 portrait" ]] || fail "unexpected report: $out"
[ -s /home/tester/sheet.svg ] || fail "no sheet.svg written"

step "fonts"
family() { fc-match -f '%{family}\n' "$1"; }
for pair in "ＭＳ Ｐゴシック=IPAPGothic" "ＭＳ ゴシック=IPAGothic"; do
  got=$(family "${pair%%=*}")
  echo "   ${pair%%=*} -> $got"
  [[ ",$got," == *",${pair#*=},"* ]] || fail "${pair%%=*} resolves to $got, not ${pair#*=}"
done

step "test tools (not part of the package)"
apt-get install -y -qq --no-install-recommends xvfb x11-utils > /tmp/tools.log 2>&1 ||
  { cat /tmp/tools.log; fail "installing xvfb"; }

step "the program under Xvfb, as an unprivileged user"
# Its own network namespace: X's abstract socket cannot meet another display on the machine.
unshare --net bash -s <<'X'
set -euo pipefail
trap 'kill $(jobs -p) 2>/dev/null || true' EXIT
Xvfb :0 -screen 0 1024x768x24 -nolisten tcp > /tmp/xvfb.log 2>&1 &
for _ in $(seq 1 100); do [ -S /tmp/.X11-unix/X0 ] && break; sleep 0.1; done
export DISPLAY=:0
as_tester=(setpriv --reuid=4242 --regid=4242 --clear-groups
           env -i HOME=/home/tester USER=tester DISPLAY=:0 LANG=C.UTF-8 PATH=/usr/bin:/bin)
"${as_tester[@]}" vorinth > /tmp/vorinth.log 2>&1 & pid=$!
if ! /tmp/x11_probe wait Vorinth 60; then
  cat /tmp/vorinth.log /tmp/xvfb.log; echo "FAIL: the main window did not appear"; exit 1
fi
# Desktops group the windows under the entry whose StartupWMClass is the window's class.
wm_class=$(xprop -name Vorinth WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p')
entry_class=$(sed -n 's/^StartupWMClass=//p' /usr/share/applications/io.github.vorinth.Vorinth.desktop)
echo "   window class $wm_class, desktop entry's StartupWMClass $entry_class"
if [ -z "$wm_class" ] || [ "$wm_class" != "$entry_class" ]; then
  echo "FAIL: the window's class does not match the desktop entry"; exit 1
fi
/tmp/x11_probe close Vorinth
for _ in $(seq 1 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
if kill -0 $pid 2>/dev/null; then echo "FAIL: still running after the close request"; exit 1; fi
wait $pid || { cat /tmp/vorinth.log; echo "FAIL: the program ended with an error"; exit 1; }
X
ini=/home/tester/.config/vorinth/vorinth.ini
[ -f "$ini" ] || { find /home/tester; fail "no settings file at $ini"; }
grep -q '^SideLine1=' "$ini" || fail "settings file without the triangle"
[ "$(stat -c %u "$ini")" = 4242 ] || fail "settings file not owned by the user"
[ ! -e /usr/bin/vorinth.ini ] || fail "settings written beside the executable"

step "apt-get remove vorinth"
apt-get remove -y -qq vorinth > /tmp/remove.log 2>&1 || { cat /tmp/remove.log; fail "removing"; }
left=0
while read -r path; do
  [ "$path" = /. ] && continue
  if [ -d "$path" ] && [ ! -L "$path" ]; then
    # A directory may stay when another package owns it too.
    dpkg -S "$path" > /dev/null 2>&1 || { echo "   left: $path/"; left=1; }
  elif [ -e "$path" ] || [ -L "$path" ]; then
    echo "   left: $path"; left=1
  fi
done < /tmp/owned.txt
strays=$(find /usr /etc -iname '*vorinth*' 2>/dev/null)
[ -z "$strays" ] || { echo "$strays" | sed 's/^/   left: /'; left=1; }
[ $left = 0 ] || fail "files of the package stayed behind"
# The fonts stay (apt keeps dependencies), so only the removed alias made the match above.
got=$(family "ＭＳ Ｐゴシック")
[[ ",$got," != *",IPAPGothic,"* ]] || fail "ＭＳ Ｐゴシック still resolves to IPAPGothic without the alias"
echo "   without the alias: ＭＳ Ｐゴシック -> $got"
INSIDE

# PID 1 of new mount and PID namespaces: the chroot is a tmpfs mounted there, so it and every
# mount and process in it go when this ends, and nothing of it is ever on the machine's disk.
unshare --mount --pid --fork --kill-child --propagation private bash -s "$root" "$cache" "$deb" "$probe" "$version" <<'NS' &
set -euo pipefail
root=$1 cache=$2 deb=$3 probe=$4 version=$5
mount -t tmpfs -o mode=755 tmpfs "$root"
tar --zstd -xpf "$cache/bookworm-apt.tar.zst" -C "$root"
mkdir -p "$root/tmp/pkg"
cp "$deb" "$root/tmp/pkg/"
cp "$probe" "$root/tmp/x11_probe"
cp "$(dirname "$root")/inside.sh" "$root/tmp/inside.sh"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# A throw-away system needs no fsync after every file; it only makes dpkg slow.
echo force-unsafe-io > "$root/etc/dpkg/dpkg.cfg.d/unsafe-io"
# Maintainer scripts must not start services (cups would want the machine's port 631).
printf '#!/bin/sh\nexit 101\n' > "$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
# The user who runs the program: no root, so /usr/bin is not writable to them.
echo "tester:x:4242:4242::/home/tester:/bin/bash" >> "$root/etc/passwd"
echo "tester:x:4242:" >> "$root/etc/group"
mkdir -p "$root/home/tester"
chown 4242:4242 "$root/home/tester"
mount -t proc proc "$root/proc"
mount -t sysfs -o ro sysfs "$root/sys"
mount --bind /dev "$root/dev"
mount -t tmpfs tmpfs "$root/dev/shm"
mount --bind "$cache/archives" "$root/var/cache/apt/archives"
echo "== chroot ready"
chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 PATH=/usr/sbin:/usr/bin:/sbin:/bin \
  bash /tmp/inside.sh "$(basename "$deb")" "$version" < /dev/null
NS
ns=$!
# Stopped from outside (ctest's timeout, Ctrl+C): end the namespaces with us. unshare ignores
# TERM while it waits, and its --kill-child takes the namespaces down when it dies.
trap 'kill -KILL $ns 2>/dev/null; exit 1' TERM INT HUP
wait $ns
echo "installed, checked and removed in a clean Debian 12 chroot"
