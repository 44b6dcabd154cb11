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
    selection and view. Writes nothing of the project; beside it, it first tidies what killed
    saves of the same project left (tidyInterruptedProjectSaves).

    Returns false with the reason in error: "Audio Doctor project manifest not found: ",
    "Audio Doctor project manifest is not a regular file: ", "Audio Doctor project manifest is
    larger than 64 MiB: ", "Audio Doctor project manifest is not valid JSON: ", "This is not an
    Audio Doctor project: " (each followed by the manifest path), "Audio Doctor project has no
    audioFiles array.", "Audio Doctor project lists <n> audio files; a project holds at most 6.",
    "Saved project audio file is missing for <slot>: " + the file it was first looked for (or "." when
    the entry names none), "Could not load <slot> from project: "
    + the loader's message, or "Audio Doctor project did not contain any loadable audio files.".
    The manifest must be a regular file of at most 64 MiB (a device or named pipe is never read)
    and is read through the hostile-input JSON reader; one leading byte-order mark is skipped. The
    span follows the decoding of the saved audio; a cancelled span stops it with loadCancelledMessage. */
bool readAudioDoctorProject (const juce::File& path, AudioDoctorProject& project, juce::String& error,
                             ProgressSpan progress = {});

} // namespace veldranix::audio_doctor
