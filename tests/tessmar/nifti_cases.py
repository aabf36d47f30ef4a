# Writes NIfTI files with nibabel and, for each, the values nibabel's dataobj gives, as the
# bytes the converter must send (x fastest), plus one manifest line per file:
#   name file type rgb x y z t u v sx sy sz st su sv
# Usage: nifti_cases.py FOLDER [big]   ("big" adds the payloads over 64 KiB and 1 MiB)
import sys
import numpy as np
import nibabel as nb

out = sys.argv[1]
big = len(sys.argv) > 2 and sys.argv[2] == 'big'
TYPES = {'int8': 0, 'int16': 1, 'int32': 2, 'int64': 3, 'uint8': 4, 'uint16': 5, 'uint32': 6,
         'uint64': 7, 'float32': 8, 'float64': 9, 'complex64': 18, 'complex128': 19}
RGB = np.dtype([('R', 'u1'), ('G', 'u1'), ('B', 'u1')])
lines = []


def values(dtype, shape):
    n = int(np.prod(shape))
    i = np.arange(n, dtype=np.float64).reshape(shape, order='F')
    d = np.dtype(dtype)
    if d == RGB:
        a = np.zeros(shape, RGB)
        a['R'] = (i * 3) % 256
        a['G'] = (i * 5 + 1) % 256
        a['B'] = 255 - (i * 7) % 256
        return a
    if d.kind == 'u':
        v = (i * 37) % 251 + 2
        if d.itemsize == 8:
            return v.astype(d) * np.uint64(2 ** 40) + np.uint64(2 ** 63)
        return v.astype(d) * (2 ** (8 * d.itemsize - 8))
    if d.kind == 'i':
        v = (i * 37) % 101 - 50
        if d.itemsize == 8:
            return v.astype(d) * np.int64(2 ** 50) + np.int64(3)
        return (v * (2 ** (8 * d.itemsize - 8) // 64)).astype(d)
    re = i * 0.375 - 7.0625
    if d.kind == 'c':
        return (re - 1j * (i * i * 0.5 + 0.25)).astype(d)
    a = re.astype(d)
    if a.size >= 6:
        a.flat[1] = np.nan
        a.flat[3] = np.inf
        a.flat[5] = -np.inf
    return a


def case(name, dtype, shape, zooms, slope=None, inter=None, gz=False, kind=1, endian='<'):
    data = values(dtype, shape)
    header = (nb.Nifti2Header() if kind == 2 else nb.Nifti1Header(endianness=endian))
    header.set_data_dtype(data.dtype)
    cls = nb.Nifti2Image if kind == 2 else nb.Nifti1Image
    img = cls(data, np.diag([1.0, 2.0, 3.0, 1.0]), header=header)
    img.header.set_zooms(zooms)
    if slope:
        img.header.set_slope_inter(slope, inter)
    fname = name + ('.nii.gz' if gz else '.nii')
    nb.save(img, out + '/' + fname)
    if slope == 0.0 and inter is not None:
        # nibabel refuses to write slope 0 itself: patch scl_slope and scl_inter (NIfTI-1).
        with open(out + '/' + fname, 'r+b') as f:
            f.seek(112)
            f.write(np.array([0.0, inter], dtype=endian + 'f4').tobytes())
    back = nb.load(out + '/' + fname)
    dt = data.dtype
    if dt == RGB:
        # nibabel can't scale colour data; colour data are taken unscaled.
        typ, rgb, expect = 4, 1, np.asarray(back.dataobj.get_unscaled())
    else:
        got = np.asarray(back.dataobj)
        rgb = 0
        s, t = back.dataobj.slope, back.dataobj.inter
        if (s, t) == (1.0, 0.0):
            expect = got.astype(dt.newbyteorder('='))
            typ = TYPES[dt.name]
        else:
            wide = dt.name in ('float64', 'complex128')
            ot = ('complex128' if wide else 'complex64') if dt.kind == 'c' else ('float64' if wide else 'float32')
            expect = got.astype(ot)
            typ = TYPES[ot]
    with open(out + '/' + name + '.expect', 'wb') as f:
        f.write(expect.tobytes(order='F'))
    sizes = list(shape) + [1] * (6 - len(shape))
    zs = [float(z) for z in back.header.get_zooms()] + [1.0] * (6 - len(shape))
    lines.append(' '.join([name, fname, str(typ), str(rgb)] + [str(s) for s in sizes]
                          + [repr(z) for z in zs]))


Z3 = (0.5, 1.25, 2.0)
for t in TYPES:
    case('type_' + t, t, (5, 3, 2), Z3)
case('rgb24', RGB, (5, 3, 2), Z3)
case('big_endian_int16', 'int16', (5, 3, 2), Z3, endian='>')
case('big_endian_float64', 'float64', (4, 3), (0.75, 1.5), endian='>')
dims = [(7,), (7, 3), (7, 3, 2), (7, 3, 2, 2), (4, 3, 2, 2, 3), (3, 2, 2, 2, 2, 3)]
for n, shape in enumerate(dims, 1):
    case('dims%d' % n, 'float32', shape, tuple(0.5 + 0.25 * k for k in range(n)))
case('scaled_int16', 'int16', (5, 3, 2), Z3, 0.1, 3.3)
case('scaled_uint64', 'uint64', (5, 3, 2), Z3, -0.7, 11.0)
case('scaled_float64', 'float64', (5, 3, 2), Z3, 2.5, -1.0)
case('scaled_complex64', 'complex64', (5, 3, 2), Z3, 0.5, 2.0)
case('scaled_rgb24', RGB, (5, 3, 2), Z3, 2.0, 1.0)
case('slope_zero_uint8', 'uint8', (5, 3, 2), Z3, 0.0, 5.0)
case('gzip_float32', 'float32', (5, 3, 2), Z3, gz=True)
case('gzip_int16_scaled', 'int16', (6, 4, 3), (0.9, 1.1, 3.5), 0.25, -8.0, gz=True)
case('nifti2_float64', 'float64', (5, 3, 2, 2), (0.5, 1.25, 2.0, 0.8), kind=2)
case('nifti2_int32', 'int32', (5, 3), (0.3, 0.6), kind=2)
if big:
    case('over_64k', 'float32', (160, 120, 1), (0.5, 0.75, 1.0))
    case('over_1m', 'float32', (256, 200, 6), (0.5, 0.75, 2.5), gz=True)
with open(out + '/cases.txt', 'w') as f:
    f.write('\n'.join(lines) + '\n')
