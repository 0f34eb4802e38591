#!/usr/bin/env python3
"""Writes the seed corpus of pipeline_fuzzer into fuzz/corpus/.

Each seed is laid out as the fuzzer's FuzzedDataProvider reads it: strings
from the front, each ended by a backslash and another byte, then the stream;
small numbers one byte each from the back, the flags byte last.
"""
import os

KINDS = {"plain": 0, "hidden": 1, "twin": 2, "raw": 3}


def seed(entries, stream, sizes, device=False, buffer_size=None, fail_at=None):
    front = b""
    back = []  # in the order the fuzzer takes them
    flags = (1 if device else 0) | (2 if buffer_size else 0) | (
        4 if fail_at is not None else 0)
    back.append(flags)
    if buffer_size:
        back.append(buffer_size - 1)
    if fail_at is not None:
        back.append(fail_at)
    back.append(len(entries))
    for kind, name, value in entries:
        back.append(KINDS[kind])
        for text in (name, value):
            front += text.replace(b"\\", b"\\\\") + b"\\;"
    back.append(len(sizes) - 1)
    back.extend(size - 1 for size in sizes)
    return front + stream + bytes(reversed(back))


# A CR cut off by Ctrl-Z before the LF of the next read, a reference split
# across reads, and a read that begins with Ctrl-Z.
DEVICE_READS = [b"ab\r\x1acd", b"\n%X\x1azz", b"%\r\x1aq", b"\x1a", b"lost"]

SEEDS = {
    "lookup": seed(
        [("plain", b"A", b"1"), ("twin", b"", b"twin"),
         ("hidden", b"A", b"hidden"), ("raw", b"K=B=", b"C"),
         ("plain", b"EMPTY", b""), ("plain", b"NL", b"x\ny"),
         ("plain", b"B", b"%A%")],
        b"a=%A%\r\n%k=b%|%K%|%EMPTY%|%nl%|%B%|%A\r\nB%|%=A%|50% off|%%"
        b"\0%A\0%\r\n%ab cd %a%\r",
        [1, 2, 3]),
    "file_ctrl_z": seed(
        [("plain", b"X", b"ex")],
        b"one\r\n%X%\r\x1a%X% after\r\n", [4, 1]),
    "device_blocks": seed(
        [("plain", b"X", b"ex")],
        b"".join(DEVICE_READS), [len(read) for read in DEVICE_READS],
        device=True),
    "long_name": seed(
        [("plain", b"ABCDEFGH", b"v"), ("raw", b"abcdefgh", b"")],
        b"%abcdefgh%%ABCDEFGHIJKLMNOPQRSTUVWXYZ%%ABCDEFGHI J%ABCDEFG",
        [3, 10]),
    "output_fails": seed(
        [("plain", b"LF", b"\n\n\n")],
        b"%lf%line\r\n" * 8, [5], buffer_size=4, fail_at=3),
    "plain_text": seed([], b"no references here\r\n\x80\xff\0\r", [80]),
}

if __name__ == "__main__":
    directory = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                             "corpus")
    os.makedirs(directory, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(directory, name), "wb") as f:
            f.write(data)
