#!/usr/bin/python3
"""Writes small seed files of the later open types into tests/data/fuzz/<kind>/ (the folder
given as the one argument is the tests/data/fuzz folder): valid small files and a few
hostile ones."""
import os
import struct
import sys

root = sys.argv[1]


def write(kind, name, data):
    os.makedirs(os.path.join(root, kind), exist_ok=True)
    with open(os.path.join(root, kind, name), "wb") as f:
        f.write(bytes(data))


# Scanner images: a 5x revision-3 file (block at 64, data at 200) and an 11x file.
b = bytearray(212)
struct.pack_into(">4I", b, 0, 0x494D4746, 200, 3, 2)
struct.pack_into(">H", b, 52, 3)
struct.pack_into(">I", b, 148, 64)
write("scanner_image", "rev3", b)
b = bytearray(2816 + 124 + 12)
b[0:4] = bytes([0, 0xFD, 7, 8])
struct.pack_into("<3I", b, 4, 2940, 3, 2)
struct.pack_into("<H", b, 52, 2)
write("scanner_image", "11x", b)
write("scanner_image", "huge_sizes", struct.pack(">4I", 0x494D4746, 0xFFFFFFF0, 0xFFFFFFFF, 0xFFFFFFFF)
      + bytes(36) + struct.pack(">H", 3) + bytes(100))

# Raw scanner data: the revision word and a cut pool header.
write("raw_file", "rev9_cut", struct.pack("<f", 9.0) + bytes(200))
write("raw_file", "rev28", struct.pack("<f", 28.0) + bytes(60))

# Pulsegen: an IPG0 file of two points and a DFT2 file of 3 points.
words = [0x49504730, 72, 1, 72] + [0] * 12 + [0x00050006]
total = sum(words) & 0xFFFFFFFF
write("pulsegen", "ipg0", struct.pack(">17I", *words) + struct.pack(">I", ~total & 0xFFFFFFFF))
d = bytearray(614)
struct.pack_into(">I", d, 0, 0x44465432)
struct.pack_into(">h", d, 66, 3)
write("pulsegen", "dft2", d)

# Plotpulse: a two-entry table and one channel with a shape and a marker.
table = struct.pack(">2h", 100, 201)
ch = struct.pack(">4H", 0xFF, 0xFFFE, 16384, 0) + struct.pack(">4H", 0x100, 0, 0, 0)
lengths = [len(table), len(ch), 0, 0, 0, 0, 0, 0, 0]
write("plotpulse", "plain", struct.pack(">9i", *lengths) + bytes(44) + table + ch)
