#!/usr/bin/python3
"""Writes the scanner image, raw scanner data and waveform fixtures into the folder given as
the one argument, each built byte by byte from the file layouts, with the values the readers
must produce written beside them as "<name>.want" (little-endian int32, memory order, complex
as real, imaginary)."""
import struct
import sys
import os

import numpy as np

out = sys.argv[1]


def put(buf, at, fmt, *values):
    struct.pack_into(fmt, buf, at, *values)


def write(name, buf, want=None):
    with open(os.path.join(out, name), "wb") as f:
        f.write(bytes(buf))
    if want is not None:
        np.asarray(want, dtype="<i4").ravel().tofile(os.path.join(out, name + ".want"))


# ---------------------------------------------------------------- scanner images (3 x 2)
image = np.array([[1, -2, 300], [-400, 5, 32767]], dtype=np.int16)


def block_rev2(buf, at, ids, z0, xs, ys, z1):
    put(buf, at + 8, ">3H", *ids)
    put(buf, at + 28, ">f", z0)
    put(buf, at + 52, ">2f", xs, ys)
    put(buf, at + 120, ">f", z1)


# 5x revision 2: the data offset field says 100, the data lie at 8432.
b = bytearray(8432 + 12)
put(b, 0, ">4I", 0x494D4746, 100, 3, 2)
put(b, 52, ">H", 2)
block_rev2(b, 2308, (11, 12, 13), 1.5, 0.75, 0.5, 0.25)
b[100:112] = b"\x7f" * 12
b[8432:] = image.astype(">i2").tobytes()
write("s5x_rev2.img", b, image)

# 5x revision 3: the block where the word at 148 points, its fields two and four bytes earlier.
b = bytearray(4000 + 12)
put(b, 0, ">4I", 0x494D4746, 4000, 3, 2)
put(b, 52, ">H", 3)
put(b, 148, ">I", 3000)
put(b, 3008, ">3H", 21, 22, 23)
put(b, 3026, ">f", 2.0)
put(b, 3050, ">2f", 0.9, 1.1)
put(b, 3116, ">f", 0.5)
b[4000:] = image.astype(">i2").tobytes()
write("s5x_rev3.img", b, image)

# 11x: little-endian words, the block's numbers big-endian.
b = bytearray(5000 + 12)
b[0:4] = bytes([0x11, 0xFD, 0x07, 0x08])
put(b, 4, "<3I", 5000, 3, 2)
put(b, 52, "<H", 2)
put(b, 2816 + 8, ">3H", 31, 32, 33)
put(b, 2816 + 28, "<f", 3.0)
put(b, 2816 + 52, "<2f", 0.6, 0.7)
put(b, 2816 + 120, "<f", 1.0)
b[5000:] = image.astype("<i2").tobytes()
write("s11x.img", b, image)

# The 24 FE 07 08 variant: its offset field is not used, the data lie at 9452.
b2 = bytearray(9452 + 12)
b2[0:5000] = b[0:5000]
b2[0:4] = bytes([0x24, 0xFE, 0x07, 0x08])
put(b2, 4, "<I", 64)
b2[9452:] = image.astype("<i2").tobytes()
write("s11x_variant.img", b2, image)

# A 5x image behind a 3228-byte prefix: offset relative to 3228, block at 2184.
b = bytearray(3228 + 1000 + 12)
put(b, 3228, ">4I", 0x494D4746, 1000, 3, 2)
block_rev2(b, 2184, (41, 42, 43), 4.0, 0.3, 0.2, 0.125)
b[4228:] = image.astype(">i2").tobytes()
write("s5x_prefixed.img", b, image)

# ---------------------------------------------------------------- raw scanner data
rng = np.random.default_rng(7)


