# Writes the seed corpus of tessmar's fuzz target: small NIfTI files made by nibabel, and
# copies with a cut data block, a lying dimension and a bad data type.
# Usage: /usr/bin/python3 tests/tools/make_tessmar_fuzz_seeds.py tests/data/fuzz/tessmar
import sys, struct
import numpy as np
import nibabel as nb

out = sys.argv[1]
aff = np.eye(4)
seeds = {}


def save(name, img):
    path = out + '/' + name
    nb.save(img, path)
    seeds[name] = open(path, 'rb').read()


a = np.arange(24, dtype=np.float32).reshape(4, 3, 2)
a.flat[3] = np.nan
save('float32.nii', nb.Nifti1Image(a, aff))
save('int16_scaled.nii', nb.Nifti1Image(np.arange(12, dtype=np.int16).reshape(4, 3), aff, dtype=np.int16))
img = nb.Nifti1Image(np.arange(6, dtype=np.uint8).reshape(3, 2), aff)
img.header.set_slope_inter(0.5, 2.0)
save('uint8_scaled.nii', img)
save('complex64.nii', nb.Nifti1Image((np.arange(6) + 1j).astype(np.complex64).reshape(3, 2), aff))
rgb = np.zeros((3, 2), np.dtype([('R', 'u1'), ('G', 'u1'), ('B', 'u1')]))
save('rgb24.nii', nb.Nifti1Image(rgb, aff))
save('nifti2.nii', nb.Nifti2Image(np.arange(30, dtype=np.float64).reshape(5, 3, 2), aff))
save('big_endian.nii', nb.Nifti1Image(np.arange(8, dtype=np.int32).reshape(2, 2, 2), aff,
                                      header=nb.Nifti1Header(endianness='>'), dtype=np.int32))
save('six_dims.nii', nb.Nifti1Image(np.zeros((2, 1, 2, 1, 2, 2), np.float32), aff))

base = seeds['float32.nii']
with open(out + '/cut_data.nii', 'wb') as f:
    f.write(base[:-20])
with open(out + '/huge_dim.nii', 'wb') as f:
    b = bytearray(base)
    b[42:44] = struct.pack('<h', 32767)  # dim[1]
    b[44:46] = struct.pack('<h', 32767)  # dim[2]
    f.write(bytes(b))
with open(out + '/bad_type.nii', 'wb') as f:
    b = bytearray(base)
    b[70:72] = struct.pack('<h', 1536)  # FLOAT128
    f.write(bytes(b))
with open(out + '/seven_dims.nii', 'wb') as f:
    b = bytearray(base)
    b[40:56] = struct.pack('<8h', 7, 4, 3, 2, 1, 1, 1, 2)
    f.write(bytes(b))
