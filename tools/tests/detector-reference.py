#!/usr/bin/python3
"""The cycle detector (VYDetect, through `norvex-host eval`) against scipy.signal.find_peaks on
the same samples: generated recordings, each in S.D. mode and in absolute mode: currents in noise
low-passed at 2 kHz, a stepping holding current, bursts, empty cells, potentials at 10 kHz;
currents of 2 to 15 noise RMS in white noise and in noise low-passed at 1, 2 and 5 kHz by a
4-pole Bessel, sampled at 10 and 20 kHz; sweeps that open with a large current, with a record of
4 ms among them; narrow spikes whose peak crosses the level on the trace; samples on a
digitiser's steps and on a CSV's decimals, also with a noise finer than the step or about its
size, and one that changes rarely; a noise that triples inside a record, and for 0.3 s; a hum of
the mains for 2 s; sweeps of 50 ms too short to measure their noise, one of them noisier than the
others; a spike ringing at a quarter of the sample rate.

The reference, record by record: the samples that are numbers, a centred moving average over the odd
number of samples nearest 0.25 ms (fewer at the ends). The noise S.D. is measured from the median
absolute difference of smoothed samples 12 apart (a record of 2 to 12: its last less its first); the
differences are grouped in blocks of 512 by their later sample. A median is taken as a histogram of
32 bins an octave gives it; where the samples lie on a step (the smallest difference of successive
samples that is not 0, over the 16 blocks up to the block) the differences lie on a grid of the step
over the average's width, and where its cells are twice the bin or more the median is placed within
its grid cell; 0 where most differences are. Each block has the noise of its differences and that of
every fourth of its second differences (s[k] - 2 s[k - 12] + s[k - 24] for k a multiple of 4, over
0.6745 x sqrt(6)), which a slow event's decay hardly moves. The error of the logarithm of a noise
over n differences is kappa / sqrt(n), kappa the median spread of neighbouring blocks' logarithms
(within 128 blocks of the middle of each 16) over 0.6745, at least 1.1663, 3 from fewer than four
pairs. On each side of a block its stretch is the 1, 2, 4, ... 128 blocks nearest it, doubled while
the farther half agrees with the nearer: their second differences' noises (the blocks' means by
their counts) within 3 errors of their difference, and, where each half is 8 blocks or more and
whole, the medians of the halves' blocks' noises within 3 x 1.2533 errors of theirs. Where the two
stretches agree (their second differences' noises within 4 errors summed; where both reach 8 blocks,
the medians of the noises of the 8, 16, ... nearest blocks both hold within 4 x 1.2533 errors
summed), the block is judged by the median of their blocks' noises and its own where both stretches
reach 128 blocks or the record's edge; else, where one reaches 8 blocks, by what the two tell, by
their counts: a stretch of 8 blocks or more the mean of the middle half of its blocks' noises, a
shorter one their mean by their counts; else by the mean of their blocks' noises and its own by
their counts; where the stretches differ, by the noisiest of the block and the two stretches' means.
Never less than the rounding noise of the step over the blocks within 128 (its S.D. step / sqrt(12),
at most a 32nd of what they span over the average's width). A record with fewer than 4,096
differences is judged by all its differences together, where no other record is; else with the
records around it: on each side the nearest records (their first differences after it, their last
before it), up to 4,096 differences and 64 records, doubled while the farther half's second
differences agree with the nearer's as a block's stretches' do; the record's differences pooled with
each side whose second differences agree with its own within 4 errors summed (where both do but
differ from each other by as much, the noisier), all by its own where none does, kappa from the
neighbouring records' spread. Then find_peaks on the smoothed samples, keeping the peaks whose
largest sample (of those their mean was taken over) reaches the threshold and whose prominence
within 0.5 s on each side is 8 noise S.D.s or more, and half the step of the smoothed samples (the
samples' step over the average's width, of what judges the noise) more, the least a prominence of
whole steps may stand for, where the noise measured is not less than the step's rounding: the
prominence is scipy's peak_prominences (checked against it on samples without equal values), but for
equal samples, which count as higher on the left only, so that of two equal peaks the first is the
event. Each event stands at that largest sample; peaks whose events stand on one sample are one
event. The detector's events and the reference's are compared as lists, with their multiplicity:
every reference event must be one of the detector's, tick for tick and value for value, and no
detector event may be left over. Peaks whose prominence lies within 1 % of the bound (where what
each side sums may differ in its last bits) may go either way and are only counted.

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
BLOCK = 512
SECOND_STRIDE = 4
SIDE = 128
GROUP = 16
HALVES = 3.0
CHANGE = 4.0
MIDDLE = 1.2533
FEWEST_MIDDLE = 8
LEAST_ERROR = 1.1663
UNKNOWN_ERROR = 3.0
FEWEST = 4096
NEIGHBOURS = 64
MEDIAN_DIFFERENCE = 0.6744897501960817 * math.sqrt(2.0)
MEDIAN_SECOND = 0.6744897501960817 * math.sqrt(6.0)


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

    def sweeps_of(rate, noises):
        """Sweeps of 50 ms, too short to measure their noise, each with 0 to 3 currents of 15 to
        40 pA, in these noises."""
        sweeps = []
        for sd in noises:
            m = int(rng.integers(0, 4))
            on = np.sort(rng.uniform(0.003, 0.04, m))
            sweeps.append(amplifier(rng, rate, 0.05, 2000.0, train(on, rng.uniform(15, 40, m), 5e-3, 0.5e-3, -20.0),
                                    sd))
        return sweeps

    def tripling(first, last, currents, seconds, start, end):
        """Currents of 30 to 60 pA (onsets from first to last s) at 20 kHz in white noise of 2 pA
        that triples from start to end."""
        on = np.sort(rng.uniform(first, last, currents))
        t = np.arange(int(seconds * 20000.0)) / 20000.0
        return train(on, rng.uniform(30, 60, on.size), 5e-3, 0.5e-3, -20.0)(t) + \
            noise(rng, t.size, 1.0, 20000.0) * np.where((t > start) & (t < end), 6.0, 2.0)

    # A noise that triples in a record and comes back (a seal that worsens), under currents.
    out.append(("a noise that triples in a record", 20000.0, "Im (pA)", [tripling(0.2, 9.8, 80, 10.0, 3.37, 7.1)],
                30.0, True))
    # Sweeps of 50 ms at 10 kHz, too short to measure their noise, each with 0 to 3 currents.
    rate = 10000.0
    out.append(("sweeps of 50 ms", rate, "Im (pA)", sweeps_of(rate, [2.0] * 60), 30.0, True))
    # A noise that triples for 0.3 s, under currents; a hum of the mains (50 Hz, 8 pA) for 2 s at
    # 10 kHz, under currents.
    out.append(("a noise that triples for 0.3 s", 20000.0, "Im (pA)", [tripling(0.1, 5.9, 40, 6.0, 2.41, 2.71)],
                30.0, True))
    rate = 10000.0
    on = np.sort(rng.uniform(0.1, 5.9, 40))
    t = np.arange(int(6.0 * rate)) / rate
    x = train(on, rng.uniform(30, 60, on.size), 5e-3, 0.5e-3, -20.0)(t) + noise(rng, t.size, 2.0, rate) + \
        np.where((t >= 2.0) & (t < 4.0), 8.0 * np.sin(2 * np.pi * 50.0 * t), 0.0)
    out.append(("a hum of the mains for 2 s at 10 kHz", rate, "Im (pA)", [x], 30.0, True))
    # Sweeps of 50 ms, the eleventh in 4 times the others' noise.
    noisier = [8.0 if k == 10 else 2.0 for k in range(40)]
    out.append(("sweeps of 50 ms, one noisier", rate, "Im (pA)", sweeps_of(rate, noisier), 30.0, True))
    # Currents on a 12-bit converter's 1.953 pA at 10 kHz in noise of 2 pA; EPSPs of 2 mV written with
    # one decimal in noise of 0.005 mV, where one sample in 200 differs from the one before.
    on = 0.1 + 0.1 * np.arange(50) + rng.uniform(0, 0.03, 50)
    x = amplifier(rng, rate, on[-1] + 0.1, 2000.0, train(on, rng.uniform(12, 24, on.size), 5e-3, 0.5e-3, -20.0), 2.0)
    out.append(("currents on a 12-bit converter's 1.953 pA", rate, "Im (pA)", [np.round(x / 1.953) * 1.953], 26.0,
                True))
    on = 0.3 + 1.0 * np.arange(10) + rng.uniform(0, 0.2, 10)
    x = amplifier(rng, rate, 10.5, 2000.0, train(on, np.full(10, -2.0), 15e-3, 1e-3, -65.0), 0.005)
    out.append(("EPSPs on one decimal in a noise that hardly changes them", rate, "Vm (mV)", [np.round(x, 1)], -64.6,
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


def median_to_bins(d, grid):
    """The median of magnitudes d as a histogram of 32 bins an octave gives it (the top bits of each
    as a float: its exponent and five bits of its fraction), placed evenly within its bin; where the
    values lie on a grid whose cells are at least twice the bin, within its grid cell as for
    grouped data; 0 where most are 0."""
    if d.size == 0:
        return 0.0
    bits = np.abs(d).astype(np.float32).view(np.uint32) >> 18
    bins, counts = np.unique(bits, return_counts=True)
    half = d.size / 2.0
    if bins[0] == 0 and 2 * counts[0] >= d.size:
        return 0.0
    below = np.concatenate([[0], np.cumsum(counts)[:-1]])
    k = int(np.nonzero(2 * (below + counts) >= d.size)[0][0])
    low = float((np.uint32(bins[k]) << np.uint32(18)).view(np.float32))
    high = float((np.uint32(bins[k] + 1) << np.uint32(18)).view(np.float32))
    share = (half - below[k]) / counts[k]
    if grid >= 2.0 * (high - low):
        cell = max(1.0, round(0.5 * (low + high) / grid))
        return (cell - 0.5 + share) * grid
    return low + (high - low) * share


def rounding(step):
    return step / math.sqrt(12.0) if np.isfinite(step) and step > 0 else 0.0


class Steps:
    """The samples' step (the smallest difference of successive ones that is not 0, in floats) and
    span, by blocks of 512 samples."""

    def __init__(self, y):
        y32 = y.astype(np.float32)
        d = np.abs(np.diff(y32)).astype(np.float64)
        pairs = np.concatenate([[np.inf], np.where(d > 0, d, np.inf)])  # pair i: y[i] - y[i - 1]
        n = (y.size + BLOCK - 1) // BLOCK
        pad = lambda v, fill: np.concatenate([v, np.full(n * BLOCK - v.size, fill)]).reshape(n, BLOCK)
        self.step = pad(pairs, np.inf).min(axis=1) if n else np.zeros(0)
        self.low = pad(y.astype(np.float64), np.inf).min(axis=1) if n else np.zeros(0)
        self.high = pad(y.astype(np.float64), -np.inf).max(axis=1) if n else np.zeros(0)

    def over(self, first, last):
        """(step, low, high) of blocks first to last."""
        first = max(first, 0)
        if last < first or first >= self.step.size:
            return math.inf, math.inf, -math.inf
        return self.step[first:last + 1].min(), self.low[first:last + 1].min(), self.high[first:last + 1].max()

    @staticmethod
    def floor(width, step, low, high):
        """The least noise samples on steps have: the step's rounding, at most a 32nd of their span
        over the average's width; 0 where they never change."""
        if not (np.isfinite(step) and np.isfinite(high - low)):
            return 0.0
        return min(rounding(step), (high - low) / (32.0 * width))


