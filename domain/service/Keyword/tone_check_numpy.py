#!/usr/bin/env python3
"""Band energies of the microphone tone check, computed apart from the robot's code with numpy's
floating-point FFT: each 20 ms window is samples 160-319 followed by the next 160 samples,
pre-emphasised (0.8), Hann-windowed over 320 points, scaled by 128 and truncated, transformed
with 512 points, scaled by 2^-15; the powers of bins 22 to 30 are truncated and summed.
Prints one energy per window, then the check's result and log sum.

    tone_check_numpy.py SAMPLES.raw   (16-bit little-endian mono)
"""
import math
import sys

import numpy as np

LOWEST = -2147483648


def truncated_log(value):
    return LOWEST if value == -math.inf or value <= LOWEST else int(value)


def main():
    pcm = np.fromfile(sys.argv[1], dtype="<i2").astype(np.float32)
    n = np.arange(320, dtype=np.float32)
    window = (np.float32(0.5) - np.float32(0.5) * np.cos(np.float32(2.0) * n * np.float32(3.1415927) / np.float32(319))).astype(np.float32)
    lo, hi = int(700 / 31.25 + 0.5), int(900 / 31.25 + 0.5)
    lo -= lo % 2
    hi += hi % 2
    first = pcm[160:320]
    memory = np.float32(0.0)
    energies = []
    for start in range(320, len(pcm) - 159, 160):
        x = np.concatenate([first, pcm[start:start + 160]]).astype(np.float32)
        emphasised = np.empty_like(x)
        for i, value in enumerate(x):
            emphasised[i] = value - np.float32(0.8) * memory
            memory = value
        scaled = np.trunc((emphasised * window).astype(np.float32) * np.float32(128.0))
        spectrum = np.fft.fft(np.concatenate([scaled, np.zeros(192)])) / 32768.0
        power = np.trunc(spectrum.real[lo:hi + 1] ** 2 + spectrum.imag[lo:hi + 1] ** 2)
        energies.append(int(power.sum()))
    log_sum = 0
    for energy in energies:
        log_sum = truncated_log((math.log(energy) if energy > 0 else -math.inf) + log_sum)
    smallest = min(energies, default=2147483647)
    result = truncated_log(math.log(smallest) if smallest > 0 else -math.inf)
    for energy in energies:
        print(energy)
    print(result, log_sum)


if __name__ == "__main__":
    main()
