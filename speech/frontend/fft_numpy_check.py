"""Checks the front end's fixed-point FFTs against numpy's on seeded random inputs.

Run as: python3 fft_numpy_check.py PATH/TO/fe_fft. Prints the signal-to-error ratio of each
transform and fails when one falls below its bound.
"""
import subprocess
import sys

import numpy as np

# The 512-point transform's Q14 twiddle recurrence drifts over its long stages (about 1 %).
BOUNDS_DB = {512: 40.0, 256: 50.0}


def run(tool, size, words):
    text = "\n".join(str(int(w)) for w in words) + "\n"
    out = subprocess.run([tool, str(size)], input=text, capture_output=True, text=True, check=True)
    return np.array([int(v) for v in out.stdout.split()], dtype=np.float64)


def snr_db(want, got):
    return 10.0 * np.log10(np.sum(np.abs(want) ** 2) / max(np.sum(np.abs(want - got) ** 2), 1e-30))


def main():
    tool = sys.argv[1]
    rng = np.random.default_rng(147)
    failed = False
    for size in (512, 256):
        want_all, got_all = [], []
        for _ in range(8):
            if size == 512:
                x = rng.integers(-32768, 32768, size=1024)
                want = np.fft.fft(x[0::2] + 1j * x[1::2])
                y = run(tool, size, x)
                got = y[0::2] + 1j * y[1::2]
            else:
                x = rng.integers(-32768, 32768, size=256)
                # Bins 1..63 and 65..127 come out at twice the DFT's scale.
                scale = np.full(129, 2.0)
                scale[[0, 64, 128]] = 1.0
                want = np.fft.rfft(x) * scale
                y = run(tool, size, x)
                got = y[0::2] + 1j * y[1::2]
            want_all.append(want)
            got_all.append(got)
        snr = snr_db(np.concatenate(want_all), np.concatenate(got_all))
        print(f"{size}-point FFT against numpy: SNR {snr:.1f} dB (bound {BOUNDS_DB[size]:.0f} dB)")
        failed |= snr < BOUNDS_DB[size]
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
