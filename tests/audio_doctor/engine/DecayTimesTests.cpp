// Decay times by the two methods measuring users use, against decays whose T60 is known by construction: the
// interrupted-noise method (noise bursts convolved by numpy with exponential decays, the decay read from the instant
// the DRY stops against the WET's level before it) and decays that end early (cut to digital silence, or meeting a noise floor), whose
// fits are valid only where they stay 10 dB clear of where the decay ends or of the floor.
#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/DryWetComparison.h"
#include "audio_doctor/engine/LevelAnalysis.h"
#include "tests/audio_doctor/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

using namespace veldranix::audio_doctor;

namespace
{
constexpr double rate = 48000.0;

Asset rawAsset (const juce::File& file)
{
    Asset asset;
    asset.sampleRate = rate;
    asset.buffer = engine_test::readRawFloats (file);
    asset.analyse();
    return asset;
}

const char* validity (float seconds, DecayFitProblem problem)
{
    return problem == DecayFitProblem::none && seconds > 0.0f ? "valid" : decayFitProblemText (problem);
}
} // namespace

// ISO 3382's interrupted-noise method: white and pink noise bursts of 0.2, 0.5 and 2 s, then silence, convolved
// (numpy) with noise under an exponential envelope of T60 0.3, 1 and 3 s. The decay after the burst stops is that
// exponential, so T20 and T30 read the known T60 where the burst lasts half of it or more (the response's steady
// state, ISO 3382-2; a shorter burst reads n/a with that reason): within 4 % for white noise, 8 % for pink (20 Hz up; its energy lies
// low, in fewer independent bands, so that one decay of it scatters more about its mean course). Where the source
// sounds to the end of the WET (steady noise, a sweep through the whole file) there is no free decay: n/a with the
// reason.
TEST (DecayTimes, InterruptedNoiseReadsTheKnownDecay)
{
    engine_test::ScratchFolder scratch;
    bool ok = false;
    const auto text = engine_test::runPython (R"PY(
import sys, os, numpy as np
from scipy.signal import fftconvolve
folder = sys.argv[1]; fs = 48000
rng = np.random.default_rng(3382)
def pink(n):
    spectrum = np.fft.rfft(rng.standard_normal(n))
    f = np.arange(len(spectrum)) * fs / n; spectrum[1:] /= np.sqrt(f[1:]); spectrum[f < 20] = 0
    x = np.fft.irfft(spectrum, n)
    return x / np.sqrt(np.mean(x ** 2))
def response(t60):
    t = np.arange(int(1.5 * t60 * fs)) / fs
    h = rng.standard_normal(len(t)) * 10 ** (-3 * t / t60)
    return h / np.sqrt(np.sum(h ** 2))
def write(name, dry, wet):
    dry.astype(np.float32).tofile(os.path.join(folder, name + '.dry.f32'))
    wet.astype(np.float32).tofile(os.path.join(folder, name + '.wet.f32'))
    print(name)
for noise in ('white', 'pink'):
    for burst in (0.2, 0.5, 2.0):
        for t60 in (0.3, 1.0, 3.0):
            n = int(burst * fs)
            source = rng.standard_normal(n) if noise == 'white' else pink(n)
            dry = np.concatenate([np.zeros(int(0.1 * fs)), 0.1 * source, np.zeros(int((1.5 * t60 + 0.5) * fs))])
            wet = fftconvolve(dry, response(t60))[:len(dry)]
            write('%s %.1f s, T60 %.1f s' % (noise, burst, t60), dry, wet)
# the source sounds to the end: steady noise and a logarithmic sweep over the whole file
t = np.arange(3 * fs) / fs
sweep = 0.3 * np.sin(2 * np.pi * 20 * 3 / np.log(1000) * (np.exp(t / 3 * np.log(1000)) - 1))
for name, dry in (('steady white noise', 0.1 * rng.standard_normal(3 * fs)), ('sweep', sweep)):
    write(name + ', T60 1.0 s', dry, fftconvolve(dry, response(1.0))[:len(dry)])
)PY",
                                              { scratch.folder.getFullPathName() }, ok);
    ASSERT_TRUE (ok) << text;

    const auto names = juce::StringArray::fromLines (text.trim());
    ASSERT_EQ (names.size(), 20);
    for (const auto& name : names)
    {
        SCOPED_TRACE (name);
        const auto dry = rawAsset (scratch.file (name + ".dry.f32"));
        auto wet = rawAsset (scratch.file (name + ".wet.f32"));
        readDecayAsResponseTo (dry, wet);
        const auto& r = wet.reverbSpace;
        std::printf ("%-28s T20 %.3f s (%s) | T30 %.3f s (%s)\n", name.toRawUTF8(), isoT20Seconds (r),
                     validity (r.rt20Seconds, r.rt20Problem), isoT30Seconds (r),
                     validity (r.rt30Seconds, r.rt30Problem));

        if (name.startsWith ("steady") || name.startsWith ("sweep"))
        {
            EXPECT_EQ (r.rt20Problem, DecayFitProblem::sourceSounds);
            EXPECT_EQ (r.rt30Problem, DecayFitProblem::sourceSounds);
            EXPECT_EQ (r.rt60Seconds, 0.0f);
            continue;
        }
        const auto t60 = name.fromLastOccurrenceOf ("T60 ", false, false).getDoubleValue();
        const auto burst = name.fromFirstOccurrenceOf (" ", false, false).getDoubleValue();
        EXPECT_EQ (r.decayMethod, DecayMethod::interruptedNoise);
        // ISO 3382-2: a burst shorter than half the decay time gives the response no steady state
        if (burst < 0.45 * t60)
        {
            EXPECT_EQ (r.rt20Problem, DecayFitProblem::noSteadyState);
            EXPECT_EQ (r.rt30Problem, DecayFitProblem::noSteadyState);
            EXPECT_EQ (r.rt60Seconds, 0.0f);
            continue;
        }
        if (burst < 0.55 * t60 && r.rt20Problem == DecayFitProblem::noSteadyState)
            continue; // the burst lasts half the decay time: either side of it
        EXPECT_EQ (r.rt20Problem, DecayFitProblem::none);
        EXPECT_EQ (r.rt30Problem, DecayFitProblem::none);
        const double tolerance = (name.startsWith ("white") ? 0.04 : 0.08) * t60;
        EXPECT_NEAR (isoT20Seconds (r), t60, tolerance);
        EXPECT_NEAR (isoT30Seconds (r), t60, tolerance);
        EXPECT_NEAR (r.rt60Seconds, t60, tolerance);
    }
}

