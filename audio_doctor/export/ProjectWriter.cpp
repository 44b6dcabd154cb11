#include "audio_doctor/export/ProjectWriter.h"

#include "audio_doctor/engine/AudioFileIO.h"
#include "audio_doctor/engine/ContentHash.h"
#include "audio_doctor/engine/GeneratedSignalSpec.h"
#include "audio_doctor/export/DisplayPositions.h"
#include "audio_doctor/export/FolderSwap.h"
#include "audio_doctor/export/JsonTextWriter.h"
#include "audio_doctor/export/PluginRouteObjects.h"
#include "audio_doctor/export/ProjectPaths.h"
#include "audio_doctor/export/ProjectSaveLeftovers.h"
#include "audio_doctor/export/TextFileOutput.h"
#include "audio_doctor/figures/TerrainCamera.h"
#include "platform/CheckedFileOutput.h"
#include "platform/HiddenWorkNames.h"

#include <cstdio>

namespace veldranix::audio_doctor
{

namespace
{
    juce::var number (float value) { return juce::var ((double) value); }

    /** A hidden sibling of the project folder that no other save uses at the same time, named with
        this process's token so that a later save or open can tell it from one left by a killed save. */
    juce::File hiddenSibling (const juce::File& folder, const juce::String& purpose)
    {
        return platform::HiddenWorkNames::freshChild (folder.getParentDirectory(), folder.getFileName(), purpose);
    }

