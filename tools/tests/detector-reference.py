#!/usr/bin/python3
"""The cycle detector (VYDetect, through `norvex-host eval`) against scipy.signal.find_peaks on
the same samples: generated recordings (currents in noise low-passed at 2 kHz, a stepping
holding current, bursts, empty cells, potentials at 10 kHz), each in S.D. mode and in absolute
mode. The reference: the samples that are numbers, a centred moving average over the odd number
of samples nearest 0.25 ms (fewer at the ends), the noise S.D. from the median absolute
difference of smoothed samples 12 apart, then find_peaks with height at the threshold,
prominence 8 noise S.D.s and wlen of twice 0.5 s plus one sample. Every event must be one of
the reference's peaks, tick for tick (within one sample), and every reference peak an event,
with the same value; the event stands at the largest of the samples its peak's mean was taken
over. The detector's noise is a histogram median (good to 2 %), and in absolute
mode the estimate of the samples so far: peaks whose prominence lies that close to the bound
may go either way and are only counted.

usage: detector-reference.py HOST_EXE [BUILD_TREE]
"""
import math
import os
import subprocess
import sys
import tempfile

import numpy as np
from scipy.signal import find_peaks, peak_prominences

PROMINENCE = 8.0
SMOOTHING = 0.25e-3
REACH = 0.5
LAG = 12


def low_pass(x, corner, rate):
    """Four first-order sections with their combined corner at corner Hz (as the recordings)."""
    from scipy.signal import lfilter
    pole = corner / math.sqrt(2.0 ** 0.25 - 1.0)
    a = 1.0 - math.exp(-2.0 * math.pi * pole / rate)
    y = x
    for _ in range(4):
        y = lfilter([a], [1.0, a - 1.0], y, zi=[y[0] * (1 - a)])[0]
    return y


def currents(rng, rate, seconds, onsets, heights, decays, rise=0.5e-3):
    n = int(seconds * rate)
    t = np.arange(n)
    out = np.zeros(n)
    tr = rise * rate
    for at, h, d in zip(onsets, heights, decays):
        td = d * rate
        peak_at = td * tr / (td - tr) * math.log(td / tr)
        scale = h / (math.exp(-peak_at / td) - math.exp(-peak_at / tr))
        o = int(at * rate)
        e = min(n, o + int(12 * td))
        k = t[o:e] - o
        out[o:e] += scale * (np.exp(-k / td) - np.exp(-k / tr))
    return out


def noise(rng, n, sd, rate):
    x = low_pass(rng.standard_normal(n), 2000.0, rate)
    return x * sd / x.std()


def recordings():
    """(name, rate, unit title, samples in the unit, absolute level of the detection function, negated)."""
    out = []
    rng = np.random.default_rng(113)
    rate = 20000.0
    # Inward currents every 50 ms, the holding current stepping 12 pA toward the threshold.
    sec = 8.0
    on = np.arange(0.3, sec - 0.2, 0.05)
    on = on + rng.uniform(0, 0.01, on.size)
    x = -currents(rng, rate, sec, on, rng.uniform(25, 60, len(on)), rng.uniform(3e-3, 10e-3, len(on)))
    x += np.where(np.arange(x.size) / rate < 3.3, -20.0, -32.0) + noise(rng, x.size, 2.0, rate)
    out.append(("inward train, step toward the threshold", rate, "Im (pA)", x, 40.0, True))
    # Bursts of 5 to 30 currents of 100 to 200 pA, 22 ms apart, with empty cells inside currents.
    on = []
    at = 0.3
    while at < 7.0:
        for _ in range(int(rng.integers(5, 31))):
            on.append(at)
            at += 0.022
        at += 0.8
    x = -currents(rng, rate, at + 0.5, on, rng.uniform(100, 200, len(on)), np.full(len(on), 20e-3))
    x += -20.0 + noise(rng, x.size, 2.0, rate)
    for o in on[::3]:
        x[int(o * rate) + 40: int(o * rate) + 40 + int(rng.integers(1, 12))] = np.nan
    out.append(("bursts with empty cells", rate, "Im (pA)", x, 28.0, True))
    # Outward currents on a ramp away from the threshold, noise only (many noise peaks).
    sec = 6.0
    on = np.sort(rng.uniform(0.2, sec - 0.2, 60))
    x = currents(rng, rate, sec, on, rng.uniform(10, 80, len(on)), rng.uniform(3e-3, 30e-3, len(on)))
    x += 10.0 - 8.0 * np.clip((np.arange(x.size) / rate - 2.0) / 1.5, 0, 1) + noise(rng, x.size, 2.0, rate)
    out.append(("outward currents, a ramp away", rate, "Im (pA)", x, 22.0, False))
    # Small currents of 2 to 16 noise S.D.s, about as many below the bound as above it, on a
    # slow sine of the holding current.
    sec = 8.0
    on = np.sort(rng.uniform(0.2, sec - 0.2, 250))
    x = -currents(rng, rate, sec, on, rng.uniform(4, 32, len(on)), rng.uniform(2e-3, 8e-3, len(on)))
    x += -20.0 + 3.0 * np.sin(np.arange(x.size) / rate) + noise(rng, x.size, 2.0, rate)
    out.append(("small currents about the bound", rate, "Im (pA)", x, 24.0, True))
    # Action potentials at 10 kHz, the level near the baseline.
    rate = 10000.0
    sec = 8.0
    on = np.arange(0.3, sec - 0.2, 0.2)
    on = on + rng.uniform(0, 0.05, on.size)
    x = currents(rng, rate, sec, on, rng.uniform(90, 110, len(on)), rng.uniform(2e-3, 4e-3, len(on)), 0.3e-3)
    x += -65.0 + noise(rng, x.size, 0.2, rate)
    out.append(("action potentials at 10 kHz", rate, "Vm (mV)", x, -64.6, False))
    return out


