#!/usr/bin/env bash
# Builds the C libraries the Windows release links statically (libsodium, brotli, libzip, SQLite)
# and takes cpp-httplib's single header, all from Debian's own source packages, with the posix
# mingw-w64 compiler. The result is kept once per machine in a cache folder outside the clone,
# keyed by the source packages' versions and the recipe, so a second build reuses it.
#
# usage: scripts/windows-libs.sh            builds when needed; prints the library prefix last
#        scripts/windows-libs.sh --key      prints only the cache key (no build)
#
# The deb-src line lives in a private apt configuration of a temporary folder, which is removed
# again on exit: the machine's own apt sources and package lists are never changed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

HOST=x86_64-w64-mingw32
CC=$HOST-gcc-posix
CXX=$HOST-g++-posix
JOBS=${QIMO_WINDOWS_LIBS_JOBS:-2}
CACHE_ROOT=${QIMO_WINDOWS_LIBS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/qimo-erp/windows-libs}

# Raise when the recipe below changes what ends up in the cache.
RECIPE=1

# binary package whose candidate version names the source package's version
declare -A FROM=([libsodium]=libsodium-dev [brotli]=libbrotli-dev [libzip]=libzip-dev
  [sqlite3]=libsqlite3-dev [cpp-httplib]=libcpp-httplib-dev)
ORDER=(libsodium brotli libzip sqlite3 cpp-httplib)

log() { echo "windows-libs: $*" >&2; }

source_version() { # <source package>
  local fields src ver
  fields=$(apt-cache show --no-all-versions "${FROM[$1]}" 2>/dev/null) || {
    log "apt does not know ${FROM[$1]} (run apt-get update)"
    exit 1
  }
  src=$(sed -n 's/^Source: [^ ]* (\(.*\))$/\1/p' <<<"$fields")
  ver=$(sed -n 's/^Version: //p' <<<"$fields" | head -n1)
  echo "${src:-$ver}"
}

declare -A VERSION
versions_text=""
for pkg in "${ORDER[@]}"; do
  VERSION[$pkg]=$(source_version "$pkg")
  versions_text+="$pkg ${VERSION[$pkg]}"$'\n'
done
key=$( (
  printf '%s' "$versions_text"
  echo "recipe $RECIPE"
  $CC --version | head -n1
) | sha256sum | cut -c1-16)
prefix=$CACHE_ROOT/$key

if [ "${1:-}" = "--key" ]; then
  echo "$key"
  exit 0
fi
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

command -v "$CC" >/dev/null || {
  log "$CC is missing (make deps installs g++-mingw-w64-x86-64-posix)"
  exit 1
}

mkdir -p "$CACHE_ROOT"
# One build per machine at a time; a second caller waits and then finds it done.
exec 8>"$CACHE_ROOT/.lock"
flock 8
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

started=$(date +%s)
work=$(mktemp -d "$CACHE_ROOT/.work.XXXXXX")
trap 'rm -rf "$work"' EXIT
rm -rf "$prefix"
mkdir -p "$prefix/include" "$prefix/lib"

