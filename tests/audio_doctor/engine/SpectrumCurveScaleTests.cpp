// The spectrum curve on its stated scale (0 dBFS sine = +48 dB), against numpy's transforms of sox-made signals:
// steady tones at every frequency peak at their level, noise keeps a smooth curve of the right slope, and a comb
// filter reads its energy ratio.
#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/AudioFileIO.h"
#include "audio_doctor/engine/SpectrumAnalysis.h"

#include "EngineTestSupport.h"
#include "RenderSpectrumTruth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace veldranix::audio_doctor;

namespace
{
/** A sox-made mono 48 kHz float file (synth effects), loaded and analysed as the workspace loads a file. */
Asset synthesised (const engine_test::ScratchFolder& scratch, const juce::String& name,
                   const juce::StringArray& effects)
{
    return engine_test::soxAsset (scratch, name, { "-n", "-r", "48000", "-c", "1" }, effects);
}

float curveTop (const std::vector<CurvePoint>& curve, float lowHz, float highHz)
{
    float top = -1000.0f;
    for (const auto& p : curve)
        if (p.x >= lowHz && p.x <= highHz)
            top = std::max (top, p.y);
    return top;
}

/** Least-squares slope of the curve in dB per octave over [lowHz, highHz], and the RMS of the curve about that
    line (its roughness, in dB). */
std::pair<double, double> slopeAndRoughness (const std::vector<CurvePoint>& curve, double lowHz, double highHz)
{
    double n = 0.0, sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    for (const auto& p : curve)
        if (p.x >= lowHz && p.x <= highHz)
        {
            const double x = std::log2 ((double) p.x);
            n += 1.0;
            sx += x;
            sy += p.y;
            sxx += x * x;
            sxy += x * p.y;
        }
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    const double offset = (sy - slope * sx) / n;
    double residual = 0.0;
    for (const auto& p : curve)
        if (p.x >= lowHz && p.x <= highHz)
        {
            const double e = p.y - (offset + slope * std::log2 ((double) p.x));
            residual += e * e;
        }
    return { slope, std::sqrt (residual / n) };
}

/** numpy's slope of the signal's power density in dB per octave: the mean power per Hz of each octave band from
    lowHz (whole-file transform), fitted by least squares against the bands' log2 centre frequencies. */
double numpySlope (const engine_test::ScratchFolder& scratch, const Asset& asset, double lowHz, double highHz, bool& ok)
{
    const auto raw = scratch.file ("slope.f32");
    ok = engine_test::writeRawFloats (raw, asset.buffer);
    const auto text =
        engine_test::runPython (R"PY(
import sys, numpy as np
x = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
lo, hi = float(sys.argv[2]), float(sys.argv[3])
P = np.abs(np.fft.rfft(x)) ** 2; f = np.fft.rfftfreq(len(x), 1 / 48000.0)
edges = lo * 2.0 ** np.arange(0, np.log2(hi / lo) + 1e-9, 1.0 / 3)
c = []; d = []
for a, b in zip(edges[:-1], edges[1:]):
    m = (f >= a) & (f < b)
    c.append(np.log2(np.sqrt(a * b))); d.append(10 * np.log10(np.mean(P[m])))
print('%.4f' % np.polyfit(c, d, 1)[0])
)PY",
                                { raw.getFullPathName(), juce::String (lowHz), juce::String (highHz) }, ok);
    ok = ok && text.trim().containsOnly ("-0123456789.");
    return text.trim().getDoubleValue();
}
} // namespace

