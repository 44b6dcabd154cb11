#pragma once

#include <cmath>
#include <cstdint>

namespace veldranix::signal_frames
{

/** Frames of a duration a hop apart, in samples of one rate: their starts lie a whole number of hops (each rounded
    to the sample) from the onset, the first at or after the file's start, the last ending at or before its end, so
    that silence before or after a sound moves no frame against it, and a frame lasts as long at every rate. */
struct FrameGrid
{
    double sampleRate = 0.0;
    double hopSeconds = 0.0;
    int frameSamples = 0;
    std::int64_t anchor = 0;     // the onset
    std::int64_t firstIndex = 0; // hops from the anchor to the first frame (at most 0)
    std::int64_t frames = 0;

    std::int64_t startOf (std::int64_t frame) const noexcept
    {
        return anchor + std::llround (static_cast<double> (firstIndex + frame) * hopSeconds * sampleRate);
    }
};

/** The grid of frames of frameSeconds (rounded to the sample) every hopSeconds over length samples at sampleRate,
    through onset (clamped into the file); through the file's start when no frame fits after the onset's grid. No
    frames when the rate is not positive or the file is shorter than one frame. */
FrameGrid frameGrid (std::int64_t length, double sampleRate, std::int64_t onset, double frameSeconds,
                     double hopSeconds);

/** The frames of a file on a grid through its onset, read as the same samples followed by digital silence would be:
    the frame that starts at the onset is always read, zero-padded past the file's end, so a file shorter than a frame
    (or a sound that starts within a frame of its end) reads the frames it reads inside a longer file. Frames of a file
    whose onset lies a frame or more before its end are frameGrid's. No frames when the rate is not positive or the
    file holds no sample. A reader of these frames takes the samples past length as zeros. */
FrameGrid framesThroughOnset (std::int64_t length, double sampleRate, std::int64_t onset, double frameSeconds,
                              double hopSeconds);

} // namespace veldranix::signal_frames
