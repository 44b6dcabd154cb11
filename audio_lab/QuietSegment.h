#pragma once

#include <juce_core/juce_core.h>

namespace veldranix::audio_lab
{

/** A quiet stretch of a recording: sample indices, start inclusive, end exclusive. Indices are 64-bit, like
    every sample count and position of the Audio Lab. Segments of one list may overlap. */
struct QuietSegment
{
    juce::int64 start = 0;
    juce::int64 end = 0;

    juce::int64 length() const noexcept { return end - start; }

    bool operator== (const QuietSegment& other) const noexcept { return start == other.start && end == other.end; }
    bool operator!= (const QuietSegment& other) const noexcept { return ! operator== (other); }
};

} // namespace veldranix::audio_lab
