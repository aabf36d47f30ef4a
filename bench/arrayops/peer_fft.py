"""Peer of bench/arrayops/fft.cpp: numpy.fft along the same axis of a complex64 array."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
import numpy as np
from peer_timing import report

rng = np.random.default_rng(1)
# numpy's axes run v, u, t, z, y, x
xyz = (rng.random((64, 256, 256)) + 1j * rng.random((64, 256, 256))).astype(np.complex64)
v = xyz.reshape((64, 1, 1, 1, 256, 256))

report({
    "fft_x_256x256x64": lambda: np.fft.fft(xyz, axis=2),
    "fft_z_256x256x64": lambda: np.fft.fft(xyz, axis=0),
    "fft_v_256x256x1x1x1x64": lambda: np.fft.fft(v, axis=0),
})