// A -12 dBFS sine reads +36 dB at the top of the curve, at any frequency: the curve's smoothing does not spread a
// tone over the bins around it, and the peak markers sit on the curve.
TEST (SpectrumCurveScale, TonesPeakAtTheirLevelAtEveryFrequency)
{
    engine_test::ScratchFolder scratch;
    const double expected = spectrumFullScaleSineDb - 12.0; // 35.98
    for (double hz : { 50.0, 100.0, 440.0, 1000.0, 2000.0, 3333.0, 5000.0, 7777.0, 10000.0, 15000.0, 18000.0 })
    {
        SCOPED_TRACE (hz);
        const auto tone =
            synthesised (scratch, "sine.wav", { "synth", "2", "sine", juce::String (hz), "vol", "-12dB" });
        ASSERT_EQ (tone.spectrum.size(), 2200u);
        const auto top = curveTop (tone.spectrum, (float) hz * 0.97f, (float) hz * 1.03f);
        EXPECT_NEAR (top, expected, 0.5);
        ASSERT_FALSE (tone.spectrumPeaks.empty());
        const auto& peak = *std::max_element (tone.spectrumPeaks.begin(), tone.spectrumPeaks.end(),
                                              [] (const auto& a, const auto& b) { return a.dB < b.dB; });
        EXPECT_NEAR (peak.dB, expected, 0.1);
        EXPECT_NEAR (top, peak.dB, 0.1) << "the peak marker floats off the curve";
    }
}

// Harmonics of a sawtooth up to 6 kHz are drawn at the levels of their own labels.
TEST (SpectrumCurveScale, HarmonicsAreDrawnAtTheirLabelledLevels)
{
    engine_test::ScratchFolder scratch;
    const auto saw = synthesised (scratch, "saw.wav", { "synth", "2", "sawtooth", "997", "vol", "0.5" });
    ASSERT_GE (saw.harmonicPeaks.size(), 6u);
    for (const auto& h : saw.harmonicPeaks)
    {
        if (h.frequencyHz > 20000.0f)
            continue;
        EXPECT_NEAR (curveTop (saw.spectrum, h.frequencyHz * 0.995f, h.frequencyHz * 1.005f), h.dB, 0.1)
            << "H" << h.harmonicNumber;
    }
}

// Noise keeps a readable curve: white and pink noise from sox (10 s) fall at numpy's slope within 0.3 dB per octave
// over 100 Hz - 16 kHz and over 4 - 16 kHz, and their curves scatter about that line no more than the curve smoothed in
// dB did (0.418 dB RMS over the whole range, 0.204 dB over the top two octaves, for both).
TEST (SpectrumCurveScale, NoiseKeepsASmoothCurveOfItsSlope)
{
    engine_test::ScratchFolder scratch;
    for (const auto* kind : { "whitenoise", "pinknoise" })
    {
        SCOPED_TRACE (kind);
        const auto noise = synthesised (scratch, juce::String (kind) + ".wav", { "synth", "10", kind, "vol", "0.5" });
        ASSERT_EQ (noise.spectrum.size(), 2200u);
        bool ok = false;
        const auto truth = numpySlope (scratch, noise, 100.0, 16000.0, ok);
        ASSERT_TRUE (ok);
        const auto [slope, roughness] = slopeAndRoughness (noise.spectrum, 100.0, 16000.0);
        EXPECT_NEAR (slope, truth, 0.3);
        EXPECT_LT (roughness, 0.425);
        // the high octaves, where the curve is smoothed most and each point covers several bins
        const auto [highSlope, highRoughness] = slopeAndRoughness (noise.spectrum, 4000.0, 16000.0);
        const auto highTruth = numpySlope (scratch, noise, 4000.0, 16000.0, ok);
        EXPECT_NEAR (highSlope, highTruth, 0.3);
        EXPECT_LT (highRoughness, 0.21);
    }
}

