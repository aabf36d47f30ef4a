"""The peer of new2d_xz_512x512x64: NumPy's contiguous copy of the x-z planes of the volume."""
import sys
import os

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
import numpy as np
from peer_timing import report

v = (np.arange(64 * 512 * 512, dtype=np.int64) % 1009).astype(np.float32).reshape(64, 512, 512)


def xz_planes():
    return np.ascontiguousarray(v.transpose(1, 0, 2))


report({"new2d_xz_512x512x64": xz_planes})
