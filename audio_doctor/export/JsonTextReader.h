#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace veldranix::audio_doctor
{

/** Reads JSON text into a juce::var: the counterpart of JsonTextWriter for text that comes from
    outside (job files).

    It accepts what the framework's own JSON reader accepts and gives the same values (objects as
    juce::DynamicObject with members in first-set order and a repeated key replacing the value in
    place, arrays, text in double or single quotes with the framework's escapes, true, false,
    null, integers as int below 2^31 and int64 above, reals), so a file means the same to both.
    Unlike the framework's reader it is safe on hostile text:

    - nesting is limited (no unbounded recursion), as is the number of distinct member names
      (each becomes a pooled juce::Identifier for the life of the process);
    - time is linear in the text's length;
    - every number is read without undefined behaviour: an integer literal too large for 64 bits
      becomes a real, an exponent of any length is read, and a "-" must be followed by a digit;
    - the text ends at its end (or a NUL character), never beyond it.

    Text after the root value is ignored, as the framework does. */
class JsonTextReader
{
public:
    struct Limits
    {
        /** Deepest nesting of arrays and objects. */
        int maxDepth = 200;

        /** Most distinct member names in one text. */
        int maxDistinctNames = 10000;
    };

    /** Parses the root object or array of UTF-8 text. Empty text (or only blanks) gives a void
        result and success, as in the framework. On failure the result is void and the Result
        says what and where ("<line>:<column>: error: <message>"). */
    static juce::Result parse (const char* utf8, size_t numBytes, juce::var& result, Limits limits);
    static juce::Result parse (const char* utf8, size_t numBytes, juce::var& result);

    static juce::Result parse (const juce::String& text, juce::var& result, Limits limits);
    static juce::Result parse (const juce::String& text, juce::var& result);
};

} // namespace veldranix::audio_doctor