# --- sources from Debian's archive, through a private apt configuration ---------------------
apt_dir=$work/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/parts"
sources_line=$(sed -n 's/^URIs: //p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n1)
mirror=${QIMO_DEBIAN_MIRROR:-${sources_line:-http://deb.debian.org/debian}}
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
cat >"$apt_dir/sources.list" <<EOF
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $suite main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $suite-updates main
EOF
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
  -o "APT::Sandbox::User=root" -q)
log "reading Debian's source index"
apt-get "${apt_opts[@]}" update >"$work/apt-update.log" 2>&1 || {
  tail -n 5 "$work/apt-update.log" >&2
  exit 1
}
mkdir -p "$work/src"
for pkg in "${ORDER[@]}"; do
  log "fetching $pkg ${VERSION[$pkg]}"
  (cd "$work/src" && apt-get "${apt_opts[@]}" source "$pkg=${VERSION[$pkg]}" >"$work/source-$pkg.log" 2>&1) ||
    (cd "$work/src" && log "  ${VERSION[$pkg]} is not in the source index; taking its newest" &&
      apt-get "${apt_opts[@]}" source "$pkg" >>"$work/source-$pkg.log" 2>&1) || {
    tail -n 5 "$work/source-$pkg.log" >&2
    exit 1
  }
done
rm -rf "$apt_dir"
src_of() { find "$work/src" -maxdepth 1 -mindepth 1 -type d -name "$1-*" | head -n1; }

CFLAGS_COMMON="-O2 -g0"

# --- libsodium: autotools (configure regenerated) ------------------------------------------
build_libsodium() {
  local dir
  dir=$(src_of libsodium)
  log "building libsodium"
  (
    cd "$dir"
    autoreconf -fi >"$work/sodium-autoreconf.log" 2>&1
    ./configure --host=$HOST --prefix="$prefix" --disable-shared --enable-static \
      --disable-ssp --with-pic=no CC=$CC CFLAGS="$CFLAGS_COMMON" >"$work/sodium-configure.log" 2>&1
    make -j"$JOBS" >"$work/sodium-make.log" 2>&1
    make install >"$work/sodium-install.log" 2>&1
  ) || {
    log "libsodium failed; last lines:"
    tail -n 20 "$work"/sodium-*.log >&2
    exit 1
  }
}

# --- brotli: its sources compiled into three archives --------------------------------------
build_brotli() {
  local dir part
  dir=$(src_of brotli)
  log "building brotli"
  for part in common dec enc; do
    mkdir -p "$work/brotli-$part"
    for f in "$dir"/c/$part/*.c; do
      $CC $CFLAGS_COMMON -I"$dir/c/include" -c "$f" -o "$work/brotli-$part/$(basename "$f" .c).o"
    done
    $HOST-ar rcs "$prefix/lib/libbrotli$part.a" "$work/brotli-$part"/*.o
  done
  cp -r "$dir/c/include/brotli" "$prefix/include/"
}

# --- libzip: CMake, zlib from Debian's libz-mingw-w64-dev, no crypto or other codecs ---------
build_libzip() {
  local dir
  dir=$(src_of libzip)
  log "building libzip"
  cmake -S "$dir" -B "$work/libzip-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_C_COMPILER=$CC -DCMAKE_RC_COMPILER=$HOST-windres \
    -DCMAKE_FIND_ROOT_PATH="/usr/$HOST" -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER \
    -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
    -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_COMMONCRYPTO=OFF \
    -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=OFF \
    -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF \
    >"$work/libzip-configure.log" 2>&1 &&
    cmake --build "$work/libzip-build" -j"$JOBS" >"$work/libzip-make.log" 2>&1 &&
    cmake --install "$work/libzip-build" >"$work/libzip-install.log" 2>&1 || {
    log "libzip failed; last lines:"
    tail -n 20 "$work"/libzip-*.log >&2
    exit 1
  }
}

# --- SQLite: the amalgamation generated with native tools, compiled once with mingw ---------
build_sqlite3() {
  local dir
  dir=$(src_of sqlite3)
  log "building sqlite3"
  (
    mkdir -p "$work/sqlite-gen"
    cd "$work/sqlite-gen"
    "$dir/configure" --disable-tcl >"$work/sqlite-configure.log" 2>&1
    make sqlite3.c >"$work/sqlite-gen.log" 2>&1
  ) || {
    log "generating sqlite3.c failed; last lines:"
    tail -n 20 "$work"/sqlite-*.log >&2
    exit 1
  }
  $CC $CFLAGS_COMMON -DSQLITE_THREADSAFE=1 -DSQLITE_DEFAULT_WAL_SYNCHRONOUS=1 \
    -DSQLITE_ENABLE_FTS5 -DSQLITE_ENABLE_RTREE -DSQLITE_ENABLE_COLUMN_METADATA \
    -DSQLITE_ENABLE_UNLOCK_NOTIFY -DSQLITE_ENABLE_DBSTAT_VTAB -DSQLITE_SECURE_DELETE \
    -c "$work/sqlite-gen/sqlite3.c" -o "$work/sqlite3.o"
  $HOST-ar rcs "$prefix/lib/libsqlite3.a" "$work/sqlite3.o"
  cp "$work/sqlite-gen/sqlite3.h" "$dir/src/sqlite3ext.h" "$prefix/include/" 2>/dev/null ||
    cp "$work/sqlite-gen/sqlite3.h" "$prefix/include/"
}

# --- cpp-httplib: the whole header-only httplib.h ------------------------------------------
take_httplib() {
  local dir
  dir=$(src_of cpp-httplib)
  log "taking httplib.h"
  cp "$dir/httplib.h" "$prefix/include/httplib.h"
}

build_libsodium
build_brotli
build_libzip
build_sqlite3
take_httplib

printf '%s' "$versions_text" >"$prefix/versions.txt"
elapsed=$(($(date +%s) - started))
echo "$elapsed" >"$prefix/build-seconds.txt"
touch "$prefix/.complete"
log "done in ${elapsed}s: $prefix"
echo "$prefix"
