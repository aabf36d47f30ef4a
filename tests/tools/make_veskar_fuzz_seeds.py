# Makes the seed MAT files of the veskar fuzz target (tests/data/fuzz/veskar/), small files of
# version 4, 5 and compressed 7 with the kinds of variables the library meets. Run once with
# /usr/bin/python3 from the top of the source tree.
import os
import numpy as np
import scipy.io as sio

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'data', 'fuzz', 'veskar')
os.makedirs(out, exist_ok=True)

mixed = {
    'd': np.arange(6, dtype=np.float64).reshape(2, 3) - 2.5,
    'cs': (np.arange(4, dtype=np.float32) + 1j).reshape(2, 2).astype(np.complex64),
    'i8': np.arange(8, dtype=np.int8).reshape(2, 2, 2),
    'u32': np.arange(3, dtype=np.uint32),
    'flags': np.array([[True, False]]),
    'big': np.arange(2, dtype=np.int64),
    'text': 'ab',
    'seven': np.zeros((1, 2, 1, 1, 1, 1, 2)),
}
sio.savemat(os.path.join(out, 'seed_v5.mat'), mixed)
sio.savemat(os.path.join(out, 'seed_v7.mat'), mixed, do_compression=True)
cell = np.empty((1, 2), dtype=object)
cell[0, 0] = np.ones((2, 1), dtype=np.uint16)
cell[0, 1] = 'c'
sio.savemat(os.path.join(out, 'seed_nested.mat'),
            {'cells': cell, 's': {'a': np.int16(3), 'b': np.ones((1, 2))}})
sio.savemat(os.path.join(out, 'seed_v4.mat'),
            {'a': np.arange(6, dtype=np.int16).reshape(2, 3), 'z': np.array([[1 + 2j, 3]]),
             't': np.array(['xy'])}, format='4')
