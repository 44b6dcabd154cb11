# A family of decays drawn at random, and numpy's plain ISO 3382 readings of them.
#
#   decay_random_family.py draw <folder> <seed> <count>    writes the DRYs, prints one line per draw
#   decay_random_family.py truth <folder>                  reads <folder>/draws.txt, renders each plug-in draw and
#                                                          the plug-in's impulse response with lv2file, prints numpy's
#                                                          readings, one line per draw: the DRY's and the WET's by
#                                                          both methods (the Schroeder integral, then the
#                                                          interrupted noise: noise only), the plug-in's impulse
#                                                          response's, then that response weighed as pink noise
#                                                          is (ZamVerb only); each as T20, margins, T30, margins
#
# Every DRY is made at 96 kHz, band-limited to what every rate of a draw holds (nothing from 22 kHz on), and
# resampled (scipy's polyphase filter, flat over that band) to two rates, so the two files hold one sound.
# Kinds: "ir" (noise under an exponential decay, single or double slope, with a diffuse build-up, a direct sound and
# a pre-delay, ending on a steady floor, cut, or decaying into silence), "sox" (sox's reverb -w impulse response),
# "noise" (white or pink noise or an exponential sweep held 5 ms to 30 s, one in five from 3 s, then cut, faded
# linearly or faded exponentially).
#
# numpy's readings (no rule of the program's own): for an impulse response the Schroeder integral of every sample
# from the first within 20 dB of the peak, with the mean power of the steady floor the generator laid taken out of
# each sample (the floor alone over the sound's last tenth, in a WET the plug-in's render of the floor alone: a
# reverb's tail may still stand above it where the file ends); for an interrupted noise the level of 10 ms blocks from the excitation's stop
# against its mean power over the 200 ms before (from its start when shorter). The fit takes the curve from its first
# point at -5 dB to its first at -25 / -35 dB. Beside each time it states how far the reading lies from each
# condition ISO 3382 sets on it, in dB (positive: met):
#   floor   the fit's end lies 10 dB or more above the floor (the level about the fit's end against the floor);
#   ends    the fit's end lies 10 dB or more above where the decay ends (to silence, a cut, the file's end);
#   reach   the curve reaches the fit's end at all;
#   falls   the curve enters the range no lower than 15 dB above its end (15 dB of the range is decay, not a fall at
#           once: a direct sound far above its decay);
#   steady  (interrupted noise) the excitation lasts half the decay time or more (10 log of its ratio to T/2).
# Last on each line, for a noise through a plug-in: the DRY's level (its 10 ms blocks from the stop against its own
# 200 ms before, a mean over three as the WET's) at the WET's first block 5 dB down, in dB ("nan" where none): how
# loud the excitation still was where the WET's fit range began.
import os
import subprocess
import sys
import warnings
from concurrent.futures import ThreadPoolExecutor

import numpy as np
from scipy.io import wavfile
from scipy.signal import firwin, resample_poly

warnings.simplefilter('ignore')
MASTER = 96000
RATES = (44100, 48000, 96000)
# What every rate holds: the band below 20 kHz (within 0.001 dB), nothing from 22 kHz on (100 dB under), below the
# lowest rate's Nyquist frequency. A master that held more (a direct sound's or sox's energy above 22.05 kHz) would
# not be the sound its 44.1 kHz copy holds. A short linear-phase filter: a cut rings 1.6 ms, not the 20 ms of a
# recursive filter as steep, whose ringing after a cut would be read as a decay that ends.
BAND_TOP = 22000
# linear phase, 100 dB down from 22 kHz, flat to 20 kHz: it rings 1.6 ms on either side of an edge
BAND = firwin(int(np.ceil((100 - 7.95) / (2.285 * 2 * np.pi * (BAND_TOP - 20000) / MASTER))) // 2 * 2 + 1, 21000,
              window=('kaiser', 0.1102 * (100 - 8.7)), fs=MASTER)
HALF = (len(BAND) - 1) // 2


