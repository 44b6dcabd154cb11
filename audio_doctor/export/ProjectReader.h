#pragma once

#include "audio_doctor/engine/TaskProgress.h"
#include "audio_doctor/export/AudioDoctorProject.h"

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/** Reads an Audio Doctor project from a path (the project folder, a ".clz" or ".veldranixdoctor"
    path, or its "project.json") without touching anything else: finds and parses the manifest,
    checks its type, decodes every saved source (each must exist, decode and stay within the
    loader's limits) and reads the display positions, routing, plug-in sections, Layer Fit
    selection and view. Never writes.

    Returns false with the reason in error: "Audio Doctor project manifest not found: ",
    "Audio Doctor project manifest is not valid JSON: ", "This is not an Audio Doctor project: "
    (each followed by the manifest path), "Audio Doctor project has no audioFiles array.",
    "Saved project audio file is missing for <slot>.", "Could not load <slot> from project: "
    + the loader's message, or "Audio Doctor project did not contain any loadable audio files.".
    The manifest is read through the hostile-input JSON reader and may be at most 64 MiB. The span
    follows the decoding of the saved audio; a cancelled span stops it with loadCancelledMessage. */
bool readAudioDoctorProject (const juce::File& path, AudioDoctorProject& project, juce::String& error,
                             ProgressSpan progress = {});

/** The view id (1..8), figure id (0: keep the current one) and 2.5D default of a "view" token,
    read trimmed and in any letter case. */
struct ProjectViewToken
{
    int viewId = 1;
    int figureId = 0;
    bool projection = false;
};
ProjectViewToken parseProjectViewToken (const juce::String& token);

} // namespace veldranix::audio_doctor
