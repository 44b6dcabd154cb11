#pragma once

#include "audio_doctor/export/AudioDoctorProject.h"
#include "audio_doctor/export/ProjectSaveInput.h"
#include "audio_doctor/workspace/state/AudioDoctorWorkspaceState.h"

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/*  The workspace side of projects: what a save takes from the workspace state, and how a project
    that has been read goes back into it. Neither needs a window. */

/** The save's view of the state: it borrows the sources and plug-in slots. */
ProjectSaveInput projectSaveInputFor (AudioDoctorWorkspaceState& state);

/** The long part of an open, for the thread that read the project, before anything of the workspace changes: makes
    each restored WET's render reference again from the DRY sources its record names (a WET whose inputs cannot be
    made again is measured against its plug-in slot's first routed DRY, and the warnings say so), then compares
    each WET with its reference (wetComparisonReference), so that restoring the project compares nothing again.
    Looks at the span between its steps; false when it was cancelled (the project is then only fit to be thrown
    away). */
bool prepareOpenedProject (AudioDoctorProject& project, ProgressSpan progress = {});

/** Puts a project that readAudioDoctorProject accepted into a state that has just been reset:
    its sources (moved out of the project), display positions, routing, plug-ins with their
    state, parameters, gains and render records, the Layer Fit selection and the view. Plug-in
    problems are appended to warnings (see restoreProjectPlugin). A project not prepared yet is
    prepared here (prepareOpenedProject). Ends with refreshed WET comparisons, which have nothing
    left to do for a prepared project. */
void restoreProjectIntoState (AudioDoctorWorkspaceState& state, AudioDoctorProject& project,
                              juce::StringArray& warnings);

} // namespace veldranix::audio_doctor
