#!/usr/bin/env bash
# The packages as a user gets them, made by the commands that CONTRIBUTING.md
# gives: the Debian package for amd64 with the protections of Debian's own
# packages, the one for arm64 (from build-aarch64/, the cross build, run
# before this), both with no lintian error or warning; the RPM package made
# from the same build as the .deb, with its program, the same one, as
# hardened, and rpmlint reporting nothing but the warnings that
# CONTRIBUTING.md explains; and the Windows .zip with its layout, its texts
# and pctswap.exe's properties and protections. The .deb, the .rpm and the
# .zip are each built twice, in different folders one after the other, and
# must come out the same byte for byte.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/packages.sh

need_packages cmake g++ dpkg-dev lintian devscripts python3-pefile \
  g++-aarch64-linux-gnu g++-mingw-w64-x86-64 rpm rpm2cpio rpmlint cpio

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
version=$(project_version)
deb=pctswap_${version}_amd64.deb
rpm=pctswap-$version-1.x86_64.rpm
zip=pctswap-$version-windows-x86_64.zip

make_packages() {
  cmake -S . -B "$1/deb" -DPCTSWAP_BUILD_TESTS=OFF
  cmake --build "$1/deb" -j2 --target package
  (cd "$1/deb" && cpack -G RPM)
  cmake --preset windows-zip -B "$1/zip" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
  cmake --build "$1/zip" -j2 --target package
}
build_twice "$scratch" make_packages "deb/$deb" "deb/$rpm" "zip/$zip"

# Position-independent, with a stack protector and read-only relocations
# bound at start-up. The fortify line says yes only where some call's buffer
# size is known to the compiler, and Debian 12's toolchain gives no program
# control-flow protection: hardening-check reports those two, ignored.
dpkg-deb -x "$scratch/first/deb/$deb" "$scratch/unpacked"
hardening-check --nofortify --nocfprotection "$scratch/unpacked/usr/bin/pctswap"

# The .rpm holds that very program, as hardened, and rpmlint's warnings are
# those that CONTRIBUTING.md lists with the reason each stays. no-signature
# is the one error: the publisher signs a package, with a key that no build
# has.
mkdir "$scratch/rpm"
(cd "$scratch/rpm" && rpm2cpio "$scratch/first/deb/$rpm" | cpio -idm --quiet)
cmp "$scratch/rpm/usr/bin/pctswap" "$scratch/unpacked/usr/bin/pctswap"
hardening-check --nofortify --nocfprotection "$scratch/rpm/usr/bin/pctswap"
rpm -qilp --changelog "$scratch/first/deb/$rpm"
rpmlint "$scratch/first/deb/$rpm" | tee "$scratch/rpmlint.txt" || true
expected_rpmlint="E: no-signature
W: invalid-license MIT
W: manpage-not-compressed bz2 /usr/share/man/man1/pctswap.1.gz
W: no-manual-page-for-binary pctswap
W: no-url-tag
W: unexpanded-macro %description -l C %NAME
W: unexpanded-macro Summary(C) %NAME"
if ! diff <(sed -n 's/^pctswap\.x86_64: \([EW]: \)/\1/p' "$scratch/rpmlint.txt" |
  LC_ALL=C sort) <(echo "$expected_rpmlint"); then
  echo "rpmlint reports what CONTRIBUTING.md does not list (>: listed but" \
    "not reported)" >&2
  exit 1
fi

(cd build-aarch64 && cpack)
for package in "$scratch/first/deb/$deb" build-aarch64/pctswap_*_arm64.deb; do
  dpkg-deb --info "$package"
  dpkg-deb --contents "$package"
  lintian --fail-on error,warning "$package"
done

# pctswap.exe: the stack protector and _FORTIFY_SOURCE in every compile of
# it, and its layout, marks and DLLs in the .zip.
/usr/bin/python3 .ci/check_compile_flags.py \
  "$scratch/first/zip/compile_commands.json" -fstack-protector-strong \
  -D_FORTIFY_SOURCE=2
/usr/bin/python3 .ci/check_windows_zip.py "$scratch/first/zip/$zip" "$version"
