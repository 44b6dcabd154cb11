#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/AudioFileIO.h"
#include "audio_doctor/engine/DryWetComparison.h"
#include "audio_doctor/engine/MonoAnalysis.h"
#include "audio_doctor/engine/MonoSignal.h"
#include "audio_doctor/engine/SpectrumAnalysis.h"

#include "EngineTestSupport.h"
#include "RenderSpectrumTruth.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace veldranix::audio_doctor;

namespace
{
const SpectrumPeak& loudest (const std::vector<SpectrumPeak>& peaks)
{
    return *std::max_element (peaks.begin(), peaks.end(), [] (const auto& a, const auto& b) { return a.dB < b.dB; });
}
} // namespace

TEST (Spectrum, GridAndLevelScale)
{
    // A sine exactly on bin 64 of the 16384-point transform: its magnitude after the
    // sum-normalised Hann window is A * N / 2, so the curve peaks at 20 log10 (A / 2) + 54 dB.
    const double rate = 48000.0;
    const double hz = 64.0 * rate / 16384.0; // 187.5 Hz
    const auto buffer = engine_test::sine (2, 48000 * 2, rate, hz, 0.5f);
    const auto spectrum = computeAverageSpectrum (buffer, rate, 14);
    ASSERT_EQ (spectrum.size(), 2200u);
    EXPECT_NEAR (spectrum.front().x, 20.0f, 1.0e-3f);
    EXPECT_NEAR (spectrum.back().x, 20000.0f, 0.05f);
    for (size_t i = 1; i < spectrum.size(); ++i)
        ASSERT_GT (spectrum[i].x, spectrum[i - 1].x);

    float top = -1000.0f, topHz = 0.0f;
    for (const auto& p : spectrum)
        if (p.y > top)
        {
            top = p.y;
            topHz = p.x;
        }
    const float expected = 20.0f * std::log10 (0.25f) + 54.0f; // 41.94 dB
    EXPECT_LE (top, expected + 0.01f);
    EXPECT_GE (top, expected - 1.5f); // the nearest grid point lies within 0.2 bin of the peak
    EXPECT_NEAR (topHz, hz, hz * 0.004);

    // Far from the tone the Hann sidelobes are far down.
    EXPECT_LT (spectrum[2000].y, top - 80.0f);
}

TEST (Spectrum, SineGivesOnePeakOnItsFundamental)
{
    const auto buffer = engine_test::sine (2, 48000 * 2, 48000.0, 1000.0, 0.5f);
    const auto spectrum = computeAverageSpectrum (buffer, 48000.0, 14);
    const auto peaks = findSpectrumPeaks (spectrum);
    ASSERT_FALSE (peaks.empty());
    const auto& top = loudest (peaks);
    EXPECT_NEAR (top.frequencyHz, 1000.0f, 5.0f);
    EXPECT_EQ (top.harmonicNumber, 1);
    EXPECT_TRUE (top.nearHarmonic);
    EXPECT_NEAR (estimateFundamental (peaks), 1000.0f, 5.0f);
    for (const auto& p : peaks)
    {
        if (&p != &top)
        {
            EXPECT_LT (p.dB, top.dB - 40.0f);
        }
    }
    for (size_t i = 1; i < peaks.size(); ++i)
        EXPECT_GT (peaks[i].frequencyHz, peaks[i - 1].frequencyHz);
}

TEST (Spectrum, HarmonicSeriesIsLabelledFromItsFundamental)
{
    const double rate = 48000.0, f0 = 220.0;
    juce::AudioBuffer<float> buffer (2, 48000 * 2);
    buffer.clear();
    for (int h = 1; h <= 24; ++h)
    {
        const auto partial = engine_test::sine (2, buffer.getNumSamples(), rate, f0 * h, 0.4f / static_cast<float> (h));
        for (int ch = 0; ch < 2; ++ch)
            buffer.addFrom (ch, 0, partial, ch, 0, buffer.getNumSamples());
    }

    Asset asset;
    asset.buffer = buffer;
    asset.analyse();
    ASSERT_FALSE (asset.spectrumPeaks.empty());
    EXPECT_NEAR (estimateFundamental (asset.spectrumPeaks), f0, 1.0);
    ASSERT_LE (asset.harmonicPeaks.size(), 18u);
    ASSERT_GE (asset.harmonicPeaks.size(), 10u);
    for (size_t i = 0; i < asset.harmonicPeaks.size(); ++i)
    {
        const auto& p = asset.harmonicPeaks[i];
        EXPECT_EQ (p.harmonicNumber, static_cast<int> (i) + 1);
        EXPECT_NEAR (p.frequencyHz, f0 * p.harmonicNumber, f0 * p.harmonicNumber * 0.004);
        EXPECT_LT (std::abs (p.deltaCents), 6.0f);
        EXPECT_TRUE (p.nearHarmonic);
    }
}

