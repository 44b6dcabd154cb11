#pragma once

#include <vector>

namespace veldranix::audio_doctor
{

/** Left-centre-right impression: 128 frequency rows (row r = frequency fraction r / 127, from
    100 Hz to the top frequency) by 80 position columns (column c = position c / 79: 0 left,
    0.5 centre, 1 right), values 0..1. Built for one drawing. */
struct ImpressionGrid
{
    static constexpr int rows = 128;
    static constexpr int columns = 80;

    std::vector<float> values = std::vector<float> ((size_t) (rows * columns), 0.0f);

    float& at (int row, int column) noexcept { return values[(size_t) (row * columns + column)]; }
    float at (int row, int column) const noexcept { return values[(size_t) (row * columns + column)]; }
};

} // namespace veldranix::audio_doctor
