"""Joins a Google Benchmark JSON report with a peer's timings into one line per case.

Our benchmark named NAME is the case; a benchmark named NAME.peer (measured in the same
program, e.g. a physical bound such as a memory copy) or an entry NAME in the peer's
JSON objects gives the peer time.  Times are medians, in seconds.
"""
import json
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


def main():
    with open(sys.argv[1]) as f:
        ours = medians(json.load(f))
    peer = {}
    for path in sys.argv[2:]:
        with open(path) as f:
            peer.update(json.load(f))
    for name, t in ours.items():
        if name.endswith(".peer"):
            continue
        p = ours.get(name + ".peer", peer.get(name))
        if p:
            print(f"case {name} ours_s={t:.6g} peer_s={p:.6g} ratio={t / p:.2f}")
        else:
            print(f"case {name} ours_s={t:.6g} peer_s=none ratio=none")


main()
