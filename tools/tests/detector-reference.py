#!/usr/bin/python3
"""The cycle detector (VYDetect, through `norvex-host eval`) against scipy.signal.find_peaks on
the same samples: generated recordings, each in S.D. mode and in absolute mode: currents in noise
low-passed at 2 kHz, a stepping holding current, bursts, empty cells, potentials at 10 kHz;
currents of 2 to 15 noise RMS in white noise and in noise low-passed at 1, 2 and 5 kHz by a
4-pole Bessel, sampled at 10 and 20 kHz; sweeps that open with a large current, with a record of
4 ms among them; narrow spikes whose peak crosses the level on the trace; a spike ringing at a
quarter of the sample rate.

The reference, record by record: the samples that are numbers, a centred moving average over the
odd number of samples nearest 0.25 ms (fewer at the ends); the noise S.D. from the median
absolute difference of smoothed samples 12 apart, over stretches of 65,536 smoothed samples from
the record's start (the last, shorter one together with the one before it, a record shorter than
a stretch over all of it, one with fewer than 4,096 differences taking the last measured record's);
then find_peaks with prominence 8 noise S.D.s (of each peak's stretch) and wlen of twice 0.5 s
plus one sample, keeping the peaks whose largest sample (of those their mean was taken over)
reaches the threshold. Each event stands at that sample; peaks whose events stand on one sample
are one event. The detector's events and the reference's are compared as lists, with their
multiplicity: every reference event must be one of the detector's, tick for tick and value for
value, and no detector event may be left over. The detector's noise is a histogram median (good
to 2 %): peaks whose prominence lies that close to the bound may go either way and are only
counted.

usage: detector-reference.py HOST_EXE [BUILD_TREE]
"""
import math
import os
import subprocess
import sys
import tempfile

import numpy as np
from scipy.ndimage import maximum_filter1d
from scipy.signal import bessel, find_peaks, lfilter, peak_prominences, sosfilt

PROMINENCE = 8.0
SMOOTHING = 0.25e-3
REACH = 0.5
LAG = 12
STRETCH = 65536
FEWEST = 4096


def low_pass(x, corner, rate):
    """Four first-order sections with their combined corner at corner Hz (as the recordings)."""
    pole = corner / math.sqrt(2.0 ** 0.25 - 1.0)
    a = 1.0 - math.exp(-2.0 * math.pi * pole / rate)
    y = x
    for _ in range(4):
        y = lfilter([a], [1.0, a - 1.0], y, zi=[y[0] * (1 - a)])[0]
    return y


def shape(k, td, tr):
    """A current of peak 1 that began k samples ago (decay td, rise tr in samples)."""
    peak_at = td * tr / (td - tr) * math.log(td / tr)
    scale = 1.0 / (math.exp(-peak_at / td) - math.exp(-peak_at / tr))
    return np.where(k >= 0, scale * (np.exp(-np.maximum(k, 0) / td) - np.exp(-np.maximum(k, 0) / tr)), 0.0)


def currents(rng, rate, seconds, onsets, heights, decays, rise=0.5e-3):
    n = int(seconds * rate)
    t = np.arange(n)
    out = np.zeros(n)
    for at, h, d in zip(onsets, heights, decays):
        o = int(at * rate)
        e = min(n, o + int(12 * d * rate))
        out[o:e] += h * shape(t[o:e] - o, d * rate, rise * rate)
    return out


def noise(rng, n, sd, rate):
    x = low_pass(rng.standard_normal(n), 2000.0, rate)
    return x * sd / x.std()


def amplifier(rng, rate, seconds, corner, signal, sd):
    """signal(t) and Gaussian noise of sd RMS (after the filter), through a 4-pole Bessel at corner
    Hz modelled at eight times the rate (none: white), then sampled."""
    n = int(round(seconds * rate))
    if not corner:
        return signal(np.arange(n) / rate) + sd * rng.standard_normal(n)
    over = 8
    t = np.arange(n * over) / (over * rate)
    sos = bessel(4, corner, norm='mag', fs=over * rate, output='sos')
    clean = sosfilt(sos, signal(t) - signal(t[:1])[0])[::over] + signal(t[:1])[0]
    lead = 64 * over
    z = sosfilt(sos, rng.standard_normal(n * over + lead))[lead:][::over]
    return clean + z * sd / z.std()


def train(onsets, heights, decay, rise, holding):
    def signal(t):
        v = np.full(t.size, holding, dtype=float)
        for at, h in zip(onsets, heights):
            i = np.searchsorted(t, at)
            e = np.searchsorted(t, at + 12 * decay)
            v[i:e] -= h * shape((t[i:e] - at), decay, rise)
        return v
    return signal


