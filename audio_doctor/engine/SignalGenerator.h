#pragma once

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/BasicSignalGenerators.h"
#include "audio_doctor/engine/CstEventGenerator.h"
#include "audio_doctor/engine/EventSignalGenerators.h"
#include "audio_doctor/engine/GeneratedSignalSpec.h"
#include "audio_doctor/engine/StageMarker.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace veldranix::audio_doctor
{

/** Longest generated signal in seconds; also the limit of a CST event's time line. */
constexpr double maxGeneratedSeconds = 120.0;

/** Turns a specification into a finished, analysed asset. Never fails: an unknown type
    gives a single-sample impulse (the stored specification keeps the unknown type). */
Asset generateSignal (GeneratedSignalSpec spec);

/** Marks an asset as generated from the (normalised) specification, sets its markers,
    its "generated:<type>:<preset>" source path and, when the label is not empty, its name. */
Asset finishGeneratedAsset (Asset asset, GeneratedSignalSpec spec, const juce::String& label,
                            std::vector<StageMarker> markers);

/** Six significant digits, '.' as decimal point, no trailing zeros ("1000", "1234.57", "1e+06"). */
juce::String formatSignalNumber (double value);

/** The signed level gain of the generators: 10^(levelDb/20) limited to 0..1, negated when inverted. */
float signalLevelGain (double levelDb, bool invert);

} // namespace veldranix::audio_doctor
