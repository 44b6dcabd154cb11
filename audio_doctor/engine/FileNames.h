#pragma once

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/** A file-name-safe form of a text: trimmed, path and shell-special characters and white space
    replaced by "_", runs of "_" collapsed, cut to 64 characters, trailing "_" removed;
    "Untitled" when nothing is left. Never fails. */
juce::String sanitiseFileName (const juce::String& text);

} // namespace veldranix::audio_doctor
