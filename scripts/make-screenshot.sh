#!/usr/bin/env bash
# Remakes docs/korven.png: Korven at 1024×768 with the demo card file listed and the record form
# of a card open, on a private X server. Needs xvfb, xdotool and imagemagick (Debian packages).
#   scripts/make-screenshot.sh [BUILD_DIRECTORY]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
out=$PWD/docs/korven.png
for tool in xvfb-run xdotool import dbus-run-session; do
  command -v "$tool" >/dev/null || { echo "make-screenshot: $tool fehlt" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export COUNTRY=049
"$build/src/korvendb" demo "$work" >/dev/null
"$build/src/shell/korven-layout" "$work" "$work/adressen.dbf"
xvfb-run -a -s "-screen 0 1024x768x24" dbus-run-session -- bash -c '
  set -eu
  cd "$1"
  KORVEN_WINDIR="$1" "$2/src/app/korven" >/dev/null 2>&1 &
  pid=$!
  sleep 6
  xdotool key --clearmodifiers alt+s a    # Suche › Alle Datensätze zeigen
  sleep 2
  xdotool mousemove 520 136 click --repeat 2 --delay 80 1   # the record form of the third card
  sleep 2
  import -window root "$3"
  kill "$pid"' _ "$work" "$build" "$out"
echo "make-screenshot: $out"
