#pragma once

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/** Numbers read from outside text (job files, projects) by the framework's conversion rules,
    but without the signed overflows the framework's own readers run into on long exponents and
    on the most negative integers. */

/** Reads an unsigned real from begin: digits with at most one ".", then an optional exponent
    ("e" or "E", an optional sign, at least one digit; without a digit the "e" is not taken).
    *stop receives where the number ended (begin when there is no digit, the result then 0).
    An exponent of any length is read; out-of-range values become infinity or 0. */
double scanUnsignedReal (const char* begin, const char* end, const char** stop);

/** A text as a number by the framework's rule: leading blanks, an optional sign, "nan" or
    "inf" in any letter case, else an unsigned real as above; 0 when there is none. */
double textToDouble (const juce::String& text);

/** True when the text's leading integer (blanks, an optional "-", digits) is not zero. */
bool textIntegerIsNonZero (const juce::String& text);

/** A value as a number: text by textToDouble, true/false as 1/0, numbers as they are, anything
    else 0. */
double varToDouble (const juce::var& value);

/** A value as a flag by the framework's rule: booleans as they are, numbers when not zero,
    objects and arrays true, text when it reads "true" or "yes" (any case, surrounding blanks
    ignored) or its leading integer is not zero; void false. */
bool varToBool (const juce::var& value);

} // namespace veldranix::audio_doctor