def spikes(peaks, rest=-65.0):
    """Spikes of a half-width of 0.42 ms: a Gaussian rise and a slower fall."""
    def signal(t):
        v = np.full(t.size, rest)
        for at, top in peaks:
            i, e = np.searchsorted(t, at - 2e-3), np.searchsorted(t, at + 2e-3)
            x = (t[i:e] - at) / np.where(t[i:e] < at, 0.14e-3, 0.22e-3)
            v[i:e] += (top - rest) * np.exp(-0.5 * x * x)
        return v
    return signal


def recordings():
    """(name, rate, unit title, records (samples in the unit), absolute level of the detection
    function, negated)."""
    out = []
    rng = np.random.default_rng(113)
    rate = 20000.0
    # Inward currents every 50 ms, the holding current stepping 12 pA toward the threshold.
    sec = 8.0
    on = np.arange(0.3, sec - 0.2, 0.05)
    on = on + rng.uniform(0, 0.01, on.size)
    x = -currents(rng, rate, sec, on, rng.uniform(25, 60, len(on)), rng.uniform(3e-3, 10e-3, len(on)))
    x += np.where(np.arange(x.size) / rate < 3.3, -20.0, -32.0) + noise(rng, x.size, 2.0, rate)
    out.append(("inward train, step toward the threshold", rate, "Im (pA)", [x], 40.0, True))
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
    out.append(("bursts with empty cells", rate, "Im (pA)", [x], 28.0, True))
    # Outward currents on a ramp away from the threshold, noise only (many noise peaks).
    sec = 6.0
    on = np.sort(rng.uniform(0.2, sec - 0.2, 60))
    x = currents(rng, rate, sec, on, rng.uniform(10, 80, len(on)), rng.uniform(3e-3, 30e-3, len(on)))
    x += 10.0 - 8.0 * np.clip((np.arange(x.size) / rate - 2.0) / 1.5, 0, 1) + noise(rng, x.size, 2.0, rate)
    out.append(("outward currents, a ramp away", rate, "Im (pA)", [x], 22.0, False))
    # Small currents of 2 to 16 noise S.D.s, about as many below the bound as above it, on a
    # slow sine of the holding current.
    sec = 8.0
    on = np.sort(rng.uniform(0.2, sec - 0.2, 250))
    x = -currents(rng, rate, sec, on, rng.uniform(4, 32, len(on)), rng.uniform(2e-3, 8e-3, len(on)))
    x += -20.0 + 3.0 * np.sin(np.arange(x.size) / rate) + noise(rng, x.size, 2.0, rate)
    out.append(("small currents about the bound", rate, "Im (pA)", [x], 24.0, True))
    # Action potentials at 10 kHz, the level near the baseline.
    rate = 10000.0
    sec = 8.0
    on = np.arange(0.3, sec - 0.2, 0.2)
    on = on + rng.uniform(0, 0.05, on.size)
    x = currents(rng, rate, sec, on, rng.uniform(90, 110, len(on)), rng.uniform(2e-3, 4e-3, len(on)), 0.3e-3)
    x += -65.0 + noise(rng, x.size, 0.2, rate)
    out.append(("action potentials at 10 kHz", rate, "Vm (mV)", [x], -64.6, False))
    # Currents of 2 to 15 noise RMS (2 pA) from -20 pA, white or behind a Bessel at 1, 2 or
    # 5 kHz, sampled at 10 and 20 kHz, found 3 noise RMS past the holding current (and below
    # the bound, the noise's own peaks past the level).
    for rate in (20000.0, 10000.0):
        for corner in (None, 1000.0, 2000.0, 5000.0):
            on = 0.05 + 0.1 * np.arange(90) + rng.uniform(0, 0.02, 90)
            heights = 2.0 * rng.permutation(np.repeat(np.arange(2, 17), 6))[:90]
            x = amplifier(rng, rate, on[-1] + 0.1, corner, train(on, heights, 5e-3, 0.5e-3, -20.0), 2.0)
            name = f"currents of 2 to 16 noise RMS at {rate / 1000:.0f} kHz, " + \
                (f"noise low-passed at {corner / 1000:.0f} kHz" if corner else "white noise")
            out.append((name, rate, "Im (pA)", [x], 26.0, True))
    # Sweeps of 0.5 s opening with a current of 300 pA (decay 15 ms) at 5 ms, then one of 25 pA
    # about every 30 ms, in noise of 2 pA behind a Bessel at 2 kHz; a record of 4 ms among them
    # with a current 50 pA past the level.
    rate = 20000.0
    sweeps = []
    for k in range(10):
        on = np.concatenate([[0.005], 0.035 + 0.03 * np.arange(15) + rng.uniform(-0.003, 0.003, 15)])
        heights = np.concatenate([[300.0], np.full(15, 25.0)])
        decays = np.concatenate([[15e-3], np.full(15, 4e-3)])

        def signal(t, on=on, heights=heights, decays=decays):
            v = np.full(t.size, -20.0)
            for at, h, d in zip(on, heights, decays):
                v -= h * shape(t - at, d, 0.5e-3)
            return v
        sweeps.append(amplifier(rng, rate, 0.5, 2000.0, signal, 2.0))
        if k == 4:
            sweeps.append(amplifier(rng, rate, 0.004, 2000.0, train([0.0005], [60.0], 2e-3, 0.5e-3, -20.0), 2.0))
    out.append(("sweeps opening with 300 pA, a record of 4 ms among them", rate, "Im (pA)", sweeps, 30.0, True))
    # Action potentials of a half-width of 0.42 ms at 10 kHz peaking from -6 to 14 mV, noise
    # 0.3 mV, at a level of 0.1 mV; spikelets at 20 kHz crossing a level of -58 mV by -1 to 3 mV.
    for rate, n, low, high, sd, level in ((10000.0, 60, -6.0, 14.0, 0.3, 0.1),
                                          (20000.0, 40, -59.0, -55.0, 0.2, -58.0)):
        peaks = [(0.05 + 0.08 * k + rng.uniform(0, 0.02), rng.uniform(low, high)) for k in range(n)]
        x = amplifier(rng, rate, 0.08 * n + 0.15, None, spikes(peaks), sd)
        out.append((f"spikes at {rate / 1000:.0f} kHz near a level of {level} mV", rate, "Vm (mV)", [x], level,
                    False))
    # A spike ringing at a quarter of the sample rate, alone and in 0.05 mV of noise.
    ring = np.zeros(47)
    ring[20:27] = [0, 5, 0, 10, 0, 5, 0]
    out.append(("a ringing spike", 10000.0, "Vm (mV)", [ring, ring + rng.normal(0, 0.05, ring.size)], 2.0,
                False))
    return out


