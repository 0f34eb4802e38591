#!/usr/bin/env python3
"""Checks the container image archive as a registry or an engine reads it:
an OCI image layout holding one image, named pctswap:VERSION, every blob
matching its digest and size; for Linux on ARCHITECTURE, with /pctswap as its
entry point and no command of its own; labelled, in its configuration and
in its manifest, with its version, licence and source; and one layer
holding exactly /pctswap (rwxr-xr-x) and /LICENSE (rw-r--r--), owned by
root. Writes those two files into FOLDER, and prints the image's digest.

Usage: check_image.py ARCHIVE VERSION ARCHITECTURE FOLDER"""
import gzip
import hashlib
import io
import json
import os
import sys
import tarfile

LAYER_FILES = {"pctswap": 0o755, "LICENSE": 0o644}


class Layout:
    def __init__(self, archive):
        self.files = {}
        with tarfile.open(archive) as tar:
            for member in tar.getmembers():
                if member.isfile():
                    self.files[member.name] = tar.extractfile(member).read()

    def blob(self, descriptor):
        algorithm, digest = descriptor["digest"].split(":")
        data = self.files.get(f"blobs/{algorithm}/{digest}")
        if data is None:
            raise Problem(f"no blob {descriptor['digest']}")
        if hashlib.sha256(data).hexdigest() != digest:
            raise Problem(f"blob {descriptor['digest']} has another digest")
        if len(data) != descriptor["size"]:
            raise Problem(f"blob {descriptor['digest']} is not of its size")
        return data


class Problem(Exception):
    pass


def check_labels(where, labels, version):
    expected = {"org.opencontainers.image.version": version,
                "org.opencontainers.image.licenses": "MIT"}
    for key, value in expected.items():
        if labels.get(key) != value:
            raise Problem(f"{where}: {key} is {labels.get(key)!r}, "
                          f"not {value!r}")
    if not labels.get("org.opencontainers.image.source"):
        raise Problem(f"{where}: no org.opencontainers.image.source")


def layer_files(layer):
    files = {}
    with tarfile.open(fileobj=io.BytesIO(layer)) as tar:
        for member in tar.getmembers():
            name = member.name.removeprefix("./").removeprefix("/")
            if name not in LAYER_FILES or not member.isfile():
                raise Problem(f"the layer holds {member.name!r}")
            mode = member.mode & 0o7777
            if mode != LAYER_FILES[name]:
                raise Problem(f"/{name} has the mode {oct(mode)}")
            if member.uid or member.gid:
                raise Problem(f"/{name} is owned by {member.uid}:{member.gid}")
            files[name] = tar.extractfile(member).read()
    if set(files) != set(LAYER_FILES):
        raise Problem(f"the layer holds {sorted(files)}, "
                      f"not {sorted(LAYER_FILES)}")
    return files


def check(archive, version, architecture, folder):
    layout = Layout(archive)
    names = set(layout.files) - {"oci-layout", "index.json"}
    if any(not name.startswith("blobs/sha256/") for name in names):
        raise Problem(f"holds {sorted(names)} besides its blobs")
    if json.loads(layout.files["oci-layout"]) != {"imageLayoutVersion":
                                                  "1.0.0"}:
        raise Problem("oci-layout is not of version 1.0.0")
    index = json.loads(layout.files["index.json"])
    if len(index["manifests"]) != 1:
        raise Problem(f"holds {len(index['manifests'])} images, not one")
    descriptor = index["manifests"][0]
    reference = descriptor.get("annotations", {}).get(
        "org.opencontainers.image.ref.name")
    if reference != f"pctswap:{version}":
        raise Problem(f"the image is named {reference!r}, "
                      f"not 'pctswap:{version}'")

    manifest = json.loads(layout.blob(descriptor))
    check_labels("the manifest's annotations",
                 manifest.get("annotations", {}), version)
    config = json.loads(layout.blob(manifest["config"]))
    if (config["os"], config["architecture"]) != ("linux", architecture):
        raise Problem(f"the image is for {config['os']} on "
                      f"{config['architecture']}")
    settings = config.get("config", {})
    if settings.get("Entrypoint") != ["/pctswap"] or settings.get("Cmd"):
        raise Problem(f"the image runs {settings.get('Entrypoint')} "
                      f"{settings.get('Cmd')}, not /pctswap alone")
    check_labels("the configuration's labels", settings.get("Labels", {}),
                 version)

    if len(manifest["layers"]) != 1:
        raise Problem(f"holds {len(manifest['layers'])} layers, not one")
    layer = gzip.decompress(layout.blob(manifest["layers"][0]))
    if config["rootfs"]["diff_ids"] != [
            "sha256:" + hashlib.sha256(layer).hexdigest()]:
        raise Problem("the configuration names another layer")
    for name, data in layer_files(layer).items():
        path = os.path.join(folder, name)
        with open(path, "wb") as file:
            file.write(data)
        os.chmod(path, LAYER_FILES[name])
    return (f"{reference} {descriptor['digest']}: one layer of /pctswap, its "
            f"entry point, and /LICENSE; version {version}, source "
            f"{settings['Labels']['org.opencontainers.image.source']}")


def main():
    archive, version, architecture, folder = sys.argv[1:]
    try:
        print(f"{archive}: {check(archive, version, architecture, folder)}")
    except Problem as problem:
        print(f"{archive}: {problem}", file=sys.stderr)
        return 1
    except (KeyError, ValueError, tarfile.TarError) as problem:
        print(f"{archive}: malformed: {problem!r}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