    /** Writes one source's WAV into the staging audio folder and appends its entry, naming the
        paths the file will have once the staging folder has become the project folder. */
    bool saveAudioFile (const juce::File& projectFolder, const juce::File& stagingAudioFolder, int slot,
                        const Asset& asset, juce::Array<juce::var>& entries, juce::String& error, ProgressSpan progress)
    {
        const auto fileName = projectAudioFileName (slot, asset.name);
        const auto stagedFile = stagingAudioFolder.getChildFile (fileName);
        const auto finalFile = projectFolder.getChildFile (projectAudioFolderName).getChildFile (fileName);

        juce::String message;
        if (! writeAssetWav (stagedFile, asset.buffer, asset.sampleRate, message, progress.part (0.0f, 0.75f)))
        {
            if (progress.isCancelled())
            {
                error = projectSaveCancelledMessage;
                return false;
            }
            // The message names the file where the project keeps it, not the staging copy.
            error = "Could not save " + sourceSlotLabel (slot)
                    + " audio: " + message.replace (stagedFile.getFullPathName(), finalFile.getFullPathName());
            return false;
        }

        auto* entry = new juce::DynamicObject();
        entry->setProperty ("slot", sourceSlotKey (slot));
        entry->setProperty ("label", sourceSlotLabel (slot));
        entry->setProperty ("name", asset.name);
        entry->setProperty ("projectAudioPath", finalFile.getFullPathName());
        entry->setProperty ("relativePath", finalFile.getRelativePathFrom (projectFolder));
        // A source opened from a project keeps what that project recorded about its origin: its
        // own path now is the project's WAV, and a generated signal came back as audio.
        const auto& origin = asset.origin;
        const bool generated = origin.recorded ? origin.generated : asset.generated;
        const auto& spec = origin.recorded ? origin.spec : asset.generatedSignalSpec;
        entry->setProperty ("sourcePathAtSaveTime", origin.recorded ? origin.path : asset.sourcePath);
        entry->setProperty ("sourceType", generated ? "generated" : "file_or_rendered");
        entry->setProperty ("sourceHash", origin.recorded   ? origin.hash
                                          : asset.generated ? signalSpecHashId (asset.generatedSignalSpec)
                                                            : sourceHashForPath (asset.sourcePath));
        entry->setProperty ("savedAudioHash", sourceHashForPath (stagedFile.getFullPathName()));
        entry->setProperty ("sampleRate", asset.sampleRate);
        entry->setProperty ("channels", asset.buffer.getNumChannels());
        entry->setProperty ("samples", asset.buffer.getNumSamples());
        entry->setProperty ("durationSeconds", asset.stats.durationSeconds);
        entry->setProperty ("peakDb", number (asset.stats.peakDb));
        entry->setProperty ("rmsDb", number (asset.stats.rmsDb));
        entry->setProperty ("crestDb", number (asset.stats.crestDb));
        if (generated)
            entry->setProperty ("generatedSignalSpec", signalSpecToVar (spec));
        entries.add (juce::var (entry));
        progress.set (1.0f);
        return true;
    }

} // namespace

juce::var projectPluginToVar (int pluginSlot, const ProjectSaveInput::PluginSlot& slot)
{
    if (slot.plugin == nullptr || ! slot.plugin->loaded)
        return {};

    PluginObjectValues values;
    values.plugin = slot.plugin;
    values.description = slot.plugin->getDescription();
    values.slotLetter = pluginSlotLetter (juce::jlimit (0, 2, pluginSlot));
    values.rendered = slot.rendered;
    values.latencySamples = slot.latencySamples;
    values.tailSeconds = slot.tailSeconds;
    values.outputGainDb = slot.outputGainDb;
    // what the WET was rendered from, so that an open compares it with the same input
    if (slot.rendered)
        for (const auto dry : slot.renderInputs)
            values.renderInputs.add (sourceSlotKey (dry));
    return pluginObjectToVar (PluginObjectForm::project, values);
}

juce::var projectRoutingToVar (const ProjectSaveInput& input)
{
    auto* routing = new juce::DynamicObject();
    routing->setProperty ("mode", input.routing.mixMode ? "mix" : "controlled");

    juce::Array<juce::var> routes;
    for (int slot = 0; slot < numPluginSlots; ++slot)
    {
        auto* route = new juce::DynamicObject();
        route->setProperty ("pluginSlot", pluginSlotLetter (slot));
        route->setProperty ("wetSlot", sourceSlotKey (wetA + slot));

        juce::Array<juce::var> inputs;
        for (const auto dry : input.routing.getRoutedInputs (slot))
            inputs.add (sourceSlotKey (dry));
        route->setProperty ("inputs", inputs);
        routes.add (juce::var (route));
    }
    routing->setProperty ("routes", routes);
    return juce::var (routing);
}

juce::var projectManifestToVar (const juce::File& folder, const ProjectSaveInput& input,
                                const juce::Array<juce::var>& audioFiles)
{
    auto* root = new juce::DynamicObject();
    root->setProperty ("schemaVersion", 1);
    root->setProperty ("projectType", projectTypeName);
    root->setProperty ("savedAt", juce::Time::getCurrentTime().toISO8601 (true));
    root->setProperty ("projectFolder", folder.getFullPathName());
    root->setProperty ("view", input.view.viewToken);
    root->setProperty ("theme", input.view.themeText);
    root->setProperty ("bandMode", input.view.bandText);
    root->setProperty ("terrainCamera", terrainCameraToken (input.view.terrainCamera));
    root->setProperty ("terrainTimeReversed", input.view.terrainTimeReversed);
    root->setProperty ("terrainProjectionEnabled", input.view.terrainProjectionEnabled);
    root->setProperty ("spatialTimePositionSeconds", number (input.view.spatialTimePositionSeconds));
    root->setProperty ("dodecahedronCrystalYawRadians", number (input.view.crystalYawRadians));
    root->setProperty ("dodecahedronCrystalPitchRadians", number (input.view.crystalPitchRadians));
    root->setProperty ("audioFiles", audioFiles);

    root->setProperty ("displaySlots", displayPositionsToVar (input.displaySlots, DisplayPositionsForm::project));

    for (int slot = 0; slot < numPluginSlots; ++slot)
        root->setProperty (pluginSlotKey (slot), input.pluginObjectsTaken
                                                     ? input.pluginObjects[(size_t) slot]
                                                     : projectPluginToVar (slot, input.plugins[(size_t) slot]));

    root->setProperty ("renderRouting", projectRoutingToVar (input));

    auto* layerFit = new juce::DynamicObject();
    layerFit->setProperty ("stem1", input.view.stemTexts[0]);
    layerFit->setProperty ("stem2", input.view.stemTexts[1]);
    layerFit->setProperty ("stem3", input.view.stemTexts[2]);
    layerFit->setProperty ("bounce", input.view.bounceText);
    layerFit->setProperty ("figure", input.view.figureText);
    root->setProperty ("layerFitFusion", juce::var (layerFit));
    return juce::var (root);
}

namespace
{
    /** Refuses a path that is no place for a project: a file, or a folder that is not a project. */
    bool checkProjectTarget (const juce::File& folder, juce::String& error)
    {
        const auto path = folder.getFullPathName();

        if (path.isEmpty())
        {
            error = "Could not create project folder: " + path;
            return false;
        }
        error = projectTargetRefusal (folder);
        return error.isEmpty();
    }

    /** Makes the hidden staging folder beside the project folder (and its parent when missing); a failure names
        the folder that could not be made or written into, and why. An empty file when it fails. */
    juce::File makeStagingFolder (const juce::File& folder, juce::String& error)
    {
        const auto parent = folder.getParentDirectory();
        if (const auto made = parent.createDirectory(); made.failed())
        {
            error = "Could not create folder " + parent.getFullPathName() + ": " + made.getErrorMessage();
            return {};
        }
        const auto staging = hiddenSibling (folder, "saving");
        if (const auto made = staging.createDirectory(); made.failed())
        {
            error = "Could not write into folder " + parent.getFullPathName() + ": " + made.getErrorMessage();
            return {};
        }
        return staging;
    }

