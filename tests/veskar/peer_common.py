# Shared by the veskar peer scripts: element values of the test arrays, from their position
# in file order (first dimension fastest), and the MAT class table.
import numpy as np

CLASSES = {6: 'double', 7: 'single', 8: 'int8', 9: 'uint8', 10: 'int16', 11: 'uint16',
           12: 'int32', 13: 'uint32'}
DTYPES = {6: np.float64, 7: np.float32, 8: np.int8, 9: np.uint8, 10: np.int16, 11: np.uint16,
          12: np.int32, 13: np.uint32}


def values(class_id, n, imag=False):
    i = np.arange(n, dtype=np.int64)
    v = ((i * 3 + 1) % 50) if imag else ((i * 7 + 3) % 100)
    v = v.astype(np.float64)
    if class_id in (6, 7, 8, 10, 12):
        v -= 40
    if class_id in (6, 7):
        v += 0.5 if imag else 0.25
    return v


def make(class_id, shape, complex_):
    n = int(np.prod(shape))
    re = values(class_id, n).astype(DTYPES[class_id])
    if complex_:
        im = values(class_id, n, True).astype(DTYPES[class_id])
        ctype = np.complex64 if class_id == 7 else np.complex128
        a = re.astype(ctype) + 1j * im.astype(ctype)
    else:
        a = re
    return a.reshape(shape, order='F')
