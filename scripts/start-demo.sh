#!/bin/sh
# Creates the sample card file demo/adressen.dbf (once) and starts Korven in demo/.
set -eu
cd "$(dirname "$0")/.."
# The sample addresses are German: German dates unless the caller chose a country.
export COUNTRY="${COUNTRY:-049}"
KORVENDB=build/src/korvendb
if [ ! -x "$KORVENDB" ]; then
  echo "start-demo: $KORVENDB fehlt; bitte zuerst bauen (cmake --build build)." >&2
  exit 1
fi
if [ ! -e demo/adressen.dbf ]; then
  "$KORVENDB" demo demo
fi
# Korven reopens the card-file windows its layout file names, by their full paths. A demo
# folder that was copied or moved names the card file where it was: it gets a layout that names
# its own card file (relative to demo/, as Korven starts there), so the copy never edits the
# original. A layout that names this folder's card file keeps the user's window places.
if ! grep -qaF "$(pwd -P)/demo/adressen.dbf" demo/KV.CFG 2>/dev/null; then
  build/src/shell/korven-layout demo adressen.dbf
fi
"$KORVENDB" info demo/adressen.dbf | head -n 5
exec scripts/korven-at.sh demo "$PWD/build"
