#pragma once

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/** The time window a spatial impression gathers its energy over, with the caption it shows. */
struct SpatialWindow
{
    float startSeconds = 0.0f;
    float endSeconds = 0.0f;
    juce::String caption;
};

} // namespace veldranix::audio_doctor
