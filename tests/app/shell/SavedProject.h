#pragma once

#include "audio_doctor/engine/SignalGenerator.h"
#include "audio_doctor/workspace/AudioDoctorContent.h"
#include "tests/audio_doctor/workspace/WorkspaceWork.h"

namespace shelltest
{
/** Saves an Audio Doctor project whose DRY A is half a second of sine, for a program a test starts to open. */
inline bool saveSineProject (const juce::File& project, const juce::File& baseFolder, juce::String& error)
{
    veldranix::audio_doctor::AudioDoctorContent workspace (baseFolder);
    veldranix::audio_doctor::GeneratedSignalSpec spec;
    spec.type = "sine";
    spec.seconds = 0.5;
    workspace.getState().sources[veldranix::audio_doctor::dryA] =
        std::make_unique<veldranix::audio_doctor::Asset> (veldranix::audio_doctor::generateSignal (spec));
    return veldranix::audio_doctor::test::saveProjectAndWait (workspace, project, error);
}
} // namespace shelltest
