"""NumPy's statements of the language benchmark over 32 M elements."""
import sys
import os

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
import numpy as np
from peer_timing import report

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


report({"lang_add": add, "lang_cast": cast, "lang_ternary": ternary, "lang_sin_mul": sin_mul})
