#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace veldranix::audio_files
{

/** The texts that the checks of every format give for what they refuse, worded alike. */
struct ReadMessages
{
    /** "The audio file's header is damaged or false: " and what. */
    static juce::String falseHeader (const juce::String& what);

    /** A file that declares more channels than can be read. */
    static juce::String tooManyChannels (std::int64_t channels);

    /** A file that declares more frames (or samples) than its bytes can hold. */
    static juce::String declaresMoreThanTheFileCanHold (std::int64_t samples, std::int64_t fileBytes);

    /** The highest sample rate a file may declare: the rate of DSD128, above any rate a recording is stored at.
        A header that declares more is false (a file of 4 GHz would hold microseconds). */
    static constexpr double maxSampleRate = 5644800.0;

    /** A file that declares a sample rate above maxSampleRate. */
    static juce::String impossibleRate (double rate);

    /** A file whose audio ends before the length its header declares. */
    static juce::String endsEarly (std::int64_t declared, std::int64_t held);
};

} // namespace veldranix::audio_files
