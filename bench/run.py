# SPDX-License-Identifier: MIT
# Copyright the kestova developers
"""Runs the benchmark driver in each of its modes, one process per mode, and
prints one row per case: the library's time per operation, its baseline's
time, and their ratio, each time the median of the repeated runs.

Cases come in pairs, "<case>/library" and "<case>/baseline", measured in the
same process with their repetitions interleaved; each mode's process runs
several times, in turn with the others, and the repetitions of all its runs
make the median.  Cases named
"<case>/lines:N" are measured in one process per file size and set against
the same case at the smallest size.
"""

import argparse
import glob
import json
import os
import re
import statistics
import subprocess
import sys

# Targets: the most each ratio may be.  "c" sets the library against its C
# library baseline, "peer" against the peer library (libnl-3, where it has
# a call for the same job).
CONVERSION = {"c": 0.8, "peer": 1.0}
# IPv6 text read with AF_UNSPEC, as tools read it, against inet_pton(AF_INET6).
IPV6 = {"c": 0.6, "peer": 1.0}
TARGETS = {
    "headline": {"c": 0.65},
    # The conversions alone: each job's whole line less its own reading and
    # splitting (the "headline:split" pair), measured in the same runs.
    "headline:conversions": {},
    "headline:split": {},
    # The same job over the second mix (route lines, a fifth IPv6).
    "headline:routes": {"c": 0.65},
    "headline:routes:conversions": {},
    "headline:routes:split": {},
    "batch": {"c": 0.5},
    "get_addr_1:ipv4": CONVERSION,
    "get_prefix_1:ipv4": CONVERSION,
    "get_addr_1:ipv6": IPV6,
    "get_addr_1:ipv6-compressed": IPV6,
    "get_addr_1:ipv6-full": IPV6,
    "get_addr_1:ipv6-mapped": IPV6,
    "get_prefix_1:ipv6": IPV6,
    "get_prefix_1:ipv6-compressed": IPV6,
    "get_prefix_1:ipv6-full": IPV6,
    "get_prefix_1:ipv6-mapped": IPV6,
    "rt_addr_n2a:ipv4": CONVERSION,
    "rt_addr_n2a:ipv6": CONVERSION,
    "get_u32": CONVERSION,
    "get_u8": CONVERSION,
    "ll_addr_a2n": CONVERSION,
    "ll_addr_a2n:copy": {"c": 0.8},
    "hexstring_a2n": CONVERSION,
    "ll_proto_a2n:short": {"c": 0.8, "peer": 0.5},
    "ll_proto_a2n:long": {"c": 0.8, "peer": 0.5},
    "get_jiffies": CONVERSION,
    "get_jiffies:point": CONVERSION,
    "get_jiffies:whole": CONVERSION,
    "inet_proto_a2n": {"c": 1 / 20, "peer": 1.0},
    "inet_proto_n2a": {"c": 1 / 20},
    "rttable_load": {"c": 2.5},
}
# The checked readers against their quiet counterparts on words both accept
# (the baseline is the quiet reader, not the C library), and the splitter
# against makeargs.
CHECKED = {"c": 1.1}
for case in ("u32", "u8", "addr:ipv4", "addr:ipv6", "prefix:ipv4", "prefix:ipv6", "lladdr",
             "jiffies", "name"):
    TARGETS["checked:kestova_parse_" + case] = CHECKED
TARGETS["checked:kestova_split_words"] = {"c": 1.0}
# Scaling cases: the ratio to the smallest file size, at the sizes shown
# in the table (the chart shows every size measured).
SCALING_TARGET = 2.0
TABLE_SIZES = (10, 1000, 100000)
# Absolute limits in ns per operation, for the scaling cases at their
# smallest size.
ABSOLUTE = {"rtnl_rttable_a2n": 50.0}

UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def parse_args():
    p = argparse.ArgumentParser(description=__doc__,
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("driver", help="path of the kestova_bench program")
    p.add_argument("--repetitions", type=int, default=15,
                   help="repetitions of each benchmark, spread over the rounds")
    p.add_argument("--rounds", type=int, default=3,
                   help="times each mode's process runs, in turn with the others, so that a"
                        " busy spell of the machine does not fall on one mode alone")
    p.add_argument("--min-time", type=float, default=0.1,
                   help="seconds per repetition of each benchmark")
    p.add_argument("--quick", action="store_true",
                   help="one short run of each benchmark (a smoke check)")
    p.add_argument("--filter", default=None, help="Google Benchmark filter regex")
    p.add_argument("--out", default=None, help="directory for the JSON output")
    p.add_argument("--chart", default=None, metavar="PNG",
                   help="also draw the routing table scaling chart (needs python3-matplotlib)")
    p.add_argument("--cpu", type=int, default=None,
                   help="CPU to pin the runs to (default: none; on a busy machine a pinned"
                        " run waits for that CPU)")
    return p.parse_args()


def pin(cpu):
    if cpu is None or not hasattr(os, "sched_setaffinity"):
        return None
    os.sched_setaffinity(0, {cpu})
    return cpu


def run_mode(args, mode, round_no, reps, out_dir):
    min_time = 0.01 if args.quick else args.min_time
    safe = re.sub(r"[^A-Za-z0-9_.-]", "_", mode)
    out = os.path.join(out_dir, "%s.%d.json" % (safe, round_no))
    cmd = [args.driver, "--kestova_mode=" + mode,
           "--benchmark_repetitions=%d" % reps,
           "--benchmark_min_time=%g" % min_time,
           "--benchmark_enable_random_interleaving=%s" % ("true" if reps > 1 else "false"),
           "--benchmark_out=" + out, "--benchmark_out_format=json",
           "--benchmark_format=console"]
    if args.filter:
        cmd.append("--benchmark_filter=" + args.filter)
    print("running", mode, "round", round_no + 1, file=sys.stderr, flush=True)
    done = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        sys.stderr.write(done.stderr)
        sys.exit("%s failed with status %d" % (" ".join(cmd), done.returncode))
    # With a filter that matches none of the mode's benchmarks the driver
    # writes an empty file: the mode adds nothing.
    with open(out) as f:
        text = f.read()
    return json.loads(text) if text.strip() else {"benchmarks": []}


def medians(results):
    """Median time in ns per iteration, by benchmark name: the CPU time of
    the process, or the time that a benchmark measured itself (manual time,
    for work done in a child process)."""
    samples = {}
    for doc in results:
        for b in doc["benchmarks"]:
            if b.get("run_type") != "iteration" or b.get("error_occurred"):
                continue
            name = b.get("run_name", b["name"])
            manual = name.endswith("/manual_time")
            if manual:
                name = name[: -len("/manual_time")]
            if not manual and b.get("items_per_second"):
                # Per item: one word, or one line of a batch file.
                ns = 1e9 / b["items_per_second"]
            else:
                ns = (b["real_time"] if manual else b["cpu_time"]) * UNIT_NS[b.get("time_unit", "ns")]
            samples.setdefault(name, []).append(ns)
    return {k: statistics.median(v) for k, v in samples.items()}


def order(name):
    case = name.split("/")[0]
    keys = list(TARGETS)
    if case.startswith("rtnl_"):
        return (len(keys) + 1, name)
    return (keys.index(case) if case in keys else len(keys), name)


def rows(med):
    """One dict per row of the table."""
    out = []
    for name in sorted(med, key=order):
        if name.endswith("/library"):
            case = name[: -len("/library")]
            base = case + "/baseline"
            if base in med:
                baseline = "quiet reader" if case.startswith("checked:") else "C library"
                if case == "checked:kestova_split_words":
                    baseline = "makeargs"
                row = {"case": case, "library_ns": med[name], "baseline": baseline,
                       "baseline_ns": med[base], "peer_ns": med.get(case + "/peer"),
                       "floor_ns": med.get(case + "/floor"), "targets": TARGETS.get(case, {})}
                out.append(row)
                split = case + ":split"
                if case + ":conversions" in TARGETS and split + "/library" in med \
                        and split + "/baseline" in med:
                    out.append({"case": case + ":conversions",
                                "library_ns": med[name] - med[split + "/library"],
                                "baseline": "C library",
                                "baseline_ns": med[base] - med[split + "/baseline"],
                                "peer_ns": None, "floor_ns": None,
                                "targets": TARGETS[case + ":conversions"]})
    sizes = {}
    for name, ns in med.items():
        m = re.fullmatch(r"(.+)/lines:(\d+)", name)
        if m:
            sizes.setdefault(m.group(1), {})[int(m.group(2))] = ns
    for case, by_size in sorted(sizes.items()):
        smallest = min(by_size)
        for n in sorted(by_size):
            if n not in TABLE_SIZES and n != smallest:
                continue
            row = {"case": "%s @%d lines" % (case, n), "library_ns": by_size[n],
                   "baseline": "same @%d lines" % smallest,
                   "baseline_ns": by_size[smallest], "peer_ns": None, "floor_ns": None,
                   "targets": {} if n == smallest else {"c": SCALING_TARGET}}
            if n == smallest and case in ABSOLUTE:
                row["limit_ns"] = ABSOLUTE[case]
            out.append(row)
    return out


def shown(target):
    return "%.3g" % target if target >= 0.1 else "1/%d" % round(1 / target)


def cell(ns):
    return "" if ns is None else "%.2f" % ns


def lscpu():
    try:
        text = subprocess.run(["lscpu"], capture_output=True, text=True).stdout
    except OSError:
        return "unknown machine"
    info = dict(line.split(":", 1) for line in text.splitlines() if ":" in line)
    model = info.get("Model name", "?").strip()
    cpus = info.get("CPU(s)", "?").strip()
    return "%s, %s CPUs" % (model, cpus)


def main():
    args = parse_args()
    out_dir = args.out or os.path.join(os.path.dirname(os.path.abspath(args.driver)), "results")
    os.makedirs(out_dir, exist_ok=True)
    cpu = pin(args.cpu)
    modes = subprocess.run([args.driver, "--kestova_modes"], check=True,
                           capture_output=True, text=True).stdout.split()
    rounds = 1 if args.quick else max(1, args.rounds)
    per_round = 1 if args.quick else max(1, -(-args.repetitions // rounds))
    for old in glob.glob(os.path.join(out_dir, "*.json")):
        os.remove(old)
    results = [run_mode(args, m, r, per_round, out_dir) for r in range(rounds) for m in modes]
    med = medians(results)
    table = rows(med)

    reps = rounds * per_round
    if args.quick:
        print("Smoke run (--quick): one short run each; the figures are no measurement.")
    print("Machine: %s; %s; median of %d repetitions."
          % (lscpu(), "runs pinned to CPU %d" % cpu if cpu is not None else "runs not pinned", reps))
    print()
    print("| benchmark | library ns/op | baseline | baseline ns/op | ratio"
          " | peer ns/op | ratio to peer | floor ns/op | x floor | target | met |")
    print("|---|---:|---|---:|---:|---:|---:|---:|---:|---|---|")
    missed = 0
    for row in table:
        lib, base, peer, floor = row["library_ns"], row["baseline_ns"], row["peer_ns"], row["floor_ns"]
        ratio = lib / base if base > 0 else float("inf")
        row["ratio"] = ratio
        row["peer_ratio"] = lib / peer if peer else None
        row["floor_ratio"] = lib / floor if floor else None
        checks = []
        targets = row["targets"]
        if "c" in targets:
            checks.append(("<= %s" % shown(targets["c"]), ratio <= targets["c"]))
        if "peer" in targets and peer:
            checks.append(("peer <= %s" % shown(targets["peer"]), row["peer_ratio"] <= targets["peer"]))
        if "limit_ns" in row:
            checks.append(("<= %g ns" % row["limit_ns"], lib <= row["limit_ns"]))
        met = all(ok for _, ok in checks)
        judged = bool(checks) and not args.quick
        row["met"] = met if judged else None
        missed += judged and not met
        print("| %s | %.2f | %s | %.2f | %.3f | %s | %s | %s | %s | %s | %s |"
              % (row["case"], lib, row["baseline"], base, ratio, cell(peer),
                 "" if peer is None else "%.3f" % row["peer_ratio"], cell(floor),
                 "" if floor is None else "%.1f" % row["floor_ratio"],
                 ", ".join(t for t, _ in checks), ("yes" if met else "NO") if judged else ""))
    with open(os.path.join(out_dir, "summary.json"), "w") as f:
        json.dump({"machine": lscpu(), "repetitions": reps, "medians_ns": med, "rows": table},
                  f, indent=1)
    print()
    print("JSON output in %s" % out_dir)
    if args.chart:
        chart = os.path.join(os.path.dirname(os.path.abspath(__file__)), "chart.py")
        subprocess.run([sys.executable, chart, out_dir, args.chart], check=True)
        print("Chart in %s" % args.chart)
    if missed:
        print("%d target(s) not met" % missed)


if __name__ == "__main__":
    main()