def differences(s):
    """|s[k] - s[k - 12]| for k from 12 on (a record of 2 to 12 smoothed samples: its last less its
    first), and |s[k] - 2 s[k - 12] + s[k - 24]| for k from 24 on."""
    first = np.abs(s[LAG:] - s[:-LAG]) if s.size > LAG else (np.abs(s[-1:] - s[:1]) if s.size >= 2 else np.zeros(0))
    second = np.abs(s[2 * LAG:] - 2.0 * s[LAG:-LAG] + s[:-2 * LAG]) if s.size > 2 * LAG else np.zeros(0)
    return first, second


def error_factor(noise, count, first, last):
    """kappa: the S.E. of the logarithm of a noise measured on n differences is kappa / sqrt(n); from
    the spread of neighbouring blocks first to last, at least that of independent differences."""
    z = [abs(math.log(noise[i + 1] / noise[i])) / math.sqrt(1.0 / count[i] + 1.0 / count[i + 1])
         for i in range(first, last) if min(count[i], count[i + 1]) >= 16 and min(noise[i], noise[i + 1]) > 0]
    return max(LEAST_ERROR, float(np.median(z)) / 0.6744897501960817) if len(z) >= 4 else UNKNOWN_ERROR


def apart(a, b, error):
    """Whether two noises differ by more than this error of their logarithms' difference: one of
    samples that never change from any other, one of nothing from none."""
    if a <= 0 or b <= 0:
        return (a <= 0) != (b <= 0)
    return abs(math.log(a / b)) > error