def band_limited(x):
    """x, HALF samples of silence before it (room for the filter's response before its first edge), band-limited."""
    return np.convolve(np.concatenate([np.zeros(HALF), x]), BAND)[HALF:HALF + HALF + len(x)]


def resampled(x, rate):
    """x (the master, band-limited) at rate: scipy's polyphase filter, flat up to BAND_TOP (within 1e-5 dB) and 120 dB
    down where an image of the band or its alias would fall."""
    if rate == MASTER:
        return x
    g = np.gcd(rate, MASTER)
    up, down = rate // g, MASTER // g
    stop = min(MASTER, rate) - BAND_TOP if up == 1 else MASTER - BAND_TOP
    width = (stop - BAND_TOP) / (up * MASTER / 2)
    taps = int(np.ceil((120 - 7.95) / (2.285 * np.pi * width))) // 2 * 2 + 1
    h = firwin(taps, (BAND_TOP + stop) / 2, window=('kaiser', 0.1102 * (120 - 8.7)), fs=up * MASTER)
    return resample_poly(x, up, down, window=h)


def loguniform(rng, a, b):
    return float(np.exp(rng.uniform(np.log(a), np.log(b))))


def pink(rng, n):
    s = np.fft.rfft(rng.standard_normal(max(n, 2)))
    f = np.arange(len(s)) * MASTER / max(n, 2)
    s[1:] /= np.sqrt(f[1:])
    s[f < 20] = 0
    x = np.fft.irfft(s, max(n, 2))[:n]
    return x / max(np.sqrt(np.mean(x ** 2)), 1e-12)


