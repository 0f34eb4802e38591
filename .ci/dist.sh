#!/usr/bin/env bash
# The packages as a user gets them: the Debian packages for amd64 (build/)
# and arm64 (build-aarch64/, the cross build) with no lintian error or
# warning. Run after the builds in those folders.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/packages.sh

need_packages cmake g++ dpkg-dev lintian googletest g++-aarch64-linux-gnu

for build in build build-aarch64; do
  (cd "$build" && cpack)
done
for deb in build/pctswap_*_amd64.deb build-aarch64/pctswap_*_arm64.deb; do
  dpkg-deb --info "$deb"
  dpkg-deb --contents "$deb"
  lintian --fail-on error,warning "$deb"
done
