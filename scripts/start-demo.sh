#!/bin/sh
# Creates the sample card file demo/adressen.dbf (once) and shows it.
set -eu
cd "$(dirname "$0")/.."
KORVENDB=build/src/korvendb
if [ ! -x "$KORVENDB" ]; then
  echo "start-demo: $KORVENDB fehlt; bitte zuerst bauen (cmake --build build)." >&2
  exit 1
fi
if [ ! -e demo/adressen.dbf ]; then
  "$KORVENDB" demo demo
fi
# Until the main window exists, show the card file on the terminal.
"$KORVENDB" info demo/adressen.dbf
echo
"$KORVENDB" dump demo/adressen.dbf | head -n 10
