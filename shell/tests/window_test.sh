#!/usr/bin/env bash
# The real shell in a virtual display (run under xvfb-run by CTest):
#   window_test.sh <qimo-erp-desktop-testhooks> <fake backend> <x11 close tool> <work folder>
# A helper stands in for the backend at shell/binaries/ below the working
# directory; a probe script (the test-hooks build only) reports from inside the page.
set -euo pipefail
shell_bin=$1 fake_backend=$2 x11_close=$3 work=$4
title='QIMO ERP — نظام إدارة المطبعة والورشة'
backend_name=qimo-backend-x86_64-pc-windows-msvc.exe

rm -rf "$work" && mkdir -p "$work/run/shell/binaries"
cp "$fake_backend" "$work/run/shell/binaries/$backend_name"
export XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
export QIMO_TEST_RECORD="$work/record.txt"
export WEBKIT_DISABLE_COMPOSITING_MODE=1
cd "$work/run"

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
# The stand-in backend listens on a port of its own (the test-hooks build takes it) and answers
# as the service does; a second one on the same port would end at once.
backend_port=$(free_port)
export QIMO_TEST_BACKEND_PORT=$backend_port QIMO_TEST_BIND=1

pids_to_end=()
cleanup() { for pid in "${pids_to_end[@]}"; do kill -9 "$pid" 2>/dev/null || true; done; }
trap cleanup EXIT

