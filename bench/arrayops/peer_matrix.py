"""Peer of bench/arrayops/matrix.cpp: numpy.matmul of the same two complex64 planes."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
import numpy as np
from peer_timing import report

n = 512
y, x = np.mgrid[0:n, 0:n].astype(np.float64)
d0 = (np.cos(0.01 * (x + 2 * y)) + 1j * np.sin(0.02 * x * y / 512.0)).astype(np.complex64)
d1 = (np.sin(0.03 * x - 0.01 * y) + 1j * np.cos(0.005 * (x - y))).astype(np.complex64)

# Rows along y and columns along x: the xy product is d0 @ d1.
report({
    "matrix_mul_xy_512x512_complex_r4": lambda: np.matmul(d0, d1),
})