// A short file is read in the transform a long one is (one that lasts as long at every rate): 5000 samples of noise
// read the same curve alone and with a second of silence after them, and the transform asked for is the one used.
TEST (Spectrum, ShortAudioReadsInTheTransformOfALongOne)
{
    const auto fiveThousand = engine_test::noise (1, 5000, 0.5f);
    auto padded = fiveThousand;
    padded.setSize (1, 5000 + 48000, true, true);
    const auto viaFourteen = computeAverageSpectrum (fiveThousand, 48000.0, 14);
    const auto paddedViaFourteen = computeAverageSpectrum (padded, 48000.0, 14);
    const auto viaTwelve = computeAverageSpectrum (fiveThousand, 48000.0, 12);
    ASSERT_EQ (viaFourteen.size(), 2200u);
    bool differsFromTwelve = false;
    for (size_t i = 0; i < viaFourteen.size(); ++i)
    {
        ASSERT_EQ (viaFourteen[i].y, paddedViaFourteen[i].y);
        differsFromTwelve = differsFromTwelve || viaFourteen[i].y != viaTwelve[i].y;
    }
    EXPECT_TRUE (differsFromTwelve);
    EXPECT_EQ (mono::averageSpectrumBins (MonoSignal (fiveThousand), 48000.0, 14).fftSize, 16384);
    EXPECT_EQ (mono::averageSpectrumBins (MonoSignal (fiveThousand), 44100.0, 14).fftSize, 16384);
    EXPECT_EQ (mono::averageSpectrumBins (MonoSignal (fiveThousand), 96000.0, 14).fftSize, 32768);

    EXPECT_TRUE (computeAverageSpectrum (engine_test::noise (2, 1024, 0.5f), 48000.0, 10).size() == 2200u);
    EXPECT_TRUE (computeAverageSpectrum (engine_test::noise (2, 48000, 0.5f), 0.0, 14).empty());

    // So is a file of any length, down to a millisecond and a single sample: alone it reads what it reads with silence
    // after it (the curve, its peaks and its harmonic peaks). A file without a sample has no spectrum.
    for (const int samples : { 1, 48, 441, 2047 })
    {
        Asset alone, withSilence;
        alone.buffer = engine_test::noise (2, samples, 0.5f);
        withSilence.buffer = alone.buffer;
        withSilence.buffer.setSize (2, samples + 48000, true, true);
        for (auto* a : { &alone, &withSilence })
        {
            a->sampleRate = 48000.0;
            a->analyseSpectrum();
        }
        ASSERT_EQ (alone.spectrum.size(), 2200u) << samples;
        ASSERT_EQ (withSilence.spectrum.size(), 2200u) << samples;
        for (size_t i = 0; i < alone.spectrum.size(); ++i)
            ASSERT_EQ (alone.spectrum[i].y, withSilence.spectrum[i].y) << samples << " samples, point " << i;
        EXPECT_EQ (alone.spectrumPeaks.empty(), samples == 1) << samples; // a single sample's spectrum is flat
        ASSERT_EQ (alone.spectrumPeaks.size(), withSilence.spectrumPeaks.size()) << samples;
        for (size_t i = 0; i < alone.spectrumPeaks.size(); ++i)
        {
            EXPECT_EQ (alone.spectrumPeaks[i].frequencyHz, withSilence.spectrumPeaks[i].frequencyHz) << samples;
            EXPECT_EQ (alone.spectrumPeaks[i].dB, withSilence.spectrumPeaks[i].dB) << samples;
        }
        EXPECT_EQ (alone.harmonicPeaks.size(), withSilence.harmonicPeaks.size()) << samples;
        EXPECT_EQ (alone.spectrumBandsDb, withSilence.spectrumBandsDb) << samples;
    }
    Asset none;
    none.sampleRate = 48000.0;
    none.buffer.setSize (2, 0);
    none.analyseSpectrum();
    EXPECT_TRUE (none.spectrum.empty());
    EXPECT_TRUE (none.spectrumPeaks.empty());
    EXPECT_TRUE (none.harmonicPeaks.empty());

    // A silent buffer of any length reads -66 dB everywhere (zero magnitude at the -120 floor, plus 54).
    for (const int samples : { 48, 4096 })
    {
        juce::AudioBuffer<float> silent (1, samples);
        silent.clear();
        const auto curve = computeAverageSpectrum (silent, 48000.0, 14);
        ASSERT_EQ (curve.size(), 2200u) << samples;
        for (const auto& p : curve)
            ASSERT_FLOAT_EQ (p.y, -66.0f) << samples;
    }
}

