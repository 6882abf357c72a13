#!/usr/bin/env bash
# Starts the product: the desktop shell when a display is present (it launches
# the reference backend from shell/binaries), else the reference backend alone,
# serving the web client on http://127.0.0.1:3000.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x build/shell/qimo-erp-desktop ]; then
  exec ./build/shell/qimo-erp-desktop
fi
if [ -x build/backend/qimo-backend ]; then
  export QIMO_DEMO_DATA="${QIMO_DEMO_DATA:-1}"
  data_dir="${QIMO_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/qimo-erp}"
  echo "QIMO ERP: http://${HOST:-127.0.0.1}:${PORT:-3000}/"
  if [ -n "${QIMO_ADMIN_PASSWORD:-}" ]; then
    echo "Sign in as admin with the password in QIMO_ADMIN_PASSWORD (demo staff: manager, cashier, designer, worker, accountant share it)."
  else
    echo "Sign in as admin; the password is printed below on the first start and kept in $data_dir/admin-password.txt (demo staff: manager, cashier, designer, worker, accountant share it)."
  fi
  exec ./build/backend/qimo-backend
fi
echo "QIMO ERP: nothing to start yet (no shell display and no backend built)" >&2
exit 1
