#!/usr/bin/env bash
# Signs an installer package for the update server and prints the manifest's "signature" (the
# Base64 of the signature file). The trusted comment, which the signature covers, binds the file
# name and the version, so the updater installs the package only under a manifest offering that
# very version:
#   bash scripts/sign-release.sh qimo-update.key 1.0.2 qimo-erp_1.0.2_x64-setup.exe
set -euo pipefail

if [[ $# -ne 3 ]]; then
  echo "usage: $0 SECRET_KEY VERSION PACKAGE" >&2
  exit 2
fi
key=$1 version=$2 package=$3
if ! [[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+(-[0-9A-Za-z.-]+)?$ ]]; then
  echo "not a version: $version" >&2
  exit 2
fi
comment=$(printf 'timestamp:%s\tfile:%s\tversion:%s' "$(date +%s)" "$(basename "$package")" "$version")
minisign -S -s "$key" -m "$package" -x "$package.minisig" -t "$comment" >&2
base64 -w0 "$package.minisig"
echo
