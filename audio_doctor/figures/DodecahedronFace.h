#pragma once

#include <array>

namespace veldranix::audio_doctor
{

/** One pentagonal face of the unit dodecahedron: its unit normal and five unit-length corners
    in angular order (counter-clockwise seen from outside). */
struct DodecahedronFace
{
    int faceIndex = 0;
    std::array<float, 3> normal {};
    std::array<std::array<float, 3>, 5> corners {};
};

} // namespace veldranix::audio_doctor
