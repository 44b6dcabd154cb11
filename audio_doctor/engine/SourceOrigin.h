#pragma once

#include "audio_doctor/engine/GeneratedSignalSpec.h"

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/** Where a source first came from, as a saved project recorded it: the source's path and hash at
    the first save, and for a generated test signal its description. A source opened from a
    project is decoded from the project's own WAV, so without this record a second save would
    name that WAV as the source and lose the generator. Empty (recorded false) for every source
    that was not read from a project; an edit of the audio drops it. */
struct SourceOrigin
{
    bool recorded = false;
    juce::String path;
    juce::String hash;
    bool generated = false;
    GeneratedSignalSpec spec;
};

} // namespace veldranix::audio_doctor
