#!/usr/bin/env bash
# The product executable itself (not its test-hooks twin), in a virtual display
# (run under xvfb-run by CTest):
#   product_start_test.sh <qimo-erp-desktop> <x11 close tool> <build.env> <work folder>
# The page's silent update check at start must reach the update server named by
# the built-in endpoint. A recording proxy on loopback (the HTTPS client takes
# it from https_proxy) sees the tunnel the updater asks for; the test-hooks
# variables, which the product must ignore, point elsewhere.
set -euo pipefail
shell_bin=$1 x11_close=$2 build_env=$3 work=$4
title='QIMO ERP — نظام إدارة المطبعة والورشة'

endpoint=$(sed -n 's/^QIMO_UPDATE_ENDPOINT=//p' "$build_env")
host_port=$(python3 -c 'import sys, urllib.parse; u = urllib.parse.urlsplit(sys.argv[1]); print(f"{u.hostname}:{u.port or 443}")' "$endpoint")

rm -rf "$work" && mkdir -p "$work/run"
export XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
export WEBKIT_DISABLE_COMPOSITING_MODE=1
cd "$work/run"  # no backend below this working directory

pids_to_end=()
cleanup() { for pid in "${pids_to_end[@]}"; do kill -9 "$pid" 2>/dev/null || true; done; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; for f in "$work"/*.out "$work"/*.log; do [ -e "$f" ] && { echo "--- $f"; cat "$f"; }; done; exit 1; }

# The proxy writes the first line of every request it gets, then refuses it.
python3 -u - "$work/proxy.log" > "$work/proxy.out" 2>&1 <<'PY' &
import socket, sys
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(8)
print("port", server.getsockname()[1], flush=True)
while True:
    connection, _ = server.accept()
    with connection:
        data = connection.recv(4096).decode("latin-1")
        with open(sys.argv[1], "a") as log:
            log.write(data.split("\r\n")[0] + "\n")
        connection.sendall(b"HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n")
PY
pids_to_end+=($!)
for _ in $(seq 100); do grep -q '^port ' "$work/proxy.out" 2>/dev/null && break; sleep 0.1; done
proxy_port=$(sed -n 's/^port //p' "$work/proxy.out")
[ -n "$proxy_port" ] || fail 'the recording proxy did not start'

https_proxy="http://127.0.0.1:$proxy_port" HTTPS_PROXY="http://127.0.0.1:$proxy_port" no_proxy= NO_PROXY= \
  QIMO_TEST_UPDATE_ENDPOINT='https://127.0.0.1:9/latest.json' QIMO_SHELL_PROBE="$work/missing.js" \
  "$shell_bin" > "$work/shell.out" 2>&1 &
shell_pid=$!
pids_to_end+=("$shell_pid")

for _ in $(seq 600); do
  grep -qF "CONNECT $host_port " "$work/proxy.log" 2>/dev/null && break
  kill -0 "$shell_pid" 2>/dev/null || fail 'the shell ended before its update check'
  sleep 0.1
done
grep -qF "CONNECT $host_port " "$work/proxy.log" 2>/dev/null ||
  fail "the update check did not ask for $host_port (the built-in endpoint $endpoint)"
# (The test-hooks endpoint must not be the one asked.)
if grep -qF '127.0.0.1:9' "$work/proxy.log"; then fail 'the product took the test-hooks endpoint'; fi

"$x11_close" "$title" >/dev/null || fail 'no window to close'
for _ in $(seq 100); do kill -0 "$shell_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$shell_pid" 2>/dev/null; then fail 'the shell did not end when its window closed'; fi
wait "$shell_pid" || fail "the shell ended with status $?"
echo "ok: the product's update check asked for $host_port"
