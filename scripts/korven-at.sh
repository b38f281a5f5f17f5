#!/usr/bin/env bash
# Starts korven in a given directory: korven works in the directory it starts in (KV.CFG,
# Error.txt and the record clipboard ZA1/ZB1 live there).
#   scripts/korven-at.sh DIRECTORY [BUILD_DIRECTORY]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
dir=${1:?usage: korven-at.sh DIRECTORY [BUILD_DIRECTORY]}
build=${2:-${KORVEN_BUILD:-$here/build}}
exe="$build/src/app/korven"
if [ ! -x "$exe" ]; then
  echo "korven-at.sh: $exe not found; build first (cmake --build $build --target korven)" >&2
  exit 1
fi
mkdir -p "$dir"
cd "$dir"
exec "$exe"
