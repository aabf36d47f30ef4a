"""Peer of bench/arrayops/unwrap.cpp: scikit-image's unwrap_phase on the same phases."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
import numpy as np
from skimage.restoration import unwrap_phase
from peer_timing import report


def wrap(radians):
    return np.angle(np.exp(1j * radians))


y, x = np.mgrid[0:512, 0:512].astype(np.float64)
r2 = (x - 256.0) ** 2 + (y - 256.0) ** 2
plane = wrap(40.0 * np.exp(-r2 / (2 * 100.0 ** 2)) + 0.02 * x + 0.01 * y)

z, y, x = np.mgrid[0:32, 0:128, 0:128].astype(np.float64)
r2 = (x - 64.0) ** 2 + (y - 64.0) ** 2
volume = wrap(20.0 * np.exp(-r2 / (2 * 30.0 ** 2)) * (1.0 - 0.3 * z / 32.0) + 0.05 * x + 0.1 * z)

report({
    "unwrap_quality_512x512": lambda: unwrap_phase(plane),
    "unwrap_graphcut_128x128x32": lambda: unwrap_phase(volume),
})
