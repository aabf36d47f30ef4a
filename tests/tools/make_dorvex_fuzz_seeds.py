# Makes the seed DICOM files of the dorvex fuzz target (tests/data/fuzz/dorvex/): a few of the
# files that tests/dorvex/peer_make_dicom.py writes (grey, colour, multi-frame, JPEG lossless,
# RLE, implicit VR with the MRE block). Run once with /usr/bin/python3 from the top of the
# source tree (DCMTK's dcmcjpeg and dcmcrle must be installed).
import os
import shutil
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, '..', 'data', 'fuzz', 'dorvex')
os.makedirs(out, exist_ok=True)
with tempfile.TemporaryDirectory() as tmp:
    subprocess.run([sys.executable, os.path.join(here, 'make_dicom_files.py'), tmp],
                   check=True, stdout=subprocess.DEVNULL)
    for name in ('u8', 'i12', 'rgb1', 'mfrgb_rle', 'mf16_jpl', 'u16_rle', 'mre_implicit'):
        shutil.copy(os.path.join(tmp, name + '.dcm'), os.path.join(out, 'seed_' + name + '.dcm'))