// A response is read from the instant its DRY stops; a WET still silent then (a burst delayed by more than its length)
// is read from its own stop, so that a delayed copy of a burst reads the burst's own reading.
TEST (DecayTimes, AResponseSilentWhenItsDryStopsIsReadFromItsOwnStop)
{
    const int burst = (int) (0.2 * rate), delay = (int) (0.5 * rate), length = (int) (2.0 * rate);
    const auto source = engine_test::noise (2, burst, 0.3f);
    Asset dry, wet;
    for (auto* asset : { &dry, &wet })
    {
        asset->sampleRate = rate;
        asset->buffer.setSize (2, length);
        asset->buffer.clear();
    }
    for (int ch = 0; ch < 2; ++ch)
    {
        dry.buffer.copyFrom (ch, (int) (0.1 * rate), source, ch, 0, burst);
        wet.buffer.copyFrom (ch, (int) (0.1 * rate) + delay, source, ch, 0, burst);
    }
    dry.analyse();
    wet.analyse();
    readDecayAsResponseTo (dry, wet);
    const auto& d = dry.reverbSpace;
    const auto& w = wet.reverbSpace;
    EXPECT_EQ (d.decayMethod, DecayMethod::interruptedNoise);
    EXPECT_EQ (w.decayMethod, d.decayMethod);
    EXPECT_EQ (w.rt20Problem, d.rt20Problem);
    EXPECT_EQ (w.rt30Problem, d.rt30Problem);
    EXPECT_EQ (w.decayStartSeconds, d.decayStartSeconds);
    EXPECT_NEAR (d.decayStartSeconds, 0.2f, 1.0e-3f);
}

