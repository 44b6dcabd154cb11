/*
 * Generates signals from small specifications and checks them against values worked out
 * separately: closed formulas, glibc's drand48 family, or numpy and scipy run as Python scripts.
 * Most tests change a few fields of a default specification, call generateSignal and inspect the
 * buffer, the name and the specification kept in the result. Deterministic signals are compared
 * exactly or within tiny tolerances, while noise is judged by level and spectrum. The random
 * source, number text, level gain and pink filter are also tested on their own, since the
 * generated signals depend on them. The last test checks that the results also carry their
 * analysis.
 */
#include "audio_doctor/engine/PinkNoiseFilter.h"
#include "audio_doctor/engine/SignalGenerator.h"
#include "audio_doctor/engine/TestSignalRandom.h"

#include "EngineTestSupport.h"
#include "SignalTestHelpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>

using namespace veldranix::audio_doctor;
using namespace signal_test;

namespace
{
// Only the type differs from the default specification, so tests that set nothing else rely on its
// 48 kHz, 2 s and -6 dB, which give 96000 samples and a peak near 0.501.
GeneratedSignalSpec specOf (const char* type)
{
    GeneratedSignalSpec s;
    s.type = type;
    return s;
}

// Computed in double and narrowed once, because several tests compare samples with it by exact
// equality; rounding in a different order could miss by the last bit.
const float minus6dB = (float) std::pow (10.0, -6.0 / 20.0);
} // namespace

// ---------------------------------------------------------------------------------------------
// Random source and number text

TEST (TestSignalRandom, MatchesTheDrand48FamilyFromASeededState)
{
    // glibc's seed48 sets the whole 48-bit state and mrand48 returns bits 47..16 of the next
    // state: with the state set to the seed this must equal the generators' source.
    for (int seed : { 44304, 1, 0, -5, INT_MAX, INT_MIN })
    {
        // Widening to a signed type first extends the sign, so a negative seed fills the upper
        // bits before the mask: -5 becomes 0xFFFFFFFFFFFB and not 0x0000FFFFFFFB.
        const auto state = (unsigned long long) (long long) seed & 0xFFFFFFFFFFFFull;
        // seed48 takes the lowest 16 bits first. Seed 44304 is 0xAD10, so the words are 0xAD10, 0,
        // 0.
        unsigned short words[3] = { (unsigned short) (state & 0xFFFF), (unsigned short) ((state >> 16) & 0xFFFF),
                                    (unsigned short) ((state >> 32) & 0xFFFF) };
        // This state is global to the process, so it has to be set again for each seed before the
        // first mrand48 call.
        seed48 (words);

        TestSignalRandom random (seed);
        for (int i = 0; i < 100; ++i)
        {
            // mrand48 returns a signed 32-bit value. The cast moves negative results to the upper
            // half of the unsigned range, so the quotient lies in 0..1 with 1 excluded: -1 gives
            // 4294967295 / 4294967296.
            const auto expected = (double) (std::uint32_t) mrand48() / 4294967296.0;
            ASSERT_EQ (random.next(), expected) << "seed " << seed << " draw " << i;
        }
    }
}

