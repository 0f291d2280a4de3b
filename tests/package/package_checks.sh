#!/usr/bin/env bash
# What the package declares and holds, checked with the tools a distribution uses:
# desktop-file-validate, appstreamcli and lintian, plus the agreements between the files.
#   package_checks.sh DEB VERSION
set -euo pipefail
deb=$1 version=$2
id=io.github.vorinth.Vorinth
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

echo "== control fields"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = vorinth ] || fail "package name $(field Package)"
[ "$(field Version)" = "$version" ] || fail "version $(field Version), project says $version"
for f in Maintainer Homepage Section; do [ -n "$(field "$f")" ] || fail "no $f"; done
[ "$(field Description | wc -l)" -gt 3 ] || fail "no long description"
# Names only; libqt6widgets6 shows that the libraries were computed from the binary.
depends=" $(field Depends | sed 's/([^)]*)//g; s/[ ,|]\+/ /g') "
for p in fonts-ipafont-gothic libqt6printsupport6 qt6-translations-l10n libqt6widgets6 libqt6gui6 libc6; do
  [[ $depends == *" $p "* ]] || fail "Depends lacks $p: $(field Depends)"
done
[ "$(field Recommends)" = cups ] || fail "Recommends: $(field Recommends)"

echo "== files"
dpkg-deb -x "$deb" "$work/root"
r=$work/root
for f in usr/bin/vorinth \
         usr/share/applications/$id.desktop \
         usr/share/metainfo/$id.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/$id.svg \
         usr/share/man/man1/vorinth.1.gz \
         usr/share/fontconfig/conf.avail/65-vorinth-fonts.conf \
         usr/share/doc/vorinth/copyright usr/share/doc/vorinth/changelog.gz; do
  [ -s "$r/$f" ] || fail "missing /$f"
done
link=$(readlink "$r/etc/fonts/conf.d/65-vorinth-fonts.conf" || true)
[ "$link" = /usr/share/fontconfig/conf.avail/65-vorinth-fonts.conf ] || fail "font alias link points to '$link'"
# Width and height from the PNG header.
for size in 48 256; do
  png=$r/usr/share/icons/hicolor/${size}x${size}/apps/$id.png
  dims=$(od -An -tu1 -j16 -N8 "$png" 2>/dev/null | awk '{print $3*256+$4 "x" $7*256+$8}')
  [ "$dims" = "${size}x${size}" ] || fail "icon ${size}px is '$dims'"
done
# Stripping must keep the version record the about box reads.
recorded=$(tr '\0' '\n' < "$r/usr/bin/vorinth" | grep -A1 -x '\\StringFileInfo\\041103A4\\FileVersion' | tail -1)
[ "$recorded" = "$version" ] || fail "the binary's version record says '$recorded'"

echo "== desktop entry"
desktop=$r/usr/share/applications/$id.desktop
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate failed"
echo "$out"
! grep -qE "error:|warning:" <<< "$out" || fail "desktop-file-validate complains"

echo "== AppStream metainfo"
meta=$r/usr/share/metainfo/$id.metainfo.xml
appstreamcli validate --no-net "$meta" || fail "appstreamcli validate failed"
# Desktops group windows by these: the entry's file name, its WM class, the metainfo ids.
grep -q "<id>$id</id>" "$meta" || fail "metainfo id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$meta" || fail "metainfo launchable"
grep -qx "StartupWMClass=$id" "$desktop" || fail "StartupWMClass is not $id"
grep -qx "Icon=$id" "$desktop" || fail "Icon is not $id"
grep -q "<release version=\"$version\"" "$meta" || fail "metainfo has no release $version"
grep -q "<screenshot type=\"default\">" "$meta" || fail "metainfo has no screenshot"

echo "== manual page"
man1=$r/usr/share/man/man1/vorinth.1.gz
warnings=$(LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l "$man1" 2>&1 > /dev/null)
[ -z "$warnings" ] || fail "man warns: $warnings"
text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$man1" 2>/dev/null)
# Every option the program's own help names, so the manual cannot fall behind the command line.
options=$(env -u DISPLAY "$r/usr/bin/vorinth" --help | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u)
[ "$(wc -l <<< "$options")" -ge 10 ] || fail "--help names too few options: $options"
for opt in $options; do
  grep -qE -- "^ +$opt( |$)" <<< "$text" || fail "manual page does not describe $opt"
done
for section in SYNOPSIS OPTIONS "EXIT STATUS" FILES EXAMPLES; do
  grep -qx "$section" <<< "$text" || fail "manual page has no $section"
done

echo "== lintian"
lint_rc=0
lint=$(lintian --fail-on error,warning --display-info "$deb" 2>&1) || lint_rc=$?
grep -v "running with root privileges" <<< "$lint" || true
[ $lint_rc = 0 ] || fail "lintian reports errors or warnings"

[ $failed = 0 ] && echo "package checks passed"
exit $failed