    /** Writes the sources' audio and the manifest into the staging folder, naming in messages the files where the
        project will keep them. */
    bool writeStagedProject (const juce::File& folder, const juce::File& staging, const ProjectSaveInput& input,
                             juce::String& error, ProgressSpan progress)
    {
        const auto stagingAudio = staging.getChildFile (projectAudioFolderName);
        if (! stagingAudio.createDirectory().wasOk())
        {
            error = "Could not create project audio folder: "
                    + folder.getChildFile (projectAudioFolderName).getFullPathName();
            return false;
        }

        // Each source's part of the progress is its share of all the samples written.
        double totalSamples = 0.0, samplesBefore = 0.0;
        for (const auto* asset : input.sources)
            if (asset != nullptr)
                totalSamples += (double) asset->buffer.getNumSamples() * asset->buffer.getNumChannels();

        juce::Array<juce::var> audioFiles;
        for (int slot = 0; slot < numSourceSlots; ++slot)
            if (const auto* asset = input.sources[(size_t) slot])
            {
                const auto samples = (double) asset->buffer.getNumSamples() * asset->buffer.getNumChannels();
                const auto part = totalSamples > 0.0
                                      ? progress.part ((float) (samplesBefore / totalSamples),
                                                       (float) ((samplesBefore + samples) / totalSamples))
                                      : progress;
                samplesBefore += samples;
                if (! saveAudioFile (folder, stagingAudio, slot, *asset, audioFiles, error, part))
                    return false;
                if (progress.isCancelled())
                {
                    error = projectSaveCancelledMessage;
                    return false;
                }
            }

        const auto manifestText = JsonTextWriter::toText (projectManifestToVar (folder, input, audioFiles));
        if (! writeTextFileCrLf (staging.getChildFile (projectManifestName), manifestText))
        {
            error = "Could not write project manifest: " + folder.getChildFile (projectManifestName).getFullPathName();
            return false;
        }
        return true;
    }

    /** The swap (swapFolderIntoPlace): the old project moves aside, the staged one takes its name, and only then
        does the old one go. On failure the old project is back and the staging folder is left for the caller to
        discard. */
    bool moveStagingIntoPlace (const juce::File& staging, const juce::File& folder, bool replacing, juce::String& error)
    {
        juce::File unremovable;
        int systemError = 0;
        if (swapFolderIntoPlace (staging, folder, systemError, &unremovable))
            return true;
        error = (replacing ? "Could not replace existing project folder: " : "Could not create project folder: ")
                + folder.getFullPathName();
        // A file of the earlier project that cannot be removed (marked immutable, say) refuses the save.
        if (unremovable != juce::File())
            error << " (" << unremovable.getFullPathName() << ": " << platform::systemErrorText (systemError) << ")";
        return false;
    }
} // namespace

const char* const projectSaveCancelledMessage = "The project save was cancelled.";

void takeProjectPluginObjects (ProjectSaveInput& input)
{
    for (int slot = 0; slot < numPluginSlots; ++slot)
    {
        auto& pluginSlot = input.plugins[(size_t) slot];
        input.pluginObjects[(size_t) slot] = projectPluginToVar (slot, pluginSlot);
        pluginSlot.plugin = nullptr;
    }
    input.pluginObjectsTaken = true;
}

juce::String projectTargetRefusal (const juce::File& projectFolder)
{
    const auto path = projectFolder.getFullPathName();
    if (projectFolder.existsAsFile())
        return "Refusing to overwrite a non Audio Doctor project path: " + path;
    if (projectFolder.isDirectory() && ! projectFolder.getChildFile (projectManifestName).existsAsFile())
        return "Refusing to replace a folder that is not an Audio Doctor project: " + path;
    return {};
}

bool writeAudioDoctorProject (const juce::File& chosen, const ProjectSaveInput& input, juce::String& error,
                              ProgressSpan progress)
{
    const auto folder = withProjectExtension (chosen);
    tidyInterruptedProjectSaves (folder);

    if (! checkProjectTarget (folder, error))
        return false;
    const bool replacing = folder.isDirectory();

    // Everything is written into a hidden staging folder first.
    const auto staging = makeStagingFolder (folder, error);
    if (staging == juce::File())
        return false;

    // The last moment a cancel is heard: once the new project has taken its place, the save stands.
    const auto cancelledBeforeSwap = [&progress, &error]
    {
        if (progress.isCancelled())
            error = projectSaveCancelledMessage;
        return progress.isCancelled();
    };

    if (! writeStagedProject (folder, staging, input, error, progress) || cancelledBeforeSwap()
        || ! moveStagingIntoPlace (staging, folder, replacing, error))
    {
        staging.deleteRecursively();
        return false;
    }

    error = {};
    return true;
}

} // namespace veldranix::audio_doctor