def reference(x, rate, threshold, sd_mode, k):
    """Events of the stated rule: (ticks, values, prominences of every peak past the height, noise, bound)."""
    finite = np.isfinite(x)
    ticks = np.nonzero(finite)[0]
    y = x[finite].astype(np.float64)
    half = max(0, int(round((SMOOTHING * rate - 1.0) / 2.0)))
    # Summed from the first sample of each window on, as the detector sums.
    acc = np.zeros(y.size)
    cnt = np.zeros(y.size)
    for off in range(-half, half + 1):
        lo, hi = max(0, -off), min(y.size, y.size - off)
        acc[lo:hi] += y[lo + off:hi + off]
        cnt[lo:hi] += 1
    # A whole window times the width's inverse, a shorter one (at the ends) over its count.
    w = 2 * half + 1
    s = np.where(cnt == w, acc * (1.0 / w), acc / cnt)
    sigma = np.median(np.abs(s[LAG:] - s[:-LAG])) / (0.6744897501960817 * math.sqrt(2.0))
    if sd_mode:
        threshold = y.mean() + k * y.std()
    reach = int(round(REACH * rate))
    wlen = 2 * reach + 1
    peaks, _ = find_peaks(s, height=threshold)
    prom = peak_prominences(s, peaks, wlen=wlen)[0]
    # Each event stands at the largest of the samples its peak's mean was taken over.
    at = np.array([max(p - half, 0) + int(np.argmax(y[max(p - half, 0):p + half + 1])) for p in peaks], dtype=int)
    return ticks, s, peaks, prom, sigma, threshold, wlen, at, y


def detector(host, build, csv, expression):
    wine_run = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "wine-run")
    run = subprocess.run([wine_run, "--tree", build, "--no-display", host, "eval", expression, csv],
                         capture_output=True, text=True)
    if run.returncode != 0:
        raise RuntimeError(f"eval failed ({run.returncode}): {run.stderr}")
    lines = [ln.split("\t") for ln in run.stdout.splitlines() if ln.strip()]
    head = lines[0]
    ti, vi = head.index("tick"), head.index("value")
    return [(int(r[ti]), float(r[vi])) for r in lines[1:]]


def main(argv):
    if len(argv) < 1:
        print(__doc__, file=sys.stderr)
        return 2
    host = argv[0]
    build = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(host))
    failures = 0
    with tempfile.TemporaryDirectory(dir=build) as scratch:
        for name, rate, title, x, level, negated in recordings():
            si = 1e-3 if title.startswith("Vm") else 1e-12
            # In SI units, each value as the float32 the host holds, so both sides read the same samples.
            held = (x * si).astype(np.float32)
            csv = os.path.join(scratch, "rec.csv")
            with open(csv, "w") as f:
                f.write("Time (s),%s\n" % ("Vm (V)" if title.startswith("Vm") else "Im (A)"))
                for i, v in enumerate(held):
                    f.write(f"{i / rate:.6f},{'' if not np.isfinite(v) else repr(float(v))}\n")
            function = -held if negated else held
            source = "-(ch1)" if negated else "ch1"
            for sd_mode, k in ((True, 3.0), (False, None)):
                if sd_mode:
                    expression = f"vydetect( {source}, {k}, 1 )"
                    threshold = None
                else:
                    threshold = level * si
                    expression = f"vydetect( {source}, {threshold!r}, 0 )"
                ticks, s, peaks, prom, sigma, thr, wlen, at, y = reference(function, rate, threshold, sd_mode, k)
                bound = PROMINENCE * sigma
                # The detector's noise: 2 % (S.D. mode); the samples so far (absolute mode), whose
                # estimate settles over the first 8192 differences.
                near = np.where(peaks < 8192 + wlen, 0.35, 0.08) if not sd_mode else np.full(peaks.size, 0.04)
                sure = prom >= bound * (1 + near)
                unsure = np.abs(prom - bound) < bound * near
                expected = {int(ticks[a]): y[a] for a in at[sure]}
                either = {int(ticks[a]) for a in at[unsure]}
                events = detector(host, build, csv, expression)
                got = {t: v for t, v in events}
                missing = [t for t in expected if not any(abs(t - g) <= 1 for g in got)]
                extra = [t for t in got
                         if not any(abs(t - e) <= 1 for e in expected) and not any(abs(t - e) <= 1 for e in either)]
                wrong_value = [t for t in got if t in expected and
                               abs(got[t] - expected[t]) > 1e-6 * abs(expected[t])]
                mode = f"{k} S.D." if sd_mode else "absolute"
                print(f"{name}, {mode}: {len(events)} events; reference {len(expected)} sure, "
                      f"{len(either)} within the noise estimate's error of the bound; "
                      f"missing {len(missing)}, extra {len(extra)}, values off {len(wrong_value)}")
                if missing or extra or wrong_value or len(expected) < 10:
                    failures += 1
                    print(f"  missing ticks {missing[:8]}, extra ticks {extra[:8]}, values off {wrong_value[:8]}")
    print("detector-reference: " + ("FAILED" if failures else "all agree"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
