#!/usr/bin/env bash
# Runs a mingw-built test program under wine, headless, in a wine prefix of the build folder.
# usage: run_under_wine.sh <wine64 or empty> <prefix folder> <program.exe> [arguments...]
# Exits 77 (the tests' skip code) only when wine cannot start at all.
set -uo pipefail
wine=$1 prefix=$2
shift 2

skip() {
  echo "win32: wine cannot start here ($1); the Win32 test is skipped" >&2
  exit 77
}
[ -n "$wine" ] && [ -x "$wine" ] || skip "wine64 is not installed"

export WINEPREFIX=$prefix WINEDEBUG=-all
# No Mono or Gecko download prompt when the prefix is created.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

# The first test creates the prefix; the others wait for it.
mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
if [ ! -f "$prefix/.qimo-ready" ]; then
  rm -rf "$prefix"
  log=$prefix.boot.log
  if ! "$wine" wineboot --init >"$log" 2>&1 || [ ! -d "$prefix/drive_c/windows" ]; then
    tail -n 5 "$log" >&2
    skip "wineboot failed, see $log"
  fi
  touch "$prefix/.qimo-ready"
fi
flock -u 9

"$wine" "$@"
