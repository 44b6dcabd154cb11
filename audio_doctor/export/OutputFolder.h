#pragma once

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/** Creates, when missing, a folder the program writes into, and checks that it really lies
    inside its container: a folder that is (or is reached through) a symbolic link leading out
    of the container is refused, so that a link planted in an output tree never turns a write
    into one somewhere else. A link that stays inside the container is followed. False with
    "Output folder leads outside <container>: <folder>" or "Could not create output directory:
    <folder>". */
bool prepareOutputFolderWithin (const juce::File& folder, const juce::File& container, juce::String& error);

} // namespace veldranix::audio_doctor
