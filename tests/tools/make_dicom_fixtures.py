# Makes the committed DICOM fixtures of the dorvex and fileio tests (tests/data/dicom/): the
# files that make_dicom_files.py writes with pydicom and compresses with DCMTK's dcmcjpeg and
# dcmcrle, the image pydicom's pixel_array gives for each (<name>.expect), and index.txt with
# one line per file (name columns rows frames sample_bytes signed rgb slope intercept).
# Run once with /usr/bin/python3 from the top of the source tree.
import os
import shutil
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, '..', 'data', 'dicom')
shutil.rmtree(out, ignore_errors=True)
os.makedirs(out)
r = subprocess.run([sys.executable, os.path.join(here, 'make_dicom_files.py'), out],
                   check=True, capture_output=True, text=True)
with open(os.path.join(out, 'index.txt'), 'w') as f:
    f.write(r.stdout)