def smoothed(y, half):
    """The centred moving average, summed from the first sample of each window on, as the
    detector sums: a whole window times the width's inverse, a shorter one (at the ends) over
    its count."""
    acc = np.zeros(y.size)
    cnt = np.zeros(y.size)
    for off in range(-half, half + 1):
        lo, hi = max(0, -off), min(y.size, y.size - off)
        acc[lo:hi] += y[lo + off:hi + off]
        cnt[lo:hi] += 1
    w = 2 * half + 1
    return np.where(cnt == w, acc * (1.0 / w), acc / np.maximum(cnt, 1))


def deviation(d):
    return float(np.median(d)) / (0.6744897501960817 * math.sqrt(2.0))


def record_noise(s, earlier):
    """The noise of each smoothed sample's stretch, and the record's own when it could measure it."""
    d = np.abs(s[LAG:] - s[:-LAG])
    m = np.arange(LAG, s.size)
    complete = s.size // STRETCH
    noises = [deviation(d[(m >= j * STRETCH) & (m < (j + 1) * STRETCH)]) for j in range(complete)]
    measured = d.size >= FEWEST
    if s.size % STRETCH or s.size == 0:
        if complete:
            noises.append(deviation(d[m >= (complete - 1) * STRETCH]))
        elif measured or earlier is None:
            noises.append(deviation(d) if d.size else 0.0)
        else:
            noises.append(earlier)
    per = np.array(noises)[np.minimum(np.arange(s.size) // STRETCH, len(noises) - 1)] if s.size else np.zeros(0)
    return per, (noises[-1] if measured else None)


def reference(x, rate, threshold, sd_mode, k, earlier):
    """Events of the stated rule for one record: (ticks of the events, their values, ticks of peaks
    within the noise estimate's error of the bound, the record's noise for the next records)."""
    finite = np.isfinite(x)
    ticks = np.nonzero(finite)[0]
    y = x[finite].astype(np.float64)
    half = max(0, int(round((SMOOTHING * rate - 1.0) / 2.0)))
    s = smoothed(y, half)
    sigma, measured = record_noise(s, earlier)
    if sd_mode:
        threshold = y.mean() + k * y.std()
    reach = int(round(REACH * rate))
    # Every peak of the smoothed signal, kept when its largest sample reaches the threshold.
    peaks, _ = find_peaks(s)
    largest = maximum_filter1d(y, 2 * half + 1, mode='nearest') if y.size else y
    peaks = peaks[largest[peaks] >= threshold]
    prom = peak_prominences(s, peaks, wlen=2 * reach + 1)[0] if peaks.size else np.zeros(0)
    bound = PROMINENCE * sigma[peaks]
    # Where each stands: the first of the largest samples its mean was taken over.
    at = np.array([max(p - half, 0) + int(np.argmax(y[max(p - half, 0):p + half + 1])) for p in peaks],
                  dtype=int)
    # The detector's noise is a histogram median, good to 2 %.
    sure = prom >= bound * 1.04
    unsure = np.abs(prom - bound) < bound * 0.04
    # Events on one sample are one event.
    events = np.unique(at[sure])
    return ticks[events], y[events], ticks[np.unique(at[unsure])], measured


def detector(host, build, csv, expression):
    wine_run = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "wine-run")
    run = subprocess.run([wine_run, "--tree", build, "--no-display", host, "eval", expression, csv],
                         capture_output=True, text=True)
    if run.returncode != 0:
        raise RuntimeError(f"eval failed ({run.returncode}): {run.stderr}")
    lines = [ln.split("\t") for ln in run.stdout.splitlines() if ln.strip()]
    head = lines[0]
    ri, ti, vi = head.index("record"), head.index("tick"), head.index("value")
    return [(int(r[ri]), int(r[ti]), float(r[vi])) for r in lines[1:]]


def compare(events, expected, either):
    """Lists with multiplicity: each expected event takes one detector event on its tick, or one
    sample away; each one within the noise estimate's error of the bound takes at most one more.
    What is left on either side is missing or extra."""
    left = sorted(events)
    missing, wrong = [], []
    for key in sorted(expected):
        record, tick = key
        match = next((e for e in left if e[0] == record and abs(e[1] - tick) <= 1), None)
        if match is None:
            missing.append(key)
            continue
        left.remove(match)
        value = expected[key]
        if abs(match[2] - value) > 1e-6 * abs(value):
            wrong.append(key)
    extra = []
    pool = sorted(either)
    for e in left:
        match = next((u for u in pool if u[0] == e[0] and abs(u[1] - e[1]) <= 1), None)
        if match is None:
            extra.append((e[0], e[1]))
        else:
            pool.remove(match)
    return missing, extra, wrong


def main(argv):
    if len(argv) < 1:
        print(__doc__, file=sys.stderr)
        return 2
    host = argv[0]
    build = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(host))
    failures = 0
    with tempfile.TemporaryDirectory(dir=build) as scratch:
        for name, rate, title, records, level, negated in recordings():
            si = 1e-3 if title.startswith("Vm") else 1e-12
            # In SI units, each value as the float32 the host holds, so both sides read the same
            # samples; the time starts again at each record.
            held = [(x * si).astype(np.float32) for x in records]
            csv = os.path.join(scratch, "rec.csv")
            with open(csv, "w") as f:
                f.write("Time (s),%s\n" % ("Vm (V)" if title.startswith("Vm") else "Im (A)"))
                for x in held:
                    for i, v in enumerate(x):
                        f.write(f"{i / rate:.6f},{'' if not np.isfinite(v) else repr(float(v))}\n")
            source = "-(ch1)" if negated else "ch1"
            for sd_mode, k in ((True, 3.0), (False, None)):
                threshold = None if sd_mode else level * si
                expression = f"vydetect( {source}, {k}, 1 )" if sd_mode else f"vydetect( {source}, {threshold!r}, 0 )"
                expected, either = {}, []
                earlier = None
                for r, x in enumerate(held):
                    function = -x.astype(np.float64) if negated else x.astype(np.float64)
                    ticks, values, unsure, measured = reference(function, rate, threshold, sd_mode, k, earlier)
                    earlier = measured if measured is not None else earlier
                    expected.update({(r, int(t)): v for t, v in zip(ticks, values)})
                    either += [(r, int(t)) for t in unsure]
                events = detector(host, build, csv, expression)
                missing, extra, wrong = compare(events, expected, either)
                mode = f"{k} S.D." if sd_mode else "absolute"
                print(f"{name}, {mode}: {len(events)} events; reference {len(expected)} sure, "
                      f"{len(either)} within the noise estimate's error of the bound; "
                      f"missing {len(missing)}, extra {len(extra)}, values off {len(wrong)}")
                if missing or extra or wrong or not expected:
                    failures += 1
                    print(f"  missing (record, tick) {missing[:8]}, extra {extra[:8]}, values off {wrong[:8]}")
    print("detector-reference: " + ("FAILED" if failures else "all agree"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
