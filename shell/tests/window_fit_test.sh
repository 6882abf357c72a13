#!/usr/bin/env bash
# The window on a 1366×768 screen (run under xvfb-run by CTest):
#   window_fit_test.sh <qimo-erp-desktop-testhooks> <fake backend> <x11 close tool> <work folder>
# It opens at 1280×720, centred, inside the screen; closed, it keeps its place,
# and the next start opens where it was left.
set -euo pipefail
shell_bin=$1 fake_backend=$2 x11_close=$3 work=$4
title='QIMO ERP — نظام إدارة المطبعة والورشة'
backend_name=qimo-backend-x86_64-pc-windows-msvc.exe

rm -rf "$work" && mkdir -p "$work/run/shell/binaries"
cp "$fake_backend" "$work/run/shell/binaries/$backend_name"
export XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
export QIMO_TEST_RECORD="$work/record.txt" WEBKIT_DISABLE_COMPOSITING_MODE=1
cd "$work/run"
backend_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
export QIMO_TEST_BACKEND_PORT=$backend_port QIMO_TEST_BIND=1
state="$XDG_DATA_HOME/com.qimo.erp/window-state"

pids_to_end=()
cleanup() { for pid in "${pids_to_end[@]}"; do kill -9 "$pid" 2>/dev/null || true; done; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; for f in "$work"/*.out; do echo "--- $f"; cat "$f"; done; exit 1; }

cat > "$work/probe.js" <<'JS'
window.addEventListener('load', () => {
  window.webkit.messageHandlers.qimoProbe.postMessage(
    JSON.stringify({ print: 'size ' + innerWidth + 'x' + innerHeight + ' screen ' + screen.width + 'x' + screen.height }));
});
JS

# run <name>: starts the shell, waits for its size line, closes the window as a user would.
run() {
  QIMO_SHELL_PROBE="$work/probe.js" "$shell_bin" > "$work/$1.out" 2>&1 &
  local pid=$!
  pids_to_end+=("$pid")
  for _ in $(seq 600); do grep -qF '[probe] size ' "$work/$1.out" 2>/dev/null && break; sleep 0.1; done
  grep -qF '[probe] size ' "$work/$1.out" || fail "no size line in $1"
  "$x11_close" "$title" > /dev/null || fail 'no window to close'
  wait "$pid" || fail "the shell ended with status $?"
  local backend
  backend=$(grep -o 'spawned successfully (PID: [0-9]*)' "$work/$1.out" | grep -o '[0-9]*' | head -1)
  [ -n "$backend" ] && pids_to_end+=("$backend")
  return 0
}

run first
grep -qF '[probe] size 1280x720 screen 1366x768' "$work/first.out" || fail 'the first opening is not 1280x720 on a 1366x768 screen'
[ -f "$state" ] || fail 'the window kept no place'
[ "$(cat "$state")" = '43 24 1280 720 0' ] || fail "kept '$(cat "$state")', not the centred 1280x720"

# As if the user had moved and resized it before closing.
echo '30 20 1300 730 0' > "$state"
run second
grep -qF '[probe] size 1300x730 ' "$work/second.out" || fail 'the second start did not reopen at the kept size'
[ "$(cat "$state")" = '30 20 1300 730 0' ] || fail "reopened elsewhere: '$(cat "$state")'"
echo 'ok: 1280x720 centred on 1366x768, and reopened where it was left'
