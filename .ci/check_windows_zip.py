#!/usr/bin/env python3
"""Checks the Windows .zip as a user unpacks it: one folder,
pctswap-VERSION-windows-x86_64, holding pctswap.exe, README.txt, LICENSE.txt
and template.txt, the texts with CR LF line ends and README.txt sending its
reader to no file of the source archive; and pctswap.exe stripped,
marked for ASLR with high entropy and for DEP, loading no DLL but
KERNEL32.dll and msvcrt.dll, with a version resource that names the
project's version and an application manifest that asks for what the program
was written for.

Usage: check_windows_zip.py ZIP VERSION"""
import re
import sys
import zipfile

import pefile

CONTENTS = ("pctswap.exe", "README.txt", "LICENSE.txt", "template.txt")
TEXTS = ("README.txt", "LICENSE.txt", "template.txt")

# Windows' own DLLs, on every Windows: the program needs no other.
DLLS = ["kernel32.dll", "msvcrt.dll"]
PROTECTIONS = ("IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE",
               "IMAGE_DLLCHARACTERISTICS_HIGH_ENTROPY_VA",
               "IMAGE_DLLCHARACTERISTICS_NX_COMPAT")

SUPPORTED_OS = {
    "35138b9a-5d96-4fbd-8e2d-a2440225f93a": "Windows 7",
    "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38": "Windows 8",
    "1f676c76-80e1-4239-95bb-83d0f6d0da78": "Windows 8.1",
    "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a": "Windows 10 and 11",
}


def version_strings(pe):
    strings = {}
    for info in getattr(pe, "FileInfo", []):
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                for key, value in table.entries.items():
                    strings[key.decode()] = value.decode()
    return strings


def manifest(pe):
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        return ""
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if kind.id != pefile.RESOURCE_TYPE["RT_MANIFEST"]:
            continue
        for name in kind.directory.entries:
            for language in name.directory.entries:
                data = language.data.struct
                return pe.get_data(data.OffsetToData, data.Size).decode()
    return ""


def problems(exe, version):
    pe = pefile.PE(data=exe)
    if pe.FILE_HEADER.PointerToSymbolTable or pe.FILE_HEADER.NumberOfSymbols:
        yield "the .exe is not stripped: it has a symbol table"
    for protection in PROTECTIONS:
        if not (pe.OPTIONAL_HEADER.DllCharacteristics &
                pefile.DLL_CHARACTERISTICS[protection]):
            yield f"the .exe is not marked {protection}"
    dlls = sorted(entry.dll.decode().lower()
                  for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []))
    if dlls != DLLS:
        yield f"the .exe loads {dlls}, not {DLLS}"
    strings = version_strings(pe)
    expected = {
        "FileVersion": version,
        "ProductVersion": version,
        "OriginalFilename": "pctswap.exe",
    }
    for key, value in expected.items():
        if strings.get(key) != value:
            yield f"version resource: {key} is {strings.get(key)!r}, not {value!r}"
    for key in ("FileDescription", "LegalCopyright"):
        if not strings.get(key):
            yield f"version resource: no {key}"
    text = manifest(pe)
    if not text:
        yield "no application manifest"
        return
    if not re.search(r'requestedExecutionLevel\s+level="asInvoker"', text):
        yield "manifest: the execution level is not asInvoker"
    for guid, system in SUPPORTED_OS.items():
        if f'supportedOS Id="{{{guid}}}"' not in text:
            yield f"manifest: {system} is not among the supported systems"
    if not re.search(r"<longPathAware[^>]*>\s*true\s*</longPathAware>", text):
        yield "manifest: not longPathAware"
    if "activeCodePage" in text:
        yield "manifest: sets activeCodePage, which must stay the system's"


def layout_problems(archive, folder):
    names = sorted(info.filename for info in archive.infolist()
                   if not info.is_dir())
    expected = sorted(f"{folder}/{name}" for name in CONTENTS)
    if names != expected:
        yield f"holds {names}, not {expected}"
    for info in archive.infolist():
        if info.is_dir() and info.filename != f"{folder}/":
            yield f"holds the folder {info.filename}"


# Files of the source archive that README.txt must not send its reader to.
SOURCE_FILES = (b"README.md", b"pctswap.1.in", b"CONTRIBUTING.md")


def text_problems(name, text):
    if name == "README.txt":
        for source_file in SOURCE_FILES:
            if source_file in text:
                yield (f"README.txt sends its reader to "
                       f"{source_file.decode()}")
    if not text.endswith(b"\r\n"):
        yield f"{name} does not end with CR LF"
    if text.count(b"\n") != text.count(b"\r\n"):
        yield f"{name} has a line feed without a CR before it"


def main():
    zip_path, version = sys.argv[1:]
    folder = f"pctswap-{version}-windows-x86_64"
    with zipfile.ZipFile(zip_path) as archive:
        found = list(layout_problems(archive, folder))
        if not found:
            for name in TEXTS:
                found += text_problems(name,
                                       archive.read(f"{folder}/{name}"))
            found += problems(archive.read(f"{folder}/pctswap.exe"), version)
    for problem in found:
        print(f"{zip_path}: {problem}", file=sys.stderr)
    if not found:
        print(f"{zip_path}: {folder}/ holds {', '.join(CONTENTS)}; the texts "
              f"have CR LF line ends; pctswap.exe is stripped, marked for "
              f"ASLR with high entropy and DEP, loads {' and '.join(DLLS)} "
              f"alone, and has its version resource ({version}) and manifest")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
