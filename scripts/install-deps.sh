#!/usr/bin/env bash
# Installs the Debian packages that building and testing Korven need. Safe to run again.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
PKGS=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libxcb1-dev qt6-serialport-dev libqt6svg6-dev qt6-svg-dev libgl-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev libsqlite3-dev
  python3 python3-dbfread python3-icalendar
  xvfb xauth x11-apps imagemagick dbus dbus-x11 libglib2.0-bin socat
  clang libfuzzer-14-dev
  fonts-dejavu-core qt6-translations-l10n
  desktop-file-utils poppler-utils
  libreoffice-calc-nogui libreoffice-base-drivers
  gdal-bin
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
