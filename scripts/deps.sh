#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian machine: Debian
# packages only when missing (one apt-get update first), then the web client's
# npm packages with npm ci when the lock file changed.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  # native build and tests
  cmake ninja-build pkg-config g++ libgtest-dev libgmock-dev
  # desktop shell
  libwebkit2gtk-4.1-dev libgtk-3-dev libbrotli-dev libcurl4-openssl-dev
  nlohmann-json3-dev libsodium-dev libzip-dev libssl-dev
  # reference backend: SQLite embedded, PostgreSQL for a shop's shared database
  # (libpq to talk to it; the server itself for the tests)
  libcpp-httplib-dev libsqlite3-dev libpq-dev postgresql
  # Win32 layers: built with mingw-w64, run under wine in the tests
  g++-mingw-w64-x86-64 wine64
  # the Windows release (make windows): the posix mingw compiler, zlib for it, what
  # scripts/windows-libs.sh needs to build Debian's source packages, and NSIS
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev mingw-w64-tools dpkg-dev
  autoconf automake libtool tcl nsis
  # window test helper (WM close), also pulled in by GTK
  libx11-dev
  # benchmark peers (make bench)
  nginx wrk
  # test peers and tools
  minisign openssl chromium xvfb xauth brotli
  # receipts printed to PDF are read back as text (pdftotext, pdfinfo)
  poppler-utils
  fonts-noto-core fonts-noto-ui-core fonts-dejavu-core fonts-noto-color-emoji
  clang libclang-rt-14-dev clang-format
  nodejs npm
)

missing=()
for pkg in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done

# node and npm may come from outside Debian's packages; only ask apt when the
# command itself is absent.
filtered=()
for pkg in "${missing[@]}"; do
  case "$pkg" in
    nodejs) command -v node >/dev/null || filtered+=("$pkg") ;;
    npm) command -v npm >/dev/null || filtered+=("$pkg") ;;
    *) filtered+=("$pkg") ;;
  esac
done

if ((${#filtered[@]})); then
  echo "deps: installing ${filtered[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${filtered[@]}"
fi

# npm ci only when node_modules is missing or older than the lock file: the web
# client, and the lint tools (their own package, see tools/lint/package.json).
for package in src/web tools/lint; do
  stamp="$package/node_modules/.package-lock.json"
  if [ ! -f "$stamp" ] || [ "$package/package-lock.json" -nt "$stamp" ]; then
    echo "deps: npm ci in $package"
    (cd "$package" && npm ci --no-audit --no-fund)
  fi
done
