#!/usr/bin/env bash
# The web client's manual update check inside the real shell (run under xvfb-run by CTest):
#   manual_check_window_test.sh <qimo-erp-desktop-testhooks> <fake backend> <update test server> <work folder>
# A page script takes the routine from the built client's entry module and runs it through the
# real bridge; the test-hooks build points the updater at a loopback HTTPS server trusted through
# a throwaway certificate authority.
set -euo pipefail
shell_bin=$1 fake_backend=$2 server_bin=$3 work=$4
signature_wording='فشل التحقق من التوقيع الرقمي لملف التحديث، يرجى التواصل مع الدعم الفني.'

rm -rf "$work" && mkdir -p "$work/run/shell/binaries"
cp "$fake_backend" "$work/run/shell/binaries/qimo-backend-x86_64-pc-windows-msvc.exe"
export XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" QIMO_TEST_RECORD="$work/record.txt"
export WEBKIT_DISABLE_COMPOSITING_MODE=1
# The stand-in backend's own port, never a service someone runs on the real one.
export QIMO_TEST_BACKEND_PORT=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cd "$work/run"

pids_to_end=()
cleanup() { for pid in "${pids_to_end[@]}"; do kill -9 "$pid" 2>/dev/null || true; done; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; for f in "$work"/*.out; do echo "--- $f"; cat "$f"; done; exit 1; }

"$server_bin" "$work/server" > "$work/server.out" 2>&1 &
pids_to_end+=($!)
for _ in $(seq 300); do grep -q '^BASE=' "$work/server.out" && break; sleep 0.1; done
grep -q '^BASE=' "$work/server.out" || fail 'update test server did not start'
setting() { sed -n "s/^$1=//p" "$work/server.out"; }
export QIMO_TEST_UPDATE_CA_FILE=$(setting CA) QIMO_TEST_UPDATE_PUBKEY=$(setting PUBKEY)
base=$(setting BASE)

cat > "$work/probe.js" <<'JS'
const say = (text) => window.webkit.messageHandlers.qimoProbe.postMessage(JSON.stringify({ print: String(text) }));
window.addEventListener('load', async () => {
  try {
    // The entry module is loaded already; importing it again hands back the same instance.
    const entry = await import(document.querySelector('script[type="module"][src]').src);
    const runManualUpdateCheck = Object.values(entry).find(
      (value) => typeof value === 'function' && String(value).includes('Progress callback failed'));
    if (!runManualUpdateCheck) throw new Error('manual update check not found in the entry module');
    const events = [];
    const result = await runManualUpdateCheck((event) => events.push(event));
    say('events ' + JSON.stringify(events));
    say('result ' + JSON.stringify(result));
  } catch (error) {
    say('probe-error ' + error.message);
  }
  say('done');
  await window.__QIMO_IPC__.invoke('process_exit', { code: 0 });
});
JS

# run_check <name> <manifest path>: the shell runs the probe against that manifest.
run_check() {
  local out="$work/$1.out" status
  set +e
  QIMO_SHELL_PROBE="$work/probe.js" QIMO_TEST_UPDATE_ENDPOINT="$base$2" \
    timeout 120 "$shell_bin" > "$out" 2>&1
  status=$?
  set -e
  pids_to_end+=($(grep -o 'spawned successfully (PID: [0-9]*)' "$out" | grep -o '[0-9]*' || true))
  [ "$status" = 0 ] || fail "$1: shell exit status $status"
  grep -qF '[probe] done' "$out" || fail "$1: probe did not finish"
  grep -qF '[probe] probe-error' "$out" && fail "$1: probe error"
  events=$(sed -n 's/^\[probe\] events //p' "$out")
  result=$(sed -n 's/^\[probe\] result //p' "$out")
}

# (a) Nothing newer, and the running version offered again: up to date.
for manifest in none same; do
  run_check "$manifest" "/$manifest.json"
  node -e '
    const [events, result] = process.argv.slice(1).map((text) => JSON.parse(text));
    const last = events.at(-1);
    if (events[0].type !== "CHECKING" || last.type !== "UP_TO_DATE" || last.currentVersion !== "1.0.1"
        || !result.success || result.status !== "UP_TO_DATE") process.exit(1);
  ' "$events" "$result" || fail "$manifest: not up to date: $events $result"
done

# (b) A package signed with another key: the signature error and never an "installed" report
# before it; nothing run, no restart.
run_check bad-signature /bad-signature.json
node -e '
  const [events, result, wording] = process.argv.slice(1);
  const parsed = JSON.parse(events), last = parsed.at(-1), outcome = JSON.parse(result);
  if (last.type !== "ERROR" || !last.message.startsWith(wording) || !last.rawError.includes("signature")
      || outcome.success || !outcome.message.startsWith(wording)
      || parsed.some((event) => event.type === "INSTALLED")) process.exit(1);
' "$events" "$result" "$signature_wording" || fail "bad signature: $events $result"
sleep 1
[ -e "$work/server/installer-ran" ] && fail 'the badly signed package was started'
[ "$(grep -c 'spawned successfully' "$work/bad-signature.out")" = 1 ] || fail 'the shell restarted'

# (c) A correctly signed package that is no installer: ERROR, and no INSTALLED before it.
run_check not-installer /not-installer.json
node -e '
  const [events, result] = process.argv.slice(1).map((text) => JSON.parse(text));
  const last = events.at(-1);
  if (last.type !== "ERROR" || !last.rawError.includes("neither an installer") || result.success
      || events.some((event) => event.type === "INSTALLED")) process.exit(1);
' "$events" "$result" || fail "not an installer: $events $result"
[ "$(grep -c 'spawned successfully' "$work/not-installer.out")" = 1 ] || fail 'the shell restarted'
echo "manual update check window test passed"
