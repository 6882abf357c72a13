#!/usr/bin/env bash
# Makes (once) a headless wine64 prefix, then runs a command with WINEPREFIX set
# to it; ends the prefix's wineserver afterwards.
# usage: with-wine-prefix.sh <wine64> <prefix folder> <command> [arguments...]
set -uo pipefail
wine=$1 prefix=$2
shift 2
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
if [ ! -f "$prefix/.qimo-ready" ]; then
  rm -rf "$prefix"
  if ! "$wine" wineboot --init >"$prefix.boot.log" 2>&1 || [ ! -d "$prefix/drive_c/windows" ]; then
    tail -n 5 "$prefix.boot.log" >&2
    echo "windows: wine cannot make a prefix here (see $prefix.boot.log)" >&2
    exit 1
  fi
  # The first boot leaves its desktop running without a display for a few seconds; a program
  # started under xvfb-run meanwhile would join that desktop and could open no window.
  "$(dirname "$wine")/wineserver" -w 2>/dev/null || wineserver -w 2>/dev/null
  touch "$prefix/.qimo-ready"
fi
flock -u 9

"$@"
status=$?
"$(dirname "$wine")/wineserver" -k 2>/dev/null || wineserver -k 2>/dev/null
exit $status
