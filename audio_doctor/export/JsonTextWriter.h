#pragma once

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/** Writes a juce::var as one line of JSON in the layout of every JSON file and
    response the Audio Doctor writes:

    - the whole document on one line, ": " after every key and ", " between
      members and elements, "{}" and "[]" for empty objects and arrays, members
      in insertion order;
    - integers (int, int64) as integers; reals in their shortest form with at
      most 15 decimal places ("364.0", "0.5", "1.0e7", "1.234567890123457e-6");
      a real that is not finite as null;
    - text as UTF-8, escaping only the double quote, the backslash and control
      characters (\b \f \n \r \t, others as \u00XX);
    - anything that has no JSON form (undefined, methods, binary data, objects
      that are not juce::DynamicObject) as null, so the output always parses. */
class JsonTextWriter
{
public:
    static juce::String toText (const juce::var& value);

    /** The text form of one real, as used inside toText. */
    static juce::String formatReal (double value);

    /** A text value with its quotes and escapes. */
    static juce::String quoteText (const juce::String& text);

private:
    static void write (juce::MemoryOutputStream& out, const juce::var& value, int depth);
};

} // namespace veldranix::audio_doctor