TEST (Spectrum, PeaksCloserThanThirtyTwoCentsMerge)
{
    std::vector<CurvePoint> curve;
    for (int i = 0; i < 2200; ++i)
    {
        const float f =
            std::pow (10.0f, std::log10 (20.0f) + i * (std::log10 (20000.0f) - std::log10 (20.0f)) / 2199.0f);
        curve.push_back ({ f, -60.0f });
    }
    // Grid steps are about 5.45 cents: points 1000 and 1004 lie about 22 cents apart.
    curve[1000].y = -20.0f;
    curve[1004].y = -25.0f;
    curve[1500].y = -30.0f;
    const auto peaks = findSpectrumPeaks (curve);
    ASSERT_EQ (peaks.size(), 2u);
    EXPECT_EQ (peaks[0].frequencyHz, curve[1000].x);
    EXPECT_EQ (peaks[1].frequencyHz, curve[1500].x);

    EXPECT_TRUE (
        findSpectrumPeaks ({ { 100.0f, 0.0f }, { 200.0f, 0.0f }, { 300.0f, 0.0f }, { 400.0f, 0.0f } }).empty());
}

TEST (Spectrum, FundamentalFallbacks)
{
    EXPECT_EQ (estimateFundamental ({}), 0.0f);

    auto peak = [] (float hz, float db)
    {
        SpectrumPeak p;
        p.frequencyHz = hz;
        p.dB = db;
        return p;
    };
    // Nothing between 40 and 1200 Hz within 42 dB of the loudest: the first (lowest) peak.
    EXPECT_EQ (estimateFundamental ({ peak (100.0f, -50.0f), peak (2000.0f, 0.0f), peak (4000.0f, -3.0f) }), 100.0f);
    EXPECT_EQ (estimateFundamental ({ peak (1500.0f, 0.0f), peak (3000.0f, -3.0f) }), 1500.0f);

    const auto selected = selectHarmonicPeaks ({});
    EXPECT_TRUE (selected.empty());

    // One peak per harmonic number, the loudest; at most 18, ascending.
    std::vector<SpectrumPeak> labelled;
    for (int h = 30; h >= 1; --h)
    {
        auto p = peak (100.0f * h, -static_cast<float> (h));
        p.harmonicNumber = h;
        p.nearHarmonic = true;
        labelled.push_back (p);
        auto quieter = p;
        quieter.dB -= 1.0f;
        labelled.push_back (quieter);
    }
    labelled.back().nearHarmonic = false;
    const auto chosen = selectHarmonicPeaks (labelled);
    ASSERT_EQ (chosen.size(), 18u);
    for (size_t i = 0; i < chosen.size(); ++i)
    {
        EXPECT_EQ (chosen[i].harmonicNumber, static_cast<int> (i) + 1);
        EXPECT_EQ (chosen[i].dB, -static_cast<float> (i + 1));
    }
}

