import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
import numpy as np
from peer_timing import report

# The file the benchmark program made (256 MiB of little-endian float32).
path = os.path.join(tempfile.gettempdir(), "qv_bench_fileio_r4.bin")
n = 64 << 20
size = os.path.getsize(path) if os.path.exists(path) else 0
if size != n * 4:
    (np.arange(n, dtype=np.int64) % 10007 * 0.5).astype('<f4').tofile(path)

report({
    "binary_read": lambda: np.fromfile(path, dtype='<f4'),
    "binary_read_swap": lambda: np.fromfile(path, dtype='<f4').byteswap(inplace=True),
})
os.remove(path)
