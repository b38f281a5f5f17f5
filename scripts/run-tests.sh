#!/usr/bin/env bash
# Runs every test of a build directory; widget tests draw offscreen inside a private D-Bus session.
set -euo pipefail
BUILD=${1:-build}
export QT_QPA_PLATFORM=offscreen
if command -v dbus-run-session >/dev/null 2>&1; then
  exec dbus-run-session -- ctest --test-dir "$BUILD" --output-on-failure -j2 --timeout 300
fi
exec ctest --test-dir "$BUILD" --output-on-failure -j2 --timeout 300
