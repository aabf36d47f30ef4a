"""Peer of bench/tools/processing.cpp: SciPy and NumPy doing the same steps."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
import numpy as np
import scipy.ndimage as ndi
import scipy.signal as sig
from peer_timing import report

i = np.arange(64 * 128 * 128, dtype=np.float64)
volume = (np.sin(0.001 * i) + 1.5).astype(np.float32).reshape(64, 128, 128)  # z, y, x
plane = (np.sin(0.001 * np.arange(256 * 256)) + 1.5).astype(np.float32).reshape(256, 256)
k = np.arange(2 * 256 * 256, dtype=np.float64)
v = (np.sin(0.001 * k) + 1.5).astype(np.float32)
wave = (v[0::2] + 1j * v[1::2]).astype(np.complex64).reshape(256, 256)


def spin():
    # 36 turns of the x-z plane about y, order 1, and the maximum along z of each.
    for s in range(36):
        r = ndi.rotate(volume, 10.0 * s, axes=(2, 0), reshape=True, order=1)
        r.max(axis=0)


def resample():
    sig.resample(sig.resample(plane, 512, axis=1), 512, axis=0)


ky = np.fft.fftfreq(256)[:, None]
kx = np.fft.fftfreq(256)[None, :]
kr = np.hypot(kx, ky) * 256 + 1e-9
band = 1.0 / np.sqrt(1 + (0.25 / kr) ** 8) / np.sqrt(1 + (kr / 20.0) ** 8)
phi = np.arctan2(ky, kx)


def wave_dir():
    spectrum = np.fft.fft2(wave)
    for s in range(36):
        c = np.cos(phi - np.radians(10.0 * s))
        f = (band * np.where(c > 0, c, 0.0) ** 12).astype(np.float32)
        np.abs(np.fft.ifft2(spectrum * f))


report({
    "spin_128x128x64_36": spin,
    "resample_fft_256_to_512": resample,
    "wave_dir_256x256_36": wave_dir,
})
