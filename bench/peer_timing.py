"""Shared timing for the peer scripts: the median of several runs, in seconds."""
import json
import statistics
import time


def median_time(fn, repeat=5, min_time=0.0):
    """The median of repeat runs of fn.  With min_time, each of the repeat measurements calls fn
    as often as fills min_time seconds and takes the mean, as Google Benchmark does for ours, so
    that a short case is timed over as long a stretch as our side of it."""
    fn()  # warm up
    calls = 1
    if min_time > 0:
        t0 = time.perf_counter()
        fn()
        calls = max(1, int(min_time / max(time.perf_counter() - t0, 1e-9)))
    times = []
    for _ in range(repeat):
        t0 = time.perf_counter()
        for _ in range(calls):
            fn()
        times.append((time.perf_counter() - t0) / calls)
    return statistics.median(times)


def report(cases):
    """cases: dict name -> zero-argument function; prints the JSON the report joins."""
    print(json.dumps({name: median_time(fn) for name, fn in cases.items()}))