def raw_file(name, rev_bytes, pool, big, fields, table, entry, slice_first, layout_block,
             x, y, z, t, u, baselines, point, add=0):
    """fields: (offset, struct fmt, value) list. Returns the file bytes and the data arrays."""
    e = ">" if big else "<"
    b = bytearray(pool)
    b[0:4] = rev_bytes
    for at, f, v in fields:
        put(b, at, e + f, v)
    for s, v in enumerate(slice_first):
        put(b, table + s * entry, e + "h", v)
    for at, f, v in layout_block:
        put(b, at, e + f, v)
    dt = np.int16 if point == 2 else np.int32
    lim = 3000 if point == 2 else 100000
    views = y + (1 if baselines >= 0 else 0)
    data = rng.integers(-lim, lim, size=(u, z, t, views, x, 2)).astype(dt)
    body = data.astype((e + "i2") if point == 2 else (e + "i4")).tobytes()
    return b + body, data


def raw_want(data, baselines, mode):
    """The array as (v, u, t, z, y, x, 2) in memory order from the file's (u, z, t, view, x, 2)."""
    d = data.astype(np.int64)
    if baselines >= 0:
        base, views = d[:, :, :, :1], d[:, :, :, 1:]
        if baselines > 0 and mode == "add":
            views = views + base
        elif baselines > 0 and mode == "subtract":
            views = views - base
    else:
        views = d
    bits = 16 if data.dtype == np.int16 else 32
    views = ((views + 2 ** (bits - 1)) % 2 ** bits) - 2 ** (bits - 1)  # wrap in the sample width
    return np.transpose(views, (0, 2, 1, 3, 4, 5))  # (u, t, z, y, x, 2)


# Revision 7 (big-endian float 7.0): big-endian fields, no image block.
x, y, z, t, u = 3, 2, 2, 1, 2
fields = [(56, "H", 0), (68, "H", 2), (70, "H", t), (76, "h", 1), (82, "H", 2),
          (102, "H", x), (104, "H", y + 1), (200, "h", 0), (202, "h", 1)]
buf, data = raw_file("raw7", struct.pack(">f", 7.0), 39984, True, fields, 10242, 40, [1, 2], [],
                     x, y, z, t, u, 1, 2)
write("raw7.dat", buf, raw_want(data, 1, "none"))
# The same header written little-endian is no known revision.
write("raw7_le.dat", struct.pack("<f", 7.0) + buf[4:])

# Revision 28.0015 (28 layout): 3-D, 32 slices of t0 = 2, 32-bit samples, no baseline views.
x, y, z, t, u = 2, 1, 2, 2, 1
fields = [(132, "I", 0x40), (144, "H", 32), (146, "H", t), (152, "h", -1), (158, "H", 4),
          (178, "H", x), (180, "H", y + 1), (264, "h", 3), (266, "h", 3)]
block = [(206688, "f", 2.0), (206692, "f", 7.0), (207060, "f", 0.8), (207064, "f", 0.4),
         (207744, "H", 41), (207756, "H", 42), (207608, "I", 70000)]
first = [1] * 32
first[5] = 2
buf, data = raw_file("raw28", struct.pack("<f", 28.0015), 228020, False, fields, 36866, 76, first,
                     block, x, y, z, t, u, -1, 4)
write("raw28.dat", buf, raw_want(data, -1, "none"))

# Revision 28.0025 (28.002 layout): the slice count at 3200 (the one at 144 says 0), 2-D.
x, y, z, t, u = 2, 2, 1, 1, 1
fields = [(132, "I", 0), (144, "H", 0), (3200, "I", 1), (146, "H", t), (152, "h", 0),
          (158, "H", 2), (178, "H", x), (180, "H", y + 1), (264, "h", 0), (266, "h", 0)]
block = [(206688, "f", 2.0), (206692, "f", 0.5), (207060, "f", 0.8), (207064, "f", 0.4)]
buf, data = raw_file("raw28002", struct.pack("<f", 28.0025), 228020, False, fields, 36866, 76, [1],
                     block, x, y, z, t, u, 0, 2)
write("raw28002.dat", buf, raw_want(data, 0, "none"))

# Revision 9 with two baselines: added or subtracted; block at 59928.
x, y, z, t, u = 4, 3, 1, 2, 1
fields = [(56, "I", 0), (68, "H", 1), (70, "H", t), (76, "h", 2), (82, "H", 2),
          (102, "H", x), (104, "H", y + 1), (200, "h", 0), (202, "h", 0)]
