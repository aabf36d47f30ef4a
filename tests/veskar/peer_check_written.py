# Checks a MAT file written through the library against its manifest (argv[2]: one line per
# array: name class_id complex ndim sizes...): class, shape and every value as scipy reads
# them. argv[3] is the path of peer_common.py. Prints OK, or one line per difference.
import sys, os
import numpy as np
import scipy.io as sio
sys.path.insert(0, os.path.dirname(os.path.abspath(sys.argv[3])))
from peer_common import CLASSES, DTYPES, values

path = sys.argv[1]
with open(path, 'rb') as f:
    head = f.read(128)
v4 = not head.startswith(b'MATLAB')
who = {name: (shape, cls) for name, shape, cls in sio.whosmat(path)}
data = sio.loadmat(path)
errors = []
names = []
for line in open(sys.argv[2]):
    parts = line.split()
    if not parts:
        continue
    name, cid, cx, nd = parts[0], int(parts[1]), parts[2] == '1', int(parts[3])
    shape = tuple(int(s) for s in parts[4:4 + nd])
    names.append(name)
    if name not in who:
        errors.append('%s missing' % name)
        continue
    wshape, wcls = who[name]
    want_cls = 'double' if v4 else CLASSES[cid]
    if wcls != want_cls or tuple(wshape) != shape:
        errors.append('%s: class %s shape %s' % (name, wcls, wshape))
    a = data[name]
    if a.shape != shape:
        errors.append('%s: loaded shape %s' % (name, a.shape))
        continue
    if not cx and a.dtype != DTYPES[cid]:
        errors.append('%s: dtype %s' % (name, a.dtype))
    flat = a.reshape(-1, order='F')
    n = flat.size
    if not np.array_equal(np.real(flat).astype(np.float64),
                          values(cid, n).astype(DTYPES[cid]).astype(np.float64)):
        errors.append('%s: real values differ' % name)
    if cx and not np.array_equal(np.imag(flat).astype(np.float64),
                                 values(cid, n, True).astype(DTYPES[cid]).astype(np.float64)):
        errors.append('%s: imaginary values differ' % name)
    if not cx and np.iscomplexobj(a):
        errors.append('%s: complex' % name)
extra = sorted(set(who) - set(names))
if extra:
    errors.append('unexpected variables %s' % extra)
print('\n'.join(errors) if errors else 'OK')