// A decay that ends early: noise under an exponential envelope of T60 1.00 s (from 0 dB at 0.1 s), cut to digital
// silence where it has fallen 15 to 70 dB, or over a steady noise floor 25, 40 or 55 dB under its start. A fit is
// valid only where its lower end lies at least 10 dB above where the decay ends (the Schroeder integral of a cut decay
// bends down before the cut: T20 read 0.90 s cut at -25 dB) and above the floor, whose energy is taken out of the
// integral (it would bend the curve up: T20 read 1.10 s over the floor at -45 dB); a valid fit reads 1.00 s within
// 1.5 %. A decay cut to silence says so; one that meets a floor names the floor.
TEST (DecayTimes, DecaysThatEndEarlyAreValidOnlyWellAboveTheirEnd)
{
    struct Case
    {
        const char* name;
        double cutDb, floorDb; // 0: none
        DecayFitProblem t20, t30;
        double ringDb = 0.0; // a filter's ringing after the cut, this far under the level there (0: none)
        bool gaps = false;   // the decay sounds 10 ms in every 20 ms, as a delay's echoes with gaps between
    };
    constexpr auto none = DecayFitProblem::none;
    constexpr auto ends = DecayFitProblem::decayEnds;
    constexpr auto floor = DecayFitProblem::noiseFloor;
    const Case cases[] = {
        { "cut at -15 dB", 15.0, 0.0, ends, ends },
        { "cut at -25 dB", 25.0, 0.0, ends, ends },
        { "cut at -30 dB", 30.0, 0.0, ends, ends },
        { "cut at -40 dB", 40.0, 0.0, none, ends },
        { "cut at -70 dB", 70.0, 0.0, none, none },
        { "noise floor -25 dB", 0.0, 25.0, floor, floor },
        { "noise floor -40 dB", 0.0, 40.0, none, floor },
        { "noise floor -55 dB", 0.0, 55.0, none, none },
        { "uncut", 0.0, 0.0, none, none },
        // a cut ends the decay though a short ringing follows it; gaps the decay comes back from end nothing
        { "cut at -25 dB, ringing after it", 25.0, 0.0, ends, ends, 30.0 },
        { "cut at -40 dB, ringing after it", 40.0, 0.0, none, ends, 30.0 },
        { "cut at -40 dB, soft ringing after it", 40.0, 0.0, none, ends, 60.0 },
        { "uncut, with gaps", 0.0, 0.0, none, none, 0.0, true },
        { "cut at -30 dB, with gaps", 30.0, 0.0, ends, ends, 0.0, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const int length = (int) (3.5 * rate), start = (int) (0.1 * rate);
        const auto decay = engine_test::noise (2, length, 0.5f, 11);
        const auto floorNoise = engine_test::noise (2, length, 0.5f, 12);
        Asset asset;
        asset.sampleRate = rate;
        asset.buffer.setSize (2, length);
        asset.buffer.clear();
        for (int ch = 0; ch < 2; ++ch)
            for (int i = start; i < length; ++i)
            {
                const double fallen = 60.0 * (i - start) / rate; // dB under the start, T60 1 s
                double sample =
                    c.cutDb > 0.0 && fallen > c.cutDb ? 0.0 : decay.getSample (ch, i) * std::pow (10.0, -fallen / 20.0);
                if (c.gaps && ((i - start) / (int) (0.01 * rate)) % 2 == 1)
                    sample = 0.0;
                if (c.ringDb > 0.0 && c.cutDb > 0.0 && fallen > c.cutDb)
                {
                    // 1 kHz, falling 60 dB in 20 ms from the cut on
                    const double since = (i - start) / rate - c.cutDb / 60.0;
                    sample = 0.5 * std::pow (10.0, -(c.cutDb + c.ringDb + 3000.0 * since) / 20.0)
                             * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * since);
                }
                if (c.floorDb > 0.0)
                    sample += floorNoise.getSample (ch, i) * std::pow (10.0, -c.floorDb / 20.0);
                asset.buffer.setSample (ch, i, (float) sample);
            }
        asset.analyse();
        const auto& r = asset.reverbSpace;
        std::printf ("%-20s T20 %.3f s (%s) | T30 %.3f s (%s)\n", c.name, isoT20Seconds (r),
                     validity (r.rt20Seconds, r.rt20Problem), isoT30Seconds (r),
                     validity (r.rt30Seconds, r.rt30Problem));
        EXPECT_EQ (r.rt20Problem, c.t20);
        EXPECT_EQ (r.rt30Problem, c.t30);
        const double within = c.gaps ? 0.025 : 0.015; // a curve of steps lies about its line a little farther
        EXPECT_NEAR (isoT20Seconds (r), c.t20 == none ? 1.0 : 0.0, within);
        EXPECT_NEAR (isoT30Seconds (r), c.t30 == none ? 1.0 : 0.0, within);
    }
}