def draw_one(seed, i, folder):
    rng = np.random.default_rng([seed, i])
    # the ranges reached beyond the first family's are drawn from a stream of their own: every draw that does not reach
    # into them stays as it was
    wide = np.random.default_rng([seed, i, 1])
    fs = MASTER
    kind = rng.choice(['ir', 'sox', 'noise'], p=[0.45, 0.1, 0.45])
    amplitude = 0.25 * 10 ** (rng.uniform(-30, 0) / 20)
    info = {}
    room = 3.5  # seconds of silence at the end of the DRY for a plug-in's response (ZamVerb falls 90 dB in 2.8 s)
    stop = -1
    hold = 0.0
    floor_noise = None
    if kind == 'ir':
        t60 = loguniform(rng, 0.15, 3.0)
        build = 0.0 if rng.random() < 0.5 else rng.uniform(0, t60)
        rise = rng.uniform(10, 40)
        predelay = 0.0 if rng.random() < 0.5 else rng.uniform(0, 0.2 * t60)
        drr = None if rng.random() < 0.5 else rng.uniform(-20, 10)
        second = None if rng.random() < 0.75 else (rng.uniform(-30, -10), t60 * rng.uniform(1.5, 4))
        end = rng.choice(['floor', 'cut', 'silence'], p=[0.4, 0.2, 0.4])
        floor_db = rng.uniform(-100, -30)
        cut_db = rng.uniform(15, 80)
        depth = {'floor': min(-floor_db + 20, 110), 'cut': cut_db, 'silence': 110}[end]
        slowest = t60 if second is None else second[1]
        decay_len = depth / 60 * slowest
        nb = int(build * fs)
        nd = int(decay_len * fs)
        tb = np.arange(nb) / fs
        td = np.arange(nd) / fs
        env = np.concatenate([10 ** ((rise * (tb / max(build, 1e-9) - 1)) / 20), 10 ** (-3 * td / t60)])
        if second is not None:
            env2 = np.concatenate([np.zeros(nb), 10 ** (second[0] / 20) * 10 ** (-3 * td / second[1])])
            env = np.sqrt(env ** 2 + env2 ** 2)
        if end == 'cut':
            env[nb + int(cut_db / 60 * t60 * fs):] = 0
        diffuse = amplitude * rng.standard_normal(len(env)) * env
        n0 = int(predelay * fs)
        x = np.concatenate([np.zeros(n0), diffuse])
        if drr is not None:
            direct_len = max(1, int(0.001 * fs))
            energy = np.sum(diffuse ** 2) * 10 ** (drr / 10)
            burst = rng.standard_normal(direct_len)
            burst *= np.sqrt(energy / np.sum(burst ** 2))
            x[:direct_len] += burst
        if end == 'floor':
            stretch = max(0.3, rng.uniform(0.2, 0.6) * len(x) / fs)
            x = np.concatenate([x, np.zeros(int(stretch * fs))])
            floor_noise = amplitude * 10 ** (floor_db / 20) * rng.standard_normal(len(x))
            x += floor_noise
            room = 0.0
        info = dict(t60=t60, build=build, predelay=predelay, drr=drr, second=second, end=end,
                    floor=floor_db if end == 'floor' else None, cut=cut_db if end == 'cut' else None)
    elif kind == 'sox':
        imp = np.zeros(int(0.5 * fs), np.float32)
        imp[0] = 0.5
        a = os.path.join(folder, 'sox_in_%d.wav' % i)
        b = os.path.join(folder, 'sox_out_%d.wav' % i)
        wavfile.write(a, fs, imp)
        params = [int(rng.uniform(20, 100)), int(rng.uniform(0, 100)), int(rng.uniform(20, 100)), 0,
                  int(rng.uniform(0, 200))]
        subprocess.run(['sox', a, b, 'pad', '0', '8', 'reverb', '-w'] + [str(p) for p in params],
                       check=True, capture_output=True)
        r, y = wavfile.read(b)
        y = y.astype(np.float64)
        y = y.mean(axis=1) if y.ndim > 1 else y
        os.remove(a)
        os.remove(b)
        peak = np.max(np.abs(y))
        last = np.nonzero(np.abs(y) > peak * 1e-5)[0][-1]
        x = y[:last + 1] / peak * amplitude * 3
        info = dict(sox=params)
    else:
        hold = loguniform(rng, 0.005, 3.0)
        colour = 'white' if rng.random() < 0.6 else 'pink'
        if wide.random() < 0.2:
            hold = loguniform(wide, 3.0, 30.0)
        if wide.random() < 0.15:
            colour = 'sweep'
        fade = rng.choice(['cut', 'linear', 'exp'], p=[0.35, 0.3, 0.35])
        fade_len = loguniform(rng, 0.001, min(0.3, hold)) if fade == 'linear' else 0.0
        fade_t60 = loguniform(rng, 0.05, 2.0) if fade == 'exp' else 0.0
        nh = int(hold * fs)
        nf = int(fade_len * fs) if fade == 'linear' else int(fade_t60 * 110 / 60 * fs) if fade == 'exp' else 0
        n = nh + nf
        if colour == 'sweep':
            # an exponential sweep over the noise's length (its hold and its fade), at the power of the noise
            lowest, highest = loguniform(rng, 20, 500), loguniform(rng, 2000, 18000)
            k = np.log(highest / lowest) / max(n / fs, 1e-9)
            source = np.sqrt(2) * np.sin(2 * np.pi * lowest / k * (np.exp(k * np.arange(n) / fs) - 1))
            info_sweep = dict(lowest=lowest, highest=highest)
        else:
            source = rng.standard_normal(n) if colour == 'white' else pink(rng, n)
            info_sweep = {}
        env = np.ones(n)
        tf = np.arange(nf) / fs
        if fade == 'linear':
            env[nh:] = 1 - tf / fade_len
        elif fade == 'exp':
            env[nh:] = 10 ** (-3 * tf / fade_t60)
        x = np.concatenate([np.zeros(int(0.1 * fs)), amplitude * source * env])
        stop = int(0.1 * fs) + nh
        info = dict(hold=hold, colour=colour, fade=fade, fade_len=fade_len, fade_t60=fade_t60, **info_sweep)
    x = np.concatenate([x, np.zeros(int(room * fs))])
    # one sound at every rate: nothing a rate of the draw cannot hold
    x = band_limited(x)
    stop = stop + HALF if stop >= 0 else stop
    if floor_noise is not None:
        floor_noise = band_limited(floor_noise)

    rate_a = int(rng.choice(RATES))
    rate_b = int(rng.choice([r for r in RATES if r != rate_a]))
    lead = float(rng.uniform(0, 60) if rng.random() < 0.3 else rng.uniform(0, 2))
    trail = float(rng.uniform(0, 60) if rng.random() < 0.3 else rng.uniform(0, 2))
    tail = float(rng.uniform(0, 60) if rng.random() < 0.2 else rng.uniform(0, 3))
    plugin = rng.choice(['identity', 'gain', 'ZamEQ2', 'ZamDelay', 'ZamVerb'], p=[0.15, 0.15, 0.1, 0.15, 0.45])
    gain = float(rng.uniform(-20, 6))
    if plugin == 'ZamVerb':
        params = [('room', int(rng.integers(0, 7))), ('wetdry', float(rng.uniform(5, 100)))]
    elif plugin == 'ZamDelay':
        params = [('time', float(rng.uniform(1, 200))), ('feedb', float(rng.uniform(0, 0.6))),
                  ('lpf', 20000.0), ('drywet', float(rng.uniform(0.2, 1.0)))]
    else:
        params = []
    names = []
    for rate, tag in ((rate_a, 'a'), (rate_b, 'b')):
        y = resampled(x, rate)
        name = 'd%d%s.wav' % (i, tag)
        wavfile.write(os.path.join(folder, name), rate, np.stack([y, y], axis=1).astype(np.float32))
        names.append(name)
        if floor_noise is not None and tag == 'a':
            # the floor alone, as the DRY holds it: what a plug-in makes of it is the floor its WET ends on
            z = resampled(floor_noise, rate)
            wavfile.write(os.path.join(folder, 'f%d.wav' % i), rate, np.stack([z, z], axis=1).astype(np.float32))
    stop_a = round(stop * rate_a / MASTER) if stop >= 0 else -1
    hold_a = hold
    desc = ' '.join('%s=%s' % (k, ('%.4g' % v) if isinstance(v, float) else v) for k, v in info.items())
    fields = [str(i), kind, str(rate_a), str(rate_b), '%.6f' % lead, '%.6f' % trail, '%.6f' % tail, plugin,
              ','.join('%s:%g' % p for p in params), '%.4f' % gain, str(stop_a), '%.6f' % hold_a, desc]
    return '|'.join(fields)