TEST (Spectrum, PeaksOfSteadyTonesReadTheirTrueLevelAndFrequency)
{
    // 10 s of partials at known levels. Closed form: a sine of amplitude A reads
    // 20 log10 (A / 2) + 54 on the spectrum's scale (Hann window summing to N, magnitude / N).
    struct Case
    {
        double f0;
        double rate;
        std::vector<double> levelsDb;
    };
    const Case cases[] = {
        { 997.0, 48000.0, { -6.0, -12.0, -18.0, -24.0, -30.0 } },   // harmonics up to 4985 Hz
        { 2731.3, 44100.0, { -10.0, -16.0, -22.0, -28.0, -34.0 } }, // up to 13.7 kHz
        { 997.0, 96000.0, { -3.0 } },                               // a lone tone
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.f0);
        const int n = static_cast<int> (10.0 * c.rate);
        Asset asset;
        asset.sampleRate = c.rate;
        asset.buffer.setSize (2, n);
        for (int i = 0; i < n; ++i)
        {
            double v = 0.0;
            for (size_t k = 0; k < c.levelsDb.size(); ++k)
                v += std::pow (10.0, c.levelsDb[k] / 20.0)
                     * std::sin (2.0 * juce::MathConstants<double>::pi * c.f0 * (double) (k + 1) * i / c.rate
                                 + 0.7 * (double) k);
            asset.buffer.setSample (0, i, static_cast<float> (v));
            asset.buffer.setSample (1, i, static_cast<float> (v));
        }
        asset.analyse();

        EXPECT_NEAR (estimateFundamental (asset.spectrumPeaks), c.f0, 0.1);
        ASSERT_EQ (asset.harmonicPeaks.size(), c.levelsDb.size());
        for (size_t k = 0; k < c.levelsDb.size(); ++k)
        {
            const auto& p = asset.harmonicPeaks[k];
            const double expectedDb = 20.0 * std::log10 (std::pow (10.0, c.levelsDb[k] / 20.0) / 2.0) + 54.0;
            EXPECT_EQ (p.harmonicNumber, static_cast<int> (k) + 1);
            EXPECT_NEAR (p.frequencyHz, c.f0 * (double) (k + 1), 0.1) << "harmonic " << k + 1;
            EXPECT_NEAR (p.dB, expectedDb, 0.1) << "harmonic " << k + 1;
            EXPECT_NEAR (p.dB - asset.harmonicPeaks[0].dB, c.levelsDb[k] - c.levelsDb[0], 0.1) << "harmonic " << k + 1;
        }

        // The displayed curve stays smoothed: at the highest partial it reads below the peak.
        const auto& last = asset.harmonicPeaks.back();
        float curveTop = -200.0f;
        for (const auto& point : asset.spectrum)
            if (std::abs (point.x - last.frequencyHz) < 0.01f * last.frequencyHz)
                curveTop = std::max (curveTop, point.y);
        EXPECT_LE (curveTop, last.dB + 0.01f);
    }
}

namespace
{
/** Mean of the curve's dB over [lowHz, highHz]. */
double meanDb (const std::vector<CurvePoint>& curve, float lowHz, float highHz)
{
    double sum = 0.0;
    int count = 0;
    for (const auto& p : curve)
        if (p.x >= lowHz && p.x <= highHz)
        {
            sum += p.y;
            ++count;
        }
    return count > 0 ? sum / count : std::nan ("");
}

/** Mean over 100 Hz - 10 kHz of b's curve minus a's, in dB. */
double meanDifferenceDb (const Asset& a, const Asset& b)
{
    double sum = 0.0;
    int count = 0;
    for (size_t i = 0; i < a.spectrum.size() && i < b.spectrum.size(); ++i)
        if (a.spectrum[i].x >= 100.0f && a.spectrum[i].x <= 10000.0f)
        {
            sum += b.spectrum[i].y - a.spectrum[i].y;
            ++count;
        }
    return count > 0 ? sum / count : std::nan ("");
}
} // namespace

// A comparison must not invent a level change: a pure delay (sox's delay) with a silent tail of any length overlays
// its dry, and silence before and after a sound leaves every point of its spectrum where it was.
TEST (Spectrum, SilenceAroundTheSoundChangesNoLevel)
{
    engine_test::ScratchFolder scratch;
    const juce::StringArray pink { "-n", "-r", "48000", "-c", "1" };
    const auto dry = engine_test::soxAsset (scratch, "dry.wav", pink, { "synth", "2", "pinknoise", "vol", "0.5" });
    ASSERT_EQ (dry.spectrum.size(), 2200u);

    for (const auto* tail : { "0.3", "1", "5" })
    {
        SCOPED_TRACE (tail);
        const auto wet = engine_test::soxAsset (scratch, juce::String ("wet_") + tail + ".wav",
                                                { scratch.file ("dry.wav").getFullPathName() },
                                                { "delay", "0.02", "pad", "0", tail });
        ASSERT_EQ (wet.spectrum.size(), 2200u);
        EXPECT_NEAR (meanDifferenceDb (dry, wet), 0.0, 0.5);
    }

    const auto padded = engine_test::soxAsset (scratch, "padded.wav", { scratch.file ("dry.wav").getFullPathName() },
                                               { "pad", "1.5", "3" });
    ASSERT_EQ (padded.spectrum.size(), dry.spectrum.size());
    for (size_t i = 0; i < dry.spectrum.size(); ++i)
        ASSERT_NEAR (padded.spectrum[i].y, dry.spectrum[i].y, 1.0e-3f) << dry.spectrum[i].x << " Hz";
    ASSERT_EQ (padded.spectrumPeaks.size(), dry.spectrumPeaks.size());

    // a short sound in a long file: a 0.2 s 1 kHz tone at -6 dBFS reads its level, not one diluted by the silence
    const auto burst = engine_test::soxAsset (scratch, "burst.wav", pink,
                                              { "synth", "0.2", "sine", "1000", "vol", "0.5", "pad", "0.5", "4" });
    ASSERT_FALSE (burst.harmonicPeaks.empty());
    EXPECT_NEAR (burst.harmonicPeaks.front().dB, 20.0f * std::log10 (0.25f) + 54.0f, 0.5f);
}

