#include "audio_doctor/jobs/JobManifest.h"

#include "audio_doctor/export/SourceAnalysisObject.h"
#include "audio_doctor/jobs/AudioDoctorJobRunner.h"
#include "audio_doctor/jobs/JobPluginObjects.h"
#include "audio_doctor/jobs/JobPlugins.h"
#include "audio_doctor/jobs/JobViewOptions.h"

namespace veldranix::audio_doctor
{

namespace
{
    juce::var number (float value) { return juce::var ((double) value); }

} // namespace

//==============================================================================
juce::var reverbMetricsToVar (const ReverbSpaceMetrics& r)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("valid", r.valid);
    object->setProperty ("tailEndSeconds", number (r.tailEndSeconds));
    object->setProperty ("rt20Seconds", number (r.rt20Seconds));
    object->setProperty ("rt30Seconds", number (r.rt30Seconds));
    object->setProperty ("rt60Seconds", number (r.rt60Seconds));
    object->setProperty ("rt60Estimated", r.rt60Seconds > 0.0f);
    object->setProperty ("rt60DerivedFrom", rt60DerivedFrom (r));
    object->setProperty ("onsetSeconds", number (r.onsetSeconds));
    object->setProperty ("directWindowMs", 20);
    object->setProperty ("earlyWindowMs", 80);
    object->setProperty ("drrDb", number (r.drrDb));
    object->setProperty ("earlyLateDb", number (r.earlyLateDb));
    object->setProperty ("stereoCorrelation", number (r.stereoCorrelation));
    object->setProperty ("sideToMidDb", number (r.sideToMidDb));
    return juce::var (object);
}

juce::var dynamicsMetricsToVar (const DynamicsMetrics& d)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("valid", d.valid);
    object->setProperty ("rmsRangeDb", number (d.rmsRangeDb));
    object->setProperty ("rmsP10Db", number (d.rmsP10Db));
    object->setProperty ("rmsP50Db", number (d.rmsP50Db));
    object->setProperty ("rmsP90Db", number (d.rmsP90Db));
    object->setProperty ("transientToSustainDb", number (d.transientToSustainDb));
    object->setProperty ("onsetSeconds", number (d.onsetSeconds));
    object->setProperty ("transientWindowStartSeconds", number (d.transientWindowStartSeconds));
    object->setProperty ("transientWindowEndSeconds", number (d.transientWindowEndSeconds));
    object->setProperty ("sustainWindowStartSeconds", number (d.sustainWindowStartSeconds));
    object->setProperty ("sustainWindowEndSeconds", number (d.sustainWindowEndSeconds));
    object->setProperty ("actualTransientWindowStartSeconds", number (d.actualTransientWindowStartSeconds));
    object->setProperty ("actualTransientWindowEndSeconds", number (d.actualTransientWindowEndSeconds));
    object->setProperty ("actualSustainWindowStartSeconds", number (d.actualSustainWindowStartSeconds));
    object->setProperty ("actualSustainWindowEndSeconds", number (d.actualSustainWindowEndSeconds));
    if (d.warning.isNotEmpty())
        object->setProperty ("warning", d.warning);
    return juce::var (object);
}

juce::var jobAssetToVar (const Asset* asset)
{
    auto* object = new juce::DynamicObject();
    const juce::var result (object);
    if (asset == nullptr)
        return result;

    // The workspace's source object holds the identity, provenance, selection and analysis
    // values; the job's form takes them over in its own order with its own nested objects.
    const auto base = assetAnalysisToVar (asset);
    auto copy = [&object, &base] (const char* key)
    {
        if (base.hasProperty (key))
            object->setProperty (key, base[key]);
    };

    for (auto* key : { "name", "sourcePath", "sourceFileName", "sourceType", "sourceHash", "hashInputVersion",
                       "sourceBytes", "generatedSignalSpec" })
        copy (key);

    object->setProperty ("sampleRate", asset->sampleRate);

    for (auto* key : { "channels", "durationSeconds", "selection", "selectionStartSeconds", "selectionEndSeconds",
                       "analysisDuration", "analysisDurationSeconds", "peakDb", "rmsDb", "crestDb" })
        copy (key);

    object->setProperty ("reverbSpace", reverbMetricsToVar (asset->reverbSpace));
    object->setProperty ("dynamics", dynamicsMetricsToVar (asset->dynamics));

    for (auto* key :
         { "groupDelayMetrics", "spectrumPeaks", "harmonicPeaks", "spatialHeatmap", "stageMarkers", "analysisSummary" })
        copy (key);

    object->setProperty ("editMetadata", editMetadataToVar (asset->editMetadata));
    return result;
}

//==============================================================================
juce::var AudioDoctorJobRunner::displaySlotsToVar() const
{
    juce::Array<juce::var> slots;
    for (size_t i = 0; i < 3; ++i)
    {
        const auto token = normaliseSlotToken (displaySlots[i]);
        const auto* asset = assetForSlot (token);

        auto* object = new juce::DynamicObject();
        object->setProperty ("slot", (int) i + 1);
        object->setProperty ("source", token);
        object->setProperty ("label", slotTokenLabel (token));
        object->setProperty ("hasAsset", asset != nullptr);
        if (asset != nullptr)
        {
            object->setProperty ("assetName", asset->name);
            object->setProperty ("sourcePath", asset->sourcePath);
        }
        slots.add (juce::var (object));
    }
    return slots;
}

juce::var AudioDoctorJobRunner::renderRoutingToVar() const
{
    auto* routing = new juce::DynamicObject();
    const juce::var result (routing);
    routing->setProperty ("mode", parsedJob.render.mixRouting ? "mix" : "controlled");
    for (int letter = 0; letter < 3; ++letter)
        jobWetRouteToVar (*this, *routing, sourceSlotKey (wetA + letter), assets[(size_t) (wetAIndex + letter)].get(),
                          pluginRecords[(size_t) letter]);
    return result;
}

} // namespace veldranix::audio_doctor
