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

bowl = wrap(((x - 60.0) ** 2 + (y - 70.0) ** 2) / 350.0 + 0.25 * z + 0.03 * y)


def normals(count, seed=12345):
    """The noise of unwrap.cpp: splitmix64 uniforms, twelve summed less six, in order."""
    with np.errstate(over="ignore"):
        v = np.uint64(seed) + np.arange(1, 12 * count + 1, dtype=np.uint64) * np.uint64(
            0x9E3779B97F4A7C15)
        v = (v ^ (v >> np.uint64(30))) * np.uint64(0xBF58476D1CE4E5B9)
        v = (v ^ (v >> np.uint64(27))) * np.uint64(0x94D049BB133111EB)
        v ^= v >> np.uint64(31)
    u = (v >> np.uint64(11)).astype(np.float64) / 9007199254740992.0
    total = np.zeros(count)
    for k in range(12):  # summed in the order unwrap.cpp sums them
        total += u[k::12]
    return total - 6.0


a = (x - 45.0) ** 2 + (y - 50.0) ** 2
b = (x - 90.0) ** 2 + (y - 85.0) ** 2
bumps = wrap(25.0 * np.exp(-a / (2 * 18.0 ** 2)) - 18.0 * np.exp(-b / (2 * 15.0 ** 2)) + 0.04 * x
             + 0.15 * normals(x.size).reshape(x.shape))
ramp = wrap(2 * np.pi * (0.21 * x + 0.13 * y + 0.07 * z))

report({
    "unwrap_quality_512x512": lambda: unwrap_phase(plane),
    "unwrap_graphcut_128x128x32": lambda: unwrap_phase(volume),
    "unwrap_graphcut_bowl_128x128x32": lambda: unwrap_phase(bowl),
    "unwrap_graphcut_bumps_128x128x32": lambda: unwrap_phase(bumps),
    "unwrap_graphcut_ramp_128x128x32": lambda: unwrap_phase(ramp),
})
