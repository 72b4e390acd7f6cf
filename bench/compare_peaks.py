#!/usr/bin/python3
"""Times scipy.signal.find_peaks, and find_peaks plus peak_widths, on the recordings that
norvex-bench wrote (raw float32 files listed in manifest.tsv), and prints our rates from
results.tsv divided by theirs.

find_peaks is given prominence = the detectors' Min Height: a peak must rise and fall by
that much, as CAPPeakDet asks. peak_widths measures the width at half prominence.

usage: compare_peaks.py [DATA_DIR] [--runs N] [--long]
"""
import os
import statistics
import sys
import time

import numpy as np
from scipy.signal import find_peaks, peak_widths


def median_seconds(fn, runs):
    times = []
    result = None
    for _ in range(runs):
        start = time.perf_counter()
        result = fn()
        times.append(time.perf_counter() - start)
    return statistics.median(times), result


def read_tsv(path):
    with open(path) as f:
        rows = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    return rows[0], rows[1:]


def main(argv):
    data = "bench-data"
    runs = 5
    long = False
    args = list(argv)
    while args:
        a = args.pop(0)
        if a == "--runs" and args:
            runs = max(1, int(args.pop(0)))
        elif a == "--long":
            long = True
        elif not a.startswith("--"):
            data = a
        else:
            print(__doc__, file=sys.stderr)
            return 2

    _, manifest = read_tsv(os.path.join(data, "manifest.tsv"))
    recordings = {r[0]: {"rate": float(r[1]), "samples": int(r[2]), "known": int(r[3]), "height": float(r[4])}
                  for r in manifest}
    results_path = os.path.join(data, "results.tsv")
    ours = {}
    if os.path.exists(results_path):
        _, rows = read_tsv(results_path)
        ours = {k: float(v) for k, v in rows}

    print("\n== scipy %s, numpy %s (Python %s, native on Linux); medians of %d runs; load average %.1f" %
          (__import__("scipy").__version__, np.__version__, sys.version.split()[0], runs, os.getloadavg()[0]))
    print("%-40s %-8s %10s %12s %9s" % ("what", "data", "Msample/s", "events/s", "events"))
    theirs = {}
    names = ["ap", "cardiac"] + (["ap-long"] if long else [])
    for name in names:
        if name not in recordings:
            continue
        rec = recordings[name]
        x = np.fromfile(os.path.join(data, name + ".f32"), dtype="<f4")
        n = len(x)
        h = rec["height"]

        def row(what, seconds, events):
            print("%-40s %-8s %10.1f %12.0f %9d" % (what, name, n / seconds / 1e6, events / seconds, events))
            theirs[(what, name)] = n / seconds

        t, _ = median_seconds(lambda: float(x.sum()), runs)
        row("sum of the samples (numpy)", t, 0)
        t, (peaks, _) = median_seconds(lambda: find_peaks(x, prominence=h), runs)
        row("find_peaks", t, len(peaks))
        # For reference only: a bare threshold is cheaper but is not the same test (noise
        # on a spike gives several maxima above it).
        level = float(np.median(x[: min(n, 1000000)])) + h
        t, (peaks, _) = median_seconds(lambda: find_peaks(x, height=level), runs)
        row("find_peaks (height only, reference)", t, len(peaks))

        def peaks_and_widths():
            p, _ = find_peaks(x, prominence=h)
            return p, peak_widths(x, p, rel_height=0.5)

        t, (peaks, _) = median_seconds(peaks_and_widths, runs)
        row("find_peaks + peak_widths", t, len(peaks))
        print("   known events: %d" % rec["known"])

    if not ours:
        print("\n(no results.tsv from norvex-bench: no ratios)")
        return 0

    def our_rate(path, what, name):
        return ours.get("%s:%s:%s:samples_per_s" % (path, what, name))

    print("\n== ours / theirs, same samples, same ./norvex bench run"
          "\n   (ours under Wine on the same machine, theirs native on Linux; load average %.1f when ours started)"
          % ours.get("load_average", -1))
    print("%-58s %-8s %8s %8s %7s" % ("comparison", "data", "ours", "theirs", "ratio"))

    def compare(label, ours_rate, theirs_rate, name, target):
        if ours_rate is None or theirs_rate is None:
            print("%-58s %-8s   (not measured)" % (label, name))
            return
        ratio = ours_rate / theirs_rate
        mark = "" if target is None else ("  target %gx %s" % (target, "met" if ratio >= target else "NOT met"))
        shown = "%6.1fx" % ratio if ratio >= 1 else "%6.1f%%" % (100 * ratio)
        print("%-58s %-8s %8.1f %8.1f %s%s" % (label, name, ours_rate / 1e6, theirs_rate / 1e6, shown, mark))

    for name in names:
        for path in ("real", "direct"):
            compare("CAPPeakDet (%s) / find_peaks" % path, our_rate(path, "CAPPeakDet", name),
                    theirs.get(("find_peaks", name)), name, 5 if path == "real" else None)
        compare("CAPPeakDet (real) / find_peaks height only (reference)", our_rate("real", "CAPPeakDet", name),
                theirs.get(("find_peaks (height only, reference)", name)), name, None)
    chain = None
    for what in ("+CalcBulk (full cardiac chain)", "+CalcBase2"):
        if our_rate("real", what, "cardiac") is not None:
            chain = what
            break
    if chain:
        if chain != "+CalcBulk (full cardiac chain)":
            print("   (CalcBulk is not built here: the longest chain there is, %s, stands in)" % chain)
        for path in ("real", "direct"):
            compare("%s (%s) / find_peaks + peak_widths" % (chain, path), our_rate(path, chain, "cardiac"),
                    theirs.get(("find_peaks + peak_widths", "cardiac")), "cardiac",
                    10 if path == "real" else None)
    for name in names:
        compare("sum of the samples, ours / numpy", our_rate("plain", "sum of the samples (ceiling)", name),
                theirs.get(("sum of the samples (numpy)", name)), name, None)
    # Against our own plain summing pass over the same samples, in the same run.
    for name in names:
        compare("CAPPeakDet (real) / our sum of the samples", our_rate("real", "CAPPeakDet", name),
                our_rate("plain", "sum of the samples (ceiling)", name), name, 0.2)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
