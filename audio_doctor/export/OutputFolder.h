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

/** The folder `name` directly inside base, made when missing, but only while base itself is a
    folder: base is never made, so a chosen folder that is gone (deleted, or on a drive that is
    not plugged in) stays gone. False with why in error: base + " does not exist" (or "is not a
    folder"), or that the folder could not be made, with the system's reason. */
bool makeFolderInside (const juce::File& base, const juce::String& name, juce::File& folder, juce::String& error);

} // namespace veldranix::audio_doctor
