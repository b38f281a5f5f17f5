#!/usr/bin/env bash
# Export and import speed beside SQLite, in one run on the same rows (100,000 sample cards):
#   CSV export of the card file            vs  sqlite3's CSV output of the same rows
#   CSV import into an empty card file     vs  sqlite3's .import of the same file into an
#   (with its two default indexes)             empty table with two indexes
# Whole processes are timed, each side RUNS times in turn (A B A B ...); every figure is the
# median of the pair-by-pair ratios, so a machine whose speed drifts still compares fairly.
# Needs sqlite3 (scripts/install-deps.sh bench).
# Usage: bench/exchange_speed.sh [BUILD] [COUNT] [RUNS]
set -euo pipefail
build=${1:-build}
count=${2:-100000}
runs=${3:-5}
K="$(cd "$build" && pwd)/src/korvendb"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export COUNTRY=049

# Seconds a command takes, as a whole process (its output thrown away).
seconds() {
  local t0 t1
  t0=$(date +%s%N)
  "$@" >/dev/null 2>&1
  t1=$(date +%s%N)
  echo "scale=4; ($t1 - $t0) / 1000000000" | bc
}
median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

"$K" demo d "$count" >/dev/null
"$K" export d/adressen.dbf rows.csv >/dev/null
mkdir empty
"$K" create empty/k.dbf >/dev/null
cols=$(head -1 rows.csv | tr ',' '\n' | awk '{printf "%sc%d TEXT", (NR > 1 ? "," : ""), NR}')
sqlite3 empty.db "CREATE TABLE t($cols); CREATE INDEX i1 ON t(c1); CREATE INDEX i2 ON t(c10);"
cp empty.db full.db
sqlite3 full.db -cmd ".mode csv" ".import --skip 1 rows.csv t"

import_korven() { rm -rf w && cp -r empty w && "$K" import w/k.dbf rows.csv; }
import_sqlite() { cp empty.db s.db && sqlite3 s.db -cmd ".mode csv" ".import --skip 1 rows.csv t"; }
export_korven() { "$K" export d/adressen.dbf out.csv; }
export_sqlite() { sqlite3 -csv -header full.db "SELECT * FROM t" >out-sqlite.csv; }

import_korven >/dev/null 2>&1
"$K" check w/k.dbf >/dev/null
imp=() exp=()
for _ in $(seq "$runs"); do
  a=$(seconds import_korven); b=$(seconds import_sqlite)
  imp+=("$(echo "scale=4; $a / $b" | bc)")
  a=$(seconds export_korven); b=$(seconds export_sqlite)
  exp+=("$(echo "scale=4; $a / $b" | bc)")
done
printf 'Karten: %d, je %d Läufe\n' "$count" "$runs"
printf 'Import CSV (.idl, .i1) / sqlite3 .import (2 Indexe): Median %s (%s)\n' \
  "$(printf '%s\n' "${imp[@]}" | median)" "${imp[*]}"
printf 'Export CSV / sqlite3 CSV-Ausgabe:                   Median %s (%s)\n' \
  "$(printf '%s\n' "${exp[@]}" | median)" "${exp[*]}"
