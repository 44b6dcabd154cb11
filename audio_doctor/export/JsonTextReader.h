#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace veldranix::audio_doctor
{

/** Reads JSON text into a juce::var: the counterpart of JsonTextWriter for text that comes from
    outside (job files, project manifests).

    Every JSON text is read, the root may be any value, and the values are those the framework's
    own JSON reader gives (objects as juce::DynamicObject with members in first-set order and a
    repeated key replacing the value in place, arrays, text, true, false, null as void, integers
    as int below 2^31 and int64 above, reals). Invalid text is refused, except for what job files
    written for the framework's reader may rely on, kept on purpose:

    - a comma after the last member or element;
    - text in single quotes (values only; member names are in double quotes);
    - any character may be escaped and stands for itself ("\a" is a bell);
    - control characters (a tab, a line break) in text as they are;
    - numbers with leading zeros, a point without digits after it, or blanks after the minus;
    - a NUL character ends the text;
    - text that is not valid UTF-8 is read as the framework reads it into a juce::String.

    One leading byte-order mark is skipped. A "\u0000" escape (text cannot hold NUL) and a lone
    surrogate read as the replacement character U+FFFD; an escaped surrogate pair reads as its
    character. Unlike the framework's reader it is safe on hostile text:

    - nesting is limited (no unbounded recursion), as is the number of distinct member names
      (each becomes a pooled juce::Identifier for the life of the process);
    - time is linear in the text's length;
    - every number is read without undefined behaviour: an integer literal too large for 64 bits
      becomes a real, an exponent of any length is read, and a "-" must be followed by a digit;
    - the text ends at its end (or a NUL character), never beyond it. */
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

    /** Parses UTF-8 text holding one JSON value and nothing after it but blanks. Empty text (or
        only blanks) fails: it holds no value. On failure the result is void and the Result says
        what and where ("<line>:<column>: error: <message>"). */
    static juce::Result parse (const char* utf8, size_t numBytes, juce::var& result, Limits limits);
    static juce::Result parse (const char* utf8, size_t numBytes, juce::var& result);

    static juce::Result parse (const juce::String& text, juce::var& result, Limits limits);
    static juce::Result parse (const juce::String& text, juce::var& result);
};

} // namespace veldranix::audio_doctor
