#pragma once

#include <juce_core/juce_core.h>

/** How much of the live input a recording or a rewind file lacks: the audio it holds against the time that audio
    took to arrive, and the overruns the input device reported meanwhile (audio it could not deliver in time).

    Audio arrives a device block at a time and a moment after it was heard, so a file may lack up to the audio of two
    blocks and delaySeconds without any being lost: only what goes beyond that counts. */
struct InputLoss
{
    double heldSeconds = 0.0;  ///< the audio the file holds
    double spanSeconds = 0.0;  ///< the time it covers: from the start to the end of the recording, or of the rewind
    double blockSeconds = 0.0; ///< the device's block
    int overruns = 0;          ///< overruns the input device reported meanwhile

    static constexpr double delaySeconds = 0.1;

    /** spanSeconds - heldSeconds when that is more than two blocks and delaySeconds, else 0. */
    double lostSeconds() const noexcept;

    bool anyLost() const noexcept { return lostSeconds() > 0.0 || overruns > 0; }

    /** What was lost, in one or two sentences ("Input was lost: 1.4 s of audio did not arrive from the input (the
        file holds 0.6 s of the 2.0 s it covers)."); empty when nothing was. */
    juce::String describe() const;
};
