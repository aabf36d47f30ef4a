"""Peer of bench/arrayops/structural.cpp: NumPy doing the same structural copies."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
import numpy as np
from peer_timing import report

plane = (np.arange(4096 * 4096) % 1000).astype(np.float32).reshape(4096, 4096)
half = (np.arange(2 * 2048 * 2048) % 1000).astype(np.float32).reshape(2, 2048, 2048)
other = half.copy()

report({
    "flip_x_64MB": lambda: np.flip(plane, axis=1).copy(),
    "transpose_xy_64MB": lambda: plane.transpose().copy(),
    "cat_z_64MB": lambda: np.concatenate([half, other], axis=0),
})
