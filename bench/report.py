"""Joins Google Benchmark JSON reports with a peer's timings into one line per case.

    report.py OURS.json... -- PEER.json...

Our benchmark named NAME is the case; a benchmark named NAME.peer (measured in the same
program, e.g. a physical bound such as a memory copy) or an entry NAME in the peer's
JSON objects gives the peer time.  Each report holds one process's medians; a case's time is
the median of its times over the reports given.  Times are in seconds.
"""
import json
import statistics
import sys

UNIT = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def medians(report):
    out = {}
    for b in report.get("benchmarks", []):
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        name = b.get("run_name", b["name"]).split("/")[0]
        out[name] = b["real_time"] * UNIT[b.get("time_unit", "ns")]
    return out


def gather(paths, read):
    """name -> the median over the files of each file's time for name."""
    times = {}
    for path in paths:
        with open(path) as f:
            for name, t in read(json.load(f)).items():
                times.setdefault(name, []).append(t)
    return {name: statistics.median(ts) for name, ts in times.items()}


def main():
    args = sys.argv[1:]
    if "--" in args:
        cut = args.index("--")
        ours_paths, peer_paths = args[:cut], args[cut + 1 :]
    else:  # one report of ours, then the peers'
        ours_paths, peer_paths = args[:1], args[1:]
    ours = gather(ours_paths, medians)
    peer = gather(peer_paths, lambda d: d)
    for name, t in ours.items():
        if name.endswith(".peer"):
            continue
        p = ours.get(name + ".peer", peer.get(name))
        if p:
            print(f"case {name} ours_s={t:.6g} peer_s={p:.6g} ratio={t / p:.2f}")
        else:
            print(f"case {name} ours_s={t:.6g} peer_s=none ratio=none")


main()
