# SPDX-License-Identifier: MIT
# Copyright the kestova developers
"""Draws the time per call of the routing table conversions against the
size of the routing table file, from the JSON files that run.py leaves in
its output directory.  Needs python3-matplotlib.

usage: chart.py RESULTS_DIR OUT.png
"""

import glob
import json
import os
import re
import statistics
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

LABELS = {
    "rtnl_rttable_a2n": "a2n, a name near the end",
    "rtnl_rttable_a2n:number": "a2n, a number that is no name",
    "rtnl_rttable_n2a:early": "n2a, early in its bucket",
    "rtnl_rttable_n2a:late": "n2a, late in its bucket",
    "rtnl_rttable_n2a:absent": "n2a, a number without a name",
}


def series(results_dir):
    samples = {}
    for path in glob.glob(os.path.join(results_dir, "rttable_lookup*.json")):
        with open(path) as f:
            doc = json.load(f)
        for b in doc["benchmarks"]:
            if b.get("run_type") != "iteration":
                continue
            m = re.fullmatch(r"(.+)/lines:(\d+)", b.get("run_name", b["name"]))
            if m:
                ns = 1e9 / b["items_per_second"]
                samples.setdefault(m.group(1), {}).setdefault(int(m.group(2)), []).append(ns)
    return {case: sorted((n, statistics.median(v)) for n, v in by_size.items())
            for case, by_size in samples.items()}


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    data = series(sys.argv[1])
    if not data:
        sys.exit("no routing table results in " + sys.argv[1])
    fig, ax = plt.subplots(figsize=(7, 4.5), dpi=110)
    for case in sorted(data, key=lambda c: list(LABELS).index(c) if c in LABELS else 99):
        xs, ys = zip(*data[case])
        ax.plot(xs, ys, marker="o", label=LABELS.get(case, case))
    ax.set_xscale("log")
    ax.set_ylim(bottom=0)
    ax.set_xlabel("lines in rt_tables")
    ax.set_ylabel("ns per call (median)")
    ax.set_title("Routing table names: time per call against file size")
    ax.grid(True, which="both", alpha=0.3)
    ax.legend(fontsize="small")
    fig.tight_layout()
    fig.savefig(sys.argv[2])


if __name__ == "__main__":
    main()
