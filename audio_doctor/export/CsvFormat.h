#pragma once

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/** A text made safe for one CSV field: enclosed in double quotes, each inner double quote
    doubled, when it holds a comma, a double quote, a line feed or a carriage return;
    otherwise unchanged (an empty text stays empty). */
juce::String csvField (const juce::String& text);

/** A text always enclosed in double quotes, each inner double quote doubled. */
juce::String csvQuoted (const juce::String& text);

/** A real in fixed-point notation with exactly six decimals, rounded to nearest, '.' as the
    decimal separator whatever the locale, no exponent, no grouping. A negative value that
    rounds to zero keeps its minus ("-0.000000"). A value that is not finite is spelled
    "inf" or "nan", with a leading minus when its sign bit is set. */
juce::String formatCsvReal (double value);

/** The longest text of formatCsvReal: a minus, 309 integer digits, the point and six decimals. */
constexpr size_t maxCsvRealChars = 317;

/** Writes the text of formatCsvReal (value) into out, which has room for maxCsvRealChars
    characters, and returns the end of the text (no terminating zero; bytes of that room after
    the end may have been overwritten). Tables of many rows use it to format without building a
    string per value. */
char* writeCsvReal (double value, char* out) noexcept;

/** An integer in plain decimal with a leading minus when negative. */
juce::String formatCsvInt (juce::int64 value);

/** A flag as "1" or "0". */
juce::String formatCsvFlag (bool value);

} // namespace veldranix::audio_doctor
