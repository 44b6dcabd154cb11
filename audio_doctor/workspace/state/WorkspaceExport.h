#pragma once

#include "audio_doctor/workspace/state/AudioDoctorWorkspaceState.h"
#include "audio_doctor/engine/TaskProgress.h"
#include "audio_doctor/figures/FigureSnapshot.h"
#include "audio_doctor/workspace/state/FrequencyView.h"

#include <juce_core/juce_core.h>

#include <array>

namespace veldranix::audio_doctor
{

/*  "Export figure + data": the figure of the current view as a dark and a light PNG, the CSV
    files of the sources, and the JSON manifest that describes them, in "AudioDoctor_Exports"
    under the workspace's base folder. None of it needs a window. */

/** The figure size for a workspace of the given width: W = max (1800, 2 (w - 28)), H = max (900, W / 2). */
juce::Point<int> exportFigureSize (int componentWidth);

/** The "view" name of the manifest: "spectrum", "envelope", "groupDelay", "spectrogramABC" or
    "spectrogramABC2_5D", "reverbSpace" or "reverbSpace2_5D", "dynamicsResponse", "spatialImage",
    "layerFitFusion". */
juce::String exportViewName (const AudioDoctorWorkspaceState& state);

/** The frequency range the exported figures show: their frequency axes always span 20 Hz to 20 kHz,
    whatever the on-screen zoom. */
FrequencyView exportedFigureFrequencyRange();

/** The manifest's objects of the three plug-in slots (null for a slot without a render).
    Captures each rendered slot's plug-in state (which refreshes the slot's saved state and
    changed parameters): message thread. */
std::array<juce::var, numPluginSlots> exportPluginObjects (AudioDoctorWorkspaceState& state);

/** The manifest of one export, with the plug-in objects taken now. */
juce::var exportManifestToVar (AudioDoctorWorkspaceState& state, const juce::File& darkFigure,
                               const juce::File& lightFigure, const juce::Array<juce::var>& dataFiles);

/** The manifest of one export with plug-in objects taken before; reads the state and touches no
    plug-in, so a worker can build it while the state holds still. */
juce::var exportManifestToVar (const AudioDoctorWorkspaceState& state,
                               const std::array<juce::var, numPluginSlots>& pluginObjects, const juce::File& darkFigure,
                               const juce::File& lightFigure, const juce::Array<juce::var>& dataFiles);

/** What an export did: the status text, whether the whole bundle was written, and the dark
    figure (to show in the file manager) when it was. */
struct WorkspaceExportResult
{
    juce::String status;
    bool complete = false;
    juce::File darkFigure;
};

/** What an export will write, settled on the message thread before the files are written: the
    checks, the export folder (made), the names, the figure snapshot and size, and the plug-in
    objects. Not ready (with the status) when there is nothing to export or no folder. */
struct WorkspaceExportPlan
{
    bool ready = false;
    juce::String status;
    juce::File exportFolder, darkFigure, lightFigure, dataFolder, manifestFile;
    juce::String baseName;
    FigureSnapshot snapshot;
    juce::Point<int> figureSize;
    std::array<juce::var, numPluginSlots> pluginObjects;
};

/** The message thread's part of an export (see WorkspaceExportPlan). */
WorkspaceExportPlan prepareExport (AudioDoctorWorkspaceState& state, const juce::File& baseFolder, int componentWidth,
                                   const juce::Time& now);

/** Writes a prepared export: the figures, the data files and the manifest. Reads the state (which
    must hold still meanwhile) and the plan only, so it may run on a worker. Every file is written
    into a hidden staging folder in the export folder (OutputStaging) and the bundle takes its
    place only once every file is complete; a failed or cancelled export writes nothing and leaves
    an earlier bundle of the same names as it was. The span follows the work: the figures, the data
    files, the sources read for their hashes (by bytes read; the bulk of the manifest's work) and
    the manifest. A cancel is heard until the files move into place: the export then stops, writes
    nothing and says "Export cancelled: nothing of " + base name + " was written; earlier exports
    are as they were.". */
WorkspaceExportResult writeExport (const AudioDoctorWorkspaceState& state, const WorkspaceExportPlan& plan,
                                   ProgressSpan progress = {});

/** Writes the bundle of the current view (its manifest records the frequency range the figures show), named by getExportBaseName with the local time of
    `now` ("%Y%m%d_%H%M%S"), all of it or nothing (see writeExport). The status is "Exported
    Dark/Light: " + base name only when every file was written; otherwise it says what failed:
    "Nothing to export yet.", "Could not create export folder: " + the folder, or a failure:
    "Dark PNG export failed", "Light PNG export failed" or "Export failed", then ": " + the
    system's reason when one is known (such as "No space left on device"), then ". " + the first
    failure, naming its file ("Could not write file: " + the figure's path); an export that failed
    after its figures ends with "; nothing of " + base name + " was written.". */
WorkspaceExportResult exportFigureAndData (AudioDoctorWorkspaceState& state, const juce::File& baseFolder,
                                           int componentWidth, const juce::Time& now);

} // namespace veldranix::audio_doctor
