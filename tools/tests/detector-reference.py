#!/usr/bin/python3
"""The cycle detector (VYDetect, through `norvex-host eval`) against scipy.signal.find_peaks on
the same samples: generated recordings, each in S.D. mode and in absolute mode: currents in noise
low-passed at 2 kHz, a stepping holding current, bursts, empty cells, potentials at 10 kHz;
currents of 2 to 15 noise RMS in white noise and in noise low-passed at 1, 2 and 5 kHz by a
4-pole Bessel, sampled at 10 and 20 kHz; sweeps that open with a large current, with a record of
4 ms among them; narrow spikes whose peak crosses the level on the trace; samples on a
digitiser's steps and on a CSV's decimals, also with a noise finer than the step; a noise that
triples inside a record; sweeps of 50 ms too short to measure their noise; a spike ringing at a
quarter of the sample rate.

The reference, record by record: the samples that are numbers, a centred moving average over the
odd number of samples nearest 0.25 ms (fewer at the ends); the noise S.D. from the median
absolute difference of smoothed samples 12 apart, measured on windows of 16 blocks of 1,024
differences: the window of a block ends with it (moved inside the record where it would leave it;
a record of at most 16 blocks has one window, all of it), and its noise is the larger of that
median's and the rounding noise of its samples' step (the smallest difference of successive
samples that is not 0, over the square root of 12, where at least one sample in a hundred differs
from the one before, but at most a 32nd of their span). A block is
judged by the mean of the four windows before its end and the four after it where those two
means agree within a tenth, else by its own window and the next: their mean where they agree
within a tenth, else the larger. A record with fewer than 4,096 differences is judged by its own
together with the first differences of the records after it, then the last of those before it,
up to 4,096. Then find_peaks on the smoothed samples, keeping the peaks whose largest sample (of
those their mean was taken over) reaches the threshold and whose prominence within 0.5 s on each
side is 8 noise S.D.s or more: the prominence is scipy's peak_prominences (checked against it on
samples without equal values), but for equal samples, which count as higher on the left only, so
that of two equal peaks the first is the event. Each event stands at that largest sample; peaks
whose events stand on one sample are one event. The detector's events and the reference's are
compared as lists, with their multiplicity: every reference event must be one of the detector's,
tick for tick and value for value, and no detector event may be left over. The detector's noise
is a histogram median (good to 2 %): peaks whose prominence lies that close to the bound may go
either way and are only counted.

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
BLOCK = 1024
WINDOW = 16
WIDE = 4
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
    # Samples on a digitiser's steps or a CSV's decimals, where equal maxima are common: currents of
    # 25 pA in 3 pA of noise on steps of 0.61 pA; EPSPs of 1.5 mV in 0.1 mV of noise on steps of
    # 0.0305 mV at 10 kHz; EPSPs of 2 mV in 0.02 mV of noise written with one decimal, and currents
    # in 0.2 pA of noise written as whole pA (a noise finer than the step).
    for name, rate, title, step, sd, height, decay, rest, level, negated in (
            ("currents on steps of 0.61 pA", 20000.0, "Im (pA)", 0.61, 3.0, 25.0, 8e-3, -20.0, 30.0, True),
            ("EPSPs on steps of 0.0305 mV", 10000.0, "Vm (mV)", 0.0305, 0.1, 1.5, 15e-3, -65.0, -64.6, False),
            ("EPSPs in a noise finer than one decimal", 10000.0, "Vm (mV)", 0.1, 0.02, 2.0, 15e-3, -65.0,
             -64.6, False),
            ("currents in a noise finer than whole pA", 20000.0, "Im (pA)", 1.0, 0.2, 25.0, 8e-3, -20.0, 30.0,
             True)):
        on = 0.1 + 0.08 * np.arange(60) + rng.uniform(0, 0.02, 60)
        sign = -1.0 if negated else 1.0
        x = amplifier(rng, rate, on[-1] + 0.1, 2000.0,
                      train(on, -sign * rng.uniform(0.6, 1.4, on.size) * height, decay, 0.5e-3, rest), sd)
        out.append((name, rate, title, [np.round(x / step) * step], level, negated))
    # A noise that triples in a record and comes back (a seal that worsens), under currents.
    rate = 20000.0
    on = np.sort(rng.uniform(0.2, 9.8, 80))
    t = np.arange(int(10.0 * rate)) / rate
    x = train(on, rng.uniform(30, 60, on.size), 5e-3, 0.5e-3, -20.0)(t) + \
        noise(rng, t.size, 1.0, rate) * np.where((t > 3.37) & (t < 7.1), 6.0, 2.0)
    out.append(("a noise that triples in a record", rate, "Im (pA)", [x], 30.0, True))
    # Sweeps of 50 ms at 10 kHz, too short to measure their noise, each with 0 to 3 currents.
    rate = 10000.0
    sweeps = []
    for _ in range(60):
        m = int(rng.integers(0, 4))
        on = np.sort(rng.uniform(0.003, 0.04, m))
        sweeps.append(amplifier(rng, rate, 0.05, 2000.0, train(on, rng.uniform(15, 40, m), 5e-3, 0.5e-3, -20.0), 2.0))
    out.append(("sweeps of 50 ms", rate, "Im (pA)", sweeps, 30.0, True))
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
    return float(np.median(d)) / (0.6744897501960817 * math.sqrt(2.0)) if d.size else 0.0


def rounding(step):
    return step / math.sqrt(12.0) if np.isfinite(step) and step > 0 else 0.0


def step_noise(step, low, high, samples, changes):
    """The least noise samples on steps are taken to have: their step's rounding where at least one
    in a hundred differs from the one before, but no more than a 32nd of their span."""
    span = high - low
    if not np.isfinite(span) or 100 * changes < samples:
        return 0.0
    return min(rounding(step), span / 32.0)


def merge(a, b):
    return (min(a[0], b[0]), min(a[1], b[1]), max(a[2], b[2]), a[3] + b[3], a[4] + b[4])


def differences(s):
    """|s[k] - s[k - 12]| for k from 12 on, indexed by k."""
    return np.abs(s[LAG:] - s[:-LAG])


def block_steps(y):
    """Per block of samples, the smallest difference not 0 of each sample and the one before it
    (pairs indexed by the later sample), the lowest sample, the highest, their count and how many
    differ from the one before."""
    d = np.abs(np.diff(y))
    changed = np.concatenate([[0.0], (d > 0).astype(float)])
    d = np.where(d > 0, d, np.inf)
    pairs = np.concatenate([[np.inf], d])  # pair j: y[j] - y[j - 1]
    blocks = (y.size + BLOCK - 1) // BLOCK
    if not blocks:
        return np.zeros((0, 5))
    out = []
    for fill, values, pick in ((np.inf, pairs, np.min), (np.inf, y, np.min), (-np.inf, y, np.max),
                               (0.0, np.ones(y.size), np.sum), (0.0, changed, np.sum)):
        pad = np.full(blocks * BLOCK, fill)
        pad[:values.size] = values
        out.append(pick(pad.reshape(blocks, BLOCK), axis=1))
    return np.stack(out, axis=1)


def steps_over(blocks):
    return (blocks[:, 0].min(), blocks[:, 1].min(), blocks[:, 2].max(), blocks[:, 3].sum(),
            blocks[:, 4].sum()) if blocks.size else (math.inf, math.inf, -math.inf, 0, 0)


def record_noise(y, s):
    """The noise that judges each smoothed sample, as the docstring at the top says."""
    n = s.size
    if n == 0:
        return np.zeros(0)
    d = differences(s)
    k = np.arange(LAG, n)
    steps = block_steps(y)
    last = (n - 1) // BLOCK

    def window(e):
        first = e - WINDOW + 1 if last >= WINDOW - 1 else 0
        inside = (k >= first * BLOCK) & (k < (e + 1) * BLOCK)
        return max(deviation(d[inside]), step_noise(*steps_over(steps[max(first, 0):e + 1])))

    lo = min(WINDOW - 1, last)
    q = {e: window(e) for e in range(lo, last + 1)}

    def w(e):
        return q[min(max(e, lo), last)]

    def agree(a, b):
        return abs(a - b) <= 0.1 * min(a, b)

    def judge(b):
        before = sum(w(b - j * WINDOW) for j in range(WIDE))
        after = sum(w(b + (j + 1) * WINDOW) for j in range(WIDE))
        if agree(before, after):
            return 0.5 * (before + after) / WIDE
        own, nxt = w(b), w(b + WINDOW)
        return 0.5 * (own + nxt) if agree(own, nxt) else max(own, nxt)

    judged = np.array([judge(b) for b in range(last + 1)])
    return judged[np.arange(n) // BLOCK]


def ends(y, half):
    """What a short record around a record pools of it: its first and last 4,096 differences and
    the steps of the samples they come from."""
    s = smoothed(y, half)
    d = differences(s)
    count = min(d.size, FEWEST)
    steps = block_steps(y)
    from_block = (s.size - count) // BLOCK if s.size else 0
    first_blocks = (LAG + FEWEST - 1) // BLOCK + 1
    return {"first": d[:count], "first_steps": steps_over(steps[:first_blocks]), "last": d[d.size - count:],
            "last_steps": steps_over(steps[from_block:]), "count": d.size}


def pooled_noise(records, r, half):
    """A record too short to measure its noise: its differences and those of the records after it
    (their first), then before it (their last), nearest first, up to 4,096."""
    own = ends(records[r], half)
    pool, steps = [own["first"]], own["first_steps"]
    have = own["count"]
    after = [ends(records[j], half) for j in range(r + 1, min(len(records), r + 65))]
    before = [ends(records[j], half) for j in range(r - 1, max(-1, r - 65), -1)]
    used = False
    for e in after:
        if have >= FEWEST:
            break
        take = e["first"][:FEWEST - have]
        pool.append(take)
        have += take.size
        steps = merge(steps, e["first_steps"])
        used = True
    for e in before:
        if have >= FEWEST:
            break
        take = e["last"][max(0, e["last"].size - (FEWEST - have)):]
        pool.append(take)
        have += take.size
        steps = merge(steps, e["last_steps"])
        used = True
    if not used:
        return None
    return max(deviation(np.concatenate(pool)), step_noise(*steps))


def prominences(s, peaks, lefts, rights, reach):
    """How far each peak stands out: the smoothed signal's fall on each side within the reach,
    on the left before a sample as high or higher (past the peak's own flat top, lefts to rights),
    on the right before a higher one; the smaller of the two falls. Of two equal peaks the first
    is the higher: without equal samples this is scipy's peak_prominences."""
    out = np.zeros(peaks.size)
    for i, (p, l, r) in enumerate(zip(peaks, lefts, rights)):
        v = s[p]
        left = s[max(p - reach, 0):l][::-1]
        stop = np.nonzero(left >= v)[0]
        left = left[:stop[0]] if stop.size else left
        right = s[r + 1:min(p + reach, s.size - 1) + 1]
        stop = np.nonzero(right > v)[0]
        right = right[:stop[0]] if stop.size else right
        out[i] = v - max(left.min() if left.size else v, right.min() if right.size else v)
    return out


def check_prominences():
    """Where no two samples are equal, the rule's prominence is scipy's."""
    rng = np.random.default_rng(1)
    for n, reach in ((2000, 50), (5000, 700), (300, 1000)):
        x = np.cumsum(rng.standard_normal(n)) + 3.0 * rng.standard_normal(n)
        peaks, props = find_peaks(x, plateau_size=1)
        mine = prominences(x, peaks, props["left_edges"], props["right_edges"], reach)
        theirs = peak_prominences(x, peaks, wlen=2 * reach + 1)[0]
        if not np.allclose(mine, theirs, rtol=0, atol=1e-12):
            raise RuntimeError("the prominence of the rule is not scipy's on samples without ties")


def reference(x, rate, threshold, sd_mode, k, pooled):
    """Events of the stated rule for one record: (ticks of the events, their values, ticks of peaks
    within the noise estimate's error of the bound). pooled: the noise that judges it when it is
    too short to measure its own."""
    finite = np.isfinite(x)
    ticks = np.nonzero(finite)[0]
    y = x[finite].astype(np.float64)
    half = max(0, int(round((SMOOTHING * rate - 1.0) / 2.0)))
    s = smoothed(y, half)
    sigma = record_noise(y, s)
    if max(s.size - LAG, 0) < FEWEST and pooled is not None:
        sigma = np.full(s.size, pooled)
    if sd_mode:
        threshold = y.mean() + k * y.std()
    reach = int(round(REACH * rate))
    # Every peak of the smoothed signal, kept when its largest sample reaches the threshold.
    peaks, props = find_peaks(s, plateau_size=1)
    largest = maximum_filter1d(y, 2 * half + 1, mode='nearest') if y.size else y
    keep = largest[peaks] >= threshold
    peaks, lefts, rights = peaks[keep], props["left_edges"][keep], props["right_edges"][keep]
    prom = prominences(s, peaks, lefts, rights, reach)
    bound = PROMINENCE * sigma[peaks]
    # Where each stands: the first of the largest samples its mean was taken over.
    at = np.array([max(p - half, 0) + int(np.argmax(y[max(p - half, 0):p + half + 1])) for p in peaks],
                  dtype=int)
    # The detector's noise is a histogram median, good to 2 %.
    sure = prom >= bound * 1.04
    unsure = np.abs(prom - bound) < bound * 0.04
    # Events on one sample are one event.
    events = np.unique(at[sure])
    return ticks[events], y[events], ticks[np.unique(at[unsure])]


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
    check_prominences()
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
                functions = [-x.astype(np.float64) if negated else x.astype(np.float64) for x in held]
                finite = [f[np.isfinite(f)] for f in functions]
                half = max(0, int(round((SMOOTHING * rate - 1.0) / 2.0)))
                for r, function in enumerate(functions):
                    short = max(finite[r].size - LAG, 0) < FEWEST
                    pooled = pooled_noise(finite, r, half) if short else None
                    ticks, values, unsure = reference(function, rate, threshold, sd_mode, k, pooled)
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
