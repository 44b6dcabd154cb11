// Real zam-plugins renders of sox-made sources: WET minus DRY on the spectrum curves against numpy's transforms of
// the two files, and a render's spectrum against the same samples loaded from a file.
#include "audio_doctor/engine/hosting/OfflineRender.h"
#include "tests/audio_doctor/engine/hosting/HostingTestSupport.h"
#include "tests/audio_doctor/engine/EngineTestSupport.h"
#include "tests/audio_doctor/engine/RenderSpectrumTruth.h"
#include "audio_doctor/engine/AudioFileIO.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace veldranix::audio_doctor;
using namespace veldranix::audio_doctor::hosting_test;

namespace
{
Asset loadedFile (const engine_test::ScratchFolder& scratch, const juce::String& name, const juce::StringArray& sox)
{
    bool ok = false;
    const auto output = engine_test::run (sox, ok);
    EXPECT_TRUE (ok) << output;
    Asset asset;
    juce::String error;
    EXPECT_TRUE (loadAudioFileAsset (scratch.file (name), asset, error)) << error;
    return asset;
}

/** The first channel of a buffer written as a 32-bit float WAV by sox and loaded as the workspace loads a file. */
Asset asLoadedFile (const engine_test::ScratchFolder& scratch, const juce::String& name,
                    const juce::AudioBuffer<float>& samples)
{
    const auto raw = scratch.file (name + ".f32");
    EXPECT_TRUE (engine_test::writeRawFloats (raw, samples));
    return loadedFile (scratch, name,
                       { "sox", "-t", "f32", "-r", "48000", "-c", "1", raw.getFullPathName(), "-e", "floating-point",
                         "-b", "32", scratch.file (name).getFullPathName() });
}

OfflineRenderResult render (const char* bundle, const std::vector<std::pair<const char*, float>>& parameters,
                            const Asset& dry)
{
    HostedPlugin slot;
    juce::String error;
    OfflineRenderResult failed;
    if (! slot.loadFromFile (zamBundle (bundle), error))
    {
        failed.error = error;
        return failed;
    }
    for (const auto& [name, value] : parameters)
        if (! slot.setParameter (name, value, error))
        {
            failed.error = error;
            return failed;
        }
    juce::MemoryBlock state;
    if (! slot.captureState (state, error))
    {
        failed.error = error;
        return failed;
    }
    return runOnWorkerWhilePumping<OfflineRenderResult> (
        [&] { return renderPluginOffline (slot.getDescription(), dry, &state, 1.0); });
}

/** numpy's gain of the WET over the DRY at the bin nearest each frequency (whole-file transforms, zero-padded alike). */
std::vector<double> numpyGains (const engine_test::ScratchFolder& scratch, const Asset& dry, const Asset& wet,
                                const std::vector<double>& hz, juce::String& text)
{
    const auto mono = [] (const juce::AudioBuffer<float>& b) { return mixToMono (b); };
    bool ok = engine_test::writeRawFloats (scratch.file ("d.f32"), mono (dry.buffer))
              && engine_test::writeRawFloats (scratch.file ("w.f32"), mono (wet.buffer));
    juce::StringArray arguments { scratch.file ("d.f32").getFullPathName(), scratch.file ("w.f32").getFullPathName() };
    for (auto f : hz)
        arguments.add (juce::String (f));
    text = engine_test::runPython (R"PY(
import sys, numpy as np
d = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
w = np.fromfile(sys.argv[2], dtype=np.float32).astype(np.float64)
n = max(len(d), len(w))
D = np.abs(np.fft.rfft(d, n)); W = np.abs(np.fft.rfft(w, n)); f = np.fft.rfftfreq(n, 1 / 48000.0)
# the output of a filter is its input times the filter's response, bin by bin (the render keeps the whole tail)
k = lambda h: int(np.argmin(np.abs(f - float(h))))
print(' '.join('%.4f' % (20 * np.log10(W[k(h)] / D[k(h)])) for h in sys.argv[3:]))
)PY",
                                   arguments, ok);
    std::vector<double> gains;
    if (ok)
        for (const auto& v : juce::StringArray::fromTokens (text.trim(), " ", ""))
            gains.push_back (v.getDoubleValue());
    return gains;
}
} // namespace

