#!/usr/bin/env bash
# The closing table of `make test`: each stage's wall time and the total against
# the budget of a fresh clone. Reads the marks the Makefile writes: the first
# line is the start time, then one "stage end-time" line per finished stage.
set -euo pipefail
marks=${1:?usage: stage-times.sh MARKS-FILE}
budget_minutes=60

# What each stage covers, for the stages whose name does not say it.
describe() {
  case $1 in
    deps) echo "set-up (packages, npm ci)" ;;
    lint) echo "lint" ;;
    build) echo "build (web client, native)" ;;
    test-native) echo "native tests" ;;
    windows) echo "Windows build (libs, exes)" ;;
    test-windows) echo "Windows tests under wine" ;;
    test-web) echo "web unit tests" ;;
    test-e2e) echo "end-to-end" ;;
    test-faults) echo "faults" ;;
    *) echo "$1" ;;
  esac
}

clock() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }

{
  read -r previous
  start=$previous
  printf '\n%-28s %8s\n' "stage" "wall"
  while read -r stage end; do
    printf '%-28s %8s\n' "$(describe "$stage")" "$(clock "$(awk -v a="$previous" -v b="$end" 'BEGIN { printf "%d", b - a + 0.5 }')")"
    previous=$end
  done
  total=$(awk -v a="$start" -v b="$previous" 'BEGIN { printf "%d", b - a + 0.5 }')
  printf '%-28s %8s  (budget %d:00)\n' "total" "$(clock "$total")" "$budget_minutes"
} <"$marks"
