#!/usr/bin/env bash
# Latency figures of the reference backend with 1,000 orders (see the .mjs).
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/backend/qimo-backend ] || { echo "build the backend first (make build)" >&2; exit 1; }
exec node bench/backend-latency.mjs
