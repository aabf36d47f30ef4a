# Prints, for SciPy's own MAT test files that hold function handles, every variable in file
# order as scipy.io sees it: file, name, class, and for numeric classes the values (first
# dimension fastest) as double. Arguments: the file names (without folder).
import os
import sys

import numpy as np
import scipy.io
import scipy.io.matlab

CLASS_IDS = {'double': 6, 'single': 7, 'int8': 8, 'uint8': 9, 'int16': 10, 'uint16': 11,
             'int32': 12, 'uint32': 13, 'function': 16}

data = os.path.join(os.path.dirname(scipy.io.matlab.__file__), 'tests', 'data')
for name in sys.argv[1:]:
    path = os.path.join(data, name)
    if not os.path.exists(path):
        sys.exit('missing ' + path)
    values = scipy.io.loadmat(path, mat_dtype=True)
    for var, shape, cls in scipy.io.whosmat(path):
        line = [path, var, str(CLASS_IDS.get(cls, 0)), str(len(shape))] + [str(d) for d in shape]
        if cls != 'function':
            flat = np.asarray(values[var], dtype=np.float64).flatten(order='F')
            line += [repr(float(v)) for v in flat]
        print(' '.join(line))
