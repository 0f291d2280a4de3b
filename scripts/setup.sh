#!/usr/bin/env bash
# Installs the Debian packages Vorinth needs (only those missing) and its font aliases.
# Safe to run again: with everything in place it changes nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake g++ make pkg-config libglib2.0-dev
  qt6-base-dev qt6-qpa-plugins libgl-dev qt6-translations-l10n qt6-l10n-tools
  libgtest-dev libgmock-dev libbenchmark-dev
  cups printer-driver-cups-pdf poppler-utils
  xvfb xauth imagemagick libx11-dev libxcb1-dev
  openbox xdotool x11-utils weston qt6-wayland
  libcups2-dev cups-filters ghostscript
  fonts-ipafont-gothic fonts-liberation2 fontconfig
  dpkg-dev librsvg2-bin desktop-file-utils appstream lintian mmdebstrap zstd
  zlib1g-dev libpng-dev clang-format
  locales libdxflib-dev python3-ezdxf
)

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
    --no-install-recommends "${missing[@]}"
fi

# The windows ask for the Japanese Windows UI fonts by name; map them to the IPA fonts.
conf=/etc/fonts/conf.d/65-vorinth-fonts.conf
if ! cmp -s data/65-vorinth-fonts.conf "$conf"; then
  "${sudo[@]}" install -m 644 data/65-vorinth-fonts.conf "$conf"
  fc-cache -f >/dev/null 2>&1 || true
fi
