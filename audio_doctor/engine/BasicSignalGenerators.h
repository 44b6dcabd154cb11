/*
 * Free functions that each build a complete test signal from their arguments and return it by
 * value, with no set-up call or shared state.
 */
#pragma once

#include "audio_doctor/engine/Asset.h"

namespace veldranix::audio_doctor
{

// Basic generators: two identical channels of (int)(seconds * sampleRate) samples, analysed.
Asset generateSine (double frequencyHz, double sampleRate, double seconds, double levelDb, double phaseDegrees,
                    bool invert);
// harmonicCount is limited to 1..32, and partials at or above 0.49 of the rate are left out.
Asset generateHarmonicSeries (double frequencyHz, int harmonicCount, double harmonicRolloffDb, double sampleRate,
                              double seconds, double levelDb, double phaseDegrees, bool invert);
Asset generateNoise (bool pink, double sampleRate, double seconds, double levelDb, int seed, bool invert);
// Starts at 0.15 s, so a shorter signal is silent.
Asset generateImpulse (double sampleRate, double seconds, double levelDb, bool singleSample, bool invert);
Asset generateTransientBurst (double sampleRate, double seconds, double levelDb, double bodyHz, double brightHz,
                              int seed, bool invert);
// An end below startHz + 1 is raised to it.
Asset generateSweep (double sampleRate, double seconds, double startHz, double endHz, double levelDb,
                     double phaseDegrees, bool invert);

} // namespace veldranix::audio_doctor
