#pragma once

namespace veldranix::audio_doctor
{

/** Segment of the audio shown by the spatial impression views. Stored as an int in FigureSnapshot. */
enum TimeWindow : int
{
    full = 0,
    attack = 1,
    body = 2,
    tail = 3
};

} // namespace veldranix::audio_doctor
