// The objects that the workspace's export manifest, the job manifest and the project each write in
// their own form: the keys and order every form has always had, and the same value under a key
// that the forms share.

#include "ExportTestSupport.h"
#include "audio_doctor/export/DisplayPositions.h"
#include "audio_doctor/export/JsonTextWriter.h"
#include "audio_doctor/export/PluginRouteObjects.h"
#include "audio_doctor/engine/LevelAnalysis.h"
#include "audio_doctor/export/SourceAnalysisObject.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;
using export_test::keysOf;

namespace
{
juce::String keyList (const juce::var& object) { return keysOf (object).joinIntoString (","); }

/** Every key of b that a also has holds the same value in both. */
void expectSharedValuesEqual (const juce::var& a, const juce::var& b)
{
    for (const auto& key : keysOf (b))
        if (a.hasProperty (key))
        {
            EXPECT_EQ (JsonTextWriter::toText (a[key.toRawUTF8()]), JsonTextWriter::toText (b[key.toRawUTF8()])) << key;
        }
}

ReverbSpaceMetrics someReverb()
{
    ReverbSpaceMetrics r;
    r.valid = true;
    r.onsetSeconds = 0.125f;
    r.tailEndSeconds = 1.5f;
    r.directEnergyDb = -12.0f;
    r.earlyEnergyDb = -18.5f;
    r.lateEnergyDb = -30.25f;
    r.drrDb = 4.5f;
    r.earlyLateDb = 9.0f;
    r.rt20Seconds = 0.25f;
    r.rt30Seconds = 0.375f;
    r.rt60Seconds = 0.75f;
    r.stereoCorrelation = 0.5f;
    r.sideToMidDb = -6.0f;
    return r;
}
} // namespace

TEST (ManifestObjects, ReverbInBothManifests)
{
    const auto r = someReverb();
    const auto exported = reverbMetricsToVar (r, ManifestForm::workspaceExport);
    const auto job = reverbMetricsToVar (r, ManifestForm::job);

    EXPECT_EQ (keyList (exported), "valid,onsetSeconds,tailEndSeconds,directEnergyDb,earlyEnergyDb,lateEnergyDb,drrDb,"
                                   "earlyLateDb,rt20Seconds,rt30Seconds,rt60Seconds,rt60Estimated,rt60DerivedFrom,"
                                   "rt20Fit,rt30Fit,decayMethod,decayReference,decayStartSeconds,directWindowMs,"
                                   "earlyWindowMs,stereoCorrelation,sideToMidDb");
    EXPECT_EQ (
        keyList (job),
        "valid,tailEndSeconds,rt20Seconds,rt30Seconds,rt60Seconds,rt60Estimated,rt60DerivedFrom,"
        "rt20Fit,rt30Fit,decayMethod,decayReference,decayStartSeconds,onsetSeconds,directWindowMs,earlyWindowMs,drrDb,"
        "earlyLateDb,stereoCorrelation,sideToMidDb");
    expectSharedValuesEqual (exported, job);

    // The windows the analysis uses, stated as whole milliseconds.
    EXPECT_EQ (JsonTextWriter::toText (job["directWindowMs"]), "20");
    EXPECT_EQ (JsonTextWriter::toText (job["earlyWindowMs"]), "80");
    EXPECT_EQ (reverbDirectWindowSeconds, 0.02);
    EXPECT_EQ (reverbEarlyWindowEndSeconds, 0.08);
    EXPECT_EQ (job["rt60DerivedFrom"].toString(), "RT30");
    EXPECT_EQ (job["onsetSeconds"], juce::var (0.125));
}

// A decay time that is not measured is never a valid fit: a bare impulse (one sample of 0.5 in 1 s at 48 kHz) and
// silence, whose decay curves hold no point in either fit range, keep their times at 0 with fits that are not valid
// and say why, in both manifests; so does the RT60 estimate, which has nothing to come from.
TEST (ManifestObjects, AnUnmeasuredDecayTimeIsNotAValidFit)
{
    for (const float sample : { 0.5f, 0.0f })
    {
        SCOPED_TRACE (sample);
        Asset asset;
        asset.sampleRate = 48000.0;
        asset.buffer.setSize (1, 48000);
        asset.buffer.clear();
        asset.buffer.setSample (0, 4800, sample);
        asset.analyse();
        ASSERT_TRUE (asset.reverbSpace.valid);
        for (const auto form : { ManifestForm::workspaceExport, ManifestForm::job })
        {
            const auto r = reverbMetricsToVar (asset.reverbSpace, form);
            for (const auto* key : { "rt20", "rt30" })
            {
                EXPECT_EQ ((double) r.getProperty (juce::String (key) + "Seconds", {}), 0.0) << key;
                const auto fit = r.getProperty (juce::String (key) + "Fit", {});
                EXPECT_FALSE ((bool) fit["valid"]) << key << ": " << JsonTextWriter::toText (fit);
                EXPECT_EQ (fit["reason"].toString(), "no decay to fit") << key;
            }
            EXPECT_FALSE ((bool) r["rt60Estimated"]);
            EXPECT_EQ (r["rt60DerivedFrom"].toString(), "");
        }
    }
}

