// Decay readings over a family drawn at random (decay_random_family.py: impulse responses with build-ups,
// pre-delays, direct sounds, double slopes, floors, cuts; sox's reverb; noise or a sweep held 5 ms to 30 s, cut or
// faded; 44.1, 48 and 96 kHz; through the identity, a gain, ZamEQ2, ZamDelay or ZamVerb at any room and mix), against
// numpy's plain ISO 3382 readings of the same files and of lv2file's renders. The relations:
//   - numpy: a valid time lies within 5 % of numpy's by the same method; a reading numpy finds clear of every
//     condition (2 dB or more) is valid, one that clearly fails one is not, and a time that is not valid names a
//     condition numpy finds failed or near failing;
//   - storage: the same sound at another rate, with digital silence before and after it (up to 60 s each), and a
//     plug-in's response with its render tail, read the same validity and reason, and times within 2 %;
//   - one impulse response, one method: impulse responses (any build-up, pre-delay or direct sound) are read by the
//     integrated impulse response, noise held and cut or faded (within its hold) as an interrupted noise;
//   - one reverb, one reading: a valid time of ZamVerb's response to a burst of white noise (cut or faded linearly)
//     lies within 10 % of numpy's reading of its impulse response (a burst of pink noise is printed beside that
//     response weighed as pink noise is: it weighs the reverb's low bands, where the reverb decays at another rate),
//     also where that response's own reading falls at once past all but less than 15 dB of the range (a direct sound
//     far above the reverberation), against its fit over the same range: a burst gives no other decay as valid;
//   - a WET's time n/a because its excitation still fades where its range begins: numpy's own levels of the DRY and
//     the WET (10 ms blocks from the stop) find the DRY within 20 dB of its steady state (or near it) at the WET's
//     first block 5 dB down. numpy's reading of such a WET stays the plain ISO 3382 one; the reason is held to its
//     premise rather than to that reading's validity.
// Every relation of how the sound is stored, one reverb's reading and the slope of the curves hold without exception
// on this seed. Those against numpy hold with a small share of open cases each, printed with the draws: the echoes
// of a delay after a short burst (a staircase curve, whose T20 moves by several per cent as the fit's start moves by
// a millisecond, as numpy's own does between reading every sample and every sixth), noise faded exponentially
// through a reverb at a low mix (the stop lies 10-20 ms into the fade, numpy's at its start: on a bent curve the
// times move by 8-14 %), the echoes of a delay with feedback after a burst of seconds (T20 n/a, the level falling at
// once past the range, where numpy's fit of the staircase from its first point 5 dB down gives 0.65 s), a burst faded
// linearly through a reverb at 5 % (n/a, the decay ends, where numpy fits the fade's own fall: 0.055 s). One impulse
// response, one method holds without exception: the hold's thirds are read in top octaves that every rate weighs
// alike, where pink noise held about 0.1 s scattered by 2 dB at one rate.
// Open on other seeds: one burst's decay scatters about its response's. Seed 7708 draw 166 (0.78 s of white noise
// through ZamVerb room 2 at 75 %) reads T30 1.275 s, numpy's plain reading of the same WET 1.274 s, the response's
// 1.149 s; numpy's readings of 200 bursts of that length through that response scatter by 5.6 % (15 of them over 10 %
// off), while their mean decay reads 1.141 s. Bursts under 20 ms, read as impulses, through ZamVerb at a low mix read
// the burst's own fall: seed 7708 draw 110 (9.6 ms through room 0 at 20 %: T20 0.033 s, T30 0.461 s against the
// response's 1.620 / 0.573 s) and 7710 draw 130 (5 ms through room 3 at 7 %: T20 0.099 s where the response has
// none).
// The seed is printed; VELDRANIX_DECAY_SEED draws another family, VELDRANIX_DECAY_DRAWS another number of draws.
// numpy's readings are kept in the build folder under the key of what they depend on.
#include "audio_doctor/engine/AudioFileIO.h"
#include "audio_doctor/engine/ContentHash.h"
#include "audio_doctor/engine/DecayReading.h"
#include "audio_doctor/engine/DryWetComparison.h"
#include "audio_doctor/engine/LevelAnalysis.h"
#include "audio_doctor/engine/hosting/HostedPlugin.h"
#include "audio_doctor/engine/hosting/OfflineRender.h"
#include "tests/audio_doctor/engine/EngineTestSupport.h"
#include "tests/audio_doctor/engine/hosting/DecayFamilySupport.h"
#include "tests/audio_doctor/engine/hosting/HostingTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <thread>

