# SPDX-License-Identifier: MIT
# Copyright the kestova developers
"""Instructions per operation of each library case of the benchmark driver,
counted by callgrind, for two builds of the driver side by side: the cost
of a build setting (scripts/hardening-cost: the hardening flags) in
instructions, which neither the machine's load nor its clock changes.

Each "<case>/library" benchmark runs alone under callgrind, twice per
build, for a short and a longer time.  Its cost per operation is the
difference in the instructions spent inside the library's exported
functions (inclusive: the C library calls made from them count too) over
the difference in calls of the case's own function, the one each
operation makes once: what is done once does not count.
"""

import argparse
import collections
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile

# The function that each case calls once per operation, where the case's
# name does not say it.
KEY = {"batch": "getcmdline", "keywords": "matches", "headline": "getcmdline"}
# The functions whose instructions make a case's cost, where there are
# more than its own: a batch line is read and split, a headline line read,
# split and each word converted.
SPENT = {
    "batch": ("getcmdline", "makeargs"),
    "headline": ("getcmdline", "makeargs", "matches", "get_prefix_1", "get_addr_1",
                 "rtnl_rtprot_a2n", "rtnl_rttable_a2n", "rtnl_rtscope_a2n",
                 "rtnl_rtrealm_a2n", "rtnl_dsfield_a2n", "get_u32"),
}


def exported(map_file):
    text = re.sub(r"/\*.*?\*/", " ", open(map_file).read(), flags=re.S)
    names = set()
    for block in re.findall(r"global:(.*?)(?:local:|\})", text, flags=re.S):
        names.update(n.strip() for n in block.split(";") if n.strip())
    return names


def parse_callgrind(path):
    """Inclusive instructions and call counts per function name."""
    names = {}
    calls = collections.Counter()
    inclusive = collections.Counter()

    # callgrind compresses names: "(7) get_u8" the first time, "(7)" after.
    def name(field):
        m = re.match(r"\((\d+)\)(?: (.*))?", field)
        if not m:
            return field
        if m.group(2):
            names[m.group(1)] = m.group(2)
        return names.get(m.group(1), field)

    target = None
    pending = False
    with open(path) as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("fn="):
                name(line[3:])
            elif line.startswith("cfn="):
                target = name(line[4:])
            elif line.startswith("calls="):
                calls[target] += int(line[6:].split()[0])
                pending = True
            elif pending and line and (line[0].isdigit() or line[0] in "+-*"):
                parts = line.split()
                if len(parts) > 1:
                    inclusive[target] += int(parts[1])
                pending = False
    return inclusive, calls


def count(driver, mode, bench, spent_in, key, out, min_time):
    cmd = ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out,
           driver, "--kestova_mode=" + mode, "--benchmark_filter=^" + re.sub(r"([.^$*+?()\[\]{}|\\])", r"\\\1", bench) + "$",
           "--benchmark_min_time=%g" % min_time]
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    inclusive, calls = parse_callgrind(out)
    os.unlink(out)
    # Names as callgrind writes them: C functions bare.
    return sum(inclusive[k] for k in spent_in), calls[key]


def cost(driver, mode, bench, spent_in, key, out_dir):
    """Instructions per operation: the difference between a short and a
    longer run of the case, over the difference in calls, so that what is
    done once (the driver's set-up, a table's first load) does not count."""
    out = os.path.join(out_dir, re.sub(r"[^A-Za-z0-9]", "_", driver + mode + bench))
    spent1, calls1 = count(driver, mode, bench, spent_in, key, out, 0.01)
    spent2, calls2 = count(driver, mode, bench, spent_in, key, out, 0.05)
    if calls2 > calls1:
        return (spent2 - spent1) / (calls2 - calls1)
    # A case whose one operation takes longer under callgrind than both
    # runs (a whole file a pass): its many calls dilute what is done once.
    return spent2 / calls2 if calls2 else None


def main():
    p = argparse.ArgumentParser(description=__doc__,
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("map", help="the version script, for the exported names")
    p.add_argument("base", help="kestova_bench of the build to compare with")
    p.add_argument("new", help="kestova_bench of the build measured")
    p.add_argument("--jobs", type=int, default=4)
    p.add_argument("--filter", default=None, help="only the cases matching this regex")
    args = p.parse_args()
    names = exported(args.map)

    cases = []
    modes = subprocess.run([args.base, "--kestova_modes"], check=True,
                           capture_output=True, text=True).stdout.split()
    for mode in modes:
        listed = subprocess.run([args.base, "--kestova_mode=" + mode, "--benchmark_list_tests=true"],
                                capture_output=True, text=True).stdout.split()
        for bench in listed:
            if not bench.endswith("/library") and "/library" not in bench:
                if not re.match(r"^(rtnl_|headline/)", bench) or bench.endswith(("/floor", "/baseline")):
                    continue
            if args.filter and not re.search(args.filter, bench):
                continue
            case = bench.split("/")[0]
            func = KEY.get(case.split(":")[0], case.split(":")[0])
            if func not in names:
                continue
            cases.append((mode, bench, func, SPENT.get(case.split(":")[0], (func,))))

    results = {}
    with tempfile.TemporaryDirectory() as tmp, \
            concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        futures = {pool.submit(cost, d, m, b, spent, f, tmp): (which, m, b)
                   for (m, b, f, spent) in cases
                   for which, d in (("base", args.base), ("new", args.new))}
        for fut in concurrent.futures.as_completed(futures):
            results[futures[fut]] = fut.result()

    print("%-40s %14s %14s %8s" % ("case (mode)", "base instr/op", "new instr/op", "cost"))
    worst = 0.0
    for (m, b, f, _) in cases:
        base, new = results[("base", m, b)], results[("new", m, b)]
        if not base or new is None:
            print("%-40s %14s %14s %8s" % (b + " (" + m + ")", "-", "-", "-"))
            continue
        change = new / base - 1
        worst = max(worst, change)
        print("%-40s %14.1f %14.1f %+7.2f%%" % (b + " (" + m + ")", base, new, 100 * change))
    print("largest cost: %+.2f%%" % (100 * worst))


if __name__ == "__main__":
    sys.exit(main())