// A 20 ms comb (pink noise mixed half and half with itself 20 ms later) reads numpy's energy ratio in the octaves
// from 2 kHz to 16 kHz within 1 dB, though its teeth are narrower than the curve's smoothing there.
TEST (SpectrumCurveScale, ACombReadsItsEnergyRatio)
{
    engine_test::ScratchFolder scratch;
    const auto dry = synthesised (scratch, "pink.wav", { "synth", "4", "pinknoise", "vol", "0.5" });
    Asset comb;
    comb.sampleRate = 48000.0;
    comb.buffer.setSize (1, dry.buffer.getNumSamples() + 960);
    comb.buffer.clear();
    comb.buffer.addFrom (0, 0, dry.buffer, 0, 0, dry.buffer.getNumSamples(), 0.5f);
    comb.buffer.addFrom (0, 960, dry.buffer, 0, 0, dry.buffer.getNumSamples(), 0.5f);
    comb.analyse();

    bool ok = false;
    const auto truth = engine_test::renderTruth (dry.buffer, comb.buffer, 48000.0, ok);
    ASSERT_TRUE (ok) << truth.text;
    for (size_t i = 0; i < engine_test::truthBands().size(); ++i)
    {
        const auto band = engine_test::truthBands()[i];
        if (band < 2000.0)
            continue;
        EXPECT_NEAR (engine_test::curveBandEnergyDb (dry, comb, band), truth.bandEnergyDb[i], 1.0)
            << band << " Hz band; numpy: " << truth.text;
    }
}

