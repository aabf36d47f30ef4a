import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
import numpy as np
from peer_timing import median_time

n = 32 << 20
nx = 4096
i = np.arange(n)
a = ((i % 1000) * 0.01 - 3.0).astype(np.float32)
b = a.copy()
d = np.empty_like(a)
ca = ((np.arange(2 * n) % 1000) * 0.01 - 3.0).astype(np.float32).view(np.complex64)
cb = ca.copy()
cd = np.empty_like(ca)
i2 = (i * 7).astype(np.int16)
m = np.empty(n // nx, dtype=np.float32)

cases = {
    "r4_add_r4": lambda: np.add(a, b, out=d),
    "cr4_mul_cr4": lambda: np.multiply(ca, cb, out=cd),
    "cr4_div_cr4": lambda: np.divide(ca, cb, out=cd),
    "sin_r4": lambda: np.sin(a, out=d),
    "i2_to_r4": lambda: np.copyto(d, i2, casting="unsafe"),
    "copy_r4_32M": lambda: np.copyto(d, a),
    "max_along_x": lambda: np.max(a.reshape(n // nx, nx), axis=1, out=m),
}
# NumPy's loops run on one thread: the same times are the peer of the one-thread cases. Each
# measurement lasts half a second, as each of ours does (Google Benchmark's minimum time): the
# memory bandwidth one core gets here moves over seconds, and both sides should see it alike.
times = {name: median_time(fn, min_time=0.5) for name, fn in cases.items()}
times.update({name + "_1t": t for name, t in times.items() if name != "copy_r4_32M"})
print(json.dumps(times))
