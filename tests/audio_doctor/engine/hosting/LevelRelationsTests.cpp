// Relations the level readings hold over a generated family of DRYs (white and pink noise and a 1 kHz sine, each a
// burst of 1 sample to 30 s between stretches of digital silence) rendered through real plug-ins: the in-tree gain
// (0 and -6 dB), a 1 dB ZamEQ2 bell, ZamComp and ZamVerb at 30, 60 and 100 % wet. The truth is numpy's reading of
// the DRY and of an independent render of the same plug-in's LV2 build by lv2file.
//
// - Continuity: a DRY's band energies (and a white noise's curve) read its energy per its duration (at least 1,024
//   samples) on the spectrum's scale at every length: one level for a sound of one level from there up, no step.
// - Energy ratio: WET minus DRY in every band where the DRY has energy is numpy's energy ratio of lv2file's render
//   over the DRY within 0.5 dB, at every length.
// - Invariance: a WET that is its DRY times a gain reads the gain in every band, at every point of the curve and at
//   every point of the apparent attenuation.
// - No ratio against silence: an apparent-attenuation point exists only where the DRY's window holds sound; a
//   transient/sustain ratio only where the sustain window does (otherwise 0 in the manifest, its reading not valid).
#include "audio_doctor/engine/DryWetComparison.h"
#include "audio_doctor/engine/LevelAnalysis.h"
#include "audio_doctor/engine/PinkNoiseFilter.h"
#include "audio_doctor/engine/SpectrumAnalysis.h"
#include "audio_doctor/engine/WetSpectrumScale.h"
#include "audio_doctor/engine/hosting/OfflineRender.h"
#include "audio_doctor/export/SourceAnalysisObject.h"
#include "tests/audio_doctor/engine/EngineTestSupport.h"
#include "tests/audio_doctor/engine/hosting/HostingTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <future>
#include <map>

using namespace veldranix::audio_doctor;
using namespace veldranix::audio_doctor::hosting_test;

namespace
{
constexpr double rate = 48000.0;
constexpr int silenceAround = 2400; // 50 ms of digital silence before and after each burst
constexpr int halfSmallestTransform = 1024;

enum class Kind
{
    white,
    pink,
    sine
};

const char* kindName (Kind kind) { return kind == Kind::white ? "white" : kind == Kind::pink ? "pink" : "sine"; }

/** A burst of length samples between two stretches of silence, on both channels. */
juce::AudioBuffer<float> burst (Kind kind, int length)
{
    juce::AudioBuffer<float> buffer (2, length + 2 * silenceAround);
    buffer.clear();
    juce::Random random (7);
    PinkNoiseFilter pink (rate);
    for (int i = 0; i < length; ++i)
    {
        const double white = random.nextFloat() * 2.0 - 1.0;
        double v = 0.0;
        switch (kind)
        {
            case Kind::white:
                v = 0.5 * white;
                break;
            case Kind::pink:
                v = 0.1 * pink.process (white);
                break;
            case Kind::sine:
                v = 0.25 * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / rate + 0.5);
                break;
        }
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, silenceAround + i, static_cast<float> (v));
    }
    return buffer;
}

Asset analysed (juce::AudioBuffer<float> buffer, const juce::String& name)
{
    Asset asset;
    asset.name = name;
    asset.sampleRate = rate;
    asset.buffer = std::move (buffer);
    const Asset::ImagelessScope noImages;
    asset.analyse();
    return asset;
}

struct Plugin
{
    const char* name;
    juce::File bundle;
    std::vector<std::pair<const char*, float>> parameters; // normalised
    juce::StringArray lv2;                                 // lv2file's arguments after the files; empty: a gain
    double gainDb = 0.0;                                   // the gain's (where lv2 is empty)
};

LoadedPlugin load (const Plugin& plugin)
{
    std::vector<std::pair<juce::String, float>> parameters;
    for (const auto& [name, value] : plugin.parameters)
        parameters.emplace_back (name, value);
    return loadWithParameters (plugin.bundle, parameters);
}

