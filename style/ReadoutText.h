#pragma once

#include <juce_core/juce_core.h>

namespace veldranix
{

/** A number with a fixed count of decimals (at least one) for people to read ("-23.4", "0.87"): a value that rounds to zero
    is written without a minus ("0.00", never "-0.00"). */
juce::String readoutNumber (double value, int decimals);

} // namespace veldranix
