#!/usr/bin/env bash
# `cmake --install` into a fresh prefix puts every program and what they ship in place, and the
# installed programs find it there: korvendb exports through the shipped DRIVER formats.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/korven bin/korvendb bin/korven-install share/korven/Modem.txt share/korven/DRIVER/ASCII1.edr \
         share/korven/DRIVER/CSV.edr share/man/man1/korvendb.1 share/doc/korven/korven.html; do
  [ -e "$prefix/$f" ] || { echo "fehlt nach der Installation: $f" >&2; exit 1; }
done
ls "$prefix"/share/korven/DRIVER/*.PDR >/dev/null 2>&1 || { echo "keine Druckformate in share/korven/DRIVER" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$prefix" "$work"' EXIT
cd "$work"
export COUNTRY=049
"$prefix/bin/korvendb" demo "$work" 20 >/dev/null
"$prefix/bin/korvendb" export "$work/adressen.dbf" --format ASCII1.edr "$work/out.txt" >/dev/null
[ "$(wc -l < "$work/out.txt")" -ge 20 ] || { echo "der Export über das installierte Format ASCII1 fehlt" >&2; exit 1; }
echo "installiert und benutzbar: $prefix"
