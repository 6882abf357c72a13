#!/usr/bin/env bash
# The backend latency figures (backend-latency.mjs) with the data in a
# PostgreSQL server started for the run, beside the SQLite figures.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/backend/qimo-backend ] || { echo "build the backend first (make build)" >&2; exit 1; }
QIMO_BENCH_DATABASE=postgres exec node bench/backend-latency.mjs
