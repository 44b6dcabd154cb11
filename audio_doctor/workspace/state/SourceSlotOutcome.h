#pragma once

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/** What a load, generation or edit of a DRY slot did: whether the sources changed, and the text
    the status line shows for it (the success message or the reason of the failure). */
struct SourceSlotOutcome
{
    bool changed = false;
    juce::String status;
};

} // namespace veldranix::audio_doctor
