"""Peer of bench/arrayops/stats_filters.cpp: SciPy's wrapping median filter and NumPy's mean."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
import numpy as np
from scipy import ndimage
from peer_timing import report


def pattern(shape):
    n = int(np.prod(shape))
    i = np.arange(n, dtype=np.uint64)
    return (((i * 7919) % 1000).astype(np.float32) / 8.0).reshape(shape)


volume = pattern((32, 128, 128))
stack = pattern((64, 256, 256))

report({
    "box_median_5x5x5_128x128x32": lambda: ndimage.median_filter(volume, size=5, mode="wrap"),
    "mean_z_256x256x64": lambda: stack.mean(axis=0),
})
