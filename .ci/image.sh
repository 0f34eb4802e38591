#!/usr/bin/env bash
# The container image of the statically linked program, for x86_64, or for
# aarch64 built with the cross compiler: made twice by the image target, in
# different folders one after the other, with the same digest and the same
# bytes; one image of one layer holding /pctswap, its entry point, and
# /LICENSE, labelled with its version and source (.ci/check_image.py); the
# program in the layer the tarball's, byte for byte, expanding the example
# as the README shows, run straight from the layer (under qemu-user for
# aarch64); and, on x86_64, the same run of the image loaded into podman.
# Usage: .ci/image.sh x86_64|aarch64
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/packages.sh

cpu=$1
need_packages cmake g++ buildah python3
if [ "$cpu" = x86_64 ]; then
  preset=linux-static
  architecture=amd64
  run=()
  need_packages podman runc
else
  preset=linux-static-$cpu
  architecture=arm64
  run=("$(command -v "qemu-$cpu")")
  need_packages "g++-$cpu-linux-gnu" qemu-user
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
version=$(project_version)
folder=pctswap-$version-linux-$cpu
image=$folder-image.tar

make_image() {
  cmake --preset "$preset" -B "$1"
  cmake --build "$1" -j2 --target package image
}
build_twice "$scratch" make_image "$image"

mkdir "$scratch/layer"
/usr/bin/python3 .ci/check_image.py "$scratch/first/$image" "$version" \
  "$architecture" "$scratch/layer"
tar -xzf "$scratch/first/$folder.tar.gz" -C "$scratch"
cmp "$scratch/layer/pctswap" "$scratch/$folder/pctswap"
cmp "$scratch/layer/LICENSE" LICENSE

# The README's example, in an environment of exactly these variables.
example_environment=(USER=ann HOME=/home/ann SHELL=/bin/bash)
expected=$(printf '%s\r\n' 'Hello, ann!' \
  'Your home is /home/ann and your shell is /bin/bash.' \
  'A variable that is not set stays as it is: %NOT_SET_ANYWHERE%.' \
  'A lone percent sign is kept too: 50% off.' | od -c)
check_output() {
  if [ "$(od -c <"$2")" != "$expected" ]; then
    echo "$1 expanded examples/greeting.txt otherwise:" >&2
    od -c "$2" >&2
    exit 1
  fi
}
timeout 60 env -i "${example_environment[@]}" "${run[@]}" \
  "$scratch/layer/pctswap" examples/greeting.txt >"$scratch/layer.out"
check_output "The program of the image's layer" "$scratch/layer.out"

[ "$cpu" = x86_64 ] || exit 0
# The image as podman runs it, loaded from the archive under its name, with
# the example's folder mounted. podman keeps its images and containers in
# folders of this run's own. runc, since crun refuses a machine whose
# cgroup v2 hierarchy holds controllers beside v1's; and low limits on open
# files and processes, which any machine grants: podman would set its own,
# higher ones, which a machine without CAP_SYS_RESOURCE refuses.
podman=(podman --root "$scratch/podman" --runroot "$scratch/podman-run"
  --storage-driver vfs --runtime runc)
"${podman[@]}" load --quiet --input "$scratch/first/$image"
timeout 120 "${podman[@]}" run --rm --network none \
  --ulimit nofile=1024:1024 --ulimit nproc=1024:1024 \
  --volume "$PWD/examples:/examples:ro" \
  "${example_environment[@]/#/--env=}" "localhost/pctswap:$version" \
  /examples/greeting.txt >"$scratch/podman.out"
check_output "The image run by podman" "$scratch/podman.out"
echo "The image ran under podman: the example came out as the README shows"
