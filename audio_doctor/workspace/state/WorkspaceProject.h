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

/** Puts a project that readAudioDoctorProject accepted into a state that has just been reset:
    its sources (moved out of the project), display positions, routing, plug-ins with their
    state, parameters, gains and render records, the Layer Fit selection and the view. Plug-in
    problems are appended to warnings (see restoreProjectPlugin). Ends with refreshed WET
    comparisons. */
void restoreProjectIntoState (AudioDoctorWorkspaceState& state, AudioDoctorProject& project,
                              juce::StringArray& warnings);

} // namespace veldranix::audio_doctor
