#!/usr/bin/env bash
# The source archive as a packager gets it, made by the package_source
# target: twice, in different folders one after the other, and the same byte
# for byte; one folder, pctswap-VERSION, holding exactly the files that git
# tracks but .gitignore; and, unpacked into an empty folder, the README's test
# command builds pctswap there and passes every test.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/packages.sh

need_packages cmake g++ libgtest-dev locales

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
version=$(project_version)
folder=pctswap-$version
archive=$folder.tar.gz

make_archive() {
  cmake -S . -B "$1" -DPCTSWAP_BUILD_TESTS=OFF
  cmake --build "$1" --target package_source
}
build_twice "$scratch" make_archive "$archive"

export LC_ALL=C
if tar -tzf "$scratch/first/$archive" | grep -v "^$folder/"; then
  echo "$archive holds the entries above outside $folder/" >&2
  exit 1
fi
if ! diff <(tar -tzf "$scratch/first/$archive" | grep -v '/$' | sort) \
  <(git ls-files | grep -vx .gitignore | sed "s|^|$folder/|" | sort); then
  echo "$archive does not hold what git tracks (< only in the archive," \
    "> only in git)" >&2
  exit 1
fi

mkdir "$scratch/unpacked"
tar -xzf "$scratch/first/$archive" -C "$scratch/unpacked"
cd "$scratch/unpacked/$folder"
# The README's test command, every locale of the tests required.
cmake -S . -B build -DPCTSWAP_BUILD_TESTS=ON && cmake --build build -j2 && PCTSWAP_REQUIRE_LOCALES=1 ctest --test-dir build --output-on-failure