def mono(f):
    r, x = wavfile.read(f)
    x = x.astype(np.float64)
    return r, (x.mean(axis=1) if x.ndim > 1 else x)


def fit(t, d, lo):
    """The fit from the first point at -5 dB to the first at lo; (seconds, start, end, entry) or None."""
    first = int(np.argmax(d <= -5))
    if d[first] > -5:
        return None
    below = np.nonzero(d[first:] <= lo)[0]
    if not len(below):
        return None
    last = first + int(below[0])
    if last - first < 2:
        return (0.0, first, last, float(d[first]))
    slope = np.polyfit(t[first:last + 1], d[first:last + 1], 1)[0]
    return (-60.0 / slope if slope < 0 else 0.0, first, last, float(d[first]))


def schroeder(x, fs, floor_signal=None):
    """floor_signal: the steady floor x holds (its samples alone), or None."""
    floored = floor_signal is not None
    a = np.abs(x)
    if a.max() <= 0:
        return [('0', 'reach=-99') for _ in (0, 1)]
    o = int(np.argmax(a >= a.max() * 0.1))
    y = x[o:]
    sounding = np.nonzero(np.abs(y) > a.max() * 1e-6)[0]
    y = y[:sounding[-1] + 1]
    # the floor's own power over the stretch the reading ends on (the last tenth of the sound)
    floor = float(np.mean(floor_signal[o:o + len(y)][len(y) - len(y) // 10:] ** 2)) if floored else 0.0
    e = np.cumsum((y ** 2 - floor)[::-1])[::-1]
    d = 10 * np.log10(np.maximum(e / e[0], 1e-30))
    step = max(1, fs // 8000)  # the integral at every sample; the fit on one in step (8 kHz) for speed
    t = np.arange(len(y))[::step] / fs
    d = d[::step]
    b = int(0.01 * fs)
    out = []
    for lo in (-25, -35):
        f = fit(t, d, lo)
        if f is None:
            out.append(('0', 'reach=-99'))
            continue
        seconds, first, last, entry = f
        k = int(t[last] * fs)
        level = np.mean(y[max(0, k - b):k + b] ** 2)
        end_level = np.mean(y[max(0, len(y) - b):] ** 2)
        margins = ['ends=%.2f' % (10 * np.log10(level / max(end_level, 1e-300)) - 10)]
        if floored:  # a sound may end before its decay meets its floor (a reverb's tail in a file that ends)
            margins.append('floor=%.2f' % (10 * np.log10(level / floor) - 10))
        margins += ['falls=%.2f' % (entry - (lo + 15)), 'points=%.2f' % (t[last] - t[first])]
        out.append(('%.6f' % seconds, ','.join(margins)))
    return out


def interrupted(x, fs, start, stop, floored):
    steady = np.mean(x[max(start, stop - int(0.2 * fs)):stop] ** 2)
    b = int(0.01 * fs)
    n = (len(x) - stop) // b
    p = np.mean(x[stop:stop + n * b].reshape(n, b) ** 2, axis=1)
    sounding = np.nonzero(p > np.max(x ** 2) * 1e-12)[0]
    p = p[:sounding[-1] + 1] if len(sounding) else p[:1]
    lv = 10 * np.log10(np.maximum(p / steady, 1e-12))  # the level's range: 120 dB
    sm = 10 * np.log10(np.maximum(np.convolve(p, np.ones(3) / 3, 'same') / steady, 1e-12))
    t = np.arange(len(p)) * 0.01
    floor = float(np.mean(x[len(x) - len(x) // 10:] ** 2)) if floored else 0.0
    hold = (stop - start) / fs
    out = []
    for lo in (-25, -35):
        up = np.nonzero(sm <= -5)[0]
        if not len(up):
            out.append(('0', 'reach=-99'))
            continue
        up = int(up[0])
        low = np.nonzero(sm[up:] <= lo)[0]
        if not len(low):
            out.append(('0', 'reach=-99'))
            continue
        low = up + int(low[0])
        seconds = -60 / np.polyfit(t[up:low + 1], lv[up:low + 1], 1)[0] if low - up >= 2 else 0.0
        if floored:
            margin = 'floor=%.2f' % (lo - 10 - 10 * np.log10(floor / steady))
        else:
            margin = 'ends=%.2f' % (lo - 10 - lv[-1] if len(lv) > low + 1 else -99)
        margins = [margin, 'falls=%.2f' % (lv[up] - (lo + 15)), 'points=%.2f' % (t[low] - t[up]),
                   'steady=%.2f' % (10 * np.log10(max(hold, 1e-9) / max(seconds / 2, 1e-9)) if seconds > 0 else 99)]
        out.append(('%.6f' % seconds, ','.join(margins)))
    return out


def block_levels(y, fs, start, stop):
    """10 ms blocks from the stop against the mean power over the 200 ms before it, a mean over three (dB)."""
    steady = np.mean(y[max(start, stop - int(0.2 * fs)):stop] ** 2)
    b = int(0.01 * fs)
    n = (len(y) - stop) // b
    p = np.mean(y[stop:stop + n * b].reshape(n, b) ** 2, axis=1)
    return 10 * np.log10(np.maximum(np.convolve(p, np.ones(3) / 3, 'same') / steady, 1e-30))


def excitation_at_range(x, w, fs, start, stop):
    """The DRY's level where the WET's level is first 5 dB down, both from the stop (nan where it never is)."""
    wet = block_levels(w, fs, start, stop)
    dry = block_levels(x, fs, start, stop)
    down = np.nonzero(wet[:len(dry)] <= -5)[0]
    return float(dry[down[0]]) if len(down) else float('nan')


def lv2_render(inp, out, plugin, params):
    command = ['lv2file', '-i', inp, '-o', out, '--ignore-clipping']
    for k, v in params:
        command += ['-p', '%s:%s' % (k, v)]
    command.append('urn:zamaudio:' + plugin)
    subprocess.run(command, check=True, capture_output=True)


def truth_one(folder, line):
    f = line.split('|')
    i, kind, rate_a, plugin = int(f[0]), f[1], int(f[2]), f[7]
    params = [tuple(p.split(':')) for p in f[8].split(',') if p]
    gain = 10 ** (float(f[9]) / 20)
    stop = int(f[10])
    floored = 'end=floor' in f[12]
    fs, x = mono(os.path.join(folder, 'd%da.wav' % i))
    floor_file = os.path.join(folder, 'f%d.wav' % i)
    dry_floor = mono(floor_file)[1] if floored else None
    a = np.abs(x)
    start = int(np.argmax(a >= a.max() * 10 ** (-36 / 20)))

    def read(y, floor_signal):
        both = schroeder(y, fs, floor_signal)
        if kind == 'noise':
            both += interrupted(y, fs, start, stop, False)
        else:
            both += [('0', 'reach=-99'), ('0', 'reach=-99')]
        return both

    dry = read(x, dry_floor)
    excitation = float('nan')
    if plugin in ('identity', 'gain'):
        g = gain if plugin == 'gain' else 1.0
        wet = read(x * g, dry_floor * g if floored else None)
        if kind == 'noise':
            excitation = excitation_at_range(x, x * g, fs, start, stop)
        ir = [('0', 'reach=-99')] * 4
    else:
        wet_file = os.path.join(folder, 'w%d.wav' % i)
        imp_file = os.path.join(folder, 'i%d.wav' % i)
        ir_file = os.path.join(folder, 'r%d.wav' % i)
        lv2_render(os.path.join(folder, 'd%da.wav' % i), wet_file, plugin, params)
        _, w = mono(wet_file)
        wet_floor = None
        if floored:
            floor_wet = os.path.join(folder, 'g%d.wav' % i)
            lv2_render(floor_file, floor_wet, plugin, params)
            wet_floor = mono(floor_wet)[1]
            os.remove(floor_wet)
        wet = read(w, wet_floor)
        if kind == 'noise':
            excitation = excitation_at_range(x, w, fs, start, stop)
        imp = np.zeros((int(4 * fs), 2), np.float32)
        imp[int(0.1 * fs)] = 0.5
        wavfile.write(imp_file, fs, imp)
        lv2_render(imp_file, ir_file, plugin, params)
        _, r = mono(ir_file)
        ir = schroeder(r, fs)
        if plugin == 'ZamVerb':
            # what a burst of pink noise excites: the impulse response weighed as the pink noise is (its spectrum
            # over the square root of frequency, nothing under 20 Hz), filtered with room to spare against wrapping
            n = 4 * len(r)
            s = np.fft.rfft(r, n)
            f = np.arange(len(s)) * fs / n
            s[1:] /= np.sqrt(f[1:])
            s[f < 20] = 0
            ir += schroeder(np.fft.irfft(s, n), fs)
        else:
            ir += [('0', 'reach=-99'), ('0', 'reach=-99')]
        for name in (wet_file, imp_file, ir_file):
            os.remove(name)
    cells = []
    for reading in (dry, wet, ir):
        for seconds, margins in reading:
            cells += [seconds, margins]
    return '|'.join([str(i)] + cells + ['%.2f' % excitation])


def main():
    if sys.argv[1] == 'draw':
        folder, seed, count = sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
        with ThreadPoolExecutor(4) as pool:
            lines = list(pool.map(lambda i: draw_one(seed, i, folder), range(count)))
        text = '\n'.join(lines) + '\n'
        with open(os.path.join(folder, 'draws.txt'), 'w') as out:
            out.write(text)
        sys.stdout.write(text)
    else:
        folder = sys.argv[2]
        with open(os.path.join(folder, 'draws.txt')) as inp:
            lines = inp.read().splitlines()
        with ThreadPoolExecutor(4) as pool:
            out = list(pool.map(lambda line: truth_one(folder, line), lines))
        sys.stdout.write('\n'.join(out) + '\n')


main()
