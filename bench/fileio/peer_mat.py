import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
import scipy.io as sio
from peer_timing import report

# The files the benchmark program made: one float32 variable "v", 32 MiB deflated and
# 128 MiB plain.
paths = {name: os.path.join(tempfile.gettempdir(), name)
         for name in ("qv_bench_fileio_z32.mat", "qv_bench_fileio_p128.mat")}

report({
    "mat_read_compressed_32MiB": lambda: sio.loadmat(paths["qv_bench_fileio_z32.mat"])["v"],
    # The open dialog's whole path reads the same variable: loadmat is the same peer.
    "mat_open_compressed_32MiB": lambda: sio.loadmat(paths["qv_bench_fileio_z32.mat"])["v"],
    "mat_read_plain_128MiB": lambda: sio.loadmat(paths["qv_bench_fileio_p128.mat"])["v"],
})
for path in paths.values():
    if os.path.exists(path):
        os.remove(path)
