// Numbers of WETs rendered by jobs through real plug-ins (zam-plugins' ZamVerb and ZamComp, and the in-tree gain)
// against numpy's reading of the same audio: decay times by the method of the DRY's excitation, each the slope of the
// exported decay curve, and an apparent attenuation that compares like with like at the start and the end of the DRY.
#include "audio_doctor/engine/DecayReading.h"
#include "audio_doctor/engine/LevelAnalysis.h"
#include "audio_doctor/jobs/JobPluginObjects.h"
#include "tests/audio_doctor/engine/EngineTestSupport.h"
#include "tests/audio_doctor/jobs/plugins/JobPluginTestSupport.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;
using namespace veldranix::audio_doctor::job_plugin_test;

namespace
{
bool zamInstalled()
{
    for (const auto* name : { "ZamVerb", "ZamComp" })
        if (! juce::File (zamBundle (name)).isDirectory())
            return false;
    return true;
}

/** A 48 kHz stereo 24-bit WAV made by sox from nothing with the given effects. */
juce::File soxFile (const juce::File& folder, const juce::String& name, const juce::StringArray& effects)
{
    const auto file = folder.getChildFile (name);
    EXPECT_TRUE (engine_test::soxCreate (file, { "-r", "48000", "-c", "2", "-b", "24" }, effects));
    return file;
}

/** A 48 kHz stereo 24-bit WAV of one -6 dBFS sample at 0.1 s in 0.5 s, converted by sox from raw samples. */
juce::File impulseFile (const juce::File& folder)
{
    juce::AudioBuffer<float> samples (1, 24000);
    samples.clear();
    samples.setSample (0, 4800, std::pow (10.0f, -6.0f / 20.0f));
    const auto raw = folder.getChildFile ("impulse.f32");
    EXPECT_TRUE (engine_test::writeRawFloats (raw, samples));
    const auto file = folder.getChildFile ("impulse.wav");
    bool ok = false;
    engine_test::run ({ "sox", "-t", "f32", "-r", "48000", "-c", "1", raw.getFullPathName(), "-b", "24", "-c", "2",
                        file.getFullPathName() },
                      ok);
    EXPECT_TRUE (ok);
    return file;
}

/** numpy's ISO 3382 T20 and T30 of a signal (its mono mix): the Schroeder integral from its first sample within
    36 dB of its peak to its end, a least-squares line through every sample's level from -5 to -25 and to -35 dB,
    extrapolated to a fall of 60 dB. */
std::pair<double, double> numpyDecayTimes (const juce::File& folder, const juce::AudioBuffer<float>& buffer)
{
    const auto raw = folder.getChildFile ("decay.f32");
    EXPECT_TRUE (engine_test::writeRawFloats (raw, mixToMono (buffer)));
    bool ok = false;
    const auto text = engine_test::runPython (R"PY(
import sys, numpy as np
x = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
onset = np.argmax(np.abs(x) >= np.max(np.abs(x)) * 10 ** (-36 / 20))
e = np.cumsum((x[onset:] ** 2)[::-1])[::-1]
db = 10 * np.log10(e / e[0] + 1e-30); t = np.arange(len(db)) / 48000.0
def iso(lower):
    m = (db <= -5) & (db >= lower)
    return -60.0 / np.polyfit(t[m], db[m], 1)[0]
print('%.4f %.4f' % (iso(-25), iso(-35)))
)PY",
                                              { raw.getFullPathName() }, ok);
    EXPECT_TRUE (ok) << text;
    const auto values = juce::StringArray::fromTokens (text.trim(), " ", "");
    return { values[0].getDoubleValue(), values[1].getDoubleValue() };
}

/** numpy's ISO 3382 interrupted-noise T20 and T30 of a WET (its mono mix) after its DRY stops (the DRY's last sample
    within 60 dB of its peak): the level of 10 ms blocks from the stop on, against the steady state (the mean of the
    200 ms before the stop), a least-squares line through every block from the first at -5 dB to the first at -25 and
    at -35 dB (each found on a mean over three blocks), extrapolated to a fall of 60 dB. */
