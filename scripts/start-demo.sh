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
# Korven reopens the card-file windows its layout file names.
if [ ! -e demo/KV.CFG ]; then
  build/src/shell/korven-layout demo demo/adressen.dbf
fi
"$KORVENDB" info demo/adressen.dbf | head -n 5
exec scripts/korven-at.sh demo "$PWD/build"
