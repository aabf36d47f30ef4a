# Writes the DICOM test files with pydicom into a folder (see make_dicom_fixtures.py), plus lossless JPEG and RLE versions
# made by DCMTK's dcmcjpeg and dcmcrle, and for each file the image that the reader library
# must deliver, taken from pydicom's pixel_array of the uncompressed file: frames, then rows,
# then columns, colour interleaved R G B, little-endian samples of the file's allocated width.
# Stored values are masked to Bits Stored and sign-extended when signed.
#
# Prints one line per file:
#   name columns rows frames sample_bytes signed rgb slope intercept
# argv: folder
import subprocess
import sys

import numpy as np
import pydicom
from pydicom.dataset import Dataset, FileMetaDataset
from pydicom.uid import ExplicitVRBigEndian, ExplicitVRLittleEndian, generate_uid

folder = sys.argv[1]
COLS, ROWS = 7, 5  # odd and non-square, so a swapped axis shows


def base(bits, stored, signed, frames=1, spp=1, big_endian=False):
    ds = Dataset()
    ds.file_meta = FileMetaDataset()
    ds.file_meta.TransferSyntaxUID = ExplicitVRBigEndian if big_endian else ExplicitVRLittleEndian
    ds.file_meta.MediaStorageSOPClassUID = '1.2.840.10008.5.1.4.1.1.7'
    ds.is_little_endian = not big_endian
    ds.is_implicit_VR = False
    ds.SOPClassUID = ds.file_meta.MediaStorageSOPClassUID
    ds.Modality = 'MR'
    ds.SeriesDescription = 'peer series'
    ds.StudyID = '12'
    ds.SeriesNumber = 3
    ds.InstanceNumber = 7
    ds.Rows = ROWS
    ds.Columns = COLS
    ds.SamplesPerPixel = spp
    ds.PhotometricInterpretation = 'RGB' if spp == 3 else 'MONOCHROME2'
    ds.BitsAllocated = bits
    ds.BitsStored = stored
    ds.HighBit = stored - 1
    ds.PixelRepresentation = 1 if signed else 0
    if frames > 1:
        ds.NumberOfFrames = frames
    return ds