fail() { echo "FAIL: $*"; for f in "$work"/*.out; do echo "--- $f"; cat "$f"; done; exit 1; }

# wait_for <file> <text>: until the file has a line containing the text (60 s).
wait_for() {
  for _ in $(seq 600); do grep -qF -- "$2" "$1" 2>/dev/null && return 0; sleep 0.1; done
  fail "no '$2' in $1"
}

# probe <name> <body>: a page script with say() and snapshot() helpers.
probe() {
  cat > "$work/$1.js" <<JS
const post = (m) => window.webkit.messageHandlers.qimoProbe.postMessage(JSON.stringify(m));
const say = (text) => post({ print: String(text) });
const snapshot = (path) => post({ snapshot: path });
const ipc = () => window.__QIMO_IPC__;
const openDb = () => new Promise((resolve, reject) => {
  const request = indexedDB.open('qimo_probe_db', 1);
  request.onupgradeneeded = () => request.result.createObjectStore('kv');
  request.onsuccess = () => resolve(request.result);
  request.onerror = () => reject(request.error);
});
const idb = async (mode, work) => {
  const db = await openDb();
  return new Promise((resolve, reject) => {
    const tx = db.transaction('kv', mode);
    const result = work(tx.objectStore('kv'));
    tx.oncomplete = () => resolve(result.result);
    tx.onerror = () => reject(tx.error);
  });
};
window.addEventListener('load', async () => {
  try { $2 } catch (error) { say('probe-error ' + error.message); }
});
JS
}

# start <name>: runs the shell with probe <name>, output in <name>.out.
start() {
  QIMO_SHELL_PROBE="$work/$1.js" "$shell_bin" > "$work/$1.out" 2>&1 &
  shell_pid=$!
}

backend_pid() { grep -o 'spawned successfully (PID: [0-9]*)' "$1" | grep -o '[0-9]*' | sed -n "${2:-1}p"; }
alive() { kill -0 "$1" 2>/dev/null && ! grep -q '^State:.*Z' "/proc/$1/status" 2>/dev/null; }

# A loopback web server on another port than the service's: the page's policy must refuse it
# although it answers.
other_port=$(free_port)
python3 -m http.server --bind 127.0.0.1 "$other_port" > "$work/other-server.log" 2>&1 &
pids_to_end+=($!)
for _ in $(seq 100); do curl -s -o /dev/null "http://127.0.0.1:$other_port/" && break; sleep 0.1; done
curl -s -o /dev/null "http://127.0.0.1:$other_port/" || fail 'the loopback server did not answer'
: > "$work/other-server.log"

# Bridge messages no bridge would send, and the sandboxed frame posting its own.
bad_posts="[
  'not json', '', '[1,2]', '\"text\"', '{\"id\":1}', '{\"command\":\"get_backend_status\"}',
  JSON.stringify({ id: 'x', command: 'get_backend_status' }),
  JSON.stringify({ id: 1, command: 'get_backend_status', token: 12345 }),
  JSON.stringify({ id: 2, command: 'process_exit', args: { code: 5 }, token: { a: 1 } }),
  JSON.stringify({ id: 3, command: 'process_exit', args: [5] }),
  '['.repeat(100000) + ']'.repeat(100000),
  JSON.stringify({ id: 4, command: 'get_backend_status', args: { x: 'y'.repeat(3000000) } }),
]"
bad_values="[42, null, { id: 5, command: 'process_exit' }, [1], true]"

# 1. First run: the page, the bridge, the policy, storage; WM close ends the backend.
probe first "
  document.addEventListener('securitypolicyviolation', (e) => say('csp-blocked ' + e.blockedURI));
  const handler = window.webkit.messageHandlers.qimo;
  const texts = $bad_posts, values = $bad_values;
  for (const text of texts) handler.postMessage(text);
  for (const value of values) handler.postMessage(value);
  const frameDone = new Promise((resolve) => window.addEventListener('message', (e) => {
    if (String(e.data).startsWith('frame-')) resolve(e.data);
  }));
  const frame = document.createElement('iframe');
  frame.setAttribute('sandbox', 'allow-scripts');
  frame.srcdoc = '<script>addEventListener(\"message\", (e) => {' +
    'const h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.qimo;' +
    'if (h) { for (const t of e.data.texts) h.postMessage(t); for (const v of e.data.values) h.postMessage(v);' +
    'h.postMessage(JSON.stringify({ id: 6, command: \"process_exit\", args: { code: 6 }, token: \"guess\" })); }' +
    'parent.postMessage(h ? \"frame-posted\" : \"frame-no-handler\", \"*\"); });</scr' + 'ipt>';
  frame.onload = () => frame.contentWindow.postMessage({ texts, values }, '*');
  document.body.appendChild(frame);
  say('frame ' + await frameDone);
  say('status-after-bad ' + JSON.stringify(await ipc().invoke('get_backend_status')));
  say('open ' + window.open('https://example.org/'));
  const otherPort = await fetch('http://127.0.0.1:$other_port/').then(() => 'reached', () => 'refused');
  say('other-port ' + otherPort);
  say('bridge ' + typeof ipc());
  say('status ' + JSON.stringify(await ipc().invoke('get_backend_status')));
  await ipc().invoke('no_such_command').catch((e) => say('unknown ' + e.message));
  // A post that did not come through the bridge is refused the granted sets.
  window.webkit.messageHandlers.qimo.postMessage(JSON.stringify({ id: 9999, command: 'process_exit', args: { code: 5 } }));
  say('root ' + (document.getElementById('root').childElementCount > 0) + ' ' + document.dir + ' ' + document.documentElement.lang);
  say('size ' + innerWidth + 'x' + innerHeight);
  await fetch('https://example.org/').catch(() => say('fetch-refused'));
  localStorage.setItem('qimo_probe', 'kept');
  await idb('readwrite', (store) => store.put('kept', 'probe'));
  say('stored');
  // A script sending the page away: refused, the client stays.
  location.href = 'https://example.org/';
  setTimeout(() => {
    say('still-home ' + location.href);
    snapshot('$work/window.png');
  }, 500);
"
start first
wait_for "$work/first.out" '[probe] snapshot saved'
out="$work/first.out"
grep -qF '[probe] bridge object' "$out" || fail 'no bridge object'
grep -qF '[probe] status "RUNNING"' "$out" || fail 'get_backend_status'
grep -qF '[probe] unknown unknown command: no_such_command' "$out" || fail 'unknown command not rejected'
grep -qF '[probe] root true rtl ar' "$out" || fail 'root page not rendered'
grep -qF '[probe] size 1440x900' "$out" || fail 'window size'
grep -qF '[probe] fetch-refused' "$out" || fail 'policy let a foreign fetch through'
# The policy's own refusal, not a network that happens to be missing.
grep -qF '[probe] csp-blocked https://example.org' "$out" || fail 'the policy did not refuse a foreign fetch'
grep -qF "[probe] csp-blocked http://127.0.0.1:$other_port" "$out" || fail 'the policy did not refuse another loopback port'
grep -qF '[probe] other-port refused' "$out" || fail 'a fetch to another loopback port went through'
[ -s "$work/other-server.log" ] && fail "the loopback server was reached: $(cat "$work/other-server.log")"
# Every malformed message is dropped with one line, from the page and from the sandboxed frame.
grep -qF '[probe] frame frame-posted' "$out" || fail 'the sandboxed frame did not post'
grep -qF '[probe] status-after-bad "RUNNING"' "$out" || fail 'the bridge stopped answering after malformed messages'
dropped=$(grep -c '^\[QIMO Desktop\] Dropped a bridge message: ' "$out" || true)
[ "$dropped" = 34 ] || fail "expected 34 dropped-message lines, got $dropped"
grep -qF '[QIMO Desktop] Dropped a bridge message: `token` is not a string' "$out" || fail 'token type'
grep -qF '[QIMO Desktop] Dropped a bridge message: nested deeper than 32 levels' "$out" || fail 'deep message'
grep -qF '[QIMO Desktop] Dropped a bridge message: larger than 1048576 bytes' "$out" || fail 'huge message'
grep -qF '[QIMO Desktop] Dropped a bridge message: not a text' "$out" || fail 'non-text message'
# No window of its own for window.open, and the page never leaves the app origin.
grep -qF '[probe] open null' "$out" || fail 'window.open made a window'
grep -qF '[QIMO Desktop] Refused a navigation to https://example.org/' "$out" || fail 'navigation line'
grep -qF '[probe] still-home qimo://app/' "$out" || fail 'the page left the app origin'
grep -qF '[probe] stored' "$out" || fail 'storage'
grep -qF "[QIMO Desktop] Found backend sidecar executable at: shell/binaries/$backend_name" "$out" || fail 'candidate 10'
first_backend=$(backend_pid "$out")
pids_to_end+=("$first_backend")
grep -qx "PORT=$backend_port" "$work/record.txt" || fail 'backend environment'
alive "$first_backend" || fail 'backend not running'
"$x11_close" "$title" || fail 'window not found'
wait "$shell_pid" || fail "shell exit status $?"
grep -qF '[QIMO Desktop] Window close requested. Terminating Node backend process...' "$out" || fail 'close line'
grep -qF '[QIMO Desktop] Node backend process terminated cleanly.' "$out" || fail 'terminated line'
for _ in $(seq 50); do alive "$first_backend" || break; sleep 0.1; done
alive "$first_backend" && fail 'backend still running after the window closed'

# 2. Second run, same profile: storage survived; a restart ends the first backend before the new
# shell starts the second; exit leaves the backend running.
probe second "
  say('persisted ' + localStorage.getItem('qimo_probe') + ' ' + await idb('readonly', (store) => store.get('probe')));
  say('backend ' + JSON.stringify(await ipc().invoke('get_backend_status')));
  if (!localStorage.getItem('qimo_restarted')) {
    localStorage.setItem('qimo_restarted', 'yes');
    say('restarting');
    await ipc().invoke('process_restart');
  } else {
    say('after-restart');
    await ipc().invoke('process_exit', { code: 7 });
  }
"
start second
wait_for "$work/second.out" '[probe] after-restart'
out="$work/second.out"
grep -qF '[probe] persisted kept kept' "$out" || fail 'storage did not survive a restart of the shell'
old_backend=$(backend_pid "$out" 1) new_backend=$(backend_pid "$out" 2)
pids_to_end+=("$old_backend" "$new_backend")
[ -n "$new_backend" ] && [ "$old_backend" != "$new_backend" ] || fail 'restart did not start a second backend'
set +e; wait "$shell_pid"; status=$?; set -e
[ "$status" = 7 ] || fail "process_exit code: $status"
grep -q 'Window close requested' "$out" && fail 'exit or restart went through the close handler'
# In order: the first backend ended (on SIGTERM), then the new shell started, then its backend.
order=$(grep -nE "Ending the backend sidecar process \(PID: $old_backend\)|Backend sidecar process ended \(signal 15\)|Starting local standalone|spawned successfully" "$out" | cut -d: -f2- | sed 's/ (PID.*//')
expected="[QIMO Desktop] Starting local standalone backend sidecar process...
[QIMO Desktop] Backend sidecar process spawned successfully
[QIMO Desktop] Ending the backend sidecar process
[QIMO Desktop] Backend sidecar process ended (signal 15).
[QIMO Desktop] Starting local standalone backend sidecar process...
[QIMO Desktop] Backend sidecar process spawned successfully"
[ "$order" = "$expected" ] || fail "restart order: $order"
grep -qF 'exited during start-up' "$out" && fail 'the second backend could not start'
[ "$(grep -c '^\[probe\] backend "RUNNING"' "$out")" = 2 ] || fail 'get_backend_status after the restart'
alive "$old_backend" && fail 'the first backend outlived the restart'
alive "$new_backend" || fail 'exit ended the backend'

# 3. Printing: the page's window.print() reaches the shell's print handler, which opens the
# platform's print dialog. The dialog is modal and not driven here: the shell is ended while it shows.
probe printing "
  setTimeout(() => { say('printing'); window.print(); }, 300);
"
start printing
wait_for "$work/printing.out" '[QIMO Desktop] The page asked to print; opening the print dialog.'
# The page's line and the print request travel apart; either may come first.
wait_for "$work/printing.out" '[probe] printing'
print_backend=$(backend_pid "$work/printing.out" || true)
[ -n "$print_backend" ] && pids_to_end+=("$print_backend")
kill -9 "$shell_pid"
wait "$shell_pid" 2>/dev/null || true

# 4. The page itself never becomes an "about:" document (frames may, as the first run shows):
# each try is refused with a line, and the app still answers. Whether the shell stops the load
# or sends the window back to the app, the probe goes on from the step it reached.
probe topframe "
  const steps = ['about:blank', 'about:srcdoc'];
  const go = async (n) => {
    if (n >= steps.length) {
      say('top-frame-home ' + location.href + ' ' + JSON.stringify(await ipc().invoke('get_backend_status')));
      await ipc().invoke('process_exit', { code: 0 });
      return;
    }
    localStorage.setItem('qimo_top_step', String(n + 1));
    location.href = steps[n];
    setTimeout(() => go(n + 1), 700);
  };
  go(Number(localStorage.getItem('qimo_top_step') || 0));
"
start topframe
wait_for "$work/topframe.out" '[probe] top-frame-home'
out="$work/topframe.out"
grep -qF '[QIMO Desktop] Refused a navigation to about:blank' "$out" || fail 'about:blank became the page'
grep -qF '[QIMO Desktop] Refused a navigation to about:srcdoc' "$out" || fail 'about:srcdoc became the page'
grep -qE '^\[probe\] top-frame-home qimo://app/ "(ALREADY_)?RUNNING"' "$out" || fail 'the app did not stay, answering'
wait "$shell_pid" || fail "shell exit status after the about: tries: $?"
top_backend=$(backend_pid "$out" || true)
[ -n "$top_backend" ] && pids_to_end+=("$top_backend")

# 5. No display: the one fatal error.
set +e; env -u DISPLAY -u WAYLAND_DISPLAY "$shell_bin" > "$work/fatal.out" 2>&1; status=$?; set -e
[ "$status" != 0 ] && grep -q '^error while running QIMO ERP' "$work/fatal.out" || fail 'fatal error'

echo "window test passed; screenshot: $work/window.png"
