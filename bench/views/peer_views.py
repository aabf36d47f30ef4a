"""The peer of autowl_2048: the same automatic window/level with NumPy, sorting the sample."""
import sys
import os

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
import numpy as np
from peer_timing import report

rng = np.random.default_rng(11)
a = rng.normal(100.0, 30.0, (2048, 2048)).astype(np.float32)


def auto_window_level():
    fin = a[np.isfinite(a)]
    dmin, dmax = fin.min(), fin.max()
    s = a[3:-3, 3:-3].ravel()
    s = np.sort(s[np.isfinite(s)])
    n = s.size
    nf = float(np.float32(n))
    top = min(int(nf * 0.95 + 0.5), n - 1)
    t = min(np.float32(2) * s[top], s[-1])
    b = s[int(nf * 0.05)]
    if s[0] == 0 and b - (s[-1] - s[0]) * np.float32(0.5) < 0:
        b = np.float32(0)
    w, l = t - b, (b + t) * np.float32(0.5)
    starts = np.flatnonzero(np.r_[True, s[1:] != s[:-1]])
    runs = np.diff(np.r_[starts, n])
    k = int(np.argmax(runs))
    if runs[k] > int(nf * 0.1) and s[0] < s[starts[k]] < s[-1]:
        l = s[starts[k]]
    if w == 0:
        l, w = (dmin + dmax) * np.float32(0.5), dmax - dmin
    return w, l


report({"autowl_2048": auto_window_level})
