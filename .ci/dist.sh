#!/usr/bin/env bash
# The packages as a user gets them: the Debian packages for amd64 (build/)
# and arm64 (build-aarch64/, the cross build) with no lintian error or
# warning, and the Windows .zip with pctswap.exe stripped and carrying its
# version resource and manifest. Run after the builds in those folders.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/packages.sh

need_packages cmake g++ dpkg-dev lintian python3-pefile googletest \
  g++-aarch64-linux-gnu g++-mingw-w64-x86-64

for build in build build-aarch64; do
  (cd "$build" && cpack)
done
for deb in build/pctswap_*_amd64.deb build-aarch64/pctswap_*_arm64.deb; do
  dpkg-deb --info "$deb"
  dpkg-deb --contents "$deb"
  lintian --fail-on error,warning "$deb"
done

(cd build-mingw && cpack)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-mingw/CMakeCache.txt)
/usr/bin/python3 .ci/check_windows_zip.py \
  "build-mingw/pctswap-$version-windows-x86_64.zip" "$version"
