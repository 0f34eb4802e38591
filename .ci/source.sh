#!/usr/bin/env bash
# The source archive as a packager gets it, made by the package_source
# target: twice, in different folders one after the other, and the same byte
# for byte; one folder, pctswap-VERSION, holding exactly the files that git
# tracks but .gitignore, though the work tree holds files and a folder that
# git does not track; unpacked into an empty folder, the .deb and the .rpm
# built there are those built here byte for byte, with no SOURCE_DATE_EPOCH
# set; and there the README's test command builds pctswap and passes every
# test.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/packages.sh

need_packages cmake g++ libgtest-dev locales dpkg-dev rpm

scratch=$(mktemp -d)
strays=()
trap 'rm -rf "$scratch" "${strays[@]}"' EXIT
# What a work tree may hold besides the tracked files: notes, a scratch
# folder, a file beside the sources. None may reach the archive.
strays+=("$(mktemp -p "$PWD" NOTES.XXXXXX)")
strays+=("$(mktemp -d -p "$PWD" scratch.XXXXXX)")
touch "${strays[1]}/notes.txt"
strays+=("$(mktemp -p "$PWD/src" --suffix=.cpp stray.XXXXXX)")
# The packages must come out the same with no date given.
unset SOURCE_DATE_EPOCH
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

# The release's .deb and .rpm, made here by CONTRIBUTING's commands, and the
# same made in the unpacked archive, which has no git history to date them.
make_packages() {
  cmake -S "$1" -B "$2" -DPCTSWAP_BUILD_TESTS=OFF
  cmake --build "$2" -j2 --target package
  (cd "$2" && cpack -G RPM)
}
make_packages . "$scratch/release"
cd "$scratch/unpacked/$folder"
make_packages . build-deb
for package in "pctswap_${version}_amd64.deb" "$folder-1.x86_64.rpm"; do
  if ! cmp "$scratch/release/$package" "build-deb/$package"; then
    echo "$package made from the source archive differs from the" \
      "release's" >&2
    exit 1
  fi
done

# The README's test command, every locale of the tests required.
cmake -S . -B build -DPCTSWAP_BUILD_TESTS=ON && cmake --build build -j2 && PCTSWAP_REQUIRE_LOCALES=1 ctest --test-dir build --output-on-failure
