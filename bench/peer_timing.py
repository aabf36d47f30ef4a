"""Shared timing for the peer scripts: the median of several runs, in seconds."""
import json
import statistics
import time


def median_time(fn, repeat=5):
    fn()  # warm up
    times = []
    for _ in range(repeat):
        t0 = time.perf_counter()
        fn()
        times.append(time.perf_counter() - t0)
    return statistics.median(times)


def report(cases):
    """cases: dict name -> zero-argument function; prints the JSON the report joins."""
    print(json.dumps({name: median_time(fn) for name, fn in cases.items()}))
