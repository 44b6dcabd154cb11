#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace veldranix::audio_doctor
{

/** The text with every line feed that does not already follow a carriage return turned into
    CR LF (an existing CR LF stays one CR LF; a lone CR is left as it is). */
juce::String toCrLfLineEnds (const juce::String& text);

/** Writes a text file whole: UTF-8 without byte-order mark, every line ending CR LF (see
    toCrLfLineEnds), first into a hidden temporary file in the target's folder which then
    replaces the target. The folder is not created. Returns false, with
    failureLead ("Could not write file: ") + the target's full path in *error when given (followed by the
    system's reason in parentheses when one is known, such as "No space left on device"), when the
    temporary file cannot be written completely or cannot replace the target; the target is
    then left as it was and the temporary file is removed. */
bool writeTextFileCrLf (const juce::File& file, const juce::String& text, juce::String* error = nullptr,
                        const juce::String& failureLead = "Could not write file: ");

/** The same for text already held as UTF-8 bytes. */
bool writeTextFileCrLf (const juce::File& file, const char* utf8, size_t numBytes, juce::String* error = nullptr,
                        const juce::String& failureLead = "Could not write file: ");

} // namespace veldranix::audio_doctor
