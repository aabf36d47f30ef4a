"""The peer of bench/mrelib: numpy.fft doing the same transforms and filtering."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
import numpy as np
from peer_timing import report

rng = np.random.default_rng(1)
vol = (rng.uniform(-1, 1, (64, 256, 256)) + 1j * rng.uniform(-1, 1, (64, 256, 256))).astype(np.complex64)

image = rng.uniform(-1, 1, (256, 256)).astype(np.float32)
fy = np.fft.fftfreq(256)[:, None] * 256
fx = np.arange(129)[None, :]
h = (1 / np.sqrt(1 + ((fx**2 + fy**2) / 400.0) ** 4)).astype(np.float32)

report({
    "fft3d_complex_256x256x64": lambda: np.fft.fftn(vol),
    "filter2d_real_256x256": lambda: np.fft.irfft2(np.fft.rfft2(image) * h, s=image.shape),
})
