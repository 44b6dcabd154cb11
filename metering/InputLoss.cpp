/*
 * Decides whether a gap between covered and held time is real loss, and words the result for the
 * user.
 */
#include "metering/InputLoss.h"

double InputLoss::lostSeconds() const noexcept
{
    const auto missing = spanSeconds - heldSeconds;
    // With 0.01 s blocks the tolerance is 0.12 s. A gap of 1.4 s exceeds it and is returned whole,
    // not reduced by the tolerance.
    return missing > delaySeconds + 2.0 * blockSeconds ? missing : 0.0;
}

juce::String InputLoss::describe() const
{
    if (! anyLost())
        return {};

    const auto seconds = [] (double s) { return juce::String (s, s < 10.0 ? 2 : 1) + " s"; };
    juce::String text ("Input was lost:");
    if (const auto lost = lostSeconds(); lost > 0.0)
        text << " " << seconds (lost) << " of audio did not arrive from the input (the file holds "
             << seconds (heldSeconds) << " of the " << seconds (spanSeconds) << " it covers).";
    if (overruns > 0)
        text << " The input device reported " << overruns << (overruns == 1 ? " overrun" : " overruns")
             << " (audio it could not deliver in time).";
    return text;
}