TEST (SignalGenerator, NumberText)
{
    // The cases pin six significant digits with trailing zeros dropped, and the change to exponent
    // form at both ends: 21600 stays plain, while 1000000 becomes 1e+06 and 0.00005 becomes 5e-05.
    const std::pair<double, const char*> cases[] = {
        { 1000.0, "1000" }, { 1234.5678, "1234.57" }, { 0.5, "0.5" },       { 20.0, "20" },       { 20000.0, "20000" },
        { 0.0, "0" },       { 1.0e6, "1e+06" },       { 0.00005, "5e-05" }, { 21600.0, "21600" }, { -3.25, "-3.25" },
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ (formatSignalNumber (value), text) << value;
}

TEST (SignalGenerator, LevelGain)
{
    EXPECT_EQ (signalLevelGain (-6.0, false), minus6dB);
    EXPECT_EQ (signalLevelGain (-6.0, true), -minus6dB);
    // -90 dB is still an audible-path gain of about 0.0000316, whereas -100 dB gives exactly zero.
    // Positive levels are held at unity, so +6 dB cannot push a signal past full scale.
    EXPECT_EQ (signalLevelGain (-90.0, false), (float) std::pow (10.0, -4.5));
    EXPECT_EQ (signalLevelGain (-100.0, false), 0.0f);
    EXPECT_EQ (signalLevelGain (6.0, false), 1.0f);
}

// ---------------------------------------------------------------------------------------------
// Dispatcher, impulse and click

TEST (SignalGenerator, DefaultSpecificationGivesTheImpulse)
{
    const auto a = generateSignal (GeneratedSignalSpec());
    EXPECT_EQ (a.name, "impulse thesis_default");
    EXPECT_EQ (a.sourcePath, "generated:impulse:thesis_default");
    EXPECT_TRUE (a.generated);
    EXPECT_EQ (a.sampleRate, 48000.0);
    ASSERT_EQ (a.buffer.getNumChannels(), 2);
    ASSERT_EQ (a.buffer.getNumSamples(), 96000);
    EXPECT_TRUE (a.stageMarkers.empty());

    // Sample 7200 is 0.15 s at 48 kHz. Every other sample must be exactly zero, so even a tiny
    // offset or residue fails.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 96000; ++i)
            ASSERT_EQ (a.buffer.getSample (c, i), i == 7200 ? minus6dB : 0.0f) << c << " " << i;

    // A literal value guards against an error shared by the generator and the minus6dB constant.
    EXPECT_NEAR (a.buffer.getSample (0, 7200), 0.501187, 1e-6);
    EXPECT_EQ (canonicalSpecJson (a.generatedSignalSpec), canonicalSpecJson (GeneratedSignalSpec()));
}

TEST (SignalGenerator, ClickDecaysOverSixteenSamples)
{
    const auto a = generateSignal (specOf ("click"));
    EXPECT_EQ (a.name, "click thesis_default");
    const auto* x = a.buffer.getReadPointer (0);
    for (int i = 0; i < a.buffer.getNumSamples(); ++i)
    {
        const int k = i - 7200;
        // The exponential is evaluated in float and then scaled, since the comparison below is
        // exact. It runs from 1 at k = 0 to about 0.0012 at k = 15, then cuts to zero instead of
        // fading on.
        const float expected = (k >= 0 && k < 16) ? std::exp (-0.45f * (float) k) * minus6dB : 0.0f;
        ASSERT_EQ (x[i], expected) << i;
    }
    EXPECT_TRUE (channelsEqual (a.buffer, 0, 1));
}

TEST (SignalGenerator, ShortImpulseClickAndBurstAreSilent)
{
    for (const char* type : { "impulse", "click", "transient_burst" })
    {
        auto s = specOf (type);
        // 0.1 s is 4800 samples, which ends before the event position at 7200. The buffer must
        // keep its requested length and stay silent, with no event moved forward to fit.
        s.seconds = 0.1;
        const auto a = generateSignal (s);
        EXPECT_EQ (a.buffer.getNumSamples(), 4800) << type;
        EXPECT_EQ (a.buffer.getMagnitude (0, a.buffer.getNumSamples()), 0.0f) << type;
    }
}

TEST (SignalGenerator, UnknownTypeGivesAnImpulseButKeepsItsName)
{
    const auto a = generateSignal (specOf ("foo"));
    // The name comes from the signal that was really made, while the stored type and the source
    // path keep the text that was asked for.
    EXPECT_EQ (a.name, "impulse thesis_default");
    EXPECT_EQ (a.generatedSignalSpec.type, "foo");
    EXPECT_EQ (a.sourcePath, "generated:foo:thesis_default");
    EXPECT_EQ (a.buffer.getSample (0, 7200), minus6dB);
    EXPECT_EQ (a.buffer.getMagnitude (0, 7200), 0.0f);
}

TEST (SignalGenerator, BasicGeneratorsAlwaysWriteTwoIdenticalChannels)
{
    for (const char* type :
         { "sine", "harmonic_series", "white_noise", "pink_noise", "impulse", "click", "transient_burst", "sweep" })
    {
        auto s = specOf (type);
        // One channel is requested on purpose: the buffer still gets two, but the stored
        // specification must go on saying 1.
        s.channels = 1;
        // Half a second is 24000 samples, long enough to include the events at 7200, so the check
        // for a non-zero magnitude holds for those types too.
        s.seconds = 0.5;
        const auto a = generateSignal (s);
        ASSERT_EQ (a.buffer.getNumChannels(), 2) << type;
        EXPECT_EQ (a.buffer.getNumSamples(), 24000) << type;
        EXPECT_TRUE (channelsEqual (a.buffer, 0, 1)) << type;
        EXPECT_GT (a.buffer.getMagnitude (0, 0, a.buffer.getNumSamples()), 0.0f) << type;
        EXPECT_EQ (a.generatedSignalSpec.channels, 1) << type;
    }
}

TEST (SignalGenerator, SampleCountTruncates)
{
    auto s = specOf ("sine");
    s.sampleRate = 44100;
    s.seconds = 0.0333; // 1468.53 samples
    // Rounding to nearest would give 1469.
    EXPECT_EQ (generateSignal (s).buffer.getNumSamples(), 1468);
}

// ---------------------------------------------------------------------------------------------
// Sine and harmonic series

TEST (SignalGenerator, SineFrequencyLevelAndName)
{
    auto s = specOf ("sine");
    s.frequencyHz = 440;
    const auto a = generateSignal (s);
    EXPECT_EQ (a.name, "sine 440 Hz");
    EXPECT_EQ (a.sourcePath, "generated:sine:thesis_default");

    const auto* x = a.buffer.getReadPointer (0);
    const int n = a.buffer.getNumSamples();
    EXPECT_NEAR (zeroCrossingFrequency (x, 0, n, 48000.0), 440.0, 0.001);
    // 440 whole cycles in the first second.
    EXPECT_NEAR (amplitudeAt (x, 0, 48000, 440.0, 48000.0), minus6dB, 1e-5);
    // A sine's RMS is its peak divided by the square root of 2, which is 3.0103 dB lower.
    EXPECT_NEAR (20.0 * std::log10 (rms (x, 0, 48000)), -6.0 - 3.0103, 0.001);
    // At 48 kHz, 11 cycles of 440 Hz take exactly 1200 samples, and one of those samples falls on
    // the quarter cycle. The sampled peak therefore reaches the true amplitude instead of falling
    // just short of it.
    EXPECT_NEAR (peak (x, 0, n), minus6dB, 1e-5);
    EXPECT_EQ (x[0], 0.0f);
}

TEST (SignalGenerator, SinePhaseAndInversion)
{
    auto s = specOf ("sine");
    s.phaseDegrees = 90;
    s.levelDb = 0;
    const auto a = generateSignal (s);
    EXPECT_NEAR (a.buffer.getSample (0, 0), 1.0f, 1e-6);

    s.invert = true;
    const auto b = generateSignal (s);
    // Inversion must be an exact negation, not merely a half-cycle phase shift, which would leave
    // rounding differences.
    for (int i = 0; i < a.buffer.getNumSamples(); ++i)
        ASSERT_EQ (b.buffer.getSample (0, i), -a.buffer.getSample (0, i)) << i;
}

TEST (SignalGenerator, LongSineKeepsItsPrecision)
{
    // 120 s of 1 kHz: the phase reaches 7.5e5 rad, where a float angle is only good to 0.06 rad.
    auto s = specOf ("sine");
    // The low rate keeps two minutes down to 960000 samples.
    s.sampleRate = 8000;
    s.seconds = 120;
    s.frequencyHz = 1000;
    s.phaseDegrees = 30;
    s.levelDb = 0;
    const auto a = generateSignal (s);
    ASSERT_EQ (a.buffer.getNumSamples(), 960000);
    double worst = 0.0;
    // Only the last second is compared, because an error that grows with the phase is largest
    // there.
    for (int i = 952000; i < 960000; ++i)
    {
        const double truth = std::sin (2.0 * juce::MathConstants<double>::pi * (1000.0 * i / 8000.0 + 30.0 / 360.0));
        worst = std::max (worst, std::abs (truth - a.buffer.getSample (0, i)));
    }
    EXPECT_LT (worst, 1e-6);
}

TEST (SignalGenerator, LevelMinus90)
{
    auto s = specOf ("sine");
    s.levelDb = -200; // normalised to -90
    s.phaseDegrees = 90;
    const auto a = generateSignal (s);
    // The level is raised to the -90 dB floor before the gain is taken, so the result is about
    // 0.0000316. Passing -200 straight to the gain function would give silence.
    EXPECT_NEAR (a.buffer.getSample (0, 0), std::pow (10.0, -4.5), 1e-9);
}

TEST (SignalGenerator, HarmonicSeriesUsesAtMost32Harmonics)
{
    auto s = specOf ("harmonic_series");
    s.frequencyHz = 100;
    s.harmonicCount = 64;
    s.harmonicRolloffDb = 0;
    s.levelDb = 0;
    // One second holds a whole number of cycles of every 100 Hz multiple, so the harmonics do not
    // leak into each other's measurements.
    s.seconds = 1;
    const auto a = generateSignal (s);
    EXPECT_EQ (a.name, "harmonic_series 100 Hz");
    // The limit of 32 applies to the synthesis only; the specification keeps the 64 that was
    // requested.
    EXPECT_EQ (a.generatedSignalSpec.harmonicCount, 64);

    const auto* x = a.buffer.getReadPointer (0);
    // Equal weights, 32 present: each harmonic has amplitude 1/32.
    for (int k : { 1, 2, 16, 32 })
        EXPECT_NEAR (amplitudeAt (x, 0, 48000, 100.0 * k, 48000.0), 1.0 / 32.0, 1e-5) << k;
    // These lie at 3300 to 6400 Hz, far below Nyquist, so their absence comes from the harmonic
    // limit and not from the frequency limit.
    for (int k : { 33, 40, 64 })
        EXPECT_LT (amplitudeAt (x, 0, 48000, 100.0 * k, 48000.0), 1e-5) << k;
}

TEST (SignalGenerator, HarmonicSeriesLeavesOutHarmonicsAboveTheLimit)
{
    // 1000 Hz at 48 kHz: harmonics 1..23 lie below 0.49 * 48000 = 23520 Hz; 24..32 are left out of
    // both the sum and the normalisation.
    auto s = specOf ("harmonic_series");
    s.frequencyHz = 1000;
    s.harmonicCount = 32;
    s.harmonicRolloffDb = 0;
    s.levelDb = 0;
    s.seconds = 1;
    const auto a = generateSignal (s);
    const auto* x = a.buffer.getReadPointer (0);
    // Dividing by all 32 requested harmonics would read 0.03125 here instead of about 0.0435.
    EXPECT_NEAR (amplitudeAt (x, 0, 48000, 1000.0, 48000.0), 1.0 / 23.0, 1e-5);
    EXPECT_NEAR (amplitudeAt (x, 0, 48000, 23000.0, 48000.0), 1.0 / 23.0, 1e-5);
    // Harmonic 24 would sit at Nyquist; 25..32 would fold back onto 23000..16000 Hz and change
    // those harmonics' amplitudes.
    EXPECT_LT (amplitudeAt (x, 0, 48000, 24000.0, 48000.0), 1e-5);
    for (int k = 16; k <= 23; ++k)
        EXPECT_NEAR (amplitudeAt (x, 0, 48000, 1000.0 * k, 48000.0), 1.0 / 23.0, 1e-5) << k;
}

TEST (SignalGenerator, HarmonicRolloffWeights)
{
    auto s = specOf ("harmonic_series");
    s.frequencyHz = 200;
    s.harmonicCount = 3;
    s.harmonicRolloffDb = 6;
    s.levelDb = 0;
    s.seconds = 1;
    const auto a = generateSignal (s);
    const auto* x = a.buffer.getReadPointer (0);
    // The rolloff counts per harmonic number, not per octave, so the third harmonic is 12 dB down.
    // The weights 1, 0.501 and 0.251 sum to 1.752, giving amplitudes of about 0.571, 0.286 and
    // 0.143.
    const double w2 = std::pow (10.0, -6.0 / 20.0), w3 = std::pow (10.0, -12.0 / 20.0);
    const double norm = 1.0 + w2 + w3;
    EXPECT_NEAR (amplitudeAt (x, 0, 48000, 200.0, 48000.0), 1.0 / norm, 1e-5);
    EXPECT_NEAR (amplitudeAt (x, 0, 48000, 400.0, 48000.0), w2 / norm, 1e-5);
    EXPECT_NEAR (amplitudeAt (x, 0, 48000, 600.0, 48000.0), w3 / norm, 1e-5);
}

// ---------------------------------------------------------------------------------------------
// Noise

TEST (SignalGenerator, WhiteNoiseIsDeterministicPerSeed)
{
    auto s = specOf ("white_noise");
    const auto a = generateSignal (s);
    const auto b = generateSignal (s);
    EXPECT_EQ (a.name, "white_noise thesis_default");
    EXPECT_TRUE (buffersEqual (a.buffer, b.buffer));

    s.seed = 1;
    const auto one = generateSignal (s);
    s.seed = 2;
    const auto two = generateSignal (s);
    // Different seeds must already differ at the first sample.
    EXPECT_NE (one.buffer.getSample (0, 0), two.buffer.getSample (0, 0));

    s.seed = -5;
    const auto negative = generateSignal (s);
    // Uniform noise at -6 dB has an RMS near 0.29, so 0.1 is a loose bound that shows a negative
    // seed still gives real noise.
    EXPECT_GT (negative.buffer.getRMSLevel (0, 0, negative.buffer.getNumSamples()), 0.1f);
}

TEST (SignalGenerator, WhiteNoiseSamplesFollowTheSeededDraws)
{
    // "noise" is accepted as another spelling and is stored as "white_noise".
    auto s = specOf ("noise");
    s.seed = -5;
    const auto a = generateSignal (s);
    EXPECT_EQ (a.generatedSignalSpec.type, "white_noise");

    // Independent: the draws from glibc's generator with the state set to the seed.
    const auto state = (unsigned long long) (long long) -5 & 0xFFFFFFFFFFFFull;
    unsigned short words[3] = { (unsigned short) (state & 0xFFFF), (unsigned short) ((state >> 16) & 0xFFFF),
                                (unsigned short) ((state >> 32) & 0xFFFF) };
    seed48 (words);
    for (int i = 0; i < 1000; ++i)
    {
        // Narrowing a double just below 1 to float can round it up to 1, so the draw is capped
        // first. It is then mapped to -1..1 and scaled: 0.75 becomes 0.5, and about 0.251 at -6
        // dB. Each draw supplies one sample, in order.
        const float r = std::min ((float) ((double) (std::uint32_t) mrand48() / 4294967296.0), 0.9999999f);
        ASSERT_EQ (a.buffer.getSample (0, i), juce::jlimit (-1.0f, 1.0f, (2.0f * r - 1.0f) * minus6dB)) << i;
    }
}

TEST (SignalGenerator, WhiteNoiseLevelAndFlatness)
{
    auto s = specOf ("white_noise");
    s.seconds = 10;
    s.levelDb = -12;
    const auto a = generateSignal (s);
    const auto* x = a.buffer.getReadPointer (0);
    const int n = a.buffer.getNumSamples();
    // Uniform in -g..g: RMS g / sqrt(3).
    const double g = std::pow (10.0, -12.0 / 20.0);
    // At -12 dB the range is about ±0.251, so the expected RMS is about 0.145.
    EXPECT_NEAR (rms (x, 0, n) / (g / std::sqrt (3.0)), 1.0, 0.01);

    // The power of noise at one frequency scatters widely from block to block, so it has to be
    // averaged before two frequencies can be compared within 1 dB.
    const double low = averagedPowerAt (x, n, 4096, 500.0, 48000.0);
    const double high = averagedPowerAt (x, n, 4096, 12000.0, 48000.0);
    EXPECT_NEAR (10.0 * std::log10 (low / high), 0.0, 1.0);
}

TEST (SignalGenerator, PinkNoiseFallsThreeDbPerOctaveAtItsLevelWithoutClipping)
{
    // numpy's Welch density of 20 s of generated pink noise: the least-squares slope over
    // third-octave bands from 40 Hz to 16 kHz and the slope of every octave between them.
    const auto script = R"PY(
import sys, numpy as np
from scipy import signal
x = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
f, p = signal.welch(x, fs=48000, nperseg=32768)
centres = 40 * 2 ** (np.arange(0, 28) / 3)
centres = centres[centres * 2 ** (1 / 6) <= 16000]
levels = np.array([10 * np.log10(np.mean(p[(f >= c * 2 ** (-1 / 6)) & (f < c * 2 ** (1 / 6))])) for c in centres])
slope = np.polyfit(np.log2(centres), levels, 1)[0]
octaves = levels[3:] - levels[:-3]
print(slope, octaves.min(), octaves.max())
)PY";

    engine_test::ScratchFolder scratch;
    for (const double levelDb : { -6.0, 0.0 })
    {
        auto s = specOf ("pink_noise");
        s.seconds = 20;
        s.levelDb = levelDb;
        const auto a = generateSignal (s);
        EXPECT_EQ (a.name, "pink_noise thesis_default");
        const auto* x = a.buffer.getReadPointer (0);
        const int n = a.buffer.getNumSamples();
        ASSERT_EQ (n, 960000);
        EXPECT_TRUE (channelsEqual (a.buffer, 0, 1));

        // The peak is the requested level, as white noise's is; nothing reaches full scale
        // below 0 dBFS and nothing is held at it (clipped) at 0 dBFS.
        const float gain = (float) std::pow (10.0, levelDb / 20.0);
        EXPECT_FLOAT_EQ ((float) peak (x, 0, n), gain) << levelDb;
        int atPeak = 0;
        for (int i = 0; i < n; ++i)
            atPeak += std::abs (x[i]) >= gain ? 1 : 0;
        // One sample defines the peak, and a second is allowed for a tie. Clipping would leave
        // many samples at this value.
        EXPECT_LE (atPeak, 2) << levelDb;

        // A change of gain moves every band by the same number of dB, so the slope is measured at
        // one level only; the 0 dB pass is there for the peak and clipping checks.
        if (levelDb < 0.0)
        {
            const auto file = scratch.file ("pink.f32");
            ASSERT_TRUE (engine_test::writeRawFloats (file, a.buffer));
            bool ok = false;
            const auto output = engine_test::runPython (script, { file.getFullPathName() }, ok);
            ASSERT_TRUE (ok) << output;
            const auto v = juce::StringArray::fromTokens (output.trim(), " ", "");
            ASSERT_EQ (v.size(), 3) << output;
            EXPECT_NEAR (v[0].getDoubleValue(), -3.0, 0.2) << output; // fitted dB per octave
            EXPECT_GE (v[1].getDoubleValue(), -3.5) << output;        // steepest octave
            EXPECT_LE (v[2].getDoubleValue(), -2.5) << output;        // flattest octave
        }
    }
}