// Whether an excitation holds one level is read in its top octaves, where a noise held a few tens of milliseconds
// reads one level whatever its colour: bursts of pink and white noise held 25 to 200 ms (each made once at 96 kHz and
// resampled, one sound at every rate) read as interrupted noises at 44.1, 48 and 96 kHz alike, where their level
// read whole scatters about the rule's 2 dB. An impulse response that starts with a direct sound, then the silence of a
// pre-delay, then its decay holds no level (its thirds may hold equal energy by chance): an integrated impulse response.
// So is one that decays from its onset after a pre-delay of silence (T60 0.2 to 0.5 s: its first 20 ms fall 2.4 to
// 6 dB, which the scatter of its top octaves made look held at one rate and not at another), or after a direct sound
// 10 dB over or under its decay's energy and a pre-delay of 2 to 10 ms. A burst held about two level blocks is a click
// or a held noise alike at every rate (its last sample above a level lay a tenth of a millisecond apart at two rates).
TEST (DecayTimes, AHeldNoiseIsHeldAtEveryRate)
{
    engine_test::ScratchFolder scratch;
    bool ok = false;
    const auto text = engine_test::runPython (R"PY(
import sys, os, numpy as np
from scipy.signal import resample_poly
folder = sys.argv[1]; fs = 96000
rng = np.random.default_rng(3383)
def pink(n):
    s = np.fft.rfft(rng.standard_normal(n)); f = np.arange(len(s)) * fs / n
    s[1:] /= np.sqrt(f[1:]); s[f < 20] = 0
    x = np.fft.irfft(s, n); return x / np.sqrt(np.mean(x ** 2))
def write(name, x):
    for rate in (44100, 48000, 96000):
        g = np.gcd(rate, fs)
        y = x if rate == fs else resample_poly(x, rate // g, fs // g)
        y.astype(np.float32).tofile(os.path.join(folder, '%s.%d.f32' % (name, rate)))
    print(name)
for hold in (0.025, 0.03, 0.04, 0.05, 0.07, 0.1, 0.15, 0.2):
    for k in range(4):
        colour = 'pink' if k < 3 else 'white'
        n = int(hold * fs)
        source = pink(n) if colour == 'pink' else rng.standard_normal(n)
        write('noise %s %.3f s %d' % (colour, hold, k), np.concatenate([np.zeros(int(0.1 * fs)), 0.1 * source, np.zeros(fs)]))
# a direct sound of 1 ms, a pre-delay of 12 ms, a decay of T60 0.25 s weaker than the direct sound
t = np.arange(int(0.5 * fs)) / fs
x = np.zeros(int(0.013 * fs) + len(t)); x[:96] = 0.3 * rng.standard_normal(96)
x[int(0.013 * fs):] += 0.05 * rng.standard_normal(len(t)) * 10 ** (-3 * t / 0.25)
write('impulse response after a pre-delay', np.concatenate([np.zeros(int(0.1 * fs)), x, np.zeros(fs)]))
for t60 in (0.2, 0.25, 0.3, 0.35, 0.4, 0.45, 0.5):
    for k in range(6):
        t = np.arange(int(1.5 * t60 * fs)) / fs
        x = 0.1 * rng.standard_normal(len(t)) * 10 ** (-3 * t / t60)
        write('impulse response T60 %.2f s %d' % (t60, k), np.concatenate([np.zeros(int(0.1064 * fs)), x, np.zeros(fs)]))
for predelay in (0.002, 0.004, 0.0064, 0.008, 0.01):
    for drr in (-10, 0, 10):
        t = np.arange(int(0.5 * fs)) / fs
        decay = 0.05 * rng.standard_normal(len(t)) * 10 ** (-3 * t / 0.3)
        direct = rng.standard_normal(96)
        direct *= np.sqrt(np.sum(decay ** 2) * 10 ** (drr / 10) / np.sum(direct ** 2))
        x = np.zeros(int(predelay * fs) + len(t)); x[:96] += direct; x[int(predelay * fs):] += decay
        write('impulse response, direct sound %+d dB, pre-delay %.1f ms' % (drr, predelay * 1000),
              np.concatenate([np.zeros(int(0.1 * fs)), x, np.zeros(fs)]))
for hold in (0.0196, 0.0198, 0.0199, 0.02, 0.0201, 0.0202, 0.0204):
    for colour in ('pink', 'white'):
        n = int(hold * fs)
        source = pink(n) if colour == 'pink' else rng.standard_normal(n)
        write('burst %s %.4f s' % (colour, hold), np.concatenate([np.zeros(int(0.1 * fs)), 0.1 * source, np.zeros(fs)]))
)PY",
                                              { scratch.folder.getFullPathName() }, ok);
    ASSERT_TRUE (ok) << text;

    const auto names = juce::StringArray::fromLines (text.trim());
    ASSERT_EQ (names.size(), 104);
    for (const auto& name : names)
    {
        SCOPED_TRACE (name);
        // a burst about two level blocks long: either method, the one it reads at 96 kHz
        std::optional<DecayMethod> wanted;
        if (! name.startsWith ("burst"))
            wanted = name.startsWith ("noise") ? DecayMethod::interruptedNoise : DecayMethod::integratedImpulse;
        for (const double rateHz : { 96000.0, 48000.0, 44100.0 })
        {
            Asset a;
            a.sampleRate = rateHz;
            a.buffer = engine_test::readRawFloats (scratch.file (name + "." + juce::String ((int) rateHz) + ".f32"));
            a.analyse();
            if (! wanted.has_value())
                wanted = a.reverbSpace.decayMethod;
            EXPECT_EQ (juce::String (decayMethodName (a.reverbSpace.decayMethod)),
                       juce::String (decayMethodName (*wanted)))
                << rateHz << " Hz";
        }
    }
}