std::pair<double, double> numpyDecayTimesAfterStop (const juce::File& folder, const juce::AudioBuffer<float>& dry,
                                                    const juce::AudioBuffer<float>& wet)
{
    const auto dryRaw = folder.getChildFile ("dry.f32"), wetRaw = folder.getChildFile ("wet.f32");
    EXPECT_TRUE (engine_test::writeRawFloats (dryRaw, mixToMono (dry)));
    EXPECT_TRUE (engine_test::writeRawFloats (wetRaw, mixToMono (wet)));
    bool ok = false;
    const auto text = engine_test::runPython (R"PY(
import sys, numpy as np
d = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
x = np.fromfile(sys.argv[2], dtype=np.float32).astype(np.float64)
stop = np.nonzero(np.abs(d) >= np.max(np.abs(d)) * 1e-3)[0][-1] + 1
y = x[stop:]; block = 480; start = np.nonzero(np.abs(d) >= np.max(np.abs(d)) * 1e-3)[0][0]; steady = np.mean(x[max(start, stop - 9600):stop] ** 2)
p = np.mean(y[:len(y) // block * block].reshape(-1, block) ** 2, axis=1)
level = 10 * np.log10(p / steady + 1e-30); t = np.arange(len(level)) * block / 48000.0
mean = np.array([10 * np.log10(np.mean(p[max(0, k - 1):k + 2]) / steady + 1e-30) for k in range(len(p))])
def iso(lower):
    first = np.argmax(mean <= -5); last = first + np.argmax(mean[first:] <= lower)
    return -60.0 / np.polyfit(t[first:last + 1], level[first:last + 1], 1)[0]
print('%.4f %.4f' % (iso(-25), iso(-35)))
)PY",
                                              { dryRaw.getFullPathName(), wetRaw.getFullPathName() }, ok);
    EXPECT_TRUE (ok) << text;
    const auto values = juce::StringArray::fromTokens (text.trim(), " ", "");
    return { values[0].getDoubleValue(), values[1].getDoubleValue() };
}

juce::String zamVerb (double room, double wet)
{
    return R"({"path": )" + q (zamBundle ("ZamVerb")) + R"(, "params": [{"name": "Room", "value": )"
           + juce::String (room) + R"(}, {"name": "Wet / Dry", "value": )" + juce::String (wet) + "}]}";
}
} // namespace

