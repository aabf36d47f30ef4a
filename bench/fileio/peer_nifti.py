import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
import numpy as np
import nibabel
from peer_timing import report

# The file the benchmark program made (a 128 MiB float32 NIfTI-1 file, 256 x 256 x 64 x 8).
path = os.path.join(tempfile.gettempdir(), "qv_bench_fileio_r4.nii")
if not os.path.exists(path):
    img = nibabel.Nifti1Image((np.arange(256 * 256 * 64 * 8) % 10007 * 0.5).astype('<f4').reshape(
        (256, 256, 64, 8), order='F'), np.eye(4))
    nibabel.save(img, path)

report({
    # mmap=False: by default nibabel maps the file, and the array would read nothing yet.
    "nifti_read": lambda: np.asarray(nibabel.load(path, mmap=False).dataobj),
})
os.remove(path)
