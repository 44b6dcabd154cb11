#pragma once

#include "audio_doctor/engine/hosting/HostedPlugin.h"
#include "audio_doctor/engine/LayerFitSettings.h"
#include "audio_doctor/jobs/AudioDoctorJob.h"
#include "audio_doctor/figures/FigureKind.h"
#include "audio_doctor/figures/FigureSnapshot.h"
#include "audio_doctor/figures/FigureStyle.h"
#include "audio_doctor/figures/PluginFigureInfo.h"
#include "audio_doctor/jobs/JobPluginRecord.h"

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/** The figure style preset of a job: "export"'s "preset", else its "theme", else "ui_dark";
    lower-cased with hyphens and blanks as underscores; "ui_dark" when empty. */
juce::String exportPresetName (const juce::var& job);

/** The style a preset's figures are drawn in: academic when it names "academic", else light when it names
    "light", else dark (the renderer's dark style: "ui_dark" too, job figures are never drawn UI dark). */
FigureStyle exportFigureStyle (const juce::String& preset);

/** The palette that outputs report for a style: "academic_light", "ui_light" or "ui_dark". */
juce::String exportPaletteName (FigureStyle style);

/** "export"'s "width" (default 1800), rounded and limited to 640..6000. */
int exportFigureWidth (const juce::var& job);

/** "export"'s "height" (default 900), rounded and limited to 420..6000. */
int exportFigureHeight (const juce::var& job);

/** The figure kind a view name draws: the thesis template kind table first, then keyword rules. */
FigureKind figureKindForName (const juce::String& name);

/** Sets the figure options of a snapshot (camera, time direction, window and position, yaw, pitch,
    shared scale and band highlight) from the job's view options or a thesis request's. */
void applyFigureOptions (FigureSnapshot& snapshot, const JobFigureOptions& options);

/** The layer-fit figure type that a view's CSV set uses, or the empty text when the view is
    no layer-fit view. */
juce::String layerFitFigureTypeForView (const juce::String& view, const juce::String& settingsFigureType);

/** Sets the layer-fit figure a view or template name asks for (option form, first match only): a
    dodecahedron or critical band crystal (both with 24 bands), the critical band or time-frequency terrain,
    or the spatial image; any other name leaves the settings as they are. */
void applyLayerFitViewFigure (LayerFitSettings& settings, const juce::String& viewName);

/** The job's error for an output file that could not be written: "Could not write output file: " + the path,
    followed by " (" + the system's reason + ")" when one is known (such as "No space left on device"). */
juce::String unwrittenFileMessage (const juce::File& file, const juce::String& reason = {});

/** The lead of unwrittenFileMessage, for writers that name the file and reason themselves. */
inline const juce::String unwrittenFileLead { "Could not write output file: " };

} // namespace veldranix::audio_doctor