// The end of the audio is analysed: a 2 s exponential sweep from 20 Hz to 20 kHz spends its last 70 ms above
// 16 kHz. Its level there keeps to what numpy's transform of the whole sweep says relative to 8-10 kHz.
TEST (Spectrum, TheLastSamplesOfTheAudioAreAnalysed)
{
    engine_test::ScratchFolder scratch;
    const auto sweep = engine_test::soxAsset (scratch, "sweep.wav", { "-n", "-r", "48000", "-c", "1" },
                                              { "synth", "2", "sine", "20/20000", "vol", "0.5" });
    ASSERT_EQ (sweep.spectrum.size(), 2200u);
    const auto mid = meanDb (sweep.spectrum, 8000.0f, 10000.0f);
    const auto top = meanDb (sweep.spectrum, 16000.0f, 19000.0f);
    EXPECT_NEAR (top, mid, 6.0);

    ASSERT_TRUE (engine_test::writeRawFloats (scratch.file ("sweep.f32"), sweep.buffer));
    bool ok = false;
    const auto reference = engine_test::runPython (R"PY(
import sys, numpy as np
x = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
m = np.abs(np.fft.rfft(x))
f = np.fft.rfftfreq(len(x), 1 / 48000.0)
band = lambda lo, hi: np.mean(20 * np.log10(m[(f >= lo) & (f <= hi)]))
print('%.3f' % (band(16000, 19000) - band(8000, 10000)))
)PY",
                                                   { scratch.file ("sweep.f32").getFullPathName() }, ok);
    ASSERT_TRUE (ok) << reference;
    EXPECT_NEAR (top - mid, reference.trim().getDoubleValue(), 2.0) << "numpy: " << reference;
}

namespace
{
/** A file made from samples (mono, 48 kHz) in the given sox output format, loaded and analysed. */
Asset fileAsset (const engine_test::ScratchFolder& scratch, const juce::String& name,
                 const juce::AudioBuffer<float>& samples, const juce::StringArray& format)
{
    const auto raw = scratch.file (name + ".f32");
    EXPECT_TRUE (engine_test::writeRawFloats (raw, samples));
    juce::StringArray arguments { "sox", "-R", "-t", "f32", "-r", "48000", "-c", "1", raw.getFullPathName() };
    arguments.addArray (format);
    arguments.add (scratch.file (name).getFullPathName());
    bool ok = false;
    const auto output = engine_test::run (arguments, ok);
    EXPECT_TRUE (ok) << output;
    Asset asset;
    juce::String error;
    EXPECT_TRUE (loadAudioFileAsset (scratch.file (name), asset, error)) << error;
    return asset;
}

/** A click as a user measures a reverb with: 0.5 at 0.1 s in 2 s of 24-bit WAV. */
Asset impulseDry (const engine_test::ScratchFolder& scratch)
{
    juce::AudioBuffer<float> samples (1, 96000);
    samples.clear();
    samples.setSample (0, 4800, 0.5f);
    return fileAsset (scratch, "impulse.wav", samples, { "-b", "24" });
}

/** A sox render of the dry file, loaded as any file is. */
Asset soxRender (const engine_test::ScratchFolder& scratch, const Asset& dry, const juce::String& name,
                 const juce::StringArray& format, const juce::StringArray& effects)
{
    juce::StringArray arguments { "sox", "-R", dry.sourcePath };
    arguments.addArray (format);
    arguments.add (scratch.file (name).getFullPathName());
    arguments.addArray (effects);
    bool ok = false;
    const auto output = engine_test::run (arguments, ok);
    EXPECT_TRUE (ok) << output;
    Asset wet;
    juce::String error;
    EXPECT_TRUE (loadAudioFileAsset (scratch.file (name), wet, error)) << error;
    return wet;
}

/** The largest difference between two curves at any point, in dB. */
double largestDifferenceDb (const Asset& a, const Asset& b)
{
    double largest = 0.0;
    EXPECT_EQ (a.spectrum.size(), b.spectrum.size());
    for (size_t i = 0; i < a.spectrum.size() && i < b.spectrum.size(); ++i)
        largest = std::max (largest, (double) std::abs (a.spectrum[i].y - b.spectrum[i].y));
    return largest;
}

/** A copy of the asset's audio followed by seconds of white noise at -100 dBFS RMS (a float tail). */
Asset withFloatTail (const Asset& source, double seconds)
{
    Asset wet;
    wet.sampleRate = source.sampleRate;
    const int length = source.buffer.getNumSamples();
    const int tail = (int) (seconds * source.sampleRate);
    wet.buffer.setSize (source.buffer.getNumChannels(), length + tail);
    juce::Random random (7);
    const float amplitude = 1.0e-5f * std::sqrt (3.0f); // uniform noise of RMS 1e-5
    for (int ch = 0; ch < wet.buffer.getNumChannels(); ++ch)
    {
        wet.buffer.copyFrom (ch, 0, source.buffer, ch, 0, length);
        for (int i = length; i < length + tail; ++i)
            wet.buffer.setSample (ch, i, amplitude * (random.nextFloat() * 2.0f - 1.0f));
    }
    return wet;
}
} // namespace

