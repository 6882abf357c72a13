#!/usr/bin/env bash
# Runs every benchmark script under bench/ (each prints its own figures), then
# one table of the figures beside their goals (bench/table.mjs). A script that
# fails is reported and the others still run.
set -uo pipefail
cd "$(dirname "$0")/.."

log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
for script in bench/*.mjs bench/*.sh; do
  case "$script" in bench/run.sh | bench/table.mjs) continue ;; esac
  # a script with a .sh wrapper of the same name runs through the wrapper
  [[ "$script" == *.mjs && -e "${script%.mjs}.sh" ]] && continue
  [ -e "$script" ] || continue
  echo "== ${script}"
  if [[ "$script" == *.mjs ]]; then runner=(node); else runner=(bash); fi
  if ! "${runner[@]}" "$script" 2>&1 | tee -a "$log"; then
    echo "!! ${script} failed"
    status=1
  fi
done
echo
node bench/table.mjs "$log"
exit $status
