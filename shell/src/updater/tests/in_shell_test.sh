#!/usr/bin/env bash
# The updater's commands inside the real shell, called by a page script through the bridge
# (run under xvfb-run by CTest; the shell's test-hooks build runs the QIMO_SHELL_PROBE script):
#   in_shell_test.sh <qimo-erp-desktop-testhooks> <fake backend> <work folder>
# Nothing here reaches the network: the calls name an update the shell never offered.
set -euo pipefail
shell_bin=$1 fake_backend=$2 work=$3

rm -rf "$work" && mkdir -p "$work/run/shell/binaries"
cp "$fake_backend" "$work/run/shell/binaries/qimo-backend-x86_64-pc-windows-msvc.exe"
export XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" QIMO_TEST_RECORD="$work/record.txt"
export WEBKIT_DISABLE_COMPOSITING_MODE=1
# The stand-in backend's own port, never a service someone runs on the real one.
export QIMO_TEST_BACKEND_PORT=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cd "$work/run"

cat > "$work/probe.js" <<'JS'
const say = (text) => window.webkit.messageHandlers.qimoProbe.postMessage(JSON.stringify({ print: String(text) }));
const outcome = (promise) => promise.then((v) => 'ok ' + JSON.stringify(v), (e) => 'rejected ' + e.message);
window.addEventListener('load', async () => {
  const ipc = window.__QIMO_IPC__;
  try {
    const channel = ipc.channel(() => say('unexpected progress'));
    say('install ' + await outcome(ipc.invoke('updater_install', { rid: 999 })));
    say('download ' + await outcome(ipc.invoke('updater_download', { rid: 999, onEvent: channel })));
    say('both ' + await outcome(ipc.invoke('updater_download_and_install', { rid: 999, onEvent: channel })));
  } catch (error) {
    say('probe-error ' + error.message);
  }
  say('done');
  await ipc.invoke('process_exit', { code: 0 });
});
JS

out="$work/shell.out"
set +e
QIMO_SHELL_PROBE="$work/probe.js" timeout 120 "$shell_bin" > "$out" 2>&1
status=$?
set -e
backend=$(grep -o 'spawned successfully (PID: [0-9]*)' "$out" | grep -o '[0-9]*' || true)
[ -n "$backend" ] && kill -9 "$backend" 2>/dev/null || true

fail() { echo "FAIL: $*"; cat "$out"; exit 1; }
[ "$status" = 0 ] || fail "shell exit status $status"
grep -qF '[probe] install rejected resource id 999 is invalid' "$out" || fail 'updater_install'
grep -qF '[probe] download rejected resource id 999 is invalid' "$out" || fail 'updater_download'
grep -qF '[probe] both rejected resource id 999 is invalid' "$out" || fail 'updater_download_and_install'
grep -qF '[probe] done' "$out" || fail 'probe did not finish'
echo "updater in-shell test passed"