OfflineRenderResult render (const LoadedPlugin& plugin, const Asset& dry)
{
    return runOnWorkerWhilePumping<OfflineRenderResult> (
        [&]
        {
        const Asset::ImagelessScope noImages; // on the thread that analyses the WET
        return renderPluginOffline (plugin.slot->getDescription(), dry, &plugin.state, 1.0);
    });
}

/** Writes a buffer's first channel as raw floats (name + ".f32", what numpy reads) and, with sox, as a 32-bit float
    WAV of that channel on each of `channels` channels (what lv2file reads). */
bool writeWav (const engine_test::ScratchFolder& scratch, const juce::String& name, const juce::AudioBuffer<float>& b,
               int channels)
{
    const auto raw = scratch.file (name + ".f32").getFullPathName();
    if (! engine_test::writeRawFloats (scratch.file (name + ".f32"), b))
        return false;
    juce::StringArray arguments { "sox" };
    if (channels > 1)
        arguments.add ("-M");
    for (int ch = 0; ch < channels; ++ch)
        arguments.addArray ({ "-t", "f32", "-r", "48000", "-c", "1", raw });
    arguments.addArray ({ "-e", "floating-point", "-b", "32", scratch.file (name).getFullPathName() });
    bool ok = false;
    engine_test::run (arguments, ok);
    return ok;
}

/** The worst case of a relation over its grid. */
struct Worst
{
    explicit Worst (const char* name) : relation (name) {}

    const char* relation;
    int cases = 0;
    double error = 0.0;
    juce::String where;

    void add (double e, const juce::String& name)
    {
        ++cases;
        if (std::abs (e) > std::abs (error) || where.isEmpty())
        {
            error = e;
            where = name;
        }
    }
    void print() const
    {
        std::printf ("%-34s %5d readings, worst %+8.3f dB at %s\n", relation, cases, error, where.toRawUTF8());
    }
};

/** The DRY's samples in the 50 ms window of an RMS envelope point at t seconds. */
bool dryWindowSounds (double t, int length)
{
    const auto centre = static_cast<int> (std::llround (t * rate));
    return centre + 1200 > silenceAround && centre - 1200 < silenceAround + length;
}

double curveMeanDb (const Asset& asset, double lowHz, double highHz)
{
    double sum = 0.0;
    int count = 0;
    for (const auto& p : asset.spectrum)
        if (p.x >= lowHz && p.x < highHz)
        {
            sum += std::pow (10.0, p.y / 10.0);
            ++count;
        }
    return count > 0 ? 10.0 * std::log10 (sum / count) : std::nan ("");
}
} // namespace

