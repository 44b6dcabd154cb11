// Real zam-plugins renders of sox-made sources: WET minus DRY on the spectrum curves against numpy's transforms of
// the two files, and a render's spectrum against the same samples loaded from a file.
#include "audio_doctor/engine/hosting/OfflineRender.h"
#include "tests/audio_doctor/engine/hosting/HostingTestSupport.h"
#include "tests/audio_doctor/engine/EngineTestSupport.h"
#include "tests/audio_doctor/engine/RenderSpectrumTruth.h"
#include "audio_doctor/engine/AudioFileIO.h"
#include "audio_doctor/engine/WetSpectrumScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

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

/** A 2 s file (48 kHz float) holding one sample of this amplitude at 0.1 s, loaded as the workspace loads a file. */
Asset loadedImpulse (const engine_test::ScratchFolder& scratch, float amplitude)
{
    juce::AudioBuffer<float> samples (1, 96000);
    samples.clear();
    samples.setSample (0, 4800, amplitude);
    return asLoadedFile (scratch, "impulse.wav", samples);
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

/** The numbers a script printed on one line, separated by spaces. */
std::vector<double> numbersOf (const juce::String& text)
{
    std::vector<double> numbers;
    for (const auto& v : juce::StringArray::fromTokens (text.trim(), " ", ""))
        numbers.push_back (v.getDoubleValue());
    return numbers;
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
    return ok ? numbersOf (text) : std::vector<double>();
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
    const auto dry = loadedImpulse (scratch, 0.5f);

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

namespace
{
/** The bands compared with numpy for a WET of a short DRY: octaves centred on 125 Hz to 8 kHz and the spectrum's own
    three bands. */
const std::vector<std::pair<double, double>>& energyRatioBands()
{
    static const std::vector<std::pair<double, double>> bands {
        { 88.4, 176.8 },    { 176.8, 353.6 },    { 353.6, 707.1 }, { 707.1, 1414.2 }, { 1414.2, 2828.4 },
        { 2828.4, 5656.9 }, { 5656.9, 11313.7 }, { 20.0, 250.0 },  { 250.0, 2000.0 }, { 2000.0, 20000.0 },
    };
    return bands;
}

/** numpy's energy ratio of the WET over the DRY per band of energyRatioBands(): the sum of squares of each file's
    whole transform over the band (Parseval: the band's share of the sum of squares of its samples), in dB. */
std::vector<double> numpyEnergyRatios (const engine_test::ScratchFolder& scratch, const Asset& dry, const Asset& wet,
                                       juce::String& text)
{
    bool ok = engine_test::writeRawFloats (scratch.file ("ed.f32"), mixToMono (dry.buffer))
              && engine_test::writeRawFloats (scratch.file ("ew.f32"), mixToMono (wet.buffer));
    juce::StringArray arguments { scratch.file ("ed.f32").getFullPathName(), scratch.file ("ew.f32").getFullPathName(),
                                  juce::String (dry.sampleRate) };
    for (const auto& [lo, hi] : energyRatioBands())
        arguments.addArray ({ juce::String (lo), juce::String (hi) });
    text = engine_test::runPython (R"PY(
import sys, numpy as np
d = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
w = np.fromfile(sys.argv[2], dtype=np.float32).astype(np.float64)
rate = float(sys.argv[3]); e = [float(v) for v in sys.argv[4:]]
D = np.abs(np.fft.rfft(d)) ** 2 / len(d); W = np.abs(np.fft.rfft(w)) ** 2 / len(w)
fd = np.fft.rfftfreq(len(d), 1 / rate); fw = np.fft.rfftfreq(len(w), 1 / rate)
band = lambda P, f, lo, hi: np.sum(P[(f >= lo) & (f < hi)])
print(' '.join('%.4f' % (10 * np.log10(band(W, fw, lo, hi) / band(D, fd, lo, hi))) for lo, hi in zip(e[0::2], e[1::2])))
)PY",
                                   arguments, ok);
    return ok ? numbersOf (text) : std::vector<double>();
}

/** The mean power of the WET's curve over the DRY's across [lowHz, highHz), in dB. */
double curveEnergyRatioDb (const Asset& dry, const Asset& wet, double lowHz, double highHz)
{
    double sum = 0.0;
    int count = 0;
    for (size_t i = 0; i < dry.spectrum.size() && i < wet.spectrum.size(); ++i)
        if (dry.spectrum[i].x >= lowHz && dry.spectrum[i].x < highHz)
        {
            sum += std::pow (10.0, (wet.spectrum[i].y - dry.spectrum[i].y) / 10.0);
            ++count;
        }
    return count > 0 ? 10.0 * std::log10 (sum / count) : std::nan ("");
}

/** A WET made by numpy: the DRY convolved with an impulse response of a direct sound (gain direct, 0 for none) and a
    reverberation of exponentially decaying noise of the given T60 that builds up over buildUp seconds from 5 ms on,
    loaded as the workspace loads a file. */
Asset convolvedInNumpy (const engine_test::ScratchFolder& scratch, const Asset& dry, const juce::String& name,
                        double direct, double t60, double buildUp, double reverbGain)
{
    EXPECT_TRUE (engine_test::writeRawFloats (scratch.file ("cd.f32"), mixToMono (dry.buffer)));
    bool ok = false;
    const auto text = engine_test::runPython (R"PY(
import sys, numpy as np
d = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
direct, t60, build, gain = (float(v) for v in sys.argv[3:7])
rate = 48000.0
t = np.arange(int((t60 * 1.5 + build) * rate)) / rate
rng = np.random.default_rng(7)
tail = rng.standard_normal(len(t)) * gain * 10 ** (-3 * np.maximum(t - 0.005, 0) / t60)
tail *= np.clip((t - 0.005) / max(build, 1e-9), 0, 1) if build > 0 else (t >= 0.005)
ir = tail; ir[0] += direct
np.convolve(d, ir).astype(np.float32).tofile(sys.argv[2])
)PY",
                                              { scratch.file ("cd.f32").getFullPathName(),
                                                scratch.file ("cw.f32").getFullPathName(), juce::String (direct),
                                                juce::String (t60), juce::String (buildUp), juce::String (reverbGain) },
                                              ok);
    EXPECT_TRUE (ok) << text;
    return loadedFile (scratch, name,
                       { "sox", "-t", "f32", "-r", "48000", "-c", "1", scratch.file ("cw.f32").getFullPathName(), "-e",
                         "floating-point", "-b", "32", scratch.file (name).getFullPathName() });
}
} // namespace

