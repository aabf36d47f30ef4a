# Writes an elastography phantom as a user brings it from the scanner, with nibabel, and the
# truth the whole-program inversion test checks against.
#
# The object is an elliptic cylinder of soft tissue (3 kPa) through all slices with a stiff
# sphere (9 kPa) in its middle; outside it there is only noise. A shear wave of known
# frequency runs obliquely in the slice plane; in each region it is a plane wave of that
# region's wave number (the two meet across a thin shell around the sphere). The phase holds
# a slow background ramp plus the wave, wrapped to [-pi, pi), at 4 time offsets. Voxels are
# 2.5 x 2.0 x 4.0 mm, so a swapped axis or spacing shows in the stiffness.
#
# argv: folder. Writes there:
#   mag.nii.gz        magnitude, one offset: x y z
#   mag_t.nii.gz      magnitude with the offsets along t: x y z t
#   mag_zt.nii.gz     magnitude with z = offsets x slices (offset after offset): x y (z t)
#   phase.nii.gz      wrapped phase: x y z t
#   mag_2d.nii.gz     the middle slice's magnitude, offsets along z: x y t
#   phase_2d.nii.gz   the middle slice's wrapped phase, offsets along z: x y t
#   region.u8         per voxel (x fastest): 0 outside the object, 1 background core,
#                     2 inclusion core, 3 other voxels of the object
#   unwrapped.f32     the phase before wrapping, x y z t
#   dicom/mag_NNN.dcm    with "dicom" as the second argument: the magnitude of one offset
#   dicom/phase_NNN.dcm  and the wrapped phase as 16-bit scanner images, one file per slice
#                        (the phase offset after offset, 0 ... 4095 for -pi ... pi), written
#                        with pydicom
# and prints: nx ny nz offsets dx dy dz (mm) frequency (Hz) background inclusion (kPa)
import sys

import os

import nibabel as nb
import numpy as np

folder = sys.argv[1]
NX, NY, NZ, NT = 48, 40, 8, 4
DX, DY, DZ = 2.5, 2.0, 4.0  # mm
FREQ = 100.0  # Hz
MU_BG, MU_INC = 3.0, 9.0  # kPa: (wave speed in m/s) squared at 1000 kg/m^3
AMPLITUDE = 1.2  # rad of wave in the phase
RAMP = 2.6  # rad: the background phase runs from -RAMP to +RAMP along x
SPHERE_R = 24.0  # mm
HALF_X, HALF_Y = 54.0, 35.0  # mm: the object's half axes
SHELL = 2.0  # mm: the width of the change of wave number around the sphere
DIRECTION = np.deg2rad(25.0)

rng = np.random.default_rng(20261218)
x = (np.arange(NX) + 0.5) * DX - NX * DX / 2
y = (np.arange(NY) + 0.5) * DY - NY * DY / 2
z = (np.arange(NZ) + 0.5) * DZ - NZ * DZ / 2
X, Y, Z = np.meshgrid(x, y, z, indexing='ij')

inside = (X / HALF_X) ** 2 + (Y / HALF_Y) ** 2 <= 1.0
r = np.sqrt(X ** 2 + Y ** 2 + Z ** 2)
# Wave numbers in rad/mm: k = 2 pi f / c, c = sqrt(mu) m/s.
k_bg = 2 * np.pi * FREQ / (np.sqrt(MU_BG) * 1000.0)
k_inc = 2 * np.pi * FREQ / (np.sqrt(MU_INC) * 1000.0)
weight = 0.5 * (1 + np.tanh((SPHERE_R - r) / (SHELL / 2)))
k = k_bg + (k_inc - k_bg) * weight
along = X * np.cos(DIRECTION) + Y * np.sin(DIRECTION)
wave_phase = k * along
ramp = RAMP * (2 * (np.arange(NX) + 0.5) / NX - 1)[:, None, None] * np.ones((1, NY, NZ))

unwrapped = np.empty((NX, NY, NZ, NT), np.float32)
wrapped = np.empty((NX, NY, NZ, NT), np.float32)
magnitude = np.empty((NX, NY, NZ, NT), np.float32)
for t in range(NT):
    u = AMPLITUDE * np.cos(wave_phase - 2 * np.pi * t / NT)
    phase = ramp + u + rng.normal(0.0, 0.02, u.shape)
    unwrapped[..., t] = np.where(inside, phase, 0.0)
    noise = rng.uniform(-np.pi, np.pi, u.shape)
    wrapped[..., t] = np.where(inside, np.angle(np.exp(1j * phase)), noise)
    magnitude[..., t] = np.where(inside, 800.0 + 40.0 * np.cos(0.3 * X + t) + rng.uniform(0, 20, u.shape),
                                 rng.uniform(0, 100, u.shape))

