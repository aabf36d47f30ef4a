# Raw element bytes between the tests and scipy.io. "read FILE...": prints for each file one
# line per variable in file order: name, numpy dtype, shape, hex of the real part then the
# imaginary part (first dimension fastest), or "REFUSED <reason>" when scipy cannot load the
# file; then "END". "write FILE
# COMPRESS SPEC...": writes the variables given as name:dtype:d0xd1:hexreal[:heximag].
import sys
import numpy as np
import scipy.io as sio


def read(path):
    try:
        data = sio.loadmat(path)
        who = sio.whosmat(path)
    except Exception as e:  # scipy's own refusal
        print('REFUSED', type(e).__name__, str(e).replace('\n', ' '))
        return
    for name, _, _ in who:
        a = data[name]
        if np.iscomplexobj(a):
            raw = a.real.tobytes(order='F') + a.imag.tobytes(order='F')
        else:
            raw = a.tobytes(order='F')
        print(name, a.dtype.str, 'x'.join(str(s) for s in a.shape), raw.hex())


def write(path, compress, specs):
    out = {}
    for spec in specs:
        parts = spec.split(':')
        name, dtype, shape = parts[0], np.dtype(parts[1]), tuple(int(s) for s in parts[2].split('x'))
        re = np.frombuffer(bytes.fromhex(parts[3]), dtype=dtype).reshape(shape, order='F')
        if len(parts) > 4:
            im = np.frombuffer(bytes.fromhex(parts[4]), dtype=dtype).reshape(shape, order='F')
            ctype = np.complex64 if dtype == np.float32 else np.complex128
            a = np.empty(shape, dtype=ctype, order='F')
            a.real = re
            a.imag = im
        else:
            a = re
        out[name] = a
    sio.savemat(path, out, do_compression=compress == '1', oned_as='column')


if sys.argv[1] == 'read':
    for path in sys.argv[2:]:
        read(path)
        print('END')
else:
    write(sys.argv[2], sys.argv[3], sys.argv[4:])
