"""NumPy's statements of the language benchmark: over 32 M elements, and the line_* cases over a
256 x 256 x 64 volume (NumPy's loops run on one thread, so NAME_1t has the same peer)."""
import sys
import os

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
import numpy as np
import json

from peer_timing import median_time

n = 32 << 20
k = np.arange(n)
a = ((k % 1000) * 0.01 - 3.0).astype(np.float32)
b = a.copy()
i = (k * 7).astype(np.int16)
ws = {}


def add():
    ws["c"] = a + b


def cast():
    ws["c"] = i.astype(np.float32)


def ternary():
    ws["c"] = np.where(a > 0, a, b)


def sin_mul():
    ws["c"] = np.sin(a) * 2


rng = np.random.default_rng(1)
vb = rng.random((64, 256, 256), dtype=np.float32)
vz = (rng.random((64, 256, 256), dtype=np.float32) - 0.5) + 1j * (
    rng.random((64, 256, 256), dtype=np.float32) - 0.5
)
vz = vz.astype(np.complex64)
vc = rng.random((64, 256, 256), dtype=np.float32)
vw = (rng.random((64, 256, 256), dtype=np.float32) * 60000 - 30000).astype(np.int16)


def line_sin_expr():
    ws["a"] = np.sin(vb) * vc + 2


def line_add():
    ws["a"] = vb + vc


def line_mag():
    ws["a"] = np.abs(vz)


def line_proj():
    ws["a"] = vb.sum(axis=0)


def line_cast():
    ws["a"] = vw.astype(np.float32)


def line_ternary():
    ws["a"] = np.where(vb > 0.5, vb, vc)


def line_median():
    ws["a"] = np.median(vb, axis=0)


def line_sort():
    ws["a"] = np.sort(vb, axis=-1)


def line_max():
    ws["a"] = vb.max(axis=-1)


lines = {
    "line_sin_expr": line_sin_expr,
    "line_add": line_add,
    "line_mag": line_mag,
    "line_proj": line_proj,
    "line_cast": line_cast,
    "line_ternary": line_ternary,
    "line_median": line_median,
    "line_sort": line_sort,
    "line_max": line_max,
}
cases = {"lang_add": add, "lang_cast": cast, "lang_ternary": ternary, "lang_sin_mul": sin_mul}
cases.update(lines)
times = {name: median_time(fn) for name, fn in cases.items()}
times.update({name + "_1t": times[name] for name in lines})
print(json.dumps(times))