// A WET's decay is read by the method of its DRY's excitation. ZamVerb's responses to an impulse and to the generated
// CST event (a shot that dies away) read their Schroeder decays: numpy's T20 and T30 of the same WETs within 0.05 s.
// The responses to noise that stops (bursts of 0.05 to 2 s) are read as ISO 3382's interrupted-noise method reads them, from the stop against the
// steady state before it: within 5 % of numpy's level regression after the DRY stops on the same WET (both from the
// instant the DRY stops). Where the source sounds to the WET's end (pink noise rendered without a tail) there is no
// free decay: T20, T30 and the RT60 estimate are n/a with the reason; a sweep rendered without a tail stops as its
// fade ends and the file ends too soon after for a decay to fit (the decay ends). Every valid time is the
// least-squares slope of the exported energy-decay CSV over the stretch the manifest states, and the manifest names
// the method.
TEST (JobZamNumbers, DecayTimesByTheMethodOfTheExcitation)
{
    if (! zamInstalled())
        GTEST_SKIP() << "zam-plugins are not installed";

    JobFixture fixture ("zam_decay");
    const auto pink = soxFile (fixture.folder, "pink.wav", { "synth", "2", "pinknoise", "vol", "0.5" });
    const auto burst =
        soxFile (fixture.folder, "burst.wav", { "synth", "0.05", "whitenoise", "vol", "0.5", "pad", "0.1", "0.35" });
    const auto white02 =
        soxFile (fixture.folder, "white02.wav", { "synth", "0.2", "whitenoise", "vol", "0.5", "pad", "0.1", "0" });
    const auto white05 =
        soxFile (fixture.folder, "white05.wav", { "synth", "0.5", "whitenoise", "vol", "0.5", "pad", "0.1", "0" });
    const auto impulse = impulseFile (fixture.folder);
    const auto fileSource = [] (const juce::File& file) { return R"({"path": )" + q (file.getFullPathName()) + "}"; };

    enum class Truth
    {
        ownDecay,  // numpy's Schroeder integral from the WET's onset
        afterStop, // numpy's level regression after the DRY stops
        none,      // no free decay
        reasoned,  // a sweep without a tail: read from its stop as an interrupted excitation, n/a as the file ends
    };
    struct Case
    {
        const char* name;
        juce::String source, plugin;
        double tailSeconds;
        Truth truth;
    };
    const Case cases[] = {
        { "pink noise, Room 0.5, wet", fileSource (pink), zamVerb (0.5, 1.0), 3.0, Truth::afterStop },
        { "pink noise, Room 1.0, 60 % wet", fileSource (pink), zamVerb (1.0, 0.6), 3.0, Truth::afterStop },
        { "CST event", R"({"generateSignal": {"type": "cst_event"}})", zamVerb (0.5, 1.0), 3.0, Truth::ownDecay },
        { "white 0.2 s, Room 0.5, wet", fileSource (white02), zamVerb (0.5, 1.0), 4.0, Truth::afterStop },
        { "white 0.5 s, Room 0.5, wet", fileSource (white05), zamVerb (0.5, 1.0), 4.0, Truth::afterStop },
        { "pink 2 s + 4 s, Room 0, wet", fileSource (pink), zamVerb (0.0, 1.0), 4.0, Truth::afterStop },
        { "pink 2 s + 4 s, Room 0.5, wet", fileSource (pink), zamVerb (0.5, 1.0), 4.0, Truth::afterStop },
        { "pink 2 s + 4 s, Room 1.0, wet", fileSource (pink), zamVerb (1.0, 1.0), 4.0, Truth::afterStop },
        { "impulse", fileSource (impulse), zamVerb (0.5, 1.0), 3.0, Truth::ownDecay },
        { "noise burst", fileSource (burst), zamVerb (0.5, 1.0), 3.0, Truth::afterStop },
        { "pink noise without a tail", fileSource (pink), zamVerb (0.5, 1.0), 0.0, Truth::none },
        { "sweep without a tail", R"({"generateSignal": {"type": "sweep", "seconds": 2}})", zamVerb (0.5, 1.0), 0.0,
          Truth::reasoned },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AudioDoctorJobRunner runner;
        juce::var response;
        ASSERT_TRUE (fixture.run (R"({"sessionId": "decay", "export": {"width": 640, "height": 420}, "views": [],
            "sources": {"dryA": )" + c.source
                                      + R"(}, "render": {"tailSeconds": )" + juce::String (c.tailSeconds)
                                      + R"(}, "pluginA": )" + c.plugin + "}",
                                  runner, response))
            << juce::JSON::toString (response);
        const auto* dry = runner.getAsset (AudioDoctorJobRunner::dryAIndex);
        const auto* wet = runner.getAsset (AudioDoctorJobRunner::wetAIndex);
        ASSERT_NE (wet, nullptr);
        const auto& r = wet->reverbSpace;
        ASSERT_TRUE (r.valid);
        const auto [t20, t30] = c.truth == Truth::afterStop
                                    ? numpyDecayTimesAfterStop (fixture.folder, dry->buffer, wet->buffer)
                                    : numpyDecayTimes (fixture.folder, wet->buffer);
        std::printf ("%-32s T20 %.3f s (%s), T30 %.3f s (%s); numpy %.3f / %.3f s\n", c.name, isoT20Seconds (r),
                     decayFitProblemText (r.rt20Problem), isoT30Seconds (r), decayFitProblemText (r.rt30Problem), t20,
                     t30);

        // the manifest says the same
        const auto manifest = juce::JSON::parse (fixture.outDir ("decay").getChildFile ("manifest.json"));
        const auto reverb = manifest["wetA"]["reverbSpace"];
        if (c.truth == Truth::reasoned)
        {
            // The sweep stops as its fade ends, and the file ends less than 0.25 s later: a reverb of T60 1 s or more
            // falls less than 15 dB in that time, short of the fit range's end and the 10 dB beyond it.
            const auto decaySeconds =
                (double) wet->buffer.getNumSamples() / wet->sampleRate - r.onsetSeconds - r.decayStartSeconds;
            EXPECT_GT (decaySeconds, 0.0);
            EXPECT_LT (decaySeconds, 0.25);
            EXPECT_EQ (r.rt20Problem, DecayFitProblem::decayEnds);
            EXPECT_EQ (r.rt30Problem, DecayFitProblem::decayEnds);
            EXPECT_EQ (r.rt20Seconds, 0.0f);
            EXPECT_EQ (r.rt30Seconds, 0.0f);
            continue;
        }
        if (c.truth == Truth::none)
        {
            EXPECT_EQ (r.rt20Seconds, 0.0f);
            EXPECT_EQ (r.rt30Seconds, 0.0f);
            EXPECT_EQ (r.rt60Seconds, 0.0f);
            EXPECT_EQ (r.rt20Problem, DecayFitProblem::sourceSounds);
            EXPECT_EQ (r.rt30Problem, DecayFitProblem::sourceSounds);
            EXPECT_FALSE ((bool) reverb["rt30Fit"]["valid"]) << juce::JSON::toString (reverb);
            EXPECT_TRUE (reverb["rt30Fit"]["reason"].toString().isNotEmpty());
            EXPECT_FALSE ((bool) reverb["rt60Estimated"]);
            continue;
        }
        if (juce::String (c.name).startsWith ("white 0.") || juce::String (c.name) == "noise burst")
        {
            // a burst shorter than half the reverb's decay time (1.2-1.4 s) gives it no steady state (ISO 3382-2)
            EXPECT_EQ (r.rt20Problem, DecayFitProblem::noSteadyState);
            EXPECT_EQ (r.rt30Problem, DecayFitProblem::noSteadyState);
            EXPECT_FALSE ((bool) reverb["rt30Fit"]["valid"]) << juce::JSON::toString (reverb);
            continue;
        }
        EXPECT_EQ (r.rt20Problem, DecayFitProblem::none);
        EXPECT_EQ (r.rt30Problem, DecayFitProblem::none);
        const double tolerance20 = c.truth == Truth::ownDecay ? 0.05 : 0.05 * t20;
        const double tolerance30 = c.truth == Truth::ownDecay ? 0.05 : 0.05 * t30;
        EXPECT_NEAR (isoT20Seconds (r), t20, tolerance20);
        EXPECT_NEAR (isoT30Seconds (r), t30, tolerance30);
        EXPECT_TRUE ((bool) reverb["rt30Fit"]["valid"]) << juce::JSON::toString (reverb);
        EXPECT_EQ (reverb["decayMethod"].toString(),
                   c.truth == Truth::ownDecay ? "integrated_impulse" : "interrupted_noise");

        // each time is the slope of the exported curve over the stated stretch
        const auto csv =
            fixture.outDir ("decay").findChildFiles (juce::File::findFiles, true, "*wetA*energy_decay_seconds_db.csv");
        ASSERT_EQ (csv.size(), 1) << "WET's energy decay CSV";
        std::vector<CurvePoint> curve;
        const auto lines = juce::StringArray::fromLines (csv[0].loadFileAsString().trim());
        EXPECT_EQ (lines[0], "seconds,dB");
        for (int i = 1; i < lines.size(); ++i)
            curve.push_back ({ lines[i].upToFirstOccurrenceOf (",", false, false).getFloatValue(),
                               lines[i].fromFirstOccurrenceOf (",", false, false).getFloatValue() });
        for (const auto& [key, fit, drop] :
             { std::tuple { "rt20Seconds", "rt20Fit", 20.0 }, std::tuple { "rt30Seconds", "rt30Fit", 30.0 } })
        {
            const auto slope = decayCurveSlope (curve, (double) reverb[fit]["fromSeconds"] - 1.0e-6,
                                                (double) reverb[fit]["toSeconds"] + 1.0e-6);
            EXPECT_NEAR ((double) reverb[key], -drop / slope, 2.0e-3 * (double) reverb[key]) << key;
        }
    }
}

