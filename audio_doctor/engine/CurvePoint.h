#pragma once

namespace veldranix::audio_doctor
{

/** One point of an analysis curve; the units are those of the curve (seconds/dB, Hz/dB, Hz/ms). */
struct CurvePoint
{
    float x = 0.0f;
    float y = 0.0f;
};

} // namespace veldranix::audio_doctor
