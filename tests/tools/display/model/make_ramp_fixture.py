# Makes the ramp cases of test_winlev_model.cpp: numpy.linspace in float32, as hex floats.
# Run with /usr/bin/python3 (Debian's NumPy).
import numpy as np

for n, a, b in [(7, 0.3, 12.7), (5, 10.0, -2.5), (4, -1e3, 3.25)]:
    v = np.linspace(np.float32(a), np.float32(b), n, dtype=np.float32)
    print(n, a, b, ", ".join(float(x).hex() for x in v))
