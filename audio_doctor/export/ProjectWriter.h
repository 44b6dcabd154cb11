#pragma once

#include "audio_doctor/engine/TaskProgress.h"
#include "audio_doctor/export/ProjectSaveInput.h"

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/** Writes an Audio Doctor project: the folder withProjectExtension (chosen) with "project.json"
    and one 24-bit WAV per source under "audio files".

    A save never destroys what it replaces: the new project is written into a hidden folder
    beside the target and takes the target's place only once every file is complete; an older
    project there is moved aside first and removed only after the swap. Any failure removes the
    new, partial folder and leaves the old project as it was. A file at the target, or a folder
    there that holds no "project.json", is never replaced. The hidden folders are named with the
    saving process's token (platform::HiddenWorkNames); those a killed save left beside the same
    project are tidied first (tidyInterruptedProjectSaves).

    Returns false with the reason in error: "Refusing to overwrite a non Audio Doctor project
    path: ", "Refusing to replace a folder that is not an Audio Doctor project: ", "Could not
    create project folder: ", "Could not create project audio folder: ", "Could not save <slot>
    audio: ...", "Could not write project manifest: " or "Could not replace existing project
    folder: ", each followed by the path concerned (the last, when a file of the project there
    cannot be removed, by " (" + that file + ": " + the system's reason + ")": such a project is
    never moved aside, see swapFolderIntoPlace); or, when the folder that is to hold the
    project cannot be made or written into (a read-only place), "Could not create folder <path>: "
    or "Could not write into folder <path>: " followed by the system's reason. Captures each loaded plug-in's state, which
    refreshes its saved state and changed parameters (message thread), unless the input carries
    the plug-in objects taken before (takeProjectPluginObjects): then it touches no plug-in and
    may run on a worker while the sources it borrows hold still.

    The span follows the audio written and hashed; once it is cancelled the save stops at its
    next block or file, removes what it had staged, leaves any project at the target as it was
    and fails with projectSaveCancelledMessage. A cancel that comes after the new project has
    taken its place changes nothing: the save has succeeded. */
bool writeAudioDoctorProject (const juce::File& chosen, const ProjectSaveInput& input, juce::String& error,
                              ProgressSpan progress = {});

/** Why a save refuses the project folder it would write (a file there, or a folder that holds no
    "project.json"): the message writeAudioDoctorProject fails with; empty when it may be written. A save
    dialog says this instead of asking whether to replace what is there. */
juce::String projectTargetRefusal (const juce::File& projectFolder);

/** The error of a save stopped through its progress span. */
extern const char* const projectSaveCancelledMessage;

/** Captures each loaded plug-in's state into the input's plug-in objects (which refreshes its
    saved state and changed parameters) and lets go of the plug-ins, so that the rest of the save
    may run on a worker. Message thread. */
void takeProjectPluginObjects (ProjectSaveInput& input);

/** The manifest object the save writes for a project folder, given the audio-file entries. */
juce::var projectManifestToVar (const juce::File& folder, const ProjectSaveInput& input,
                                const juce::Array<juce::var>& audioFiles);

/** The plug-in object of one slot, or a void value (null) when nothing is loaded there. */
juce::var projectPluginToVar (int pluginSlot, const ProjectSaveInput::PluginSlot& slot);

/** "renderRouting": "mode" ("mix" or "controlled") and one route per plug-in slot. */
juce::var projectRoutingToVar (const ProjectSaveInput& input);

} // namespace veldranix::audio_doctor
