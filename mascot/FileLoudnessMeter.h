#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include "mascot/FileLoudnessResult.h"

#include <atomic>
#include <functional>
#include <vector>

/** Measures the loudness of an audio file the way the mascot's result card reports it: its own double-precision
    BS.1770 pre-filter per channel, 100 ms blocks of weighted energy, the loudest 400 ms and 3 s windows, the
    gated integrated loudness over 400 ms windows every 100 ms, the sample peak, and for more than 5 channels the
    integrated loudness of the centre (third) channel. Above 5 channels the fourth channel (LFE) is left out and
    the fifth and later count with +1.5 dB. At most the first 600 s and the first 64 channels are read.

    Runs on any thread and touches nothing but its arguments. */
class FileLoudnessMeter
{
public:
    /** Asked between chunks; true stops the measurement. */
    using ShouldStop = std::function<bool()>;

    /** Measures file into result. Returns false only when stopped (result then undefined); a file that cannot be
        read (through the one checked reader of outside audio) or whose rate the loudness filter cannot serve
        (FileLoudnessResult::measurableRate) gives true and a result with readable == false and the reason in
        problem. The checked opening is given the stop request too, and writes the share of its walk through the
        file into progress (when given). */
    static bool measureFile (const juce::File& file, FileLoudnessResult& result, const ShouldStop& shouldStop = {},
                             std::atomic<float>* progress = nullptr);

    /** The same on an open reader. */
    static bool measureReader (juce::AudioFormatReader& reader, FileLoudnessResult& result,
                               const ShouldStop& shouldStop = {});

    /** Loudness of a mean-square power: 10 log10 (p) - 0.691, or -100 for p <= 0. */
    static double loudnessOfPower (double power) noexcept;

    /** Gated integrated loudness over the 400 ms windows (4 consecutive blocks) of a list of 100 ms block powers:
        absolute gate -70 LUFS, relative gate 10 LU under the mean of what passed; -100 when nothing passes. */
    static double gatedIntegratedLoudness (const std::vector<double>& blockPowers);

    /** Loudest window of windowBlocks consecutive block powers; -100 with fewer blocks than that. */
    static double maxWindowLoudness (const std::vector<double>& blockPowers, int windowBlocks);

    /** The formats this platform reads, for the file chooser and the drop filter (lower case, with the dot). */
    static const juce::StringArray& readableExtensions();
};