# Regions for the check: cores at least 8 mm from the sphere's surface and from the object's
# edge (the estimate needs about half a wavelength to settle).
edge = np.sqrt((X / (HALF_X - 8.0)) ** 2 + (Y / (HALF_Y - 8.0)) ** 2) <= 1.0
region = np.where(inside, 3, 0).astype(np.uint8)
region[edge & (r >= SPHERE_R + 8.0)] = 1
region[r <= SPHERE_R - 8.0] = 2


def save(name, data, zooms):
    img = nb.Nifti1Image(np.ascontiguousarray(data), np.diag([DX, DY, DZ, 1.0]))
    img.header.set_zooms(zooms)
    img.header.set_xyzt_units('mm', 'sec')
    nb.save(img, folder + '/' + name)


save('mag.nii.gz', magnitude[..., 0], (DX, DY, DZ))
save('mag_t.nii.gz', magnitude, (DX, DY, DZ, 1.0))
# z = offsets x slices: offset 0's slices, then offset 1's, ...
save('mag_zt.nii.gz', np.concatenate([magnitude[..., t] for t in range(NT)], axis=2), (DX, DY, DZ))
save('phase.nii.gz', wrapped, (DX, DY, DZ, 1.0))
middle = NZ // 2
save('mag_2d.nii.gz', magnitude[:, :, middle, :], (DX, DY, DZ))
save('phase_2d.nii.gz', wrapped[:, :, middle, :], (DX, DY, DZ))
# Raw truth, x fastest.
region.transpose(2, 1, 0).tofile(folder + '/region.u8')
unwrapped.transpose(3, 2, 1, 0).astype('<f4').tofile(folder + '/unwrapped.f32')


def save_dicom_series(prefix, images):
    """images: x y n, one file per image, n after n."""
    from pydicom.dataset import Dataset, FileMetaDataset
    from pydicom.uid import ExplicitVRLittleEndian, generate_uid
    series = generate_uid(entropy_srcs=[prefix, 'series'])
    for n in range(images.shape[2]):
        ds = Dataset()
        ds.file_meta = FileMetaDataset()
        ds.file_meta.TransferSyntaxUID = ExplicitVRLittleEndian
        ds.file_meta.MediaStorageSOPClassUID = '1.2.840.10008.5.1.4.1.1.4'
        ds.is_little_endian = True
        ds.is_implicit_VR = False
        ds.SOPClassUID = ds.file_meta.MediaStorageSOPClassUID
        ds.SOPInstanceUID = generate_uid(entropy_srcs=[prefix, str(n)])
        ds.file_meta.MediaStorageSOPInstanceUID = ds.SOPInstanceUID
        ds.SeriesInstanceUID = series
        ds.Modality = 'MR'
        ds.SeriesDescription = 'elastography phantom ' + prefix
        ds.StudyID = '1'
        ds.SeriesNumber = 1 if prefix == 'mag' else 2
        ds.InstanceNumber = n + 1
        ds.Rows, ds.Columns = NY, NX
        ds.PixelSpacing = [DY, DX]  # between rows, between columns
        ds.SliceThickness = DZ
        ds.SamplesPerPixel = 1
        ds.PhotometricInterpretation = 'MONOCHROME2'
        ds.BitsAllocated = 16
        ds.BitsStored = 12
        ds.HighBit = 11
        ds.PixelRepresentation = 0
        # Rows of columns: x fastest.
        ds.PixelData = np.ascontiguousarray(images[:, :, n].T).astype('<u2').tobytes()
        ds.save_as(f'{folder}/dicom/{prefix}_{n:03d}.dcm', write_like_original=False)


if len(sys.argv) > 2 and sys.argv[2] == 'dicom':
    os.makedirs(folder + '/dicom', exist_ok=True)
    save_dicom_series('mag', np.rint(magnitude[..., 0]))
    # Offset after offset, each offset's slices in order.
    levels = np.rint((wrapped + np.pi) / (2 * np.pi) * 4095)
    save_dicom_series('phase', np.concatenate([levels[..., t] for t in range(NT)], axis=2))
print(NX, NY, NZ, NT, DX, DY, DZ, FREQ, MU_BG, MU_INC)
