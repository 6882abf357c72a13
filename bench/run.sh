#!/usr/bin/env bash
# Runs every benchmark script under bench/; each prints its own figures.
set -euo pipefail
cd "$(dirname "$0")/.."

for script in bench/*.mjs; do
  echo "== ${script}"
  node "$script"
done