TEST (PinkNoiseFilter, ResponseFallsThreeDbPerOctaveAtEveryRate)
{
    // The filter's impulse response, transformed by numpy: every octave from 40 Hz to 16 kHz
    // (or to 0.45 of the rate, whichever is lower) within 0.5 dB of -3 dB.
    const auto script = R"PY(
import sys, numpy as np
h = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
fs = float(sys.argv[2])
H = np.abs(np.fft.rfft(h))
f = np.fft.rfftfreq(len(h), 1 / fs)
top = min(16000, 0.45 * fs)
lows = 40 * 2 ** (np.arange(0, 200) / 12)
lows = lows[lows * 2 <= top]
level = lambda hz: 20 * np.log10(np.interp(hz, f, H))
steps = np.array([level(2 * lo) - level(lo) for lo in lows])
print(steps.min(), steps.max())
)PY";

    engine_test::ScratchFolder scratch;
    // Even at 44100 Hz, 0.45 of the rate is 19845 Hz, so the 16 kHz limit applies at each of these
    // rates.
    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 })
    {
        // Long enough for the lowest section to decay: 2^20 samples at every rate.
        PinkNoiseFilter filter (rate);
        juce::AudioBuffer<float> impulse (1, 1 << 20);
        // The filter carries state from call to call, so the single 1 and the zeros after it must
        // go through in order, and each rate needs its own filter. The recording lasts about 2.7 s
        // at 384 kHz.
        for (int i = 0; i < impulse.getNumSamples(); ++i)
            impulse.setSample (0, i, (float) filter.process (i == 0 ? 1.0 : 0.0));

        const auto file = scratch.file ("pink_ir.f32");
        ASSERT_TRUE (engine_test::writeRawFloats (file, impulse));
        bool ok = false;
        const auto output = engine_test::runPython (script, { file.getFullPathName(), juce::String (rate) }, ok);
        ASSERT_TRUE (ok) << output;
        const auto v = juce::StringArray::fromTokens (output.trim(), " ", "");
        ASSERT_EQ (v.size(), 2) << output;
        // The steps are negative, so the smallest is the steepest octave and the largest is the
        // flattest.
        EXPECT_GE (v[0].getDoubleValue(), -3.5) << rate << ": " << output;
        EXPECT_LE (v[1].getDoubleValue(), -2.5) << rate << ": " << output;
    }
}

