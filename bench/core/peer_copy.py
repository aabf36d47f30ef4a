import sys
import os

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
import numpy as np
from peer_timing import report

a = np.ones(256 << 20, dtype=np.uint8)
b = np.zeros_like(a)

report({"copy_256MB": lambda: np.copyto(b, a)})
