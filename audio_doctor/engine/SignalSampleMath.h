#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

/** Sample arithmetic shared by the signal generators' files (not part of the engine's interface). */
namespace veldranix::audio_doctor::signal_math
{
inline constexpr double twoPi = juce::MathConstants<double>::twoPi;
inline constexpr double maxSampleRate = 384000.0;

inline float clampUnit (float v) noexcept { return juce::jlimit (-1.0f, 1.0f, v); }

/** A dB weight: 10^(x/20) above -100 dB, else 0. */
inline double dbWeight (double db) noexcept { return db > -100.0 ? std::pow (10.0, db / 20.0) : 0.0; }
} // namespace veldranix::audio_doctor::signal_math