// Pink noise (2 s, sox) through ZamEQ2 bells and shelves, ZamDelay, ZamComp and ZamVerb: the WET curve minus the DRY
// one reads numpy's gain within 0.5 dB at the filters' frequencies (a -20 dB notch of 1 or 0.7 octaves reads -20 +- 1), and numpy's
// energy ratio per octave band within 0.5 dB for the others; a 20 ms comb (ZamDelay at half dry, half wet) within
// 1 dB from 2 kHz to 16 kHz.
TEST (RenderSpectrumScale, WetMinusDryOfRealRendersReadsNumpy)
{
    if (! zamBundle ("ZamEQ2").isDirectory())
        GTEST_SKIP() << "zam-plugins are not installed";
    engine_test::ScratchFolder scratch;
    const auto dry =
        loadedFile (scratch, "pink.wav",
                    { "sox", "-R", "-n", "-r", "48000", "-c", "1", "-e", "floating-point", "-b", "32",
                      scratch.file ("pink.wav").getFullPathName(), "synth", "2", "pinknoise", "vol", "0.5" });
    ASSERT_EQ (dry.spectrum.size(), 2200u);

    // ZamEQ2: Boost/Cut -50..20 dB, Frequency 20..14000 Hz, linear in their normalised values.
    const auto boost = [] (float db) { return (db + 50.0f) / 70.0f; };
    const auto frequency = [] (float hz) { return (hz - 20.0f) / 13980.0f; };
    struct Case
    {
        const char* name;
        const char* bundle;
        std::vector<std::pair<const char*, float>> parameters;
        std::vector<double> gainsAt; // empty: compared per octave band
        double notchDb;              // the gain the first frequency must read (0: none)
        double bandTolerance;
    };
    const Case cases[] = {
        { "bell +12 dB at 1 kHz",
          "ZamEQ2",
          { { "Boost/Cut 1", boost (12.0f) }, { "Frequency 1", frequency (1000.0f) } },
          { 1000.0, 100.0, 10000.0 },
          0.0,
          0.5 },
        { "notch -20 dB at 1 kHz",
          "ZamEQ2",
          { { "Boost/Cut 1", boost (-20.0f) }, { "Frequency 1", frequency (1000.0f) } },
          { 1000.0, 100.0, 10000.0 },
          -20.0,
          0.5 },
        { "notch -20 dB at 5 kHz",
          "ZamEQ2",
          { { "Boost/Cut 1", boost (-20.0f) }, { "Frequency 1", frequency (5000.0f) } },
          { 5000.0, 1000.0 },
          -20.0,
          0.5 },
        { "notch -20 dB at 10 kHz",
          "ZamEQ2",
          { { "Boost/Cut 1", boost (-20.0f) }, { "Frequency 1", frequency (10000.0f) } },
          { 10000.0, 1000.0 },
          -20.0,
          0.5 },
        { "0.7-octave notch -20 dB at 1 kHz",
          "ZamEQ2",
          { { "Boost/Cut 1", boost (-20.0f) }, { "Frequency 1", frequency (1000.0f) }, { "Bandwidth 1", 0.1f } },
          { 1000.0, 100.0 },
          -20.0,
          0.5 },
        { "0.7-octave notch -20 dB at 5 kHz",
          "ZamEQ2",
          { { "Boost/Cut 1", boost (-20.0f) }, { "Frequency 1", frequency (5000.0f) }, { "Bandwidth 1", 0.1f } },
          { 5000.0, 1000.0 },
          -20.0,
          0.5 },
        { "0.7-octave notch -20 dB at 10 kHz",
          "ZamEQ2",
          { { "Boost/Cut 1", boost (-20.0f) }, { "Frequency 1", frequency (10000.0f) }, { "Bandwidth 1", 0.1f } },
          { 10000.0, 1000.0 },
          -20.0,
          0.5 },
        { "low shelf +6 dB at 200 Hz",
          "ZamEQ2",
          { { "Boost/Cut L", boost (6.0f) }, { "Frequency L", frequency (200.0f) } },
          { 50.0, 200.0, 2000.0 },
          0.0,
          0.5 },
        { "high shelf -6 dB at 5 kHz",
          "ZamEQ2",
          { { "Boost/Cut H", boost (-6.0f) }, { "Frequency H", frequency (5000.0f) } },
          { 1000.0, 5000.0, 15000.0 },
          0.0,
          0.5 },
        { "delay 20 ms",
          "ZamDelay",
          { { "Time", 19.0f / 7999.0f }, { "Dry/Wet", 1.0f }, { "Feedback", 0.0f } },
          {},
          0.0,
          0.5 },
        { "comb 20 ms",
          "ZamDelay",
          { { "Time", 19.0f / 7999.0f }, { "Dry/Wet", 0.5f }, { "Feedback", 0.0f } },
          {},
          0.0,
          1.0 },
        { "compressor", "ZamComp", { { "Threshold", 0.5f }, { "Ratio", 1.0f } }, {}, 0.0, 0.5 },
        { "reverb", "ZamVerb", {}, {}, 0.0, 0.5 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = render (c.bundle, c.parameters, dry);
        ASSERT_TRUE (result.error.isEmpty()) << result.error;
        const auto& wet = result.asset;
        ASSERT_EQ (wet.spectrum.size(), 2200u);
        if (c.gainsAt.empty())
        {
            bool ok = false;
            const auto truth = engine_test::renderTruth (dry.buffer, wet.buffer, 48000.0, ok);
            ASSERT_TRUE (ok) << truth.text;
            for (size_t i = 0; i < engine_test::truthBands().size(); ++i)
            {
                const auto band = engine_test::truthBands()[i];
                if (c.bandTolerance > 0.5 && band < 2000.0)
                    continue; // a comb's teeth are compared where they are narrower than the smoothing
                EXPECT_NEAR (engine_test::curveBandEnergyDb (dry, wet, band), truth.bandEnergyDb[i], c.bandTolerance)
                    << band << " Hz band; numpy: " << truth.text;
            }
            continue;
        }
        juce::String text;
        const auto truth = numpyGains (scratch, dry, wet, c.gainsAt, text);
        ASSERT_EQ (truth.size(), c.gainsAt.size()) << text;
        // a notch's floor is narrower than a bell's top: there it is read within 1 dB
        for (size_t i = 0; i < truth.size(); ++i)
            EXPECT_NEAR (engine_test::curveGainDb (dry, wet, c.gainsAt[i]), truth[i],
                         i == 0 && c.notchDb != 0.0 ? 1.0 : 0.5)
                << c.gainsAt[i] << " Hz; numpy: " << text;
        if (c.notchDb != 0.0)
        {
            EXPECT_NEAR (truth.front(), c.notchDb, 0.5) << "the plug-in's notch: " << text;
            EXPECT_NEAR (engine_test::curveGainDb (dry, wet, c.gainsAt.front()), c.notchDb, 1.0);
        }
    }
}

// One rule for every source: an impulse rendered through ZamVerb (WET) and the same samples loaded from a file read
// the same spectrum at every point, and so do its renders through ZamEQ2 and ZamDelay.
TEST (RenderSpectrumScale, ARenderReadsAsTheSameSamplesLoaded)
{
    if (! zamBundle ("ZamVerb").isDirectory())
        GTEST_SKIP() << "zam-plugins are not installed";
    engine_test::ScratchFolder scratch;
    juce::AudioBuffer<float> samples (1, 96000);
    samples.clear();
    samples.setSample (0, 4800, 0.5f);
    const auto dry = asLoadedFile (scratch, "impulse.wav", samples);

    const struct
    {
        const char* bundle;
        std::vector<std::pair<const char*, float>> parameters;
    } cases[] = {
        { "ZamVerb", {} },
        { "ZamEQ2", { { "Boost/Cut 1", 62.0f / 70.0f }, { "Frequency 1", 980.0f / 13980.0f } } },
        { "ZamDelay", { { "Time", 149.0f / 7999.0f }, { "Dry/Wet", 1.0f }, { "Feedback", 0.0f } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bundle);
        const auto result = render (c.bundle, c.parameters, dry);
        ASSERT_TRUE (result.error.isEmpty()) << result.error;
        const auto loaded = asLoadedFile (scratch, juce::String (c.bundle) + ".wav", mixToMono (result.asset.buffer));
        ASSERT_EQ (loaded.spectrum.size(), result.asset.spectrum.size());
        double largest = 0.0;
        float at = 0.0f;
        for (size_t i = 0; i < loaded.spectrum.size(); ++i)
        {
            const auto d = std::abs ((double) loaded.spectrum[i].y - result.asset.spectrum[i].y);
            if (d > largest)
            {
                largest = d;
                at = loaded.spectrum[i].x;
            }
        }
        EXPECT_LT (largest, 0.1) << "at " << at << " Hz";
    }
}