using namespace veldranix::audio_doctor;
using namespace veldranix::audio_doctor::hosting_test;

namespace
{
constexpr double zoneDb = 2.0; // numpy's margins within this of a condition accept either validity

juce::File scriptFile()
{
    return juce::File (VELDRANIX_SOURCE_DIR).getChildFile ("tests/audio_doctor/engine/hosting/decay_random_family.py");
}

int environmentNumber (const char* name, int fallback)
{
    const char* value = std::getenv (name);
    return value != nullptr && *value != 0 ? juce::String (value).getIntValue() : fallback;
}

/** numpy's reading of one time: the seconds and its margins (dB) by condition. */
struct Truth
{
    double seconds = 0.0;
    std::map<juce::String, double> margins;

    bool clearlyValid() const
    {
        if (! (seconds > 0.0) || margins.count ("reach") != 0)
            return false;
        for (const auto& [name, value] : margins)
            if (name != "points" && value < zoneDb)
                return false;
        return margins.count ("points") == 0 || margins.at ("points") >= 0.05;
    }
    bool clearlyInvalid() const
    {
        if (margins.count ("reach") != 0)
            return true;
        for (const auto& [name, value] : margins)
            if (name != "points" && value <= -zoneDb)
                return true;
        return margins.count ("points") != 0 && margins.at ("points") < 0.001;
    }
    /** Whether numpy finds the condition our reason names failed or near failing. */
    bool supports (DecayFitProblem p) const
    {
        const auto near = [this] (const char* name) { return margins.count (name) != 0 && margins.at (name) < zoneDb; };
        const bool notReached = margins.count ("reach") != 0;
        switch (p)
        {
            case DecayFitProblem::none:
                return true;
            case DecayFitProblem::noiseFloor:
                return near ("floor") || notReached;
            case DecayFitProblem::decayEnds:
                return near ("ends") || notReached;
            case DecayFitProblem::sourceSounds:
                return notReached;
            case DecayFitProblem::tooFewPoints:
                return notReached || near ("falls") || (margins.count ("points") != 0 && margins.at ("points") < 0.05);
            case DecayFitProblem::fallsAtOnce:
                return near ("falls") || notReached;
            case DecayFitProblem::noSteadyState:
                return near ("steady");
            case DecayFitProblem::excitationFades:
                return false; // its premise is checked on the DRY's and the WET's levels instead
        }
        return false;
    }
};

Truth parseTruth (const juce::String& seconds, const juce::String& margins)
{
    Truth t;
    t.seconds = seconds.getDoubleValue();
    for (const auto& item : juce::StringArray::fromTokens (margins, ",", ""))
        if (item.contains ("="))
            t.margins[item.upToFirstOccurrenceOf ("=", false, false)] =
                item.fromFirstOccurrenceOf ("=", false, false).getDoubleValue();
    return t;
}

struct Draw
{
    int index = 0;
    juce::String kind, plugin, params, description;
    double rateA = 0, rateB = 0, lead = 0, trail = 0, tail = 0, gainDb = 0, hold = 0;
    std::int64_t stop = -1;
    // numpy: [dry, wet][schroeder 20, 30, interrupted 20, 30], then the plug-in's impulse response 20, 30, and the
    // same weighed as pink noise is 20, 30
    Truth dry[4], wet[4], ir[2], pinkIr[2];
    // numpy: the DRY's level (dB against its steady state) where the WET's interrupted-noise level is first 5 dB
    // down (a noise only; NaN where none)
    double excitationAtRangeDb = std::numeric_limits<double>::quiet_NaN();
};

struct Readings
{
    Asset dryA, dryB, dryPadded, wet0, wetTail;
    juce::String error;
    double renderedTail = 0.0;
};

juce::AudioBuffer<float> padded (const juce::AudioBuffer<float>& core, int before, int after)
{
    juce::AudioBuffer<float> b (core.getNumChannels(), core.getNumSamples() + before + after);
    b.clear();
    for (int ch = 0; ch < core.getNumChannels(); ++ch)
        b.copyFrom (ch, before, core, ch, 0, core.getNumSamples());
    return b;
}

/** One relation's tally: the draws it held over and its worst case. */
struct Tally
{
    explicit Tally (const char* n, double openShare = 0.0) : name (n), open (openShare) {}
    const char* name;
    double open; // the share of checks that may fail: cases still open, listed above
    int checks = 0, failures = 0;
    double worst = 0.0;
    juce::String worstCase;
    std::vector<juce::String> failed;