// The family (see the top of the file): the relations hold at every length and through every plug-in; the worst case
// of each is printed.
TEST (LevelRelations, OneSignalOneReadingAtEveryLength)
{
    for (const auto* name : { "ZamEQ2", "ZamComp", "ZamVerb" })
        if (! zamBundle (name).isDirectory())
            GTEST_SKIP() << "zam-plugins are not installed";
    if (! juce::File ("/usr/bin/lv2file").existsAsFile())
        GTEST_SKIP() << "lv2file is not installed (scripts/setup installs it)";
    engine_test::ScratchFolder scratch;

    const auto verb = [] (const char* name, float wet)
    {
        return Plugin { name,
                        zamBundle ("ZamVerb"),
                        { { "Room", 0.5f }, { "Wet / Dry", wet } },
                        { "-p", "room:3", "-p", "wetdry:" + juce::String (juce::roundToInt (wet * 100.0f)),
                          "urn:zamaudio:ZamVerb" } };
    };
    const std::vector<Plugin> plugins {
        { "identity", testGainBundle(), { { "Gain", 0.5f } }, {}, 0.0 },
        { "gain -6 dB", testGainBundle(), { { "Gain", 18.0f / 48.0f } }, {}, -6.0 },
        { "ZamEQ2 bell +1 dB",
          zamBundle ("ZamEQ2"),
          { { "Boost/Cut 1", 51.0f / 70.0f } },
          { "-p", "boost1:1", "urn:zamaudio:ZamEQ2" } },
        { "ZamComp -30 dB",
          zamBundle ("ZamComp"),
          { { "Threshold", 50.0f / 80.0f } },
          { "-c", "1:lv2_audio_in_1", "-c", "1:lv2_sidechain_in", "-p", "thr:-30", "urn:zamaudio:ZamComp" } },
        verb ("ZamVerb 30 %", 0.3f),
        verb ("ZamVerb 60 %", 0.6f),
        verb ("ZamVerb 100 %", 1.0f),
    };

    std::map<const Plugin*, LoadedPlugin> loaded;
    for (const auto& p : plugins)
    {
        loaded[&p] = load (p);
        ASSERT_TRUE (loaded[&p].error.isEmpty()) << p.name << ": " << loaded[&p].error;
    }

    // lengths in samples: one sample, 5 ms, around 1,024 samples (21 and 22 ms), 25, 50 and 200 ms, 1, 5 and 30 s
    const std::vector<int> allLengths { 1, 240, 1000, 1008, 1024, 1056, 1200, 2400, 9600, 48000, 240000, 1440000 };
    const std::map<Kind, std::vector<int>> lengthsOf {
        { Kind::white, allLengths },
        { Kind::pink, { 1, 1008, 1056, 1200, 2400, 48000 } },
        { Kind::sine, { 1, 1008, 1056, 2400, 9600, 48000 } },
    };
    // the longest DRYs, and the pink noise and the sine, go through fewer plug-ins; ZamVerb at 30 and 100 % takes
    // the white bursts around 1,024 samples, of 25 and 50 ms and of 1 s
    const auto pluginsFor = [&] (Kind kind, int length)
    {
        std::vector<const Plugin*> chosen;
        for (const auto& p : plugins)
        {
            const juce::String name (p.name);
            const bool everyMix =
                kind == Kind::white
                && (length == 1008 || length == 1056 || length == 1200 || length == 2400 || length == 48000);
            if (name.contains ("ZamVerb") && ! name.contains ("60") && ! everyMix)
                continue;
            if (length > 100000 && name.contains ("Comp"))
                continue;
            chosen.push_back (&p);
        }
        return chosen;
    };

    struct Reading
    {
        juce::String name;
        juce::String dryFile, wetFile, renderFile; // for numpy: the DRY, lv2file's render, ours
        int length = 0;
        double durationSamples = 0.0;
        std::array<float, spectrumBandCount> dryBands {}, wetBands {};
        double dryCurveDb = 0.0; // white noise's curve, 4 - 10 kHz (smoothed in power at every length)
        bool white = false;
    };
    std::vector<Reading> readings;
    std::vector<std::future<bool>> lv2Runs;

    Worst invariance { "invariance: WET - DRY - gain" }, silence { "no ratio against silence" },
        sustain { "transient/sustain over silence" };

    for (const auto& [kind, lengths] : lengthsOf)
        for (const int length : lengths)
        {
            const juce::String dryName = juce::String (kindName (kind)) + " " + juce::String (length);
            SCOPED_TRACE (dryName.toStdString());
            const auto dry = analysed (burst (kind, length), dryName);
            ASSERT_LT (dry.buffer.getMagnitude (0, dry.buffer.getNumSamples()), 1.0f); // sox reads no clipped sample
            const auto dryFile = "dry_" + juce::String (kindName (kind)) + juce::String (length) + ".wav";
            ASSERT_TRUE (writeWav (scratch, dryFile, mixToMono (dry.buffer), 1));
            const double duration = std::max (length, halfSmallestTransform);

            // the DRY alone
            Reading ofDry;
            ofDry.name = dryName;
            ofDry.dryFile = dryFile;
            ofDry.length = length;
            ofDry.durationSamples = duration;
            ofDry.dryBands = dry.spectrumBandsDb;
            ofDry.dryCurveDb = curveMeanDb (dry, 4000.0, 10000.0);
            ofDry.white = kind == Kind::white;
            readings.push_back (ofDry);

            // a burst that ends before the sustain window (50 ms after its onset) has no ratio: 0 in the manifest,
            // with its reading not valid
            const bool sustainSilent = length <= 2400;
            const auto json = dynamicsMetricsToVar (dry.dynamics, ManifestForm::job);
            sustain.add (sustainSilent && (bool) json["transientToSustainReading"]["valid"] ? 1.0 : 0.0, dryName);
            if (sustainSilent)
            {
                EXPECT_TRUE (dry.dynamics.sustainSilent);
                EXPECT_TRUE (json["transientToSustainDb"].isDouble()) << juce::JSON::toString (json);
                EXPECT_EQ ((double) json["transientToSustainDb"], 0.0) << juce::JSON::toString (json);
                EXPECT_FALSE ((bool) json["transientToSustainReading"]["valid"]) << juce::JSON::toString (json);
            }

            const auto started = juce::Time::getMillisecondCounterHiRes();
            for (const auto* plugin : pluginsFor (kind, length))
            {
                const auto name = dryName + " through " + plugin->name;
                SCOPED_TRACE (name.toStdString());
                const auto renderStarted = juce::Time::getMillisecondCounterHiRes();
                auto result = render (loaded[plugin], dry);
                ASSERT_TRUE (result.error.isEmpty()) << result.error;
                if (std::getenv ("LEVEL_RELATIONS_TIMES") != nullptr)
                    std::printf ("  %-20s %.2f s\n", plugin->name,
                                 (juce::Time::getMillisecondCounterHiRes() - renderStarted) / 1000.0);
                auto& wet = result.asset;
                readSpectrumOnDryScale (dry, wet);

                if (plugin->lv2.isEmpty())
                {
                    // invariance: every band, every curve point where the DRY holds something, every point of the
                    // apparent attenuation
                    for (int b = 0; b < spectrumBandCount; ++b)
                        if (dry.spectrumBandsDb[(size_t) b] > -100.0f)
                            invariance.add (wet.spectrumBandsDb[(size_t) b] - dry.spectrumBandsDb[(size_t) b]
                                                - plugin->gainDb,
                                            name + " band " + juce::String (b));
                    double curveWorst = 0.0;
                    for (size_t i = 0; i < dry.spectrum.size() && i < wet.spectrum.size(); ++i)
                        if (dry.spectrum[i].y > -60.0f)
                        {
                            const double e = wet.spectrum[i].y - dry.spectrum[i].y - plugin->gainDb;
                            curveWorst = std::abs (e) > std::abs (curveWorst) ? e : curveWorst;
                        }
                    invariance.add (curveWorst, name + " curve");
                    const auto series = apparentAttenuationSeries (dry, wet, apparentAttenuationFloorDb);
                    double seriesWorst = 0.0;
                    for (const auto& p : series)
                        seriesWorst = std::abs (p.y - plugin->gainDb) > std::abs (seriesWorst) ? p.y - plugin->gainDb
                                                                                               : seriesWorst;
                    invariance.add (seriesWorst, name + " apparent attenuation");
                    const auto summary = summariseApparentAttenuation (dry, wet);
                    EXPECT_TRUE (summary.valid);
                    EXPECT_NEAR (summary.maxReductionDb, std::max (0.0, -plugin->gainDb), 0.02);
                    EXPECT_EQ (summary.maxExpansionDb, 0.0f);
                }

                // no apparent-attenuation point where the DRY's window is silent
                int againstSilence = 0;
                double largest = 0.0;
                for (const auto& p : apparentAttenuationSeries (dry, wet, apparentAttenuationFloorDb))
                    if (! dryWindowSounds (p.x, length))
                    {
                        ++againstSilence;
                        largest = std::max (largest, std::abs ((double) p.y));
                    }
                silence.add (largest, name + " (" + juce::String (againstSilence) + " points)");

                if (plugin->lv2.isEmpty())
                    continue;

                auto r = ofDry;
                r.name = name;
                r.white = false;
                r.wetBands = wet.spectrumBandsDb;
                r.wetFile = "wet" + juce::String ((int) readings.size()) + ".wav";
                r.renderFile = "render" + juce::String ((int) readings.size()) + ".f32";
                ASSERT_TRUE (engine_test::writeRawFloats (scratch.file (r.renderFile), mixToMono (wet.buffer)));
                readings.push_back (r);

                // lv2file renders the DRY with as much silence after it as the render's tail
                const auto input = "in" + juce::String ((int) readings.size()) + ".wav";
                auto padded = mixToMono (dry.buffer);
                padded.setSize (1, wet.buffer.getNumSamples(), true, true);
                // both channels, as the render plays them (ZamComp's connections name its one channel)
                const int channels = plugin->lv2.contains ("-c") ? 1 : 2;
                ASSERT_TRUE (writeWav (scratch, input, padded, channels));
                juce::StringArray arguments { "/usr/bin/lv2file",
                                              "-i",
                                              scratch.file (input).getFullPathName(),
                                              "-o",
                                              scratch.file (r.wetFile).getFullPathName(),
                                              "--ignore-clipping" };
                arguments.addArray (plugin->lv2);
                // its output's channels mixed as the analysis mixes them, as raw floats for numpy
                const juce::StringArray mono {
                    "sox", scratch.file (r.wetFile).getFullPathName(),         "-t", "f32", "-c",
                    "1",   scratch.file (r.wetFile + ".f32").getFullPathName()
                };
                lv2Runs.push_back (std::async (std::launch::async,
                                               [arguments, mono]
                                               {
                    bool ok = false;
                    engine_test::run (arguments, ok);
                    if (ok)
                        engine_test::run (mono, ok);
                    return ok;
                }));
                if (lv2Runs.size() >= 4)
                {
                    for (auto& run : lv2Runs)
                        EXPECT_TRUE (run.get());
                    lv2Runs.clear();
                }
            }
            std::printf ("%-14s rendered and read in %.1f s\n", dryName.toRawUTF8(),
                         (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0);
        }
    for (auto& run : lv2Runs)
        EXPECT_TRUE (run.get());

    // numpy: each file's energy (sum of squares of its mono mix) in the spectrum's bands and from 4 to 10 kHz
    juce::StringArray files;
    for (const auto& r : readings)
        files.add (scratch.file ((r.wetFile.isEmpty() ? r.dryFile : r.wetFile) + ".f32").getFullPathName());
    for (const auto& r : readings)
        if (r.renderFile.isNotEmpty())
            files.add (scratch.file (r.renderFile).getFullPathName());
    const auto list = scratch.file ("files.txt");
    ASSERT_TRUE (list.replaceWithText (files.joinIntoString ("\n")));
    bool ok = false;
    const auto text = engine_test::runPython (R"PY(
import sys, numpy as np
edges = [(20, 250), (250, 2000), (2000, 20000), (4000, 10000)]
rate = 48000.0
for name in open(sys.argv[1]).read().split('\n'):
    x = np.fromfile(name, dtype=np.float32).astype(np.float64)
    P = np.abs(np.fft.rfft(x)) ** 2 / len(x); P[1:] *= 2; f = np.fft.rfftfreq(len(x), 1 / rate)
    if len(x) % 2 == 0: P[-1] /= 2
    print(' '.join('%.9e' % np.sum(P[(f >= lo) & (f < hi)]) for lo, hi in edges))
)PY",
                                              { list.getFullPathName() }, ok);
    ASSERT_TRUE (ok) << text;
    const auto lines = juce::StringArray::fromLines (text.trim());
    ASSERT_GE (lines.size(), (int) readings.size()) << text;

    std::map<juce::String, std::vector<double>> energiesOfDry;
    std::vector<std::vector<double>> energies, renderEnergies;
    for (int i = 0; i < lines.size(); ++i)
    {
        if (i >= (int) readings.size())
        {
            std::vector<double> e;
            for (const auto& v : juce::StringArray::fromTokens (lines[i], " ", ""))
                e.push_back (v.getDoubleValue());
            renderEnergies.push_back (e);
            continue;
        }
        std::vector<double> e;
        for (const auto& v : juce::StringArray::fromTokens (lines[i], " ", ""))
            e.push_back (v.getDoubleValue());
        ASSERT_EQ (e.size(), 4u) << lines[i];
        energies.push_back (e);
        if (readings[(size_t) i].wetFile.isEmpty())
            energiesOfDry[readings[(size_t) i].dryFile] = e;
    }

    Worst continuity { "continuity: DRY band - numpy" }, curve { "continuity: white noise curve - numpy" },
        ratio { "WET - DRY - numpy energy ratio" }, renders { "our render - lv2file's (numpy)" };
    size_t nextRender = 0;
    // the curve of a white noise reads its power per bin of the transform of a long sound as a mean magnitude: 3 pi /
    // 16 of the energy per Hz over the duration, in a 16384-point transform, on the spectrum's scale
    const double curveScaleDb = 10.0 * std::log10 (3.0 * juce::MathConstants<double>::pi / 16.0 / 16384.0) + 54.0;
    for (size_t i = 0; i < readings.size(); ++i)
    {
        const auto& r = readings[i];
        const auto& dryEnergy = energiesOfDry[r.dryFile];
        double loudest = 0.0;
        for (int b = 0; b < spectrumBandCount; ++b)
            loudest = std::max (loudest, dryEnergy[(size_t) b]);
        for (int b = 0; b < spectrumBandCount; ++b)
        {
            // a band where the DRY has energy: within 40 dB of its loudest
            if (! (dryEnergy[(size_t) b] > loudest * 1.0e-4))
                continue;
            const auto band = " band " + juce::String (b);
            if (r.wetFile.isEmpty())
                continue;
            const double truth = 10.0 * std::log10 (energies[i][(size_t) b] / dryEnergy[(size_t) b]);
            const double ours = 10.0 * std::log10 (renderEnergies[nextRender][(size_t) b] / dryEnergy[(size_t) b]);
            const double read = r.wetBands[(size_t) b] - r.dryBands[(size_t) b];
            ratio.add (read - truth, r.name + band);
            renders.add (ours - truth, r.name + band);
            EXPECT_NEAR (read, truth, 0.5) << r.name << band << "; numpy on our render " << ours;
        }
        if (! r.wetFile.isEmpty())
        {
            ++nextRender;
            continue;
        }
        for (int b = 0; b < spectrumBandCount; ++b)
            if (dryEnergy[(size_t) b] > loudest * 1.0e-4)
                continuity.add (r.dryBands[(size_t) b]
                                    - (10.0 * std::log10 (dryEnergy[(size_t) b] / (2.0 * r.durationSamples)) + 54.0),
                                r.name + " band " + juce::String (b));
        if (r.white)
            curve.add (r.dryCurveDb
                           - (10.0 * std::log10 (dryEnergy[3] * rate / (6000.0 * r.durationSamples)) + curveScaleDb),
                       r.name);
    }

    for (const auto* w : { &continuity, &curve, &ratio, &renders, &invariance, &silence, &sustain })
        w->print();
    EXPECT_LT (std::abs (continuity.error), 0.5) << continuity.where;
    EXPECT_LT (std::abs (curve.error), 0.5) << curve.where;
    EXPECT_LT (std::abs (ratio.error), 0.5) << ratio.where;
    EXPECT_LT (std::abs (invariance.error), 0.02) << invariance.where;
    EXPECT_EQ (silence.error, 0.0) << silence.where;
    EXPECT_EQ (sustain.error, 0.0) << sustain.where;
}
