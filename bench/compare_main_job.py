#!/usr/bin/python3
"""The main job end to end against numpy + scipy on the same CSV file.

Ours: the wall-clock seconds of each `norvex-host.exe analyse FILE --type 5 --set 1035=0.5`
run, as ./norvex analyse starts it (its own Wine prefix and server, the table written to a
file), from main-job-times.tsv. Theirs: numpy.loadtxt of the same file, then
scipy.signal.find_peaks (prominence 20 mV) and peak_widths at half prominence, native on
Linux, in this process.

usage: compare_main_job.py [DATA_DIR] [--runs N]
"""
import os
import statistics
import sys
import time

import numpy as np
from scipy.signal import find_peaks, peak_widths


def main(argv):
    data = "bench-data"
    runs = 3
    args = list(argv)
    while args:
        a = args.pop(0)
        if a == "--runs" and args:
            runs = max(1, int(args.pop(0)))
        elif not a.startswith("--"):
            data = a
        else:
            print(__doc__, file=sys.stderr)
            return 2
    csv = os.path.join(data, "main-job.csv")
    with open(os.path.join(data, "main-job.tsv")) as f:
        f.readline()
        rows, known, size = (int(v) for v in f.readline().split())
    with open(os.path.join(data, "main-job-times.tsv")) as f:
        ours = [float(line) for line in f if line.strip()]
    with open(os.path.join(data, "main-job-table.tsv"), encoding="utf-8", errors="replace") as f:
        lines = f.read().split("\n")
    our_rows = 0
    for line in lines[1:]:
        if not line.strip():
            break
        our_rows += 1

    theirs = []
    peaks = None
    for _ in range(runs):
        start = time.perf_counter()
        table = np.loadtxt(csv, delimiter=",", skiprows=1)
        x = table[:, 1]
        peaks, _ = find_peaks(x, prominence=20.0)
        peak_widths(x, peaks, rel_height=0.5)
        theirs.append(time.perf_counter() - start)

    o, t = statistics.median(ours), statistics.median(theirs)
    print("\n== the main job end to end on %s (%d rows, %.0f MB, %d known spikes); medians; load average %.1f"
          % (csv, rows, size / 1e6, known, os.getloadavg()[0]))
    print("%-62s %8s %9s" % ("what", "seconds", "peaks"))
    print("%-62s %8.2f %9d" % ("./norvex analyse FILE --type 5 (Wine start, read, analyse, export)", o, our_rows))
    print("%-62s %8.2f %9d" % ("numpy.loadtxt + find_peaks + peak_widths (scipy %s, native)"
                               % (__import__("scipy").__version__), t, len(peaks)))
    ratio = t / o
    # The 2x target is the 600 s file's; a shorter one is mostly Wine's start.
    target = ("target 2x %s" % ("met" if ratio >= 2 else "NOT met")) if rows >= 12000000 else \
        "the 2x target is for the 600 s file"
    print("theirs / ours: %.2fx  (%s); our runs: %s" % (ratio, target, ", ".join("%.2f" % s for s in ours)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
