#pragma once

#include <juce_core/juce_core.h>

/** The loudness of one audio file, as the mascot's analysis measures it and its result card shows it.

    Values that could not be measured (too short for a window, silence, no centre channel) are -100. A file that
    no reader takes, or that holds no samples, gives readable == false with every value at -100: the card says
    that the file could not be read instead of showing numbers. */
struct FileLoudnessResult
{
    float peakDbfs = -100.0f;          ///< highest absolute sample of the channels that count, dBFS
    float maxMomentaryLufs = -100.0f;  ///< loudest 400 ms window
    float maxShortTermLufs = -100.0f;  ///< loudest 3 s window
    float integratedLufs = -100.0f;    ///< gated integrated loudness
    float centreChannelLufs = -100.0f; ///< gated integrated loudness of the third channel (only above 5 channels)
    int channelCount = 0;              ///< channels analysed: the file's count, at most maxChannels

    bool readable = false;        ///< false: no reader took the file, or it holds no samples
    bool truncated = false;       ///< the file is longer than maxSeconds and only its start was measured
    double measuredSeconds = 0.0; ///< length of the audio that was measured
    juce::String problem;         ///< when not readable: why

    static constexpr double maxSeconds = 600.0; ///< longer files are measured over their first ten minutes
    static constexpr int maxChannels = 64;
    /** The corner of the loudness pre-filter's high shelf. The filter is designed for the file's own rate and can
        only be built while that corner lies below half the rate: files of twice this rate or less are refused. */
    static constexpr double shelfFrequency = 1681.974450955533;
    static constexpr int lowestSampleRate = 3364; ///< the lowest whole rate above twice shelfFrequency

    /** True when the loudness filters can be built for this rate. */
    static constexpr bool measurableRate (double sampleRate) noexcept { return sampleRate > 2.0 * shelfFrequency; }
};

static_assert (FileLoudnessResult::measurableRate (FileLoudnessResult::lowestSampleRate)
               && ! FileLoudnessResult::measurableRate (FileLoudnessResult::lowestSampleRate - 1));