// ---------------------------------------------------------------------------------------------
// Transient burst and sweep

TEST (SignalGenerator, TransientBurstSitsInItsWindow)
{
    const auto a = generateSignal (specOf ("transient_burst"));
    EXPECT_EQ (a.name, "transient_burst thesis_default");
    const auto* x = a.buffer.getReadPointer (0);
    // At 48 kHz the window starts at 0.15 s and lasts 0.12 s, ending before sample 12960.
    // Everything outside it must be exactly zero.
    const int start = 7200, length = 5760;
    EXPECT_EQ (peak (x, 0, start), 0.0);
    EXPECT_EQ (peak (x, start + length, a.buffer.getNumSamples() - start - length), 0.0);
    EXPECT_GT (peak (x, start, length), 0.05);
    EXPECT_LE (peak (x, start, length), minus6dB);
    EXPECT_EQ (x[start], 0.0f); // the attack starts at 0
    EXPECT_TRUE (buffersEqual (a.buffer, generateSignal (specOf ("transient_burst")).buffer));
}

TEST (SignalGenerator, SweepNameEnvelopeAndInstantaneousFrequency)
{
    auto s = specOf ("sweep");
    s.levelDb = 0;
    const auto a = generateSignal (s);
    EXPECT_EQ (a.name, "sweep 20-20000 Hz");
    const auto* x = a.buffer.getReadPointer (0);
    const int n = a.buffer.getNumSamples();
    EXPECT_EQ (x[0], 0.0f);

    // Instantaneous frequency from successive upward crossings against f1 * (f2/f1)^(t/T).
    const auto crossings = upwardCrossings (x, 0, n);
    int checked = 0;
    for (size_t i = 1; i < crossings.size(); ++i)
    {
        const double mid = 0.5 * (crossings[i] + crossings[i - 1]) / n;
        // The kept part runs from about 40 Hz to 5 kHz. Below it a single cycle spans too much of
        // the sweep, and above it a cycle has fewer than ten samples, which makes the crossing
        // times coarse. It also stays clear of both fades.
        if (mid < 0.1 || mid > 0.8)
            continue;
        const double measured = 48000.0 / (crossings[i] - crossings[i - 1]);
        const double expected = 20.0 * std::pow (1000.0, mid);
        ASSERT_NEAR (measured / expected, 1.0, 0.01) << "at F = " << mid;
        ++checked;
    }
    // Without this count the test would pass if no crossings were found. About 1440 cycles are
    // expected in the kept range.
    EXPECT_GT (checked, 1000);
}

