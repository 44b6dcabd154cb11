/*
 * Assembles the job's manifest from the job and the results gathered in the context, then writes
 * it as the step's one output file. Figures, data files and routing arrive finished; the Layer Fit
 * section, the source objects and the plug-in objects are built here. The analysis sample rate has
 * to be settled before the Layer Fit section, which records it. Only the final write can make the
 * step fail.
 */
#include "audio_doctor/jobs/JobManifestStep.h"

#include "audio_doctor/engine/SourceSlot.h"
#include "audio_doctor/export/JsonTextWriter.h"
#include "audio_doctor/export/TextFileOutput.h"
#include "audio_doctor/jobs/JobExport.h"
#include "audio_doctor/jobs/JobExportSettings.h"
#include "audio_doctor/jobs/JobLayerFitSection.h"
#include "audio_doctor/jobs/JobManifest.h"
#include "audio_doctor/jobs/JobPluginObjects.h"
#include "audio_doctor/jobs/JobPlugins.h"
#include "audio_doctor/jobs/JobViewOptions.h"

namespace veldranix::audio_doctor
{

JobManifestStep::JobManifestStep (const AudioDoctorJob& jobToRun, JobManifestContext contextToUse)
    : job (jobToRun), context (std::move (contextToUse))
{
}

bool JobManifestStep::run (juce::String& error)
{
    const auto& figures = context.figures;
    const auto& dataFiles = context.dataFiles;
    const auto& thesisEntries = context.thesisEntries;
    const auto& appendixFile = context.appendixFile;
    const auto& manifestFile = context.manifestFile;

    // Counted, so the early return after a failed write releases the whole tree.
    juce::DynamicObject::Ptr manifest (new juce::DynamicObject());

    // Identity and settings.
    manifest->setProperty ("schemaVersion", context.schemaVersion);
    manifest->setProperty ("sessionId", context.sessionId);
    manifest->setProperty ("tool", "VELDRANIX Audio Doctor Job Runner");
    manifest->setProperty ("createdAt", juce::Time::getCurrentTime().toISO8601 (true));
    manifest->setProperty ("analysisSettings", analysisSettingsToVar());
    manifest->setProperty ("exportSettings", context.exportSettings);

    // Band highlight (only when enabled).
    bandHighlightToVar (*manifest, job.view.bandHighlight);

    // The job-level layer-fit section.
    const auto& settings = job.view.layerFit.settings;
    // The same stems serve the rate search, the bounce note and the section, so all three describe
    // one selection.
    const auto stems = job.view.layerFit.stems.over (context.displaySlots);
    const auto& bounce = job.view.layerFit.bounce;

    // The first stem with a loaded asset and a positive rate decides. With an empty first stem,
    // then 44100 and 96000, the result is 44100; the third stem is not looked at.
    double sampleRate = 0.0;
    for (const auto& stem : stems)
        if (const auto* asset = context.assetForSlot (stem); asset != nullptr && asset->sampleRate > 0.0)
        {
            sampleRate = asset->sampleRate;
            break;
        }
    // The bounce is asked only when no stem gave a rate. An empty bounce text finds no asset and
    // leaves the rate at 0.
    if (sampleRate <= 0.0)
        if (const auto* asset = context.assetForSlot (bounce); asset != nullptr && asset->sampleRate > 0.0)
            sampleRate = asset->sampleRate;
    // Keeps the recorded rate positive even when neither a stem nor the bounce has a usable asset.
    if (sampleRate <= 0.0)
        sampleRate = 48000.0;

    // The bounce goes in as its raw text because its emptiness tells both calls that the bounce is
    // automatic.
    layerFitFusionToVar (*manifest, settings, stems, bounce, context.autoBounceNote (stems, bounce), sampleRate,
                         job.view.timePosition, job.view.terrainCamera, job.view.yaw, job.view.pitch);

    // Files, slots, routing, sources and plug-ins.
    manifest->setProperty ("figures", figures);
    manifest->setProperty ("thesisFigures", thesisEntries);
    manifest->setProperty ("appendixTable", appendixFile.getFullPathName());
    manifest->setProperty ("dataFiles", dataFiles);
    manifest->setProperty ("displaySlots", context.displaySlotsObject);
    manifest->setProperty ("renderRouting", context.renderRouting);
    manifest->setProperty ("dry", jobAssetToVar (context.assets[dryA].get()));
    // The index names both the key and the asset, so the two must stay in the same order. An empty
    // slot still gets its key, with {} as the value.
    for (int i = 0; i < 6; ++i)
        manifest->setProperty (sourceSlotKey (i), jobAssetToVar (context.assets[(size_t) i].get()));
    // Plug-in and record share the index i and describe the same slot, so the two arrays must stay
    // parallel.
    for (int i = 0; i < 3; ++i)
        manifest->setProperty (pluginSlotKey (i),
                               jobPluginToVar (context.plugins[(size_t) i], context.records[(size_t) i]));

    // One line, written whole through a temporary file.
    if (! writeTextFileCrLf (manifestFile, JsonTextWriter::toText (juce::var (manifest.get())), &error,
                             unwrittenFileLead))
        return false;

    // Clears what the caller's string held before, so a text in error goes with a false result
    // only.
    error = {};
    return true;
}

} // namespace veldranix::audio_doctor
