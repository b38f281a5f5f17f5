#!/usr/bin/env bash
# Installs the Debian packages Korven needs, by purpose. Safe to run again.
#
#   bash scripts/install-deps.sh                 build and run the program (the same as "build")
#   bash scripts/install-deps.sh build test      and everything the test suite uses
#   bash scripts/install-deps.sh fuzz            clang and libFuzzer for the fuzz targets
#   bash scripts/install-deps.sh bench           the peer of the benchmark scripts (sqlite3) and bc
#   bash scripts/install-deps.sh desktop         trying the program by hand: a private X server,
#                                                screenshots, key strokes, a pseudo-terminal modem
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

build=(build-essential cmake ninja-build pkg-config
       qt6-base-dev qt6-base-dev-tools libxcb1-dev qt6-serialport-dev libqt6svg6-dev qt6-svg-dev libgl-dev
       libgtest-dev libgmock-dev googletest libbenchmark-dev libsqlite3-dev
       fonts-dejavu-core qt6-translations-l10n
       libexpat1-dev qtkeychain-qt6-dev)
# What the tests start or read the results with: a session bus and gdbus, an X server for the
# sibling windows, PDF text, desktop entries, and the independent readers of what Korven writes
# (dbfread, LibreOffice Calc for tables and Writer for the letters, the calendar reader), and a
# CardDAV server for the sync (radicale, with htpasswd for its user files, openssl for its test
# certificate), and unzip to read the letters' ODT.
test=(dbus libglib2.0-bin xvfb poppler-utils desktop-file-utils
      python3 python3-dbfread python3-icalendar libreoffice-calc-nogui libreoffice-writer-nogui
      libreoffice-base-drivers radicale apache2-utils openssl unzip)
fuzz=(clang libfuzzer-14-dev libclang-rt-14-dev)
bench=(sqlite3 bc)
desktop=(xvfb xauth x11-apps imagemagick xdotool dbus-x11 socat)

purposes=("$@")
[ ${#purposes[@]} -gt 0 ] || purposes=(build)
PKGS=()
for purpose in "${purposes[@]}"; do
  case "$purpose" in
    build) PKGS+=("${build[@]}") ;;
    test) PKGS+=("${test[@]}") ;;
    fuzz) PKGS+=("${fuzz[@]}") ;;
    bench) PKGS+=("${bench[@]}") ;;
    desktop) PKGS+=("${desktop[@]}") ;;
    *) echo "install-deps: unbekannter Zweck \"$purpose\" (build, test, fuzz, bench, desktop)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
