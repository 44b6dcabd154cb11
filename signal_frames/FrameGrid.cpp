/*
 * Lays evenly spaced frames over a file so that the onset falls on a frame start. frameGrid
 * estimates the first index and the count by division, then corrects both against startOf, whose
 * rounding decides; framesThroughOnset lengthens the file where needed and passes it on.
 */
#include "signal_frames/FrameGrid.h"

#include <algorithm>

namespace veldranix::signal_frames
{

FrameGrid frameGrid (std::int64_t length, double sampleRate, std::int64_t onset, double frameSeconds, double hopSeconds)
{
    FrameGrid grid;
    // Negated so that a NaN rate is turned away too.
    if (! (sampleRate > 0.0))
        return grid;
    grid.sampleRate = sampleRate;
    grid.hopSeconds = hopSeconds;
    grid.frameSamples = static_cast<int> (std::llround (frameSeconds * sampleRate));
    if (grid.frameSamples < 1 || length < grid.frameSamples)
        return grid;

    const auto placeFrom = [&grid, length, sampleRate, hopSeconds] (std::int64_t anchor)
    {
        grid.anchor = anchor;
        const double hop = hopSeconds * sampleRate;
        grid.firstIndex = -static_cast<std::int64_t> (std::floor (static_cast<double> (anchor) / hop));
        grid.frames = 0;
        // Rounding can admit one more frame: anchor 7 with a hop of 2.4 samples gives -2, yet
        // index -3 starts at 7 - 7 = 0.
        while (grid.startOf (-1) >= 0)
            --grid.firstIndex;
        while (grid.startOf (0) < 0)
            ++grid.firstIndex;
        auto frames = static_cast<std::int64_t> (
                          std::floor (static_cast<double> (length - grid.frameSamples - grid.startOf (0)) / hop))
                      + 1;
        while (frames > 0 && grid.startOf (frames - 1) + grid.frameSamples > length)
            --frames;
        while (grid.startOf (frames) + grid.frameSamples <= length)
            ++frames;
        grid.frames = std::max<std::int64_t> (frames, 0);
    };
    placeFrom (std::clamp<std::int64_t> (onset, 0, length));
    // Happens with length 1000, frame 800, hop 1000 and onset 700, for instance.
    if (grid.frames == 0)
        placeFrom (0);
    return grid;
}

FrameGrid framesThroughOnset (std::int64_t length, double sampleRate, std::int64_t onset, double frameSeconds,
                              double hopSeconds)
{
    if (length <= 0 || ! (sampleRate > 0.0))
        return {};
    const auto at = std::clamp<std::int64_t> (onset, 0, length - 1);
    const auto frame = std::max<std::int64_t> (1, std::llround (frameSeconds * sampleRate));
    // Length 1000, onset 900 and frame 200 give 1100, so the frame at 900 fits.
    return frameGrid (std::max (length, at + frame), sampleRate, at, frameSeconds, hopSeconds);
}

} // namespace veldranix::signal_frames