// A direct sound far above its decay falls past the fit range at once: T20 (T30) is n/a, "falls past the fit range
// at once", where the integral falls from -5 dB to 15 dB above the range's end within a millisecond, read at every
// sample. Impulse responses (T60 0.4 s, after a pre-delay of 0 or 30 ms) under a direct sound 10 dB under to 24 dB
// over the rest, one sample to 2 ms long, each made once at 96 kHz (nothing above 20 kHz) and shifted by fractions of
// a millisecond before it is resampled: every rate and every shift reads one validity and one reason, and where valid
// lies within 5 % of numpy's plain Schroeder regression (every sample from the direct sound on, from its first at
// -5 dB to its first at -25 / -35 dB). The integral's points lie 1 ms apart: a direct sound of about 1 ms fell past
// -10 dB between two of them, or not, as the rate placed them. A response to a burst of noise whose direct part stands
// 0 to 16 dB over its reverberation (read as an interrupted noise, from the stop) reads one validity and reason too.
TEST (DecayTimes, ADirectSoundFallsAtOnceAtEveryRateAndShift)
{
    engine_test::ScratchFolder scratch;
    bool ok = false;
    const auto text = engine_test::runPython (R"PY(
import sys, os, numpy as np
from scipy.signal import butter, fftconvolve, resample_poly, sosfilt
folder = sys.argv[1]; fs = 96000
rng = np.random.default_rng(3385)
sos = butter(8, 20000, fs=fs, output='sos')
shifts = (0, 37, 62)  # samples at 96 kHz: 0, 0.385 and 0.646 ms
def write(name, x):
    x = sosfilt(sos, np.concatenate([x, np.zeros(int(0.05 * fs))]))
    for rate in (44100, 48000, 96000):
        g = np.gcd(rate, fs)
        for k, shift in enumerate(shifts):
            z = np.concatenate([np.zeros(shift), x])
            y = z if rate == fs else resample_poly(z, rate // g, fs // g)
            y.astype(np.float32).tofile(os.path.join(folder, '%s.%d.%d.f32' % (name, rate, k)))
    return x
def schroeder(x):
    e = np.cumsum((x ** 2)[::-1])[::-1]; d = 10 * np.log10(np.maximum(e / e[0], 1e-30)); t = np.arange(len(x)) / fs
    out = []
    for lo in (-25, -35):
        first = int(np.argmax(d <= -5)); last = first + int(np.argmax(d[first:] <= lo))
        out.append(-60 / np.polyfit(t[first:last + 1], d[first:last + 1], 1)[0])
    return out
t60 = 0.4
t = np.arange(int(110 / 60 * t60 * fs)) / fs
for drr in (-10, 6, 12, 16, 24):
    for direct in (0.0, 0.5, 1.0, 1.1, 2.0):  # ms; 0: one sample
        for predelay in (0, 30):
            decay = 0.05 * rng.standard_normal(len(t)) * 10 ** (-3 * t / t60)
            n = max(1, int(round(direct * fs / 1000)))
            d = rng.standard_normal(n) if n > 1 else np.ones(1)
            d *= np.sqrt(np.sum(decay ** 2) * 10 ** (drr / 10) / np.sum(d ** 2))
            x = np.zeros(int(predelay * fs / 1000) + len(t)); x[:n] += d; x[int(predelay * fs / 1000):] += decay
            name = 'ir %+d dB %.1f ms %d ms' % (drr, direct, predelay)
            t20, t30 = schroeder(write(name, x))
            print('%s|%d|%.6f|%.6f' % (name, drr, t20, t30))
# noise held 0.4 s through a direct path and a reverberation of T60 0.4 s
h = rng.standard_normal(len(t)) * 10 ** (-3 * t / t60); h /= np.sqrt(np.sum(h ** 2))
for drr in (0, 12, 16):
    burst = np.concatenate([0.1 * rng.standard_normal(int(0.4 * fs)), np.zeros(len(t))])
    x = 10 ** (drr / 20) * burst + fftconvolve(burst, h)[:len(burst)]
    name = 'noise %+d dB' % drr
    write(name, x)
    print('%s|%d|0|0' % (name, drr))
)PY",
                                              { scratch.folder.getFullPathName() }, ok);
    ASSERT_TRUE (ok) << text;

    const auto lines = juce::StringArray::fromLines (text.trim());
    ASSERT_EQ (lines.size(), 53);
    for (const auto& line : lines)
    {
        const auto f = juce::StringArray::fromTokens (line, "|", "");
        const auto& name = f[0];
        SCOPED_TRACE (name);
        const int drr = f[1].getIntValue();
        const bool noise = name.startsWith ("noise");
        // 15 dB of T20's range is decay only under a direct sound less than 9.5 dB over the rest, of T30's under one
        // less than 20 dB over. A direct sound 24 dB over without a pre-delay puts T20's fit end within a few
        // milliseconds of it, where the decay reads as ending or too short to fit first: no reason is asked there,
        // only the same one everywhere.
        const bool valid[] = { drr < 12, drr < 24 };
        const bool fallsFirst[] = { ! (drr >= 24 && name.endsWith (" 0 ms")), true };
        const double numpy[] = { f[2].getDoubleValue(), f[3].getDoubleValue() };
        juce::String first[2];
        for (const double rateHz : { 96000.0, 48000.0, 44100.0 })
            for (int shift = 0; shift < 3; ++shift)
            {
                const auto core = engine_test::readRawFloats (
                    scratch.file (name + "." + juce::String ((int) rateHz) + "." + juce::String (shift) + ".f32"));
                juce::AudioBuffer<float> buffer (1, core.getNumSamples() + (int) (0.05 * rateHz));
                buffer.clear();
                buffer.copyFrom (0, (int) (0.05 * rateHz), core, 0, 0, core.getNumSamples());
                const auto r = computeReverbMetrics (buffer, rateHz);
                const auto where = juce::String (rateHz) + " Hz, shift " + juce::String (shift);
                std::printf ("%-24s %6.0f Hz shift %d  T20 %.3f s (%s) | T30 %.3f s (%s)\n", name.toRawUTF8(), rateHz,
                             shift, isoT20Seconds (r), validity (r.rt20Seconds, r.rt20Problem), isoT30Seconds (r),
                             validity (r.rt30Seconds, r.rt30Problem));
                EXPECT_EQ (r.decayMethod, noise ? DecayMethod::interruptedNoise : DecayMethod::integratedImpulse)
                    << where;
                const juce::String read[] = { validity (r.rt20Seconds, r.rt20Problem),
                                              validity (r.rt30Seconds, r.rt30Problem) };
                for (int k = 0; k < 2; ++k)
                {
                    const auto which = where + (k == 0 ? " T20" : " T30");
                    if (first[k].isEmpty())
                        first[k] = read[k];
                    EXPECT_EQ (read[k], first[k]) << which;
                    if (valid[k])
                        EXPECT_EQ (read[k], "valid") << which;
                    else if (fallsFirst[k])
                        EXPECT_EQ (read[k], validity (1.0f, DecayFitProblem::fallsAtOnce)) << which;
                    else
                        EXPECT_NE (read[k], "valid") << which;
                }
                const float times[] = { isoT20Seconds (r), isoT30Seconds (r) };
                for (int k = 0; k < 2; ++k)
                    if (! noise && times[k] > 0.0f)
                        EXPECT_NEAR (times[k] / numpy[k], 1.0, 0.05) << where << (k == 0 ? " T20" : " T30");
            }
    }
}
