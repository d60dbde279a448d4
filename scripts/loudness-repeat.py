#!/usr/bin/env python3
"""How much a sound track repeats itself: its loudness envelope (the RMS of
the channels' mean in 50 ms windows) and the envelope's autocorrelation (the
correlation of the envelope with itself shifted by a lag, over the part
where the two overlap) at every lag from 2 to 18 s. Prints the largest and
its lag, then the value at every whole second.

  scripts/loudness-repeat.py TRACK.wav [--from S] [--seconds S] [--lags LO HI] [--loop S]

TRACK.wav is 8- or 16-bit PCM, for example what `kestrune --render OUT.png
--seconds 40 --sound` writes beside its frame (OUT.wav), or a pack's
sound/wind8bit.wav (`kestrune-media cat`); --loop S measures S seconds of
the track played round as a loop."""
import argparse
import array
import math
import sys
import wave


def read_mono(path):
    with wave.open(path, 'rb') as w:
        channels, width, rate = w.getnchannels(), w.getsampwidth(), w.getframerate()
        data = w.readframes(w.getnframes())
    if width == 2:
        samples = array.array('h', data)
        if sys.byteorder == 'big':
            samples.byteswap()
        scale = 32768.0
        values = [v / scale for v in samples]
    elif width == 1:
        values = [(b - 128) / 128.0 for b in data]
    else:
        raise SystemExit(f'{path}: {8 * width}-bit samples are not read here')
    if channels > 1:
        values = [sum(values[i:i + channels]) / channels for i in range(0, len(values), channels)]
    return values, rate


def envelope(samples, rate, window=0.05):
    n = int(round(window * rate))
    return [math.sqrt(sum(v * v for v in samples[i:i + n]) / n) for i in range(0, len(samples) - n + 1, n)]


def correlation(a, b):
    n = len(a)
    ma, mb = sum(a) / n, sum(b) / n
    sab = sum((x - ma) * (y - mb) for x, y in zip(a, b))
    saa = sum((x - ma) ** 2 for x in a)
    sbb = sum((y - mb) ** 2 for y in b)
    return sab / math.sqrt(saa * sbb) if saa > 0 and sbb > 0 else 0.0


def main():
    p = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    p.add_argument('track')
    p.add_argument('--from', dest='start', type=float, default=0.0, help='skip this many seconds first')
    p.add_argument('--seconds', type=float, default=0.0, help='measure this many seconds (default: all)')
    p.add_argument('--lags', type=float, nargs=2, default=(2.0, 18.0), metavar=('LO', 'HI'))
    p.add_argument('--loop', type=float, default=0.0, help='play the track round as a loop for this many seconds')
    a = p.parse_args()
    samples, rate = read_mono(a.track)
    if a.loop > 0:
        want = int(a.loop * rate)
        samples = (samples * (want // len(samples) + 1))[:want]
    first = int(a.start * rate)
    last = len(samples) if a.seconds <= 0 else min(len(samples), first + int(a.seconds * rate))
    env = envelope(samples[first:last], rate)
    step = 0.05
    lo, hi = int(round(a.lags[0] / step)), int(round(a.lags[1] / step))
    if hi >= len(env) - 2:
        raise SystemExit(f'{a.track}: {len(env) * step:.1f} s is too short for lags up to {a.lags[1]} s')
    r = {k: correlation(env[:-k], env[k:]) for k in range(lo, hi + 1)}
    best = max(r, key=r.get)
    print(f'{a.track}: {len(env) * step:.1f} s, envelope autocorrelation at most {r[best]:.3f} '
          f'(lag {best * step:.2f} s) over lags {a.lags[0]:g}-{a.lags[1]:g} s')
    print('  ' + '  '.join(f'{k * step:.0f}s {r[k]:+.2f}' for k in range(lo, hi + 1) if k % 20 == 0))


if __name__ == '__main__':
    main()