TEST (SignalGenerator, SweepEnvelopeReachesFullLevelAtFivePercent)
{
    auto s = specOf ("sweep");
    // The frequency is almost constant, so a short window's peak shows the envelope alone. One
    // cycle at 2000 Hz is 24 samples, the length of the first window, which is centred on sample
    // 1200, or F = 0.025.
    s.startHz = 2000;
    s.endHz = 2001;
    s.levelDb = 0;
    s.seconds = 1;
    const auto a = generateSignal (s);
    const auto* x = a.buffer.getReadPointer (0);
    // Around F = 0.025 the envelope is 0.5; from F = 0.05 to 0.95 it is 1.
    EXPECT_NEAR (peak (x, 1188, 24), 0.5, 0.02);
    EXPECT_NEAR (peak (x, 2400, 100), 1.0, 0.001);
    EXPECT_NEAR (peak (x, 24000, 100), 1.0, 0.001);
    // The first 480 samples end at F = 0.01, where a linear rise over 0.05 has reached 0.2. The
    // last 480 mirror this.
    EXPECT_LT (peak (x, 0, 480), 0.2 + 1e-6);
    EXPECT_LT (peak (x, 47520, 480), 0.2 + 1e-6);
}

TEST (SignalGenerator, GeneratedAssetsAreAnalysed)
{
    for (const char* type : { "sine", "pink_noise", "tail_decay", "cst_event" })
    {
        auto s = specOf (type);
        s.channels = 1;
        s.levelDb = -12;
        const auto a = generateSignal (s);
        EXPECT_EQ (a.stats.sampleRate, 48000.0) << type;
        // Compared with the buffer and not with the requested 1, because the basic generators
        // write two channels regardless.
        EXPECT_EQ (a.stats.channels, a.buffer.getNumChannels()) << type;
        EXPECT_EQ (a.stats.samples, (juce::int64) a.buffer.getNumSamples()) << type;
        EXPECT_FALSE (a.spectrum.empty()) << type;
        EXPECT_FALSE (a.rmsEnvelope.empty()) << type;
        EXPECT_GT (a.stats.peakDb, -60.0f) << type;
    }

    auto s = specOf ("sine");
    s.levelDb = -12;
    const auto sine = generateSignal (s);
    // The analysis must agree with the requested level, with the RMS 3.0103 dB below the peak as
    // for any full-cycle sine.
    EXPECT_NEAR (sine.stats.peakDb, -12.0, 0.01);
    EXPECT_NEAR (sine.stats.rmsDb, -12.0 - 3.0103, 0.01);
}