// The ratio of a sound that has no sustain to compare with is no level: the manifest keeps a number under
// "transientToSustainDb" (0, as the decay times keep 0 beside their reading), so a script reading it as a number reads
// one, and says in "transientToSustainReading" that it was not measured and why. A measured ratio is its number with a
// valid reading.
TEST (ManifestObjects, TransientToSustainIsANumberBesideItsReading)
{
    struct Case
    {
        const char* name;
        int burstSamples, fileSamples; // a 0.5 square burst at 48 kHz after 200 samples of silence
        bool measured;
        const char* reason;
    };
    const Case cases[] = {
        { "20 ms burst, then silence", 960, 48000, false,
          "silent sustain: the sustain window lies more than 60 dB below the transient" },
        { "20 ms file", 760, 960, false, "no sustain window: the audio ends within 50 ms of the onset" },
        { "steady second", 47800, 48000, true, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioBuffer<float> audio (1, c.fileSamples);
        audio.clear();
        for (int i = 200; i < 200 + c.burstSamples; ++i)
            audio.setSample (0, i, 0.5f);
        const auto d = computeDynamicsMetrics (audio, 48000.0, computeRmsEnvelope (audio, 48000.0, 50.0));
        ASSERT_TRUE (d.valid);

        for (const auto form : { ManifestForm::workspaceExport, ManifestForm::job })
        {
            const auto object = dynamicsMetricsToVar (d, form);
            const auto text = JsonTextWriter::toText (object);
            EXPECT_TRUE ((bool) object["valid"]) << text;
            ASSERT_TRUE (object["transientToSustainDb"].isDouble()) << text;
            if (! c.measured)
                EXPECT_EQ ((double) object["transientToSustainDb"], 0.0) << text;
            else
                EXPECT_NEAR ((double) object["transientToSustainDb"], 0.0, 0.5) << text;
            EXPECT_EQ ((bool) object["transientToSustainReading"]["valid"], c.measured) << text;
            EXPECT_EQ (object["transientToSustainReading"]["reason"].toString(), juce::String (c.reason)) << text;
            EXPECT_FALSE (text.contains ("null")) << text;
        }
    }
}

TEST (ManifestObjects, DynamicsInBothManifests)
{
    DynamicsMetrics d;
    d.valid = true;
    d.onsetSeconds = 0.25f;
    d.rmsRangeDb = 18.0f;
    d.transientToSustainDb = 7.5f;
    d.actualSustainWindowEndSeconds = 1.75f;

    const juce::String exportKeys = "valid,onsetSeconds,rmsRangeDb,rmsP10Db,rmsP50Db,rmsP90Db,transientToSustainDb,"
                                    "transientWindowStartSeconds,transientWindowEndSeconds,sustainWindowStartSeconds,"
                                    "sustainWindowEndSeconds,actualTransientWindowStartSeconds,"
                                    "actualTransientWindowEndSeconds,actualSustainWindowStartSeconds,"
                                    "actualSustainWindowEndSeconds,transientToSustainReading";
    const juce::String jobKeys = "valid,rmsRangeDb,rmsP10Db,rmsP50Db,rmsP90Db,transientToSustainDb,onsetSeconds,"
                                 "transientWindowStartSeconds,transientWindowEndSeconds,sustainWindowStartSeconds,"
                                 "sustainWindowEndSeconds,actualTransientWindowStartSeconds,"
                                 "actualTransientWindowEndSeconds,actualSustainWindowStartSeconds,"
                                 "actualSustainWindowEndSeconds,transientToSustainReading";

    // The warning is written only when there is one, last in both forms.
    for (const juce::String& warning : { juce::String(), juce::String ("Sustain window shortened to the file.") })
    {
        SCOPED_TRACE (warning);
        d.warning = warning;
        const auto exported = dynamicsMetricsToVar (d, ManifestForm::workspaceExport);
        const auto job = dynamicsMetricsToVar (d, ManifestForm::job);
        const juce::String tail = warning.isEmpty() ? "" : ",warning";
        EXPECT_EQ (keyList (exported), exportKeys + tail);
        EXPECT_EQ (keyList (job), jobKeys + tail);
        expectSharedValuesEqual (exported, job);
    }
}

TEST (ManifestObjects, WetRouteInBothManifests)
{
    Asset reference, wet;
    reference.rmsEnvelope = { { 0.0f, -6.0f }, { 0.5f, -6.0f }, { 1.0f, -6.0f } };
    wet.rmsEnvelope = { { 0.0f, -12.0f }, { 0.5f, -12.0f }, { 1.0f, -12.0f } };

    const juce::String exportKeys = "wet,input,rendered,outputGainDb,outputGainDisplay,inputs,inputNames,mixMode";
    const juce::String jobKeys = "inputs,chain,mixMode,rendered,latencySamples,tailSeconds";

    struct Case
    {
        ManifestForm form;
        const Asset* wet;
        const Asset* reference;
        bool attenuation; // "apparentAttenuation" is written
        bool valid;       // and says it is a valid summary
    };
    const Case cases[] = {
        { ManifestForm::workspaceExport, nullptr, &reference, false, false },
        { ManifestForm::workspaceExport, &wet, nullptr, false, false },
        { ManifestForm::workspaceExport, &wet, &reference, true, true },
        { ManifestForm::job, nullptr, &reference, false, false },
        { ManifestForm::job, &wet, nullptr, true, false },
        { ManifestForm::job, &wet, &reference, true, true },
    };

    for (const auto& c : cases)
    {
        const bool job = c.form == ManifestForm::job;
        SCOPED_TRACE ((job ? "job" : "export") + juce::String (c.wet != nullptr ? " wet" : "")
                      + (c.reference != nullptr ? " reference" : ""));
        WetRouteExport route;
        route.form = c.form;
        route.slotIndex = 1;
        route.rendered = c.wet != nullptr;
        route.inputs = job ? juce::StringArray ("dryA", "dryC") : juce::StringArray ("DRY A", "DRY C");
        route.routeLabel = routeLabelFor (route.inputs);
        route.inputNames = { "kick.wav" };
        route.outputGainDb = -1.5;
        route.chain = "pluginChainB";
        route.latencySamples = 64;
        route.tailSeconds = 0.5;
        route.wet = c.wet;
        route.reference = c.reference;

        const auto object = wetRouteToVar (route);
        EXPECT_EQ (keyList (object), (job ? jobKeys : exportKeys) + (c.attenuation ? ",apparentAttenuation" : ""));
        EXPECT_EQ (JsonTextWriter::toText (object["inputs"]), job ? R"(["dryA", "dryC"])" : R"(["DRY A", "DRY C"])");
        EXPECT_EQ (object["mixMode"].toString(), "mixed_then_rendered");
        if (c.attenuation)
        {
            EXPECT_EQ ((bool) object["apparentAttenuation"]["valid"], c.valid);
            if (c.valid)
            {
                EXPECT_NEAR ((double) object["apparentAttenuation"]["meanDeltaDb"], -6.0, 1.0e-6);
            }
        }
    }
}

TEST (ManifestObjects, DisplayPositionsInEveryFile)
{
    Asset take;
    take.name = "take 1.wav";
    take.sourcePath = "/audio/take 1.wav";
    std::array<const Asset*, numSourceSlots> sources {};
    sources[dryB] = &take;

    // WET C (empty), a slot index outside the six (shown as DRY A) and DRY B (holding the take).
    const std::array<int, 3> slots { wetC, 9, dryB };

    EXPECT_EQ (
        JsonTextWriter::toText (displayPositionsToVar (slots, DisplayPositionsForm::workspaceExport, sources)),
        R"([{"slot": 1, "source": "WET C", "label": "WET C"}, {"slot": 2, "source": "DRY A", "label": "DRY A"}, )"
        R"({"slot": 3, "source": "DRY B", "label": "DRY B"}])");
    EXPECT_EQ (JsonTextWriter::toText (displayPositionsToVar (slots, DisplayPositionsForm::project)),
               R"([{"index": 1, "slot": "wetC", "label": "WET C"}, {"index": 2, "slot": "dryA", "label": "DRY A"}, )"
               R"({"index": 3, "slot": "dryB", "label": "DRY B"}])");
    EXPECT_EQ (JsonTextWriter::toText (displayPositionsToVar (slots, DisplayPositionsForm::job, sources)),
               R"([{"slot": 1, "source": "wetC", "label": "WET C", "hasAsset": false}, )"
               R"({"slot": 2, "source": "dryA", "label": "DRY A", "hasAsset": false}, )"
               R"({"slot": 3, "source": "dryB", "label": "DRY B", "hasAsset": true, "assetName": "take 1.wav", )"
               R"("sourcePath": "/audio/take 1.wav"}])");
}
