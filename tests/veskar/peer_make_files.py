# Writes MAT files of version 4, 5 and compressed 7 with scipy (and one level 5 file by hand)
# into the folder argv[1] and
# prints one manifest line per variable:
#   file name class_written class_read complex ndim sizes...
# (numeric matrices of version 4 read back as double, class 6).
import sys, os, struct
import numpy as np
import scipy.io as sio
import scipy.sparse
sys.path.insert(0, os.path.dirname(os.path.abspath(sys.argv[2])))
from peer_common import CLASSES, make, values

out = sys.argv[1]
lines = []


def add(d, fname, name, arr, class_id, complex_):
    d[name] = arr
    shape = arr.shape if arr.ndim >= 2 else (1, arr.size)
    lines.append(' '.join(map(str, [fname, name, class_id, class_id, int(complex_), len(shape),
                                    *shape])))


shapes = [(1, 1), (1, 7), (4, 3), (2, 3, 4), (2, 3, 1, 2), (3, 1, 2, 2, 2), (2, 2, 2, 1, 2, 3)]
for fname, kw in (('v5.mat', {}), ('v7.mat', {'do_compression': True})):
    d = {}
    for cid, cname in CLASSES.items():
        for k, shape in enumerate(shapes):
            for cx in ((False, True) if cid in (6, 7) else (False,)):
                add(d, fname, '%s_%s_%d' % (cname, 'c' if cx else 'r', k),
                    make(cid, shape, cx), cid, cx)
    add(d, fname, 'flags', np.array([[True, False, True], [False, False, True]]), 3, False)
    add(d, fname, 'big', np.arange(6, dtype=np.int64).reshape(2, 3), 14, False)
    add(d, fname, 'ubig', np.arange(6, dtype=np.uint64).reshape(3, 2), 15, False)
    d['text'] = 'hello'
    lines.append('%s text 4 4 0 2 1 5' % fname)
    cell = np.empty((1, 2), dtype=object)
    cell[0, 0] = np.ones((2, 2))
    cell[0, 1] = 'x'
    d['cells'] = cell
    lines.append('%s cells 1 1 0 2 1 2' % fname)
    d['record'] = {'a': np.ones((2, 2)), 'b': 'y'}
    lines.append('%s record 2 2 0 2 1 1' % fname)
    d['sparse'] = scipy.sparse.csc_matrix(np.array([[0, 1.5, 0], [2.5, 0, 0]]))
    lines.append('%s sparse 6 5 0 2 2 3' % fname)
    add(d, fname, 'seven', make(6, (2, 1, 2, 1, 2, 1, 2), False), 6, False)
    sio.savemat(os.path.join(out, fname), d, **kw)

# Version 4 holds two-dimensional matrices; every numeric one reads back as double.
d = {}
for cid in (6, 7, 12, 10, 11, 9):
    for shape in ((1, 1), (1, 7), (4, 3)):
        name = '%s_r_%dx%d' % (CLASSES[cid], shape[0], shape[1])
        d[name] = make(cid, shape, False)
        lines.append('v4.mat %s %d 6 0 2 %d %d' % (name, cid, shape[0], shape[1]))
d['double_c'] = make(6, (3, 2), True)
lines.append('v4.mat double_c 6 6 1 2 3 2')
d['text'] = np.array(['abc'])
lines.append('v4.mat text 4 4 0 2 1 3')
d['sparse'] = scipy.sparse.csc_matrix(np.array([[0, 1.5], [2.5, 0], [0, 0]]))
lines.append('v4.mat sparse 6 5 0 2 3 2')
sio.savemat(os.path.join(out, 'v4.mat'), d, format='4')

# MAT writers may store elements in a narrower type than their class: a hand-made level 5
# file with an int16 complex array kept as int8 and a uint32 array kept as uint8.
def element(mtype, data):
    return struct.pack('<II', mtype, len(data)) + data + b'\0' * ((-len(data)) % 8)


def matrix(name, class_id, shape, parts, complex_):
    flags = class_id | (0x800 if complex_ else 0)
    body = (element(6, struct.pack('<II', flags, 0)) +
            element(5, struct.pack('<%di' % len(shape), *shape)) + element(1, name.encode()))
    for mtype, fmt, vals in parts:
        body += element(mtype, struct.pack('<%d%s' % (len(vals), fmt), *vals))
    return element(14, body)


n = 6
header = b'MATLAB 5.0 MAT-file, narrow storage'.ljust(116, b' ') + b'\0' * 8 + \
    struct.pack('<H', 0x0100) + b'IM'
narrow = header
narrow += matrix('narrow16', 10, (2, 3), [
    (1, 'b', [int(v) for v in values(10, n)]),
    (1, 'b', [int(v) for v in values(10, n, True)])], True)
narrow += matrix('narrow32', 13, (3, 2), [(2, 'B', [int(v) for v in values(13, n)])], False)
with open(os.path.join(out, 'narrow.mat'), 'wb') as f:
    f.write(narrow)
lines.append('narrow.mat narrow16 10 10 1 2 2 3')
lines.append('narrow.mat narrow32 13 13 0 2 3 2')
print('\n'.join(lines))
