#pragma once

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/** A file-name-safe form of a text: trimmed, path and shell-special characters and white space
    replaced by "_", runs of "_" collapsed, cut to maxLength characters, trailing "_" removed;
    "Untitled" when nothing usable is left (nothing at all, or only dots, which would name the
    folder itself or its parent). Never fails. */
juce::String sanitiseFileName (const juce::String& text, int maxLength = 64);

/** The longer limit of names a job builds from its session id, views and titles. */
constexpr int jobFileNameLength = 160;

} // namespace veldranix::audio_doctor
