#pragma once

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/** Fixed notation with exactly `decimals` digits after a '.', whatever the process locale; a value that rounds to
    zero has no minus sign ("0.0", never "-0.0"). */
juce::String formatFixed (double value, int decimals);

/** A level or ratio in dB with one decimal for figure text: "n/a" when not a number, "> high dB" or
    "< low dB" outside the range the measurement can mean, and never "-0.0". */
juce::String formatBoundedDb (double value, double low, double high);

/** General notation with up to 6 significant digits (as C's "%g"), whatever the process locale:
    48000 -> "48000", 117.1875 -> "117.188", 0.5 -> "0.5". */
juce::String formatGeneral (double value);

/** "1.25 ms", "-12.3 ms": 1 decimal from a magnitude of 10 on, else 2. */
juce::String formatMilliseconds (float ms);

/** "30.8 Hz", "163 Hz", "2.50 kHz", "18.5 kHz": three significant digits below 1000 Hz (1 decimal below
    100 Hz), kHz with 2 decimals from 1000 Hz, 1 decimal from 10000 Hz. */
juce::String formatFrequency (float hz);

/** "1.42 s" for a positive time, else "n/a". */
juce::String formatDecaySeconds (float seconds);

/** Short frequency tick text: "20", "500", "2k", "1.5k", "12.5k". */
juce::String formatFrequencyTick (float hz);

/** Short frequency label with a fixed form: below 1000 Hz the rounded whole number of hertz ("200"); from 1000 Hz
    the kHz value with one decimal below 10000 Hz and none from there, then "k" ("1.0k", "5.0k", "10k", "20k"). */
juce::String formatFrequencyLabel (float hz);

} // namespace veldranix::audio_doctor