// A WET is measured over the span in which the DRY it was rendered from sounds: an impulse through a reverb or an
// equaliser reads what numpy's transforms of the whole files say (the energy ratio per octave band, the gain at
// 100 Hz, 1 kHz and 10 kHz), however long the render's tail.
TEST (Spectrum, RendersOfAnImpulseReadTheirGainAgainstTheDry)
{
    engine_test::ScratchFolder scratch;
    const auto dry = impulseDry (scratch);
    ASSERT_EQ (dry.spectrum.size(), 2200u);
    const juce::StringArray floats { "-e", "floating-point", "-b", "32" };

    struct Case
    {
        const char* name;
        juce::StringArray format, effects;
        bool filter; // compared at single frequencies, else per octave band
    };
    const Case cases[] = {
        { "reverb.wav", floats, { "pad", "0", "1", "reverb", "50", "50", "100" }, false },
        { "eq.wav", { "-b", "24" }, { "equalizer", "1000", "1q", "12", "pad", "0", "1" }, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto wet = soxRender (scratch, dry, c.name, c.format, c.effects);
        ASSERT_EQ (wet.spectrum.size(), 2200u);
        engine_test::expectRenderTruth (dry, wet, c.filter);
    }
}

// Against its DRY, a pure delay (sox) overlays it within 0.1 dB at every point, and a float tail at -100 dBFS of any
// length changes no point by 0.1 dB: for an impulse and for two seconds of pink noise.
TEST (Spectrum, ARenderAgainstItsDryIgnoresDelayAndFloatTails)
{
    engine_test::ScratchFolder scratch;
    const auto impulse = impulseDry (scratch);
    const auto pink = engine_test::soxAsset (scratch, "pink.wav", { "-n", "-r", "48000", "-c", "1" },
                                             { "synth", "2", "pinknoise", "vol", "0.5" });

    for (const auto* dry : { &impulse, &pink })
    {
        SCOPED_TRACE (dry->sourcePath.toStdString());
        ASSERT_EQ (dry->spectrum.size(), 2200u);

        for (const auto* delay : { "0.02", "0.5" })
        {
            const auto delayed =
                soxRender (scratch, *dry, juce::String ("delayed_") + delay + ".wav",
                           { "-e", "floating-point", "-b", "32" }, { "delay", delay, "pad", "0", "1" });
            EXPECT_LT (largestDifferenceDb (*dry, delayed), 0.1) << "delay " << delay;
        }

        for (double seconds : { 0.5, 10.0, 60.0 })
        {
            auto wet = withFloatTail (*dry, seconds);
            wet.analyse();
            ASSERT_EQ (wet.spectrum.size(), 2200u);
            EXPECT_LT (largestDifferenceDb (*dry, wet), 0.1) << seconds << " s of float tail";
        }
    }
}

// Two unrelated steady sources at the same level, of 10 s and of 60 s, overlay within 0.5 dB in every octave band,
// less what the two noises themselves differ in the band (numpy's mean power of each mono mix in the octave: in the
// lowest octaves, which hold few bins, two noises of 10 s differ by some tenths of a dB).
TEST (Spectrum, SteadySourcesOfDifferentLengthsOverlay)
{
    Asset shortNoise, longNoise;
    shortNoise.buffer = engine_test::noise (2, 10 * 48000, 0.25f, 11);
    longNoise.buffer = engine_test::noise (2, 60 * 48000, 0.25f, 12);
    shortNoise.analyse();
    longNoise.analyse();

    engine_test::ScratchFolder scratch;
    ASSERT_TRUE (engine_test::writeRawFloats (scratch.file ("short.f32"), mixToMono (shortNoise.buffer)));
    ASSERT_TRUE (engine_test::writeRawFloats (scratch.file ("long.f32"), mixToMono (longNoise.buffer)));
    bool ok = false;
    const auto text = engine_test::runPython (
        R"PY(
import sys, numpy as np
def bands(name):
    x = np.fromfile(name, dtype=np.float32).astype(np.float64)
    P = np.abs(np.fft.rfft(x)) ** 2 / len(x); f = np.fft.rfftfreq(len(x), 1 / 48000.0)
    return np.array([10 * np.log10(np.mean(P[(f >= lo) & (f < 2 * lo)])) for lo in (31.5, 63, 125, 250, 500, 1000, 2000, 4000, 8000)])
print(' '.join('%.4f' % d for d in bands(sys.argv[2]) - bands(sys.argv[1])))
)PY",
        { scratch.file ("short.f32").getFullPathName(), scratch.file ("long.f32").getFullPathName() }, ok);
    ASSERT_TRUE (ok) << text;
    const auto differences = juce::StringArray::fromTokens (text.trim(), " ", "");
    ASSERT_EQ (differences.size(), 9) << text;
    int i = 0;
    for (double band : { 31.5, 63.0, 125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0 })
        EXPECT_NEAR (engine_test::curveBandEnergyDb (shortNoise, longNoise, band), differences[i++].getDoubleValue(),
                     0.5)
            << band << " Hz band";
}

