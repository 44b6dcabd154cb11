#pragma once

// What numpy says a render did to its input, beside what the two spectrum curves say: the gain at single
// frequencies (for filters) and the energy ratio per octave band (for reverberation, whose spectrum is a
// fine-grained random pattern: its curve is compared by its mean energy over the band, not its mean dB).

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/LevelAnalysis.h"
#include "tests/audio_doctor/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace engine_test
{

/** Lower edges of the octave bands compared. */
inline const std::vector<double>& truthBands()
{
    static const std::vector<double> bands { 125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0 };
    return bands;
}

/** Frequencies whose gain is compared. */
inline const std::vector<double>& truthFrequencies()
{
    static const std::vector<double> hz { 100.0, 1000.0, 10000.0 };
    return hz;
}

struct RenderTruth
{
    std::vector<double> gainDb;       // at truthFrequencies()
    std::vector<double> bandEnergyDb; // per truthBands() octave
    juce::String text;                // numpy's output, for messages
};

/** numpy's transforms of the whole mono mixes of both buffers (zero-padded to the same length). */
inline RenderTruth renderTruth (const juce::AudioBuffer<float>& dry, const juce::AudioBuffer<float>& wet, double rate,
                                bool& ok)
{
    ScratchFolder scratch;
    const auto mono = [] (const juce::AudioBuffer<float>& b) { return veldranix::audio_doctor::mixToMono (b); };
    ok = writeRawFloats (scratch.file ("dry.f32"), mono (dry)) && writeRawFloats (scratch.file ("wet.f32"), mono (wet));
    RenderTruth truth;
    if (! ok)
        return truth;

    juce::StringArray arguments { scratch.file ("dry.f32").getFullPathName(),
                                  scratch.file ("wet.f32").getFullPathName(), juce::String (rate) };
    for (auto hz : truthFrequencies())
        arguments.add (juce::String (hz));
    truth.text = runPython (R"PY(
import sys, numpy as np
d = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
w = np.fromfile(sys.argv[2], dtype=np.float32).astype(np.float64)
rate = float(sys.argv[3])
n = max(len(d), len(w))
D = np.abs(np.fft.rfft(d, n)); W = np.abs(np.fft.rfft(w, n)); f = np.fft.rfftfreq(n, 1 / rate)
print(' '.join('%.4f' % (20 * np.log10(np.interp(float(hz), f, W) / np.interp(float(hz), f, D))) for hz in sys.argv[4:]))
bands = [125, 250, 500, 1000, 2000, 4000, 8000]
print(' '.join('%.4f' % (10 * np.log10(np.sum(W[(f >= lo) & (f < 2 * lo)] ** 2) / np.sum(D[(f >= lo) & (f < 2 * lo)] ** 2))) for lo in bands))
)PY",
                            arguments, ok);
    const auto lines = juce::StringArray::fromLines (truth.text.trim());
    ok = ok && lines.size() == 2;
    if (! ok)
        return truth;
    for (const auto& v : juce::StringArray::fromTokens (lines[0], " ", ""))
        truth.gainDb.push_back (v.getDoubleValue());
    for (const auto& v : juce::StringArray::fromTokens (lines[1], " ", ""))
        truth.bandEnergyDb.push_back (v.getDoubleValue());
    ok = truth.gainDb.size() == truthFrequencies().size() && truth.bandEnergyDb.size() == truthBands().size();
    return truth;
}

/** The wet curve minus the dry one at the grid point nearest to hz. */
inline double curveGainDb (const veldranix::audio_doctor::Asset& dry, const veldranix::audio_doctor::Asset& wet,
                           double hz)
{
    size_t best = 0;
    for (size_t i = 1; i < dry.spectrum.size(); ++i)
        if (std::abs (dry.spectrum[i].x - hz) < std::abs (dry.spectrum[best].x - hz))
            best = i;
    return wet.spectrum[best].y - dry.spectrum[best].y;
}

/** The mean energy of the wet curve over the dry one across the octave from lowHz, in dB. */
inline double curveBandEnergyDb (const veldranix::audio_doctor::Asset& dry, const veldranix::audio_doctor::Asset& wet,
                                 double lowHz)
{
    double sum = 0.0;
    int count = 0;
    for (size_t i = 0; i < dry.spectrum.size() && i < wet.spectrum.size(); ++i)
        if (dry.spectrum[i].x >= lowHz && dry.spectrum[i].x < 2.0 * lowHz)
        {
            sum += std::pow (10.0, (wet.spectrum[i].y - dry.spectrum[i].y) / 10.0);
            ++count;
        }
    return count > 0 ? 10.0 * std::log10 (sum / count) : std::nan ("");
}

/** The wet curve against the dry one reads what numpy says within 0.5 dB: the gain at truthFrequencies() for a
    filter, else the energy ratio per truthBands() octave. */
inline void expectRenderTruth (const veldranix::audio_doctor::Asset& dry, const veldranix::audio_doctor::Asset& wet,
                               bool filter)
{
    bool ok = false;
    const auto truth = renderTruth (dry.buffer, wet.buffer, dry.sampleRate, ok);
    ASSERT_TRUE (ok) << truth.text;
    if (filter)
    {
        for (size_t i = 0; i < truth.gainDb.size(); ++i)
            EXPECT_NEAR (curveGainDb (dry, wet, truthFrequencies()[i]), truth.gainDb[i], 0.5)
                << truthFrequencies()[i] << " Hz; numpy: " << truth.text;
        return;
    }
    for (size_t i = 0; i < truth.bandEnergyDb.size(); ++i)
        EXPECT_NEAR (curveBandEnergyDb (dry, wet, truthBands()[i]), truth.bandEnergyDb[i], 0.5)
            << truthBands()[i] << " Hz band; numpy: " << truth.text;
}

} // namespace engine_test
