#pragma once

#include "audio_doctor/workspace/AudioDoctorWorkspaceState.h"
#include "audio_doctor/workspace/FrequencyView.h"

#include <juce_core/juce_core.h>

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

/** The manifest of one export; its "frequencyRange" is that of the figures beside it. Captures each
    rendered slot's plug-in state (which refreshes the slot's saved state and changed parameters). */
juce::var exportManifestToVar (AudioDoctorWorkspaceState& state, const juce::File& darkFigure,
                               const juce::File& lightFigure, const juce::Array<juce::var>& dataFiles);

/** What an export did: the status text, whether the whole bundle was written, and the dark
    figure (to show in the file manager) when it was. */
struct WorkspaceExportResult
{
    juce::String status;
    bool complete = false;
    juce::File darkFigure;
};

/** Writes the bundle of the current view (its manifest records the frequency range the figures show), named by getExportBaseName with the local time of
    `now` ("%Y%m%d_%H%M%S"). Every file goes through a temporary file that replaces the target only
    when complete, so no file is ever left half-written. The status is "Exported Dark/Light: " +
    base name only when every file was written; otherwise it says what failed: "Nothing to export
    yet.", "Could not create export folder: ", "Dark PNG export failed.", "Light PNG export
    failed.", or "Export incomplete (" + the first failure + "): " + base name. */
WorkspaceExportResult exportFigureAndData (AudioDoctorWorkspaceState& state, const juce::File& baseFolder,
                                           int componentWidth, const juce::Time& now);

} // namespace veldranix::audio_doctor
