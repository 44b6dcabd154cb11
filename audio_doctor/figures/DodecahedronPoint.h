#pragma once

namespace veldranix::audio_doctor
{

/** A projected point of the dodecahedron crystal. */
struct DodecahedronPoint
{
    float x = 0.0f;
    float y = 0.0f;
    float depth = 0.0f;
    float shade = 0.0f;
};

} // namespace veldranix::audio_doctor
