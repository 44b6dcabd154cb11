#pragma once

namespace veldranix::audio_doctor
{

/** One cell of an impression grid as the cell loop hands it to a panel's colour rule. */
struct ImpressionCell
{
    float level = 0.0f;       // mean of the four corner values, 0..1
    float frequencyHz = 0.0f; // the row's centre frequency
    float position = 0.0f;    // the column's centre position, 0 left .. 1 right
    float depth = 0.0f;       // the row's front edge as a fraction 0 (front) .. 1 (back)
};

} // namespace veldranix::audio_doctor
