#!/usr/bin/env bash
# Desktop shell figures, under Xvfb:
#  - start to the entry document's DOMContentLoaded without a backend, median of 5,
#    beside a bare WebKitGTK window loading the same page from files;
#  - the same start when the launcher finds and starts the reference backend
#    (its spawn and the 1.5 s pause that follows it included);
#  - peak RSS and PSS of each one's whole process tree (children included);
#  - serving the largest asset and the main bundle from the asset table as the
#    window does (first request decodes, later ones are served from the cache).
# Usage: bench/shell-start.sh   (after `make build`)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${BUILD_DIR:-build}
shell_bin=$root/$build/shell/qimo-erp-desktop-testhooks
bare_bin=$root/$build/shell/qimo_bare_webview
backend_bin=$root/$build/backend/qimo-backend
close_bin=$root/$build/shell/tests/qimo_x11_close
title='QIMO ERP — نظام إدارة المطبعة والورشة'
runs=5

if [ -z "${QIMO_BENCH_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" env QIMO_BENCH_DISPLAY=1 bash "$0" "$@"
fi
for tool in "$shell_bin" "$bare_bin" "$close_bin" "$backend_bin"; do
  [ -x "$tool" ] || { echo "missing $tool: run make build" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
export WEBKIT_DISABLE_COMPOSITING_MODE=1
export XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
mkdir -p "$work/cwd"  # no backend below this working directory
# The launcher's last candidate: binaries/ below the working directory, under the build-time name.
mkdir -p "$work/cwd-backend/binaries"
cp "$backend_bin" "$work/cwd-backend/binaries/qimo-backend-x86_64-pc-windows-msvc.exe"

# The same page for the bare window: the web client's files with relative paths.
cp -r src/web/dist "$work/page"
sed -i 's#="/assets/#="./assets/#g' "$work/page/index.html"
cat > "$work/probe.js" <<'JS'
document.addEventListener('DOMContentLoaded', () =>
  window.webkit.messageHandlers.qimoProbe.postMessage(JSON.stringify({ print: 'dcl ' + Date.now() })));
JS

now_ms() { date +%s%3N; }

# wait_line <file> <prefix>: prints the rest of the first line with that prefix.
wait_line() {
  for _ in $(seq 600); do
    line=$(grep -m1 -- "$2" "$1" 2>/dev/null || true)
    [ -n "$line" ] && { echo "${line#*"$2"}"; return 0; }
    sleep 0.02
  done
  echo "timed out waiting for '$2' in $1" >&2
  return 1
}

# tree_memory <pid>: "rss_kb pss_kb" summed over the process and its descendants.
tree_memory() {
  local pids=("$1") i=0
  while [ $i -lt ${#pids[@]} ]; do
    for child in $(cat /proc/"${pids[$i]}"/task/*/children 2>/dev/null); do pids+=("$child"); done
    i=$((i + 1))
  done
  local rss=0 pss=0 value
  for pid in "${pids[@]}"; do
    value=$(awk '/^VmRSS:/ {print $2}' /proc/"$pid"/status 2>/dev/null || true)
    rss=$((rss + ${value:-0}))
    value=$(awk '/^Pss:/ {print $2}' /proc/"$pid"/smaps_rollup 2>/dev/null || true)
    pss=$((pss + ${value:-0}))
  done
  echo "$rss $pss"
}

# sample_peak <pid> <seconds>: peak "rss pss" of the tree over that time.
sample_peak() {
  local peak_rss=0 peak_pss=0 end=$(( $(now_ms) + $2 * 1000 ))
  while [ "$(now_ms)" -lt $end ] && kill -0 "$1" 2>/dev/null; do
    read -r rss pss < <(tree_memory "$1")
    [ "$rss" -gt $peak_rss ] && peak_rss=$rss
    [ "$pss" -gt $peak_pss ] && peak_pss=$pss
    sleep 0.1
  done
  echo "$peak_rss $peak_pss"
}

median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

# one_run <kind> [sample]: start to DOMContentLoaded in ms (or peak memory).
one_run() {
  local kind=$1 out=$work/$1.out pid start dcl result
  : > "$out"
  start=$(now_ms)
  if [ "$kind" = shell ]; then
    (cd "$work/cwd" && QIMO_SHELL_PROBE=$work/probe.js exec "$shell_bin" > "$out" 2>&1) &
  elif [ "$kind" = shell-backend ]; then
    (cd "$work/cwd-backend" && QIMO_SHELL_PROBE=$work/probe.js exec "$shell_bin" > "$out" 2>&1) &
  else
    "$bare_bin" "file://$work/page/index.html" > "$out" 2>&1 &
  fi
  pid=$!
  dcl=$(wait_line "$out" 'dcl ')
  if [ "${2:-}" = sample ]; then
    result=$(sample_peak "$pid" 6)
  else
    result=$((dcl - start))
  fi
  "$close_bin" "$([ "$kind" = bare ] && echo 'bare web view' || echo "$title")" >/dev/null 2>&1 ||
    kill "$pid"
  wait "$pid" 2>/dev/null || true
  echo "$result"
}

one_run shell >/dev/null  # warm the profile and the page cache once
one_run bare >/dev/null
shell_times=() bare_times=() backend_times=()
for _ in $(seq $runs); do
  shell_times+=("$(one_run shell)")
  bare_times+=("$(one_run bare)")
  backend_times+=("$(one_run shell-backend)")
done
shell_median=$(printf '%s\n' "${shell_times[@]}" | median)
bare_median=$(printf '%s\n' "${bare_times[@]}" | median)
backend_median=$(printf '%s\n' "${backend_times[@]}" | median)
read -r shell_rss shell_pss < <(one_run shell sample)
read -r bare_rss bare_pss < <(one_run bare sample)

echo "shell start to DOMContentLoaded (no backend), median of $runs: ${shell_median} ms  [${shell_times[*]}]"
echo "bare WebKitGTK window, same page from files, median of $runs: ${bare_median} ms  [${bare_times[*]}]"
echo "shell start to DOMContentLoaded (backend launched), median of $runs: ${backend_median} ms  [${backend_times[*]}]"
awk -v s="$shell_median" -v b="$bare_median" 'BEGIN {printf "start ratio shell/bare: %.2f (goal <= 1.20)\n", s / b}'
awk -v s="$backend_median" -v b="$bare_median" 'BEGIN {printf "start ratio shell with backend/bare: %.2f (reported)\n", s / b}'
echo "peak memory of the process tree: shell RSS $((shell_rss / 1024)) MB, PSS $((shell_pss / 1024)) MB; bare RSS $((bare_rss / 1024)) MB, PSS $((bare_pss / 1024)) MB"
awk -v s="$shell_rss" -v b="$bare_rss" 'BEGIN {printf "RSS ratio shell/bare: %.2f (goal <= 1.10)\n", s / b}'
"$root/$build/shell/qimo_asset_bench"