def record_noise(y, s, width):
    """The noise that judges each smoothed sample of a record long enough to measure its own, as the
    docstring at the top says, and the margin (half the smoothed samples' step there); None for one
    too short."""
    first, second = differences(s)
    if first.size < FEWEST:
        return None
    n = s.size
    blocks = (n - 1) // BLOCK + 1
    last = blocks - 1
    steps = Steps(y)
    grid = lambda step: step / width if np.isfinite(step) else 0.0
    # Each block's differences by the index of their later sample.
    k1 = np.arange(LAG, n) // BLOCK
    k2 = np.arange(2 * LAG, n) // BLOCK
    noise, count, noise2, count2 = (np.zeros(blocks) for _ in range(4))
    for b in range(blocks):
        g = grid(steps.over(b - GROUP, b)[0])
        d, d2 = first[k1 == b], second[(k2 == b) & (np.arange(2 * LAG, n) % SECOND_STRIDE == 0)]
        noise[b], count[b] = median_to_bins(d, g) / MEDIAN_DIFFERENCE, d.size
        noise2[b], count2[b] = median_to_bins(d2, g) / MEDIAN_SECOND, d2.size
    kappa2 = [error_factor(noise2, count2, max(0, c - SIDE), min(last, c + SIDE))
              for c in range(GROUP // 2, last + GROUP, GROUP)]
    kappa1 = [error_factor(noise, count, max(0, c - SIDE), min(last, c + SIDE))
              for c in range(GROUP // 2, last + GROUP, GROUP)]

    def mean(values, counts, a, e):
        c = counts[a:e + 1].sum()
        return (float((values[a:e + 1] * counts[a:e + 1]).sum() / c) if c > 0 else 0.0), float(c)

    def middle(a, e):
        return float(np.median(noise[a:e + 1].astype(np.float32)))

    def middle_half(a, e):
        ordered = np.sort(noise[a:e + 1].astype(np.float32)).astype(float)
        quarter = ordered.size // 4
        return float(ordered[quarter:ordered.size - quarter].mean())

    def stretch(b, direction, kp1, kp2):
        """How many blocks the stretch on this side reaches."""
        edge = b if direction < 0 else last - b
        reach, span = 0, 1
        while span <= SIDE and min(span, edge) > reach:
            to = min(span, edge)
            if reach:
                near = (b - reach, b - 1) if direction < 0 else (b + 1, b + reach)
                far = (b - to, b - reach - 1) if direction < 0 else (b + reach + 1, b + to)
                (mn, cn), (mf, cf) = mean(noise2, count2, *near), mean(noise2, count2, *far)
                if cn and cf and apart(mn, mf, HALVES * kp2 * math.sqrt(1.0 / cn + 1.0 / cf)):
                    break
                if reach >= FEWEST_MIDDLE and to - reach == reach:
                    cn, cf = count[near[0]:near[1] + 1].sum(), count[far[0]:far[1] + 1].sum()
                    if apart(middle(*near), middle(*far), HALVES * MIDDLE * kp1 * math.sqrt(1.0 / cn + 1.0 / cf)):
                        break
            reach = to
            span *= 2
        return reach

    judged, margin = np.zeros(blocks), np.zeros(blocks)
    for b in range(blocks):
        kp1, kp2 = kappa1[b // GROUP], kappa2[b // GROUP]
        left, right = stretch(b, -1, kp1, kp2), stretch(b, 1, kp1, kp2)
        sides = [(b - left, b - 1)] if left else []
        sides += [(b + 1, b + right)] if right else []
        agree = True
        if left and right:
            (ml, cl), (mr, cr) = mean(noise2, count2, *sides[0]), mean(noise2, count2, *sides[1])
            agree = not (cl and cr and apart(ml, mr, CHANGE * kp2 * (1.0 / math.sqrt(cl) + 1.0 / math.sqrt(cr))))
            if agree and min(left, right) >= FEWEST_MIDDLE:
                w = FEWEST_MIDDLE
                while 2 * w <= min(left, right):
                    w *= 2
                cl, cr = count[b - w:b].sum(), count[b + 1:b + w + 1].sum()
                agree = not apart(middle(b - w, b - 1), middle(b + 1, b + w),
                                  CHANGE * MIDDLE * kp1 * (1.0 / math.sqrt(cl) + 1.0 / math.sqrt(cr)))
        if agree:
            a, e = b - left, b + right
            if left == min(b, SIDE) and right == min(last - b, SIDE):
                judged[b] = middle(a, e)
            elif max(left, right) >= FEWEST_MIDDLE and count[a:e + 1].sum() > count[b]:
                told = [(middle_half(*x) if x[1] - x[0] + 1 >= FEWEST_MIDDLE else mean(noise, count, *x)[0],
                         count[x[0]:x[1] + 1].sum()) for x in sides]
                judged[b] = sum(v * c for v, c in told) / sum(c for _, c in told)
            else:
                judged[b] = mean(noise, count, a, e)[0]
        else:
            judged[b] = max([noise[b]] + [mean(noise, count, *x)[0] for x in sides])
        around = steps.over(b - SIDE, b + SIDE)
        floor = Steps.floor(width, *around)
        margin[b] = 0.5 * grid(around[0]) if judged[b] >= floor else 0.0
        judged[b] = max(judged[b], floor)
    return judged[np.arange(n) // BLOCK], margin[np.arange(n) // BLOCK]


def ends(y, width, half):
    """What a short record around another pools of it: its first and last 4,096 differences, the
    steps of the samples they come from, and the noises of as many of its differences and second
    differences at each end."""
    s = smoothed(y, half)
    first, second = differences(s)
    steps = Steps(y)
    grid = lambda step: step / width if np.isfinite(step) else 0.0
    count = min(first.size, FEWEST)
    blocks = (s.size + BLOCK - 1) // BLOCK
    first_steps = steps.over(0, (LAG + FEWEST - 1) // BLOCK) if blocks > (LAG + FEWEST - 1) // BLOCK + 1 \
        else steps.over(0, blocks - 1)
    last_steps = steps.over((s.size - count) // BLOCK, (s.size - 1) // BLOCK)
    seconds = second[max(s.size - count, 2 * LAG) - 2 * LAG:]
    e = {"first": first[:count], "last": first[first.size - count:], "first_steps": first_steps,
         "last_steps": last_steps, "first_second": second[:FEWEST], "last_second": seconds}
    e["first_noise"] = median_to_bins(e["first"], grid(first_steps[0])) / MEDIAN_DIFFERENCE
    e["last_noise"] = median_to_bins(e["last"], grid(last_steps[0])) / MEDIAN_DIFFERENCE
    e["first_noise2"] = median_to_bins(e["first_second"], grid(first_steps[0])) / MEDIAN_SECOND
    e["last_noise2"] = median_to_bins(e["last_second"], grid(last_steps[0])) / MEDIAN_SECOND
    return e


def merge(a, b):
    return min(a[0], b[0]), min(a[1], b[1]), max(a[2], b[2])


def pooled_noise(records, r, width, half):
    """A record too short to measure its noise alone, with the records around it (as the docstring
    at the top says); None without any."""
    grid = lambda step: step / width if np.isfinite(step) else 0.0
    own = ends(records[r], width, half)
    after, before = [], []
    have = 0
    for j in range(r + 1, min(len(records), r + NEIGHBOURS + 1)):
        if have >= FEWEST:
            break
        after.append(ends(records[j], width, half))
        have += after[-1]["first"].size
    have = 0
    for j in range(r - 1, max(-1, r - NEIGHBOURS - 1), -1):
        if have >= FEWEST:
            break
        before.append(ends(records[j], width, half))
        have += before[-1]["last"].size
    if not after and not before:
        return None
    row = [(e["last_noise2"], e["last_second"].size) for e in reversed(before)] + \
        [(own["first_noise2"], own["first_second"].size)] + [(e["first_noise2"], e["first_second"].size) for e in after]
    z = [abs(math.log(row[i + 1][0] / row[i][0])) / math.sqrt(1.0 / row[i][1] + 1.0 / row[i + 1][1])
         for i in range(len(row) - 1) if min(row[i][1], row[i + 1][1]) >= 16 and min(row[i][0], row[i + 1][0]) > 0]
    kappa = max(LEAST_ERROR, float(np.median(z)) / 0.6744897501960817) if len(z) >= 4 else UNKNOWN_ERROR

    def cells(side, later):
        out, have = [], 0
        for e in side:
            if have >= FEWEST:
                break
            d = e["first"] if later else e["last"]
            take = min(d.size, FEWEST - have)
            seconds = (e["first_second"] if later else e["last_second"]).size
            out.append((d[:take] if later else d[d.size - take:], e["first_steps"] if later else e["last_steps"],
                        e["first_noise2"] if later else e["last_noise2"], seconds * take / d.size if d.size else 0.0))
            have += take
        return out

    def side_of(cs):
        """How many records the side keeps, and its noise and second differences' noise with counts."""
        kept, span = 0, 1
        while kept < len(cs):
            to = min(span, len(cs))
            if kept:
                near, far = cs[:kept], cs[kept:to]
                cn, cf = sum(c[3] for c in near), sum(c[3] for c in far)
                if cn and cf and apart(sum(c[2] * c[3] for c in near) / cn, sum(c[2] * c[3] for c in far) / cf,
                                       HALVES * kappa * math.sqrt(1.0 / cn + 1.0 / cf)):
                    break
            kept = to
            span *= 2
        if not kept:
            return kept, 0.0, 0.0, 0.0
        d = np.concatenate([c[0] for c in cs[:kept]])
        st = cs[0][1]
        for c in cs[1:kept]:
            st = merge(st, c[1])
        c2 = sum(c[3] for c in cs[:kept])
        return kept, median_to_bins(d, grid(st[0])) / MEDIAN_DIFFERENCE, \
            (sum(c[2] * c[3] for c in cs[:kept]) / c2 if c2 else 0.0), c2

    later_cells, earlier_cells = cells(after, True), cells(before, False)
    sides = [(side_of(earlier_cells), earlier_cells), (side_of(later_cells), later_cells)]
    own2, own_count = own["first_noise2"], own["first_second"].size
    agree = [bool(sd[0][0]) and not (own_count and sd[0][3] and apart(
        own2, sd[0][2], CHANGE * kappa * (1.0 / math.sqrt(own_count) + 1.0 / math.sqrt(sd[0][3])))) for sd in sides]
    if all(agree) and sides[0][0][3] and sides[1][0][3] and apart(
            sides[0][0][2], sides[1][0][2],
            CHANGE * kappa * (1.0 / math.sqrt(sides[0][0][3]) + 1.0 / math.sqrt(sides[1][0][3]))):
        agree[0 if sides[0][0][2] <= sides[1][0][2] else 1] = False
    d, st = [own["first"]], own["first_steps"]
    for ok, (sd, cs) in zip(agree, sides):
        if ok:
            d += [c[0] for c in cs[:sd[0]]]
            for c in cs[:sd[0]]:
                st = merge(st, c[1])
    noise, floor = median_to_bins(np.concatenate(d), grid(st[0])) / MEDIAN_DIFFERENCE, Steps.floor(width, *st)
    return max(noise, floor), (0.5 * grid(st[0]) if noise >= floor else 0.0)


def short_noise(y, s, width):
    """A record too short to measure its noise alone and without others: all its differences; and
    its margin."""
    first, _ = differences(s)
    steps = Steps(y)
    st = steps.over(0, steps.step.size - 1)
    g = st[0] / width if np.isfinite(st[0]) else 0.0
    noise, floor = median_to_bins(first, g) / MEDIAN_DIFFERENCE, Steps.floor(width, *st)
    return max(noise, floor), (0.5 * g if noise >= floor else 0.0)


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
    measured = record_noise(y, s, 2 * half + 1)
    if measured is None:
        noise, own_margin = pooled if pooled is not None else short_noise(y, s, 2 * half + 1)
        sigma, margin = np.full(s.size, noise), np.full(s.size, own_margin)
    else:
        sigma, margin = measured
    if sd_mode:
        threshold = y.mean() + k * y.std()
    reach = int(round(REACH * rate))
    # Every peak of the smoothed signal, kept when its largest sample reaches the threshold.
    peaks, props = find_peaks(s, plateau_size=1)
    largest = maximum_filter1d(y, 2 * half + 1, mode='nearest') if y.size else y
    keep = largest[peaks] >= threshold
    peaks, lefts, rights = peaks[keep], props["left_edges"][keep], props["right_edges"][keep]
    prom = prominences(s, peaks, lefts, rights, reach)
    bound = PROMINENCE * sigma[peaks] + margin[peaks]
    # Where each stands: the first of the largest samples its mean was taken over.
    at = np.array([max(p - half, 0) + int(np.argmax(y[max(p - half, 0):p + half + 1])) for p in peaks],
                  dtype=int)
    # Both sides take the same medians; what each sums may differ in its last bits.
    sure = prom >= bound * 1.01
    unsure = np.abs(prom - bound) < bound * 0.01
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
                    short = differences(smoothed(finite[r], half))[0].size < FEWEST
                    pooled = pooled_noise(finite, r, 2 * half + 1, half) if short else None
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