def grey_values(frames, lo, hi):
    i = np.arange(frames * ROWS * COLS, dtype=np.int64)
    v = lo + (i * 37 + (i // COLS) * 11) % (hi - lo + 1)
    return v.reshape(frames, ROWS, COLS)


def save(name, ds, pixels, slope=None, intercept=None, vr=None):
    if slope is not None:
        ds.RescaleSlope = slope
        ds.RescaleIntercept = intercept
    # The instance UID follows from the name, so every run writes the same files.
    ds.SOPInstanceUID = generate_uid(entropy_srcs=[name])
    ds.file_meta.MediaStorageSOPInstanceUID = ds.SOPInstanceUID
    if vr is None:
        ds.PixelData = pixels.tobytes()
    else:
        ds.add_new(0x7FE00010, vr, pixels.tobytes())
    ds.save_as(f'{folder}/{name}.dcm', write_like_original=False)


def expected(name):
    ds = pydicom.dcmread(f'{folder}/{name}.dcm')
    a = np.asarray(ds.pixel_array)
    frames = int(getattr(ds, 'NumberOfFrames', 1) or 1)
    rgb = ds.SamplesPerPixel == 3
    bits, stored = ds.BitsAllocated, ds.BitsStored
    if not rgb and stored < bits:
        mask = (1 << stored) - 1
        a = a.astype(np.int64) & mask
        if ds.PixelRepresentation == 1:
            a = (a ^ (1 << (stored - 1))) - (1 << (stored - 1))
    dtype = {(8, 0): '<u1', (8, 1): '<i1', (16, 0): '<u2', (16, 1): '<i2', (32, 0): '<u4',
             (32, 1): '<i4'}[(8 if rgb else bits, 0 if rgb else ds.PixelRepresentation)]
    a = a.astype(dtype)
    with open(f'{folder}/{name}.expect', 'wb') as f:
        f.write(a.tobytes())
    slope = float(getattr(ds, 'RescaleSlope', 1))
    intercept = float(getattr(ds, 'RescaleIntercept', 0))
    signed = 0 if rgb else ds.PixelRepresentation
    return frames, 1 if rgb else bits // 8, signed, 1 if rgb else 0, slope, intercept


made = []
# 8-bit unsigned, scaled.
save('u8', base(8, 8, False), grey_values(1, 0, 255).astype(np.uint8), '2', '-10')
made.append('u8')
# 8-bit signed.
save('i8', base(8, 8, True), grey_values(1, -128, 127).astype(np.int8), '0.5', '3')
made.append('i8')
# 16-bit unsigned and signed, scaled.
save('u16', base(16, 16, False), grey_values(1, 0, 65535).astype(np.uint16), '0.25', '100')
made.append('u16')
save('i16', base(16, 16, True), grey_values(1, -32768, 32767).astype(np.int16), '1.5', '-1024')
made.append('i16')
# 12 bits stored in 16 with the unused high bits set.
v = grey_values(1, 0, 4095).astype(np.uint16)
save('u12', base(16, 12, False), v | np.uint16(0xA000))
made.append('u12')
v = grey_values(1, -2048, 2047).astype(np.int16).view(np.uint16) & np.uint16(0x0FFF)
save('i12', base(16, 12, True), v | np.uint16(0x5000), '1', '0')
made.append('i12')
# 32-bit unsigned.
save('u32', base(32, 32, False), grey_values(1, 0, 4000000000).astype(np.uint32))
made.append('u32')
# Multi-frame 16-bit signed, scaled.
save('mf16', base(16, 16, True, frames=3), grey_values(3, -3000, 3000).astype(np.int16), '2', '1')
made.append('mf16')
# Colour, planar configuration 0 (R G B per pixel) and 1 (a plane per colour).
i = np.arange(ROWS * COLS)
rgb = np.stack([(i * 5) % 256, (i * 11 + 40) % 256, 255 - (i * 3) % 256], axis=-1)
rgb = rgb.reshape(ROWS, COLS, 3).astype(np.uint8)
ds = base(8, 8, False, spp=3)
ds.PlanarConfiguration = 0
save('rgb0', ds, rgb)
made.append('rgb0')
ds = base(8, 8, False, spp=3)
ds.PlanarConfiguration = 1
save('rgb1', ds, np.ascontiguousarray(rgb.transpose(2, 0, 1)))
made.append('rgb1')
# Multi-frame colour.
ds = base(8, 8, False, frames=2, spp=3)
ds.PlanarConfiguration = 0
save('mfrgb', ds, np.stack([rgb, rgb[::-1, ::-1, ::-1]]))
made.append('mfrgb')
# Explicit big-endian files: the samples are stored most significant byte first (pixel data
# as 16-bit words, OW); 32-bit samples then span two words, the high half first. Once more
# with the pixel data as bytes (OB), which pydicom reads in the file's byte order too.
# Values that fill both halves of each sample, so swapped halves show.
save('u32_be', base(32, 32, False, big_endian=True),
     ((grey_values(1, 0, 40000) * 104729 + 65537) % 4000000000).astype('>u4'), '0.5', '7')
made.append('u32_be')
save('i32_be', base(32, 32, True, frames=2, big_endian=True),
     grey_values(2, -2000000000, 2000000000).astype('>i4'), '2', '-3')
made.append('i32_be')
save('i16_be', base(16, 16, True, big_endian=True), grey_values(1, -32768, 32767).astype('>i2'),
     '1.5', '-1024')
made.append('i16_be')
save('i16_be_ob', base(16, 16, True, big_endian=True),
     grey_values(1, -32768, 32767).astype('>i2'), vr='OB')
made.append('i16_be_ob')

# Header elements stored as UN (their value bytes as the dictionary's VR would hold them): the
# texts, the numbers and the scaling.
def un_header():
    ds = base(16, 16, True)
    for tag, value in ((0x00080060, b'MR'), (0x0008103E, b'peer series '), (0x00200010, b'12'),
                       (0x00200011, b'3 '), (0x00200013, b'7 '), (0x00281052, b'-1024 '),
                       (0x00281053, b'1.5 ')):
        if tag in ds:
            del ds[tag]
        ds.add_new(tag, 'UN', value)
    return ds


pydicom.config.replace_un_with_known_vr = False  # else the writer gives them their VR back
save('un_header', un_header(), grey_values(1, -32768, 32767).astype('<i2'))
pydicom.config.replace_un_with_known_vr = True
made.append('un_header')

# Colour headers that claim more pixels than the file holds (no .expect, not in the index):
# 40 x 40 RGB backed by 28 bytes, and the same with a plane per colour and two frames.
ds = base(8, 8, False, spp=3)
ds.Rows = ds.Columns = 40
ds.PlanarConfiguration = 0
save('rgb_short', ds, np.arange(28, dtype=np.uint8))
ds = base(8, 8, False, frames=2, spp=3)
ds.PlanarConfiguration = 1
# One frame's worth of a two-frame image.
save('rgb_short_frames', ds, np.zeros(3 * ROWS * COLS, dtype=np.uint8))

# MRE values: geometry from the standard tags, the rest from our private block; once with
# explicit VR, once with implicit VR (the private values then arrive without a VR), and once
# without the block.
def mre_file(name, implicit, with_block):
    ds = base(16, 16, True, frames=4)
    ds.PixelSpacing = ['1.5', '0.75']  # between rows, between columns (mm)
    ds.SliceThickness = '5'
    ds.SpacingBetweenSlices = '6'
    if with_block:
        ds.add_new(0x00410010, 'LO', 'QUILVAR MRE')
        ds.add_new(0x00411001, 'DS', '62.5')
        ds.add_new(0x00411002, 'DS', '11.25')
        ds.add_new(0x00411003, 'IS', '8')
        ds.add_new(0x00411004, 'DS', ['-4096', '4095'])
    if implicit:
        ds.file_meta.TransferSyntaxUID = '1.2.840.10008.1.2'
        ds.is_implicit_VR = True
    save(name, ds, grey_values(4, -100, 100).astype(np.int16))


mre_file('mre', False, True)
mre_file('mre_implicit', True, True)
mre_file('mre_none', False, False)

# Texts longer than the records' fields: the library cuts them to 255 bytes.
ds = base(8, 8, False)
ds.SeriesDescription = ''.join(chr(ord('a') + i % 26) for i in range(300))
save('long_text', ds, grey_values(1, 0, 255).astype(np.uint8))

lines = []
for name in made:
    frames, sb, signed, isrgb, slope, intercept = expected(name)
    lines.append((name, frames, sb, signed, isrgb, slope, intercept))

# Compressed versions of the same images (lossless, so they deliver the same samples).
compressed = []
for name, frames, sb, signed, isrgb, slope, intercept in lines:
    for tool, suffix, args in (('dcmcjpeg', 'jpl', ['+e1']), ('dcmcrle', 'rle', [])):
        if name in ('u32', 'u12', 'i12', 'i8') and suffix == 'jpl':
            continue  # outside what the lossless encoder takes
        if name in ('u12', 'i12'):
            continue  # the encoders keep only the stored bits: nothing to unmask
        if '_be' in name or name.startswith('un_'):
            continue  # the byte order or the header's encoding is what those files test
        out = f'{name}_{suffix}'
        r = subprocess.run([f'/usr/bin/{tool}', *args, f'{folder}/{name}.dcm',
                            f'{folder}/{out}.dcm'], capture_output=True)
        if r.returncode != 0:
            sys.exit(f'{tool} failed on {name}: {r.stderr.decode()}')
        with open(f'{folder}/{name}.expect', 'rb') as f:
            data = f.read()
        with open(f'{folder}/{out}.expect', 'wb') as f:
            f.write(data)
        compressed.append((out, frames, sb, signed, isrgb, slope, intercept))

for name, frames, sb, signed, isrgb, slope, intercept in lines + compressed:
    print(name, COLS, ROWS, frames, sb, signed, isrgb, repr(slope), repr(intercept))