// One rule for every source: a sound followed by an inaudible tail (10 s of white noise at -110 dBFS, sox) reads
// as the same sound without it, within 0.5 dB in every octave band: a sox reverberation's impulse response with its
// direct sound, its reverberation alone, and two seconds of pink noise.
TEST (SpectrumCurveScale, AnInaudibleTailChangesNoBand)
{
    engine_test::ScratchFolder scratch;
    juce::AudioBuffer<float> impulse (1, 96000);
    impulse.clear();
    impulse.setSample (0, 4800, 0.5f);
    ASSERT_TRUE (engine_test::writeRawFloats (scratch.file ("impulse.f32"), impulse));
    const juce::StringArray floats { "-e", "floating-point", "-b", "32" };
    const juce::StringArray impulseInput {
        "-t", "f32", "-r", "48000", "-c", "1", scratch.file ("impulse.f32").getFullPathName()
    };
    const auto made = [&] (const juce::String& name, const juce::StringArray& input, const juce::StringArray& effects)
    {
        juce::StringArray arguments { "sox", "-R" };
        arguments.addArray (input);
        arguments.addArray (floats);
        arguments.add (scratch.file (name).getFullPathName());
        arguments.addArray (effects);
        bool ok = false;
        const auto output = engine_test::run (arguments, ok);
        EXPECT_TRUE (ok) << output;
        return scratch.file (name).getFullPathName();
    };
    const auto noise =
        made ("noise.wav", { "-n", "-r", "48000", "-c", "1" }, { "synth", "10", "whitenoise", "vol", "-110dB" });

    const struct
    {
        const char* name;
        juce::String file;
    } cases[] = {
        { "impulse response", made ("ir.wav", impulseInput, { "reverb", "50", "50", "100" }) },
        { "reverberation alone", made ("wet.wav", impulseInput, { "reverb", "-w", "50", "50", "100" }) },
        { "pink noise",
          made ("pink.wav", { "-n", "-r", "48000", "-c", "1" }, { "synth", "2", "pinknoise", "vol", "0.5" }) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto tailed = made (juce::String ("tailed_") + juce::File (c.file).getFileName(), { c.file, noise }, {});
        Asset trimmed, withTail;
        juce::String error;
        ASSERT_TRUE (loadAudioFileAsset (juce::File (c.file), trimmed, error)) << error;
        ASSERT_TRUE (loadAudioFileAsset (juce::File (tailed), withTail, error)) << error;
        ASSERT_EQ (withTail.buffer.getNumSamples(), trimmed.buffer.getNumSamples() + 480000);
        for (double band : engine_test::truthBands())
            EXPECT_NEAR (engine_test::curveBandEnergyDb (trimmed, withTail, band), 0.0, 0.5) << band << " Hz band";
        for (size_t b = 0; b < trimmed.spectrumBandsDb.size(); ++b)
            EXPECT_NEAR (withTail.spectrumBandsDb[b], trimmed.spectrumBandsDb[b], 0.5) << "band " << b;
    }
}

// Band energies are on the spectrum's scale: the power of the band as a sine of that power reads, numpy's transform
// of the whole file within 0.5 dB (10 log10 of the band's summed |X|^2 over the length squared, + 54): a -12 dBFS
// 1 kHz sine reads +36 dB in its band, pink noise and a logarithmic sweep their power per band.
TEST (SpectrumCurveScale, BandEnergiesAreThePowerOfTheBand)
{
    engine_test::ScratchFolder scratch;
    const struct
    {
        const char* name;
        juce::StringArray effects;
    } cases[] = {
        { "sine.wav", { "synth", "4", "sine", "1000", "vol", "-12dB" } },
        { "pink.wav", { "synth", "10", "pinknoise", "vol", "0.5" } },
        { "sweep.wav", { "synth", "10", "sine", "20/20000", "vol", "0.5" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto asset = synthesised (scratch, c.name, c.effects);
        ASSERT_TRUE (engine_test::writeRawFloats (scratch.file ("bands.f32"), asset.buffer));
        bool ok = false;
        const auto text = engine_test::runPython (R"PY(
import sys, numpy as np
x = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
P = np.abs(np.fft.rfft(x)) ** 2; f = np.fft.rfftfreq(len(x), 1 / 48000.0)
print(' '.join('%.4f' % (10 * np.log10(np.sum(P[(f >= lo) & (f < hi)]) / len(x) ** 2) + 54) for lo, hi in ((20, 250), (250, 2000), (2000, 20000))))
)PY",
                                                  { scratch.file ("bands.f32").getFullPathName() }, ok);
        ASSERT_TRUE (ok) << text;
        const auto truth = juce::StringArray::fromTokens (text.trim(), " ", "");
        ASSERT_EQ (truth.size(), 3) << text;
        for (int b = 0; b < 3; ++b)
        {
            if (truth[b].getDoubleValue() < 0.0)
                continue; // a band the source leaves (all but) empty: Hann sidelobes, not its energy
            EXPECT_NEAR (asset.spectrumBandsDb[(size_t) b], truth[b].getDoubleValue(), 0.5)
                << "band " << b << "; numpy: " << text;
        }
    }
}

namespace
{
/** numpy's band energies of a short sound on the spectrum's scale: its whole energy per half of the smallest
    transform (1024 samples), the band's summed |X|^2 of the whole file over its length times 1024, + 54. */
std::vector<double> numpyShortSoundBands (const engine_test::ScratchFolder& scratch, const Asset& asset, bool& ok)
{
    ok = engine_test::writeRawFloats (scratch.file ("short.f32"), mixToMono (asset.buffer));
    const auto text =
        engine_test::runPython (R"PY(
import sys, numpy as np
x = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
rate = float(sys.argv[2])
P = np.abs(np.fft.rfft(x)) ** 2; f = np.fft.rfftfreq(len(x), 1 / rate)
print(' '.join('%.4f' % (10 * np.log10(np.sum(P[(f >= lo) & (f < hi)]) / (len(x) * 1024.0 / 48000.0 * rate) + 1e-30) + 54) for lo, hi in ((20, 250), (250, 2000), (2000, 20000))))
)PY",
                                { scratch.file ("short.f32").getFullPathName(), juce::String (asset.sampleRate) }, ok);
    std::vector<double> bands;
    for (const auto& v : juce::StringArray::fromTokens (text.trim(), " ", ""))
        bands.push_back (v.getDoubleValue());
    ok = ok && bands.size() == 3;
    return bands;
}

/** The mean power of the curve's points from lowHz to highHz, in dB. */
double curveMeanPowerDb (const std::vector<CurvePoint>& curve, float lowHz, float highHz)
{
    double sum = 0.0;
    int count = 0;
    for (const auto& p : curve)
        if (p.x >= lowHz && p.x <= highHz)
        {
            sum += std::pow (10.0, p.y / 10.0);
            ++count;
        }
    return count > 0 ? 10.0 * std::log10 (sum / count) : -1000.0;
}
} // namespace

// Silence after a short sound changes none of its numbers: a -6 dBFS impulse and a 10 ms 1 kHz burst at -6 dBFS (sox)
// at the start of files of 0.06 to 2 s read numpy's band energies (the sound's whole energy per 21.3 ms, 1024 samples
// at 48 kHz) within 0.5 dB in every band that holds its energy, and the curve stays where it is (within 0.5 dB from 1
// to 15 kHz), at 44.1, 48 and 96 kHz.
TEST (SpectrumCurveScale, ShortSoundsReadTheSameWhateverSilenceFollows)
{
    engine_test::ScratchFolder scratch;
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        juce::AudioBuffer<float> impulse (1, 1);
        impulse.setSample (0, 0, std::pow (10.0f, -6.0f / 20.0f));
        ASSERT_TRUE (engine_test::writeRawFloats (scratch.file ("impulse.f32"), impulse));
        const juce::StringArray rawImpulse {
            "-t", "f32", "-r", juce::String (rate), "-c", "1", scratch.file ("impulse.f32").getFullPathName()
        };
        const juce::StringArray silentInput { "-n", "-r", juce::String (rate), "-c", "1" };

        for (const auto* kind : { "impulse", "burst" })
        {
            double curveOfFirst = 0.0;
            std::vector<double> bandsOfFirst;
            for (const double seconds : { 0.06, 0.125, 0.25, 0.5, 2.0 })
            {
                SCOPED_TRACE (juce::String (kind) + " in " + juce::String (seconds) + " s at " + juce::String (rate)
                              + " Hz");
                const bool isImpulse = juce::String (kind) == "impulse";
                const auto pad = juce::String (seconds - (isImpulse ? 0.01 + 1.0 / rate : 0.02));
                const auto asset =
                    isImpulse ? engine_test::soxAsset (scratch, "impulse.wav", rawImpulse, { "pad", "0.01", pad })
                              : engine_test::soxAsset (
                                  scratch, "burst.wav", silentInput,
                                  { "synth", "0.01", "sine", "1000", "vol", "-6dB", "pad", "0.01", pad });
                ASSERT_NEAR (asset.stats.durationSeconds, seconds, 2.0 / rate);
                bool ok = false;
                const auto truth = numpyShortSoundBands (scratch, asset, ok);
                ASSERT_TRUE (ok);
                const auto loudest = *std::max_element (truth.begin(), truth.end());
                for (size_t b = 0; b < 3; ++b)
                {
                    if (truth[b] > loudest - 30.0) // the bands that hold the sound's energy
                    {
                        EXPECT_NEAR (asset.spectrumBandsDb[b], truth[b], 0.5) << "band " << b;
                    }
                }

                const auto curve = curveMeanPowerDb (asset.spectrum, 1000.0f, 15000.0f);
                if (bandsOfFirst.empty())
                {
                    curveOfFirst = curve;
                    bandsOfFirst.assign (asset.spectrumBandsDb.begin(), asset.spectrumBandsDb.end());
                    continue;
                }
                EXPECT_NEAR (curve, curveOfFirst, 0.5);
                for (size_t b = 0; b < 3; ++b)
                    EXPECT_NEAR (asset.spectrumBandsDb[b], bandsOfFirst[b], 0.5) << "band " << b;
            }
        }
    }
}

