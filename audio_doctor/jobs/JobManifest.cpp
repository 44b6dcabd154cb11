/*
 * Builds the manifest's objects for a source asset, the display slots and the render routing.
 * Source objects start from the workspace's analysis object, from which chosen keys are copied in
 * the job's order; the sample rate and the nested metrics are written from the asset itself. The
 * two runner methods read the runner's slots, assets and plug-in records and change none of them.
 */
#include "audio_doctor/jobs/JobManifest.h"

#include "audio_doctor/export/DisplayPositions.h"
#include "audio_doctor/export/SourceAnalysisObject.h"
#include "audio_doctor/jobs/AudioDoctorJobRunner.h"
#include "audio_doctor/jobs/JobPluginObjects.h"
#include "audio_doctor/jobs/JobPlugins.h"
#include "audio_doctor/jobs/JobViewOptions.h"

namespace veldranix::audio_doctor
{

//==============================================================================
juce::var jobAssetToVar (const Asset* asset)
{
    auto* object = new juce::DynamicObject();
    // The var owns the object from here on, so the early return for an empty slot hands back {}
    // without a leak, and the raw pointer stays usable below.
    const juce::var result (object);
    if (asset == nullptr)
        return result;

    // The workspace's source object holds the identity, provenance, selection and analysis
    // values; the job's form takes them over in its own order with its own nested objects.
    const auto base = assetAnalysisToVar (asset);
    auto copy = [&object, &base] (const char* key)
    {
        // A key that the base object lacks stays absent here too, rather than appearing as null.
        if (base.hasProperty (key))
            object->setProperty (key, base[key]);
    };

    for (auto* key : { "name", "sourcePath", "sourceFileName", "sourceType", "sourceHash", "hashInputVersion",
                       "sourceBytes", "generatedSignalSpec" })
        copy (key);

    // Written between the two copy loops because insertion order becomes key order; moving it
    // would reorder the manifest.
    object->setProperty ("sampleRate", asset->sampleRate);

    for (auto* key : { "channels", "durationSeconds", "selection", "selectionStartSeconds", "selectionEndSeconds",
                       "analysisDuration", "analysisDurationSeconds", "peakDb", "rmsDb", "crestDb" })
        copy (key);

    // Taken from the asset in the job form instead of copied from the base object.
    object->setProperty ("reverbSpace", reverbMetricsToVar (asset->reverbSpace, ManifestForm::job));
    object->setProperty ("dynamics", dynamicsMetricsToVar (asset->dynamics, ManifestForm::job));

    for (auto* key :
         { "groupDelayMetrics", "spectrumPeaks", "harmonicPeaks", "spatialHeatmap", "stageMarkers", "analysisSummary" })
        copy (key);

    object->setProperty ("editMetadata", editMetadataToVar (asset->editMetadata));
    return result;
}

//==============================================================================
juce::var AudioDoctorJobRunner::displaySlotsToVar() const
{
    std::array<int, 3> slots {};
    // The lookup's result is stored unchecked, so a token without a slot reaches
    // displayPositionsToVar as the index the lookup gave.
    for (size_t i = 0; i < 3; ++i)
        slots[i] = sourceSlotForToken (displaySlots[i]);

    std::array<const Asset*, numSourceSlots> sources {};
    for (size_t slot = 0; slot < sources.size(); ++slot)
        sources[slot] = assets[slot].get();

    return displayPositionsToVar (slots, DisplayPositionsForm::job, sources);
}

juce::var AudioDoctorJobRunner::renderRoutingToVar() const
{
    auto* routing = new juce::DynamicObject();
    const juce::var result (routing);
    routing->setProperty ("mode", parsedJob.render.mixRouting ? "mix" : "controlled");
    // One letter drives two numberings: wetA + letter names the slot for the key, and wetAIndex +
    // letter finds the asset. Letter 2 thus pairs the third wet slot with pluginRecords[2].
    for (int letter = 0; letter < 3; ++letter)
        jobWetRouteToVar (*this, *routing, sourceSlotKey (wetA + letter), assets[(size_t) (wetAIndex + letter)].get(),
                          pluginRecords[(size_t) letter]);
    return result;
}

} // namespace veldranix::audio_doctor
