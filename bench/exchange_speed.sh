#!/usr/bin/env bash
# Export and import speed beside the peers, in one run on 100,000 sample cards:
#   export to delimited text and to dBase  vs  ogr2ogr converting the same table to CSV
#   import of the 100,000 delimited records (keeping .idl and .i1)  vs  sqlite3's .import of
#   the same file into a table with 2 indexes.
# Whole processes are timed; every figure is a ratio. Usage: bench/exchange_speed.sh [BUILD] [COUNT]
set -euo pipefail
build=${1:-build}
count=${2:-100000}
K="$(cd "$build" && pwd)/src/korvendb"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export COUNTRY=049
now() { date +%s.%N; }
time_of() { local t0; t0=$(now); "$@" >/dev/null 2>&1; echo "$(now) - $t0" | bc; }

"$K" demo d "$count" >/dev/null
text=$(time_of "$K" export d/adressen.dbf out.txt)
dbf=$(time_of "$K" export d/adressen.dbf out.dbf)
ogr=$(time_of ogr2ogr -f CSV ogr.csv d/adressen.dbf)

# The import source: the text export's records, ";" between values, one header line.
"$K" create n.dbf >/dev/null
imp=$(time_of "$K" import n.dbf out.txt)
"$K" check n.dbf >/dev/null
# The same file for SQLite: the header line and ";" as separator, 32 columns.
tr -d '\032' < out.txt | tail -n +2 > rows.csv
cols=$(head -1 out.txt | tr ',' '\n' | awk '{printf "%sc%d TEXT", (NR>1?",":""), NR}')
sqlite3 s.db "CREATE TABLE t($cols); CREATE INDEX i1 ON t(c1); CREATE INDEX i2 ON t(c10);"
sql=$(time_of sqlite3 s.db -cmd ".separator ;" ".import rows.csv t")

printf 'Karten: %d\n' "$count"
printf 'Export Text:  %.2f s   dBase: %.2f s   ogr2ogr -> CSV: %.2f s\n' "$text" "$dbf" "$ogr"
printf '  Verhältnis Text/ogr2ogr: %.2f   dBase/ogr2ogr: %.2f\n' "$(echo "$text / $ogr" | bc -l)" "$(echo "$dbf / $ogr" | bc -l)"
printf 'Import (.idl, .i1): %.2f s   sqlite3 .import (2 Indexe): %.2f s   Verhältnis: %.2f\n' \
  "$imp" "$sql" "$(echo "$imp / $sql" | bc -l)"