// A noise reads its level at any length from 0.25 s on: white noise from sox at -20 and -40 dBFS of 0.25 to 10 s
// (the shortest analysed with a smaller transform, and all but the longest with many of their frames cut by the start
// and the end of the sound) reads on the curve, from 1 to 15 kHz, the level numpy reads for the 10 s noise in
// 16384-point Hann frames (the magnitudes of the frames a half frame apart, averaged) within 0.5 dB, and its band
// energies numpy's power of the band within 0.5 dB. A sine of the same lengths keeps its peak on the curve.
TEST (SpectrumCurveScale, NoiseReadsItsLevelAtAnyLength)
{
    engine_test::ScratchFolder scratch;
    for (const double rate : { 44100.0, 48000.0 })
    {
        for (const auto* level : { "-20dB", "-40dB" })
        {
            SCOPED_TRACE (juce::String (level) + " at " + juce::String (rate) + " Hz");
            const juce::StringArray input { "-n", "-r", juce::String (rate), "-c", "1" };
            const auto longNoise =
                engine_test::soxAsset (scratch, "long.wav", input, { "synth", "10", "whitenoise", "vol", level });
            ASSERT_TRUE (engine_test::writeRawFloats (scratch.file ("long.f32"), mixToMono (longNoise.buffer)));
            bool ok = false;
            const auto text =
                engine_test::runPython (R"PY(
import sys, numpy as np
x = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
rate = float(sys.argv[2]); n = 16384; hop = n // 2
w = 0.5 - 0.5 * np.cos(2 * np.pi * np.arange(n) / (n - 1))
w *= n / w.sum()
frames = [x[s:s + n] * w for s in range(0, len(x) - n + 1, hop)]
m = np.mean([np.abs(np.fft.rfft(fr))[:n // 2] for fr in frames], axis=0) / n
f = np.arange(n // 2) * rate / n
band = (f >= 1000) & (f <= 15000)
print('%.4f' % (10 * np.log10(np.mean(m[band] ** 2)) + 54))
)PY",
                                        { scratch.file ("long.f32").getFullPathName(), juce::String (rate) }, ok);
            ASSERT_TRUE (ok) << text;
            const auto truth = text.trim().getDoubleValue();

            for (const double seconds : { 10.0, 2.0, 1.0, 0.5, 0.35, 0.25 })
            {
                SCOPED_TRACE (juce::String (seconds) + " s");
                const auto noise = engine_test::soxAsset (
                    scratch, "noise.wav", input, { "synth", juce::String (seconds), "whitenoise", "vol", level });
                EXPECT_NEAR (curveMeanPowerDb (noise.spectrum, 1000.0f, 15000.0f), truth, 0.5);

                ASSERT_TRUE (engine_test::writeRawFloats (scratch.file ("noise.f32"), mixToMono (noise.buffer)));
                const auto bands =
                    engine_test::runPython (R"PY(
import sys, numpy as np
x = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
rate = float(sys.argv[2])
P = np.abs(np.fft.rfft(x)) ** 2; f = np.fft.rfftfreq(len(x), 1 / rate)
print(' '.join('%.4f' % (10 * np.log10(np.sum(P[(f >= lo) & (f < hi)]) / len(x) ** 2) + 54) for lo, hi in ((20, 250), (250, 2000), (2000, 20000))))
)PY",
                                            { scratch.file ("noise.f32").getFullPathName(), juce::String (rate) }, ok);
                ASSERT_TRUE (ok) << bands;
                const auto power = juce::StringArray::fromTokens (bands.trim(), " ", "");
                ASSERT_EQ (power.size(), 3);
                for (int b = 1; b < 3; ++b) // the low band of a short noise holds few bins of numpy's transform
                    EXPECT_NEAR (noise.spectrumBandsDb[(size_t) b], power[b].getDoubleValue(), 0.5) << "band " << b;

                const auto sine = engine_test::soxAsset (
                    scratch, "sine.wav", input, { "synth", juce::String (seconds), "sine", "1000", "vol", "-12dB" });
                ASSERT_EQ (sine.spectrumPeaks.size(), 1u);
                EXPECT_NEAR (curveTop (sine.spectrum, 970.0f, 1030.0f), sine.spectrumPeaks[0].dB, 0.1);
                EXPECT_NEAR (sine.spectrumPeaks[0].dB, spectrumFullScaleSineDb - 12.0, 0.5);
            }
        }
    }
}

// A 20 s 1 kHz sine at -6 dBFS that starts and stops at once (at phase 0, with a kink, as a generated sine does; at
// 90 degrees, with a step) and the same sine faded in and out over 10 ms: below the tone (the octaves centred on 31.5
// to 500 Hz) the curve's mean power reads numpy's energy spectrum of the same samples (their whole transform,
// zero-padded to twice their length, each octave's mean density over a logarithmic axis, per the sound's 20 s, over a
// band of 48000 / 16384 Hz) within 1 dB where numpy finds more than the curve's floor (-66 dB), and lies on that floor
// where numpy finds less. The skirt such a sine draws below it (flat at -32.6 dB from phase 0, 75 dB below its peak)
// is the energy of its start and end; a faded one draws none.
TEST (SpectrumCurveScale, ASinesSkirtIsTheEnergyOfItsStartAndEnd)
{
    constexpr double rate = 48000.0;
    struct Case
    {
        const char* name;
        double phaseDegrees, fadeSeconds;
    };
    const Case cases[] = { { "phase 0", 0.0, 0.0 }, { "phase 90", 90.0, 0.0 }, { "faded 10 ms", 0.0, 0.01 } };
    engine_test::ScratchFolder scratch;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const int length = static_cast<int> (20.0 * rate);
        juce::AudioBuffer<float> buffer (1, length);
        const double gain = std::pow (10.0, -6.0 / 20.0);
        for (int i = 0; i < length; ++i)
        {
            const double t = i / rate;
            double v = gain
                       * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * t
                                   + c.phaseDegrees * juce::MathConstants<double>::pi / 180.0);
            if (c.fadeSeconds > 0.0)
                v *= std::min (1.0, std::min (t, (length - 1) / rate - t) / c.fadeSeconds);
            buffer.setSample (0, i, static_cast<float> (v));
        }
        Asset asset;
        asset.sampleRate = rate;
        asset.buffer = buffer;
        asset.analyseSpectrum();
        ASSERT_TRUE (engine_test::writeRawFloats (scratch.file ("sine.f32"), buffer));
        bool ok = false;
        const auto text = engine_test::runPython (R"PY(
import sys, numpy as np
x = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
rate = 48000.0
n = 2 * len(x)  # zero-padded: the sound starts and ends (a transform of its own length would repeat it)
P = np.abs(np.fft.rfft(x, n)) ** 2 * 2 / n; f = np.fft.rfftfreq(n, 1 / rate)
out = []
for b in range(5):
    lo = 31.25 * 2 ** b / 2 ** 0.5; hi = 2 * lo
    m = (f >= lo) & (f < hi)
    density = np.sum(P[m] / f[m]) / ((f[1] - f[0]) * np.sum(1 / f[m]))
    out.append('%.6f' % (10 * np.log10(density * 48000 / 16384 * 3 * np.pi / 16 / len(x)) + 54))
print(' '.join(out))
)PY",
                                                  { scratch.file ("sine.f32").getFullPathName() }, ok);
        ASSERT_TRUE (ok) << text;
        const auto values = juce::StringArray::fromTokens (text.trim(), " ", "");
        ASSERT_EQ (values.size(), 5) << text;
        for (int b = 0; b < 5; ++b)
        {
            const double lo = 31.25 * std::pow (2.0, b) / std::sqrt (2.0);
            double sum = 0.0;
            int count = 0;
            for (const auto& p : asset.spectrum)
                if (p.x >= lo && p.x < 2.0 * lo)
                {
                    sum += std::pow (10.0, p.y / 10.0);
                    ++count;
                }
            const double read = 10.0 * std::log10 (sum / count);
            const double truth = values[b].getDoubleValue();
            std::printf ("%-12s octave %6.1f Hz: curve %7.2f dB, numpy %7.2f dB\n", c.name, lo * std::sqrt (2.0), read,
                         truth);
            if (truth > -65.0)
                EXPECT_NEAR (read, truth, 1.0) << "octave " << lo * std::sqrt (2.0) << " Hz";
            else
                EXPECT_LT (read, -65.0) << "octave " << lo * std::sqrt (2.0) << " Hz; numpy " << truth;
        }
    }
}
