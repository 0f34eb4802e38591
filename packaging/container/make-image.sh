#!/usr/bin/env bash
# Makes the container image of the statically linked pctswap, as the image
# target asks (cmake/container-image.cmake): one layer holding /pctswap,
# stripped as in the tarball, and /LICENSE, owned by root, and nothing else,
# no shell and no distribution; the program is the entry point. Written as an
# OCI image archive named REFERENCE, reproducibly: every time is TIME, or
# SOURCE_DATE_EPOCH where it is set, and buildah's own label and the build
# history are left out. buildah keeps its containers and layers in a folder
# of its own beside the archive, removed at the end, so that nothing of the
# machine's container storage is used or changed.
# Usage: make-image.sh ARCHIVE REFERENCE ARCHITECTURE TIME STRIP PROGRAM
#                     LICENSE [LABEL=VALUE...]
set -euo pipefail

archive=$1 reference=$2 architecture=$3 time=${SOURCE_DATE_EPOCH:-$4}
strip=$5 program=$6 license=$7
shift 7
if ! command -v buildah >/dev/null; then
  echo "make-image.sh: the image needs buildah (Debian: buildah)" >&2
  exit 1
fi

work=$archive.work
rm -rf "$work"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/files"
install -m 755 "$program" "$work/files/pctswap"
"$strip" "$work/files/pctswap"
install -m 644 "$license" "$work/files/LICENSE"

buildah=(buildah --root "$work/storage" --runroot "$work/run"
  --storage-driver vfs)
container=$("${buildah[@]}" from --quiet scratch)
"${buildah[@]}" copy --quiet --chown 0:0 "$container" \
  "$work/files/pctswap" "$work/files/LICENSE" /
config=(--entrypoint '["/pctswap"]' --os linux --arch "$architecture")
created=$(date -u -d "@$time" +%Y-%m-%dT%H:%M:%SZ)
for label in "$@" "org.opencontainers.image.created=$created"; do
  config+=(--label "$label" --annotation "$label")
done
"${buildah[@]}" config "${config[@]}" "$container"
"${buildah[@]}" commit --quiet --rm --identity-label=false --omit-history \
  --disable-compression=false --timestamp "$time" "$container" \
  "oci:$work/layout:$reference" >/dev/null

tar --sort=name --format=gnu --owner=0 --group=0 --numeric-owner \
  --mode=u=rwX,go=rX --mtime="@$time" -cf "$archive" -C "$work/layout" \
  oci-layout index.json blobs
digest=$(sed -n 's/.*"digest":"\(sha256:[0-9a-f]*\)".*/\1/p' \
  "$work/layout/index.json")
echo "$archive: $reference $digest"
