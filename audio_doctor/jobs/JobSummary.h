#pragma once

#include "audio_doctor/engine/Asset.h"

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/** A value as the summary writes it: in backticks. */
juce::String summaryTicked (const juce::String& value);

/** Appends the summary section of one source slot ("## DRY A" ...); nothing without a source. */
void writeSummarySlotSection (juce::String& text, const juce::String& slotLabel, const Asset* asset);

/** A number in fixed-point form with exactly that many decimals, rounded to nearest, "." as
    decimal point, "-" only for values that stay negative after rounding. */
juce::String summaryFixed (double value, int decimals);

} // namespace veldranix::audio_doctor