namespace
{
/** The rows (seconds, delta dB) of an apparent-attenuation CSV. */
std::vector<CurvePoint> readDeltaCsv (const juce::File& file)
{
    std::vector<CurvePoint> rows;
    const auto lines = juce::StringArray::fromLines (file.loadFileAsString().trim());
    for (int i = 1; i < lines.size(); ++i)
    {
        const auto cells = juce::StringArray::fromTokens (lines[i], ",", "");
        if (cells.size() == 2)
            rows.push_back ({ cells[0].getFloatValue(), cells[1].getFloatValue() });
    }
    return rows;
}
} // namespace

// The apparent attenuation compares like with like: a WET whose render goes on after its DRY is compared with the
// DRY as silent after its end (as the WET's windows read the silence after it), and both from the start of the file.
// A steady -6 dBFS 1 kHz sine (2 s, sox) through the gain plug-in at -12 dB reads -12 dB at every point of the delta
// CSV, its first and last 25 ms included, and a maximum of 12 dB; through ZamComp (threshold -40 dB, ratio 20) its
// maximum is numpy's steady attenuation of the same WET (mid file) within 0.1 dB, and the delta over the DRY's last
// 25 ms stays within 0.3 dB of it (the cut windows of the DRY read 2.7 dB more before).
TEST (JobZamNumbers, ApparentAttenuationComparesLikeWithLike)
{
    if (! zamInstalled())
        GTEST_SKIP() << "zam-plugins are not installed";

    JobFixture fixture ("zam_attenuation");
    const auto sine = soxFile (fixture.folder, "sine.wav", { "synth", "2", "sine", "1000", "vol", "-6dB" });

    struct Case
    {
        const char* name;
        juce::String plugin;
        bool gain;
    };
    const Case cases[] = {
        { "gain -12 dB", R"({"path": )" + q (gainBundle()) + R"(, "params": [{"name": "Gain", "value": 0.25}]})",
          true },
        { "ZamComp", R"({"path": )" + q (zamBundle ("ZamComp")) + R"(, "params": [{"name": "Threshold", "value": 0.5},
              {"name": "Ratio", "value": 1}]})",
          false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AudioDoctorJobRunner runner;
        juce::var response;
        ASSERT_TRUE (fixture.run (R"({"sessionId": "attenuation", "export": {"width": 640, "height": 420},
            "views": ["dynamics_response"], "displaySlots": ["dryA", "wetA", "wetB"],
            "sources": {"dryA": {"path": )"
                                      + q (sine.getFullPathName()) + R"(}}, "render": {"tailSeconds": 1}, "pluginA": )"
                                      + c.plugin + "}",
                                  runner, response))
            << juce::JSON::toString (response);
        const auto* dry = runner.getAsset (AudioDoctorJobRunner::dryAIndex);
        const auto* wet = runner.getAsset (AudioDoctorJobRunner::wetAIndex);
        ASSERT_NE (wet, nullptr);
        ASSERT_GT (wet->buffer.getNumSamples(), dry->buffer.getNumSamples());

        double truth = -12.0;
        if (! c.gain)
        {
            const auto raw = fixture.folder.getChildFile ("wet.f32");
            ASSERT_TRUE (engine_test::writeRawFloats (raw, mixToMono (wet->buffer)));
            ASSERT_TRUE (
                engine_test::writeRawFloats (fixture.folder.getChildFile ("dry.f32"), mixToMono (dry->buffer)));
            bool ok = false;
            const auto text = engine_test::runPython (
                R"PY(
import sys, numpy as np
w = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
d = np.fromfile(sys.argv[2], dtype=np.float32).astype(np.float64)
print('%.4f' % (10 * np.log10(np.mean(w[24000:72000] ** 2) / np.mean(d[24000:72000] ** 2))))
)PY",
                { raw.getFullPathName(), fixture.folder.getChildFile ("dry.f32").getFullPathName() }, ok);
            ASSERT_TRUE (ok) << text;
            truth = text.trim().getDoubleValue();
        }

        juce::DynamicObject routing;
        jobWetRouteToVar (runner, routing, "wetA", wet, runner.getPluginRecord (0));
        const auto attenuation = routing.getProperty ("wetA")["apparentAttenuation"];
        std::printf ("%-12s max %.3f dB at %.3f s; truth %.3f dB\n", c.name, (double) attenuation["maxReductionDb"],
                     (double) attenuation["peakReductionSeconds"], truth);
        EXPECT_NEAR ((double) attenuation["maxReductionDb"], -truth, 0.1);
        if (! c.gain) // a gain reads the same at every point; the compressor's most comes after its attack
            EXPECT_GT ((double) attenuation["peakReductionSeconds"], 0.1);

        const auto series =
            readDeltaCsv (fixture.outDir ("attenuation")
                              .getChildFile ("data/display2_vs_display1_apparent_attenuation_seconds_delta_db.csv"));
        ASSERT_GT (series.size(), 700u); // the WET's points over the DRY's 2 s
        for (const auto& p : series)
        {
            if (c.gain)
            {
                EXPECT_NEAR (p.y, truth, 0.05) << p.x << " s";
            }
            else if (p.x >= 1.975f)
            {
                EXPECT_NEAR (p.y, truth, 0.3) << p.x << " s";
            }
        }
    }
}