namespace
{
/** A strong 176 Hz tone with four weaker partials at 1.41, 1.82, 2.23 and 2.64 times it (5.5 dB apart): no series. */
Asset inharmonicPartials()
{
    Asset asset;
    asset.buffer.setSize (2, 2 * 48000);
    asset.buffer.clear();
    for (int p = 0; p < 5; ++p)
    {
        const auto partial = engine_test::sine (2, 2 * 48000, 48000.0, 176.0 * (1.0 + 0.41 * p),
                                                0.3f * std::pow (10.0f, -5.5f * (float) p / 20.0f));
        for (int ch = 0; ch < 2; ++ch)
            asset.buffer.addFrom (ch, 0, partial, ch, 0, partial.getNumSamples());
    }
    asset.analyse();
    return asset;
}
} // namespace

// Harmonics are labelled only where the peaks form a harmonic series: noise-like sources (white and pink noise, a
// reverberation impulse response rendered by sox, its reverberation alone, an impulse through an EQ bell) and a tone
// with inharmonic partials get no harmonic labels at all;
// a sine, a sawtooth and a harmonic series under pink noise 30 dB down keep theirs, within 38 cents of n x f0.
TEST (Spectrum, OnlyAHarmonicSeriesGetsHarmonicLabels)
{
    engine_test::ScratchFolder scratch;
    const juce::StringArray mono { "-n", "-r", "48000", "-c", "1" };
    const auto dry = impulseDry (scratch);

    struct Case
    {
        const char* name;
        Asset asset;
        double f0; // 0: noise-like, no labels
    };
    const Case cases[] = {
        { "white", engine_test::soxAsset (scratch, "white.wav", mono, { "synth", "2", "whitenoise", "vol", "0.5" }),
          0.0 },
        { "pink", engine_test::soxAsset (scratch, "pink.wav", mono, { "synth", "2", "pinknoise", "vol", "0.5" }), 0.0 },
        { "sox reverb",
          soxRender (scratch, dry, "reverb.wav", { "-e", "floating-point", "-b", "32" },
                     { "pad", "0", "1", "reverb", "-w", "50", "50", "100" }),
          0.0 },
        { "sine", engine_test::soxAsset (scratch, "sine.wav", mono, { "synth", "2", "sine", "440", "vol", "0.5" }),
          440.0 },
        { "sawtooth",
          engine_test::soxAsset (scratch, "saw.wav", mono, { "synth", "2", "sawtooth", "220", "vol", "0.5" }), 220.0 },
        { "inharmonic partials", inharmonicPartials(), 0.0 },
        // one broad peak of a non-periodic sound: a filter's bell on an impulse is no harmonic
        { "impulse through a 1 kHz bell",
          soxRender (scratch, dry, "bell1k.wav", { "-e", "floating-point", "-b", "32" },
                     { "equalizer", "1000", "20q", "+12" }),
          0.0 },
        { "impulse through a 500 Hz bell",
          soxRender (scratch, dry, "bell500.wav", { "-e", "floating-point", "-b", "32" },
                     { "equalizer", "500", "10q", "+12" }),
          0.0 },
        { "sine through a 1 kHz bell",
          engine_test::soxAsset (scratch, "sinebell.wav", mono,
                                 { "synth", "2", "sine", "1000", "vol", "0.25", "equalizer", "1000", "1q", "+12" }),
          1000.0 },
        { "series in noise",
          engine_test::soxAsset (scratch, "noisy.wav",
                                 { "-m", "-v", "1", scratch.file ("saw.wav").getFullPathName(), "-v", "0.03",
                                   scratch.file ("pink.wav").getFullPathName() },
                                 {}),
          220.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_FALSE (c.asset.spectrumPeaks.empty());
        if (c.f0 <= 0.0)
        {
            EXPECT_TRUE (c.asset.harmonicPeaks.empty())
                << "H1 at " << c.asset.harmonicPeaks.front().frequencyHz << " Hz";
            for (const auto& p : c.asset.spectrumPeaks)
                EXPECT_TRUE (p.harmonicNumber == 0 && ! p.nearHarmonic && p.expectedHz == 0.0f)
                    << p.frequencyHz << " Hz";
            continue;
        }
        ASSERT_FALSE (c.asset.harmonicPeaks.empty());
        EXPECT_EQ (c.asset.harmonicPeaks.front().harmonicNumber, 1);
        EXPECT_NEAR (c.asset.harmonicPeaks.front().frequencyHz, c.f0, c.f0 * 0.01);
        for (const auto& p : c.asset.harmonicPeaks)
            EXPECT_LE (std::abs (1200.0 * std::log2 (p.frequencyHz / (c.f0 * p.harmonicNumber))), 38.0)
                << p.frequencyHz;
    }
}

TEST (Spectrum, EveryPeakReadsTheLevelOfTheCurveItIsMarkedOn)
{
    // Noise through a resonance (a peaking filter of +12 dB, Q 4 at 1 kHz) and a sine over noise, from 300 samples
    // to 2 s in a file of 2 s: a peak stands where the curve has its top, at the level the curve reads there (a tone's
    // point reads its true peak), never above or below the curve it is drawn on, at any length.
    const double rate = 48000.0;
    const double w0 = 2.0 * juce::MathConstants<double>::pi * 1000.0 / rate, alpha = std::sin (w0) / 8.0;
    const double a = std::pow (10.0, 12.0 / 40.0);
    const double b0 = 1.0 + alpha * a, b1 = -2.0 * std::cos (w0), b2 = 1.0 - alpha * a;
    const double a0 = 1.0 + alpha / a, a2 = 1.0 - alpha / a;
    juce::Random random (7);
    int peaksChecked = 0;
    for (const bool withTone : { false, true })
        for (int length = 300; length <= 96000; length = length * 3 / 2)
        {
            juce::AudioBuffer<float> buffer (1, 96000);
            buffer.clear();
            double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
            for (int i = 0; i < length; ++i)
            {
                const double x = 0.1 * (random.nextDouble() * 2.0 - 1.0);
                const double y = (b0 * x + b1 * x1 + b2 * x2 - b1 * y1 - a2 * y2) / a0;
                x2 = x1, x1 = x, y2 = y1, y1 = y;
                const double tone =
                    withTone ? 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 3100.0 * i / rate) : 0.0;
                buffer.setSample (0, i, static_cast<float> (y + tone));
            }
            const auto bins = mono::averageSpectrumBins (MonoSignal (buffer), rate, 14);
            const auto curve = spectrumCurve (bins);
            ASSERT_FALSE (curve.empty()) << length;
            for (const auto& peak : findSpectrumPeaks (curve, bins))
            {
                SCOPED_TRACE (juce::String (length) + " samples, peak at " + juce::String (peak.frequencyHz) + " Hz");
                size_t nearest = 0;
                for (size_t i = 1; i < curve.size(); ++i)
                    if (std::abs (std::log (curve[i].x / peak.frequencyHz))
                        < std::abs (std::log (curve[nearest].x / peak.frequencyHz)))
                        nearest = i;
                float top = curve[nearest].y;
                for (size_t i = nearest > 12 ? nearest - 12 : 0; i < std::min (curve.size(), nearest + 13); ++i)
                    top = std::max (top, curve[i].y);
                EXPECT_GE (peak.dB, curve[nearest].y - 0.01f);
                EXPECT_LE (peak.dB, top + 0.01f);
                ++peaksChecked;
            }
        }
    EXPECT_GT (peaksChecked, 50);
}