    void note (double error, const juce::String& what)
    {
        ++checks;
        if (error > worst)
        {
            worst = error;
            worstCase = what;
        }
    }
    void fail (const juce::String& what)
    {
        ++failures;
        if (failed.size() < 25)
            failed.push_back (what);
    }
};

struct Time
{
    float seconds;
    DecayFitProblem problem;
};
Time t20 (const ReverbSpaceMetrics& r) { return { isoT20Seconds (r), r.rt20Problem }; }
Time t30 (const ReverbSpaceMetrics& r) { return { isoT30Seconds (r), r.rt30Problem }; }

juce::String describe (const Draw& d)
{
    return juce::String (d.index) + " " + d.kind + " " + juce::String (d.rateA) + " Hz through " + d.plugin + " "
           + d.params + " [" + d.description + "]";
}
} // namespace

TEST (DecayRandomFamily, ReadingsHoldAgainstNumpyOverRandomDraws)
{
    if (! juce::File (zamBundle ("ZamVerb")).isDirectory() || ! juce::File ("/usr/bin/lv2file").existsAsFile())
        GTEST_SKIP() << "zam-plugins or lv2file are not installed (scripts/setup installs both)";

    const int seed = environmentNumber ("VELDRANIX_DECAY_SEED", 7707);
    const int count = environmentNumber ("VELDRANIX_DECAY_DRAWS", 200);
    std::printf ("decay family: seed %d, %d draws (VELDRANIX_DECAY_SEED, VELDRANIX_DECAY_DRAWS draw another)\n", seed,
                 count);

    engine_test::ScratchFolder scratch;
    ASSERT_TRUE (scratch.folder.createDirectory());
    bool ok = false;
    const auto drawText = engine_test::runPython (
        scriptFile().loadFileAsString(),
        { "draw", scratch.folder.getFullPathName(), juce::String (seed), juce::String (count) }, ok);
    ASSERT_TRUE (ok) << drawText;

    // numpy's readings, kept under the key of the script, the draws, lv2file and the LV2 builds
    juce::MemoryOutputStream keyText;
    keyText << scriptFile().loadFileAsString() << drawText;
    const auto hashOf = [] (const juce::File& file) { return sourceHashForPath (file.getFullPathName()); };
    keyText << hashOf (juce::File ("/usr/bin/lv2file"));
    for (const auto* bundle : { "ZamVerb", "ZamDelay", "ZamEQ2" })
        for (const auto& file : juce::File ("/usr/lib/lv2")
                                    .getChildFile (juce::String (bundle) + ".lv2")
                                    .findChildFiles (juce::File::findFiles, false, "*_dsp.*"))
            keyText << file.getFileName() << hashOf (file);
    const auto key = hashMemoryBlock (keyText.getMemoryBlock()).fromFirstOccurrenceOf (":", false, false);
    const auto cache = juce::File (VELDRANIX_TEST_OUTPUT_DIR)
                           .getChildFile ("hosting")
                           .getChildFile ("decay-random-family")
                           .getChildFile (key + ".txt");
    juce::String truthText;
    if (cache.existsAsFile())
    {
        truthText = cache.loadFileAsString();
    }
    else
    {
        truthText =
            engine_test::runPython (scriptFile().loadFileAsString(), { "truth", scratch.folder.getFullPathName() }, ok);
        ASSERT_TRUE (ok) << truthText;
        ASSERT_TRUE (engine_test::keepInCache (cache, truthText));
    }

    const auto drawLines = juce::StringArray::fromLines (drawText.trim());
    const auto truthLines = juce::StringArray::fromLines (truthText.trim());
    ASSERT_EQ (drawLines.size(), count);
    ASSERT_EQ (truthLines.size(), count) << truthText;
    std::vector<Draw> draws ((size_t) count);
    for (int i = 0; i < count; ++i)
    {
        const auto f = juce::StringArray::fromTokens (drawLines[i], "|", "");
        const auto t = juce::StringArray::fromTokens (truthLines[i], "|", "");
        ASSERT_GE (f.size(), 13);
        ASSERT_EQ (t.size(), 26) << truthLines[i];
        auto& d = draws[(size_t) i];
        d.index = f[0].getIntValue();
        d.kind = f[1];
        d.rateA = f[2].getDoubleValue();
        d.rateB = f[3].getDoubleValue();
        d.lead = f[4].getDoubleValue();
        d.trail = f[5].getDoubleValue();
        d.tail = f[6].getDoubleValue();
        d.plugin = f[7];
        d.params = f[8];
        d.gainDb = f[9].getDoubleValue();
        d.stop = f[10].getLargeIntValue();
        d.hold = f[11].getDoubleValue();
        d.description = f[12];
        for (int k = 0; k < 4; ++k)
        {
            d.dry[k] = parseTruth (t[1 + 2 * k], t[2 + 2 * k]);
            d.wet[k] = parseTruth (t[9 + 2 * k], t[10 + 2 * k]);
        }
        for (int k = 0; k < 2; ++k)
        {
            d.ir[k] = parseTruth (t[17 + 2 * k], t[18 + 2 * k]);
            d.pinkIr[k] = parseTruth (t[21 + 2 * k], t[22 + 2 * k]);
        }
        if (t[25].trim() != "nan")
            d.excitationAtRangeDb = t[25].getDoubleValue();
    }

    // the plug-ins' descriptions and states, made on the message thread
    std::map<int, std::pair<juce::PluginDescription, juce::MemoryBlock>> setups;
    for (const auto& d : draws)
    {
        if (! d.plugin.startsWith ("Zam"))
            continue;
        HostedPlugin slot;
        juce::String error;
        ASSERT_TRUE (slot.loadFromFile (zamBundle (d.plugin.toRawUTF8()), error)) << error;
        std::map<juce::String, double> p;
        for (const auto& item : juce::StringArray::fromTokens (d.params, ",", ""))
            p[item.upToFirstOccurrenceOf (":", false, false)] =
                item.fromFirstOccurrenceOf (":", false, false).getDoubleValue();
        if (d.plugin == "ZamVerb")
        {
            ASSERT_TRUE (slot.setParameter ("Room", (float) (p["room"] / 6.0), error)) << error;
            ASSERT_TRUE (slot.setParameter ("Wet / Dry", (float) (p["wetdry"] / 100.0), error)) << error;
        }
        else if (d.plugin == "ZamDelay")
        {
            ASSERT_TRUE (slot.setParameter ("Time", (float) ((p["time"] - 1.0) / 7999.0), error)) << error;
            ASSERT_TRUE (slot.setParameter ("Feedback", (float) p["feedb"], error)) << error;
            ASSERT_TRUE (slot.setParameter ("LPF", 1.0f, error)) << error;
            ASSERT_TRUE (slot.setParameter ("Dry/Wet", (float) p["drywet"], error)) << error;
        }
        ASSERT_TRUE (slot.captureState (setups[d.index].second, error)) << error;
        setups[d.index].first = slot.getDescription();
    }

    std::vector<Readings> readings ((size_t) count);
    forEachOnWorkers (count,
                      [&] (int i)
                      {
        const auto& d = draws[(size_t) i];
        auto& r = readings[(size_t) i];
        Asset a, b;
        juce::String error;
        if (! loadAudioFileAsset (scratch.file ("d" + juce::String (d.index) + "a.wav"), a, error)
            || ! loadAudioFileAsset (scratch.file ("d" + juce::String (d.index) + "b.wav"), b, error))
        {
            r.error = error;
            return;
        }
        r.dryA = decayAsset (a.buffer, d.rateA);
        r.dryB = decayAsset (b.buffer, d.rateB);
        r.dryPadded = decayAsset (
            padded (a.buffer, (int) std::llround (d.lead * d.rateA), (int) std::llround (d.trail * d.rateA)), d.rateA);
        const int core = a.buffer.getNumSamples();
        juce::AudioBuffer<float> rendered;
        if (d.plugin == "identity" || d.plugin == "gain")
        {
            rendered = padded (a.buffer, 0, (int) std::llround (d.tail * d.rateA));
            if (d.plugin == "gain")
                rendered.applyGain ((float) juce::Decibels::decibelsToGain (d.gainDb));
        }
        else
        {
            const auto& setup = setups.at (d.index);
            auto result = renderPluginOffline (setup.first, a, &setup.second, d.tail);
            if (result.error.isNotEmpty())
            {
                r.error = result.error;
                return;
            }
            rendered = std::move (result.asset.buffer);
        }
        r.renderedTail = (rendered.getNumSamples() - core) / d.rateA;
        juce::AudioBuffer<float> cut (rendered.getNumChannels(), core);
        for (int ch = 0; ch < rendered.getNumChannels(); ++ch)
            cut.copyFrom (ch, 0, rendered, ch, 0, core);
        r.wet0 = decayAsset (std::move (cut), d.rateA);
        r.wetTail = decayAsset (std::move (rendered), d.rateA);
        readDecayAsResponseTo (r.dryA, r.wet0);
        readDecayAsResponseTo (r.dryA, r.wetTail);
        r.dryB.buffer = {};
        r.dryPadded.buffer = {};
        r.wetTail.buffer = {};
    });

    Tally numpyTally { "within 5 % of numpy, by the same method", 0.02 },
        validityTally { "validity and reason as numpy's", 0.02 },
        rateTally { "another rate: within 2 %, same validity" },
        silenceTally { "silence before and after: within 2 %" }, tailTally { "render tail: within 2 %, same validity" },
        methodTally { "one impulse response, one method" },
        fadeTally { "excitation fades: numpy's DRY within 20 dB at the WET's -5 dB" },
        reverbTally { "one reverb: within 10 % of its impulse response" },
        fallsTally { "one reverb, its response falling at once: its own time" },
        slopeTally { "times are their curve's slope" };
    std::map<juce::String, int> reasons;

    for (size_t i = 0; i < draws.size(); ++i)
    {
        const auto& d = draws[i];
        const auto& r = readings[i];
        const auto what = describe (d);
        ASSERT_TRUE (r.error.isEmpty()) << what << ": " << r.error;
        const auto& dry = r.dryA.reverbSpace;
        const auto& wet = r.wet0.reverbSpace;
        std::printf ("%3d %-5s %5.0f %-9s %-40s | DRY %s T20 %6.3f %-6s T30 %6.3f %-6s | WET %s T20 %6.3f %-6s T30 "
                     "%6.3f %-6s\n",
                     d.index, d.kind.toRawUTF8(), d.rateA, d.plugin.toRawUTF8(), d.params.toRawUTF8(),
                     dry.decayMethod == DecayMethod::interruptedNoise ? "noise  " : "impulse", isoT20Seconds (dry),
                     reasonName (dry.rt20Problem), isoT30Seconds (dry), reasonName (dry.rt30Problem),
                     wet.decayMethod == DecayMethod::interruptedNoise ? "noise  " : "impulse", isoT20Seconds (wet),
                     reasonName (wet.rt20Problem), isoT30Seconds (wet), reasonName (wet.rt30Problem));

        // numpy: by the method the reading states
        const auto againstNumpy = [&] (const ReverbSpaceMetrics& m, const Truth* truths,
                                       const std::vector<CurvePoint>& curve, const char* which)
        {
            const int offset = m.decayMethod == DecayMethod::interruptedNoise ? 2 : 0;
            const Time times[] = { t20 (m), t30 (m) };
            const float fits[][2] = { { m.rt20FitStartSeconds, m.rt20FitEndSeconds },
                                      { m.rt30FitStartSeconds, m.rt30FitEndSeconds } };
            for (int k = 0; k < 2; ++k)
            {
                const auto& truth = truths[offset + k];
                const auto label = what + " " + which + (k == 0 ? " T20 " : " T30 ")
                                   + juce::String (times[k].seconds, 3) + " " + reasonName (times[k].problem)
                                   + " | numpy " + juce::String (truth.seconds, 3);
                ++reasons[reasonName (times[k].problem)];
                // The reason's premise, from numpy's own levels: the DRY still sounded within 20 dB of its steady
                // state (or near it) where the WET's level was first 5 dB down. Checked here, not as a validity
                // against numpy's reading, which reads the WET as ISO 3382 does, whatever its excitation did.
                if (times[k].problem == DecayFitProblem::excitationFades)
                {
                    fadeTally.note (0.0, label);
                    if (! (d.excitationAtRangeDb > -20.0 - zoneDb))
                        fadeTally.fail (label + " | numpy's DRY at the WET's -5 dB: "
                                        + juce::String (d.excitationAtRangeDb, 1) + " dB");
                    continue;
                }
                ++validityTally.checks;
                if (times[k].problem == DecayFitProblem::none)
                {
                    if (truth.clearlyInvalid())
                        validityTally.fail ("valid where numpy's fails a condition: " + label);
                    else if (truth.seconds > 0.0)
                    {
                        const double error = std::abs (times[k].seconds / truth.seconds - 1.0);
                        numpyTally.note (error, label);
                        if (error > 0.05)
                            numpyTally.fail (label);
                    }
                    const double slopeError = curveFit (times[k].seconds, curve, fits[k][0], fits[k][1]).error;
                    slopeTally.note (slopeError, label);
                    if (slopeError > 1.0e-4)
                        slopeTally.fail (label);
                }
                else
                {
                    if (truth.clearlyValid())
                        validityTally.fail ("n/a where numpy's is clear of every condition: " + label);
                    else if (! truth.supports (times[k].problem))
                        validityTally.fail ("a reason numpy does not find: " + label);
                }
            }
        };
        againstNumpy (dry, d.dry, r.dryA.energyDecay, "DRY");
        againstNumpy (wet, d.wet, r.wet0.energyDecay, "WET");

        // storage: another rate, silence about it, a render tail
        const auto near = [] (const Truth* truths, int k)
        {
            for (int m = 0; m < 4; m += 2)
                if (! truths[m + k].clearlyValid() && ! truths[m + k].clearlyInvalid())
                    return true;
            return false;
        };
        const auto same = [&] (Tally& tally, const ReverbSpaceMetrics& a, const ReverbSpaceMetrics& b,
                               const Truth* truths, const juce::String& label)
        {
            const Time x[] = { t20 (a), t30 (a) }, y[] = { t20 (b), t30 (b) };
            for (int k = 0; k < 2; ++k)
            {
                const auto text = what + " " + label + (k == 0 ? " T20 " : " T30 ") + juce::String (x[k].seconds, 3)
                                  + " " + reasonName (x[k].problem) + " against " + juce::String (y[k].seconds, 3) + " "
                                  + reasonName (y[k].problem);
                if (x[k].problem == DecayFitProblem::none && y[k].problem == DecayFitProblem::none)
                {
                    const double error = std::abs (y[k].seconds / x[k].seconds - 1.0);
                    tally.note (error, text);
                    if (error > 0.02)
                        tally.fail (text);
                }
                else
                {
                    ++tally.checks;
                    if (x[k].problem != y[k].problem && ! near (truths, k))
                        tally.fail (text);
                }
            }
            if (a.decayMethod != b.decayMethod)
                tally.fail (what + " " + label + ": another method");
        };
        same (rateTally, dry, r.dryB.reverbSpace, d.dry, juce::String (d.rateB) + " Hz");
        same (silenceTally, dry, r.dryPadded.reverbSpace, d.dry,
              juce::String (d.lead, 2) + " s before, " + juce::String (d.trail, 2) + " s after");
        same (tailTally, wet, r.wetTail.reverbSpace, d.wet, juce::String (r.renderedTail, 2) + " s of render tail");

        // one impulse response, one method
        const bool impulseResponse = d.kind != "noise";
        const bool heldNoise = d.kind == "noise" && ! d.description.contains ("fade=exp") && d.hold >= 0.05;
        if (impulseResponse || heldNoise)
        {
            ++methodTally.checks;
            const auto wanted = impulseResponse ? DecayMethod::integratedImpulse : DecayMethod::interruptedNoise;
            if (dry.decayMethod != wanted)
                methodTally.fail (what + ": read as " + decayMethodName (dry.decayMethod));
        }

        // one reverb, one reading: a burst of white noise through ZamVerb reads the reverb's impulse response. A
        // burst of pink noise weighs the reverb's low bands, where it decays at another rate: its reading is held
        // against numpy's reading of the same WET above, and printed beside the response weighed as pink noise is.
        if (d.plugin == "ZamVerb" && d.kind == "noise" && ! d.description.contains ("fade=exp")
            && ! d.description.contains ("colour=sweep"))
        {
            const bool white = d.description.contains ("colour=white");
            const auto* response = white ? d.ir : d.pinkIr;
            const Time times[] = { t20 (wet), t30 (wet) };
            for (int k = 0; k < 2; ++k)
            {
                // A direct sound far above the reverberation: the response falls at once past all but less than
                // 15 dB of the range. A valid time of the burst is still the reverb's own: within 10 % of that
                // response's fit over the same range, where it has one at all.
                const auto falls = response[k].margins.find ("falls");
                if (white && times[k].problem == DecayFitProblem::none && falls != response[k].margins.end()
                    && falls->second <= -zoneDb)
                {
                    const double error = response[k].seconds > 0.0
                                             ? std::abs (times[k].seconds / response[k].seconds - 1.0)
                                             : std::numeric_limits<double>::infinity();
                    const auto label = what + (k == 0 ? " T20 " : " T30 ") + juce::String (times[k].seconds, 3)
                                       + " against the impulse response's " + juce::String (response[k].seconds, 3)
                                       + ", which falls at once (" + juce::String (falls->second, 1) + " dB)";
                    fallsTally.note (std::isfinite (error) ? error : 1.0, label);
                    if (error > 0.10)
                        fallsTally.fail (label);
                    continue;
                }
                if (times[k].problem != DecayFitProblem::none || ! response[k].clearlyValid())
                    continue;
                const auto label = what + (k == 0 ? " T20 " : " T30 ") + juce::String (times[k].seconds, 3)
                                   + " against the impulse response's " + juce::String (response[k].seconds, 3)
                                   + (white ? "" : " weighed as pink noise is");
                const double error = std::abs (times[k].seconds / response[k].seconds - 1.0);
                if (! white)
                {
                    std::printf ("    pink burst: %s (%.1f %%)\n", label.toRawUTF8(), 100.0 * error);
                    continue;
                }
                reverbTally.note (error, label);
                if (error > 0.10)
                    reverbTally.fail (label);
            }
        }
    }

    juce::String summary;
    for (const auto* t : { &numpyTally, &validityTally, &rateTally, &silenceTally, &tailTally, &methodTally,
                           &reverbTally, &fallsTally, &slopeTally, &fadeTally })
    {
        std::printf ("%-50s %4d checks, %3d failed, worst %.2f %% (%s)\n", t->name, t->checks, t->failures,
                     100.0 * t->worst, t->worstCase.toRawUTF8());
        for (const auto& f : t->failed)
            std::printf ("    FAILED %s\n", f.toRawUTF8());
        EXPECT_LE (t->failures, (int) std::floor (t->open * t->checks)) << t->name << " (seed " << seed << ")";
    }
    std::printf ("reasons:");
    for (const auto& [name, n] : reasons)
        std::printf (" %s %d", name.toRawUTF8(), n);
    std::printf ("\n");
}