block = [(59928 + 8, "H", 5), (59928 + 10, "H", 6), (59928 + 12, "H", 7), (59928 + 28, "f", 1.25),
         (59928 + 52, "f", 0.5), (59928 + 56, "f", 0.625), (59928 + 120, "f", 0.75)]
buf, data = raw_file("raw9", struct.pack("<f", 9.0), 61464, False, fields, 10242, 40, [1], block,
                     x, y, z, t, u, 2, 2)
write("raw9.dat", buf, raw_want(data, 2, "none"))
for mode in ("none", "add", "subtract"):
    np.asarray(raw_want(data, 2, mode), dtype="<i4").ravel().tofile(
        os.path.join(out, "raw9.dat." + mode))

# ---------------------------------------------------------------- plotpulse
table = [7, 1000, 2000, 3001, 4000, 5001]


def rec(w0, w1, w2, w3):
    return struct.pack(">4H", w0 & 0xFFFF, w1 & 0xFFFF, w2 & 0xFFFF, w3 & 0xFFFF)


MARK = rec(0x100, 0, 0, 0)
channels = [b""] * 7
channels[0] = (rec(0xFF, 0xFFFE, 0, 0) + rec(0xFF, 0xFFFF, 16384, 1) + MARK
               + rec(0xFF, 0xFFFF, -32768, 4) + MARK + rec(0xFF, 0xFFFE, 0, 0))
channels[3] = rec(0xFF, 0xFFFD, 32767, 5) + MARK


def decode():
    """The array (z, 7, x) decoded independently of the reader."""
    runs = []
    for c, sec in enumerate(channels):
        plane, row, rows = 0, [], {}
        for i in range(0, len(sec), 8):
            w0, w1, w2, w3 = struct.unpack(">4H", sec[i:i + 8])
            if w0 & 0x100:
                rows[plane] = row
                plane, row = plane + 1, []
                continue
            n = (2 ** 24 - ((w0 & 0xFF) * 65536 + w1)) * (2 if c < 3 else 1)
            if w3 == 0:
                row += [0] * n
            else:
                w2s = w2 - 65536 if w2 >= 32768 else w2
                k = w3
                while True:
                    row += [((table[k] & ~1) * w2s) >> 15] * n
                    if table[k] & 1:
                        break
                    k += 1
        runs.append(rows)
    zs = max(len(r) for r in runs)
    xs = max((len(v) for r in runs for v in r.values()), default=0)
    a = np.zeros((max(zs, 1), 7, max(xs, 1)), dtype=np.int32)
    for c, rows in enumerate(runs):
        for p, v in rows.items():
            a[p, c, :len(v)] = v
    return a, xs, zs


want, xs, zs = decode()
tab = struct.pack(">%dh" % len(table), *table)
lengths = [len(tab)] + [len(c) for c in channels] + [0]
body = tab + b"".join(channels)
plain = bytearray(struct.pack(">9i", *lengths)) + bytearray(80 - 36) + body
write("pp_plain.pp", plain, want)
pdp = bytearray(80) + body
pdp[0:4] = b"PD/P"
pdp += bytearray(max(0, 369 - len(pdp)))
put(pdp, 333, "<9i", *lengths)
write("pp_pdp.pp", pdp, want)
with open(os.path.join(out, "pp.sizes"), "w") as f:
    f.write("%d %d\n" % (xs, zs))

# ---------------------------------------------------------------- pulsegen DFT2 (N = 100)
n = 100
re = rng.integers(-30000, 30000, n).astype(np.int16)
im = rng.integers(-30000, 30000, n).astype(np.int16)
b = bytearray(608 + 2 * n)
put(b, 0, ">I", 0x44465432)
put(b, 66, ">h", n)
b[96:96 + 2 * n] = re.astype(">i2").tobytes()
b[608:] = im.astype(">i2").tobytes()
write("dft2.pg", b, np.stack([re, im], axis=1))