// A -6 dBFS impulse (DRY) through ZamVerb at 30, 60 and 100 % wet, through reverberations convolved in numpy (a
// direct sound leading a 1.2 s tail, a fully wet 3 s tail that builds up over 80 ms, a quiet direct sound under a
// loud 0.6 s tail) and through a ZamEQ2 bell: WET minus DRY reads numpy's energy ratio (the sum of squares of the
// whole WET over the whole DRY) per spectrum band within 0.1 dB and per octave band on the curves within 1 dB (the
// curve's log-spaced points weigh a reverberation's fine structure otherwise than numpy's bins), however long the WET
// sounds; the bell reads its +12 dB at 1 kHz.
TEST (RenderSpectrumScale, AnImpulseResponseReadsItsEnergyRatio)
{
    if (! zamBundle ("ZamVerb").isDirectory())
        GTEST_SKIP() << "zam-plugins are not installed";
    engine_test::ScratchFolder scratch;
    const auto dry = loadedImpulse (scratch, std::pow (10.0f, -6.0f / 20.0f));
    ASSERT_EQ (dry.spectrum.size(), 2200u);

    struct Case
    {
        juce::String name;
        Asset wet;
    };
    std::vector<Case> cases;
    for (const float wetShare : { 0.3f, 0.6f, 1.0f })
    {
        const auto result = render ("ZamVerb", { { "Room", 0.5f }, { "Wet / Dry", wetShare } }, dry);
        ASSERT_TRUE (result.error.isEmpty()) << result.error;
        cases.push_back ({ "ZamVerb " + juce::String (wetShare), result.asset });
    }
    cases.push_back (
        { "direct sound and a 1.2 s tail", convolvedInNumpy (scratch, dry, "a.wav", 1.0, 1.2, 0.0, 0.05) });
    cases.push_back ({ "fully wet 3 s tail", convolvedInNumpy (scratch, dry, "b.wav", 0.0, 3.0, 0.08, 0.05) });
    cases.push_back ({ "quiet direct sound, loud tail", convolvedInNumpy (scratch, dry, "c.wav", 0.1, 0.6, 0.0, 0.2) });
    const auto bell =
        render ("ZamEQ2", { { "Boost/Cut 1", 62.0f / 70.0f }, { "Frequency 1", 980.0f / 13980.0f } }, dry);
    ASSERT_TRUE (bell.error.isEmpty()) << bell.error;
    cases.push_back ({ "ZamEQ2 bell +12 dB at 1 kHz", bell.asset });

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        readSpectrumOnDryScale (dry, c.wet); // as the workspace and a job compare a WET with its DRY
        ASSERT_EQ (c.wet.spectrum.size(), 2200u);
        juce::String text;
        const auto truth = numpyEnergyRatios (scratch, dry, c.wet, text);
        ASSERT_EQ (truth.size(), energyRatioBands().size()) << text;
        for (size_t i = 0; i < truth.size(); ++i)
        {
            const auto [lo, hi] = energyRatioBands()[i];
            if (i < 7)
            {
                const auto read = curveEnergyRatioDb (dry, c.wet, lo, hi);
                std::printf ("%-32s %7.0f-%5.0f Hz  numpy %7.2f  curve %7.2f\n", c.name.toRawUTF8(), lo, hi, truth[i],
                             read);
                EXPECT_NEAR (read, truth[i], 1.0) << lo << "-" << hi << " Hz; numpy: " << text;
            }
            else
            {
                const auto b = i - 7;
                const double read = c.wet.spectrumBandsDb[b] - dry.spectrumBandsDb[b];
                std::printf ("%-32s band %zu  numpy %7.2f  bands %7.2f\n", c.name.toRawUTF8(), b, truth[i], read);
                EXPECT_NEAR (read, truth[i], 0.1) << "band " << b << "; numpy: " << text;
            }
        }
    }
    EXPECT_NEAR (engine_test::curveGainDb (dry, cases.back().wet, 1000.0), 12.0, 0.5);
}
