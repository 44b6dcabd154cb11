#pragma once

#include "audio_doctor/engine/TextNumbers.h"

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/** Reading values out of parsed JSON (jobs, projects, manifests) without ever failing: a missing,
    null or oddly typed value gives the caller's fallback or a defined conversion. */

/** The property of that key when the value is a JSON object that has it; a void value
    otherwise (also for arrays, which pass the object test but have no keys). */
juce::var jsonValue (const juce::var& object, const juce::String& key);

/** True when the object holds the key with a value other than null. */
bool jsonHas (const juce::var& object, const juce::String& key);

/** The property as text (numbers as their decimal text, true/false as "1"/"0"); the fallback
    when it is absent or null. An empty string is returned as it is. */
juce::String jsonString (const juce::var& object, const juce::String& key, const juce::String& fallback);

/** The property as a number (text gives its leading number, else 0; true gives 1); the
    fallback when it is absent or null. */
double jsonDouble (const juce::var& object, const juce::String& key, double fallback);

/** The property as a flag (see varToFlag); the fallback when absent or null. */
bool jsonFlag (const juce::var& object, const juce::String& key, bool fallback);

/** A value as a flag: true for true, a non-zero number, or text that reads "true" or "yes"
    (any case, surrounding blanks ignored) or whose integer value is not zero. */
bool varToFlag (const juce::var& value);

/** A real limited to lo..hi before it becomes an integer, so that out-of-range, infinite and
    not-a-number values never reach an undefined conversion. Not-a-number gives the fallback. */
int clampToInt (double value, int lo, int hi, int fallback);

/** A real as a 32-bit float, limited to the float range first (infinities stay infinite,
    so that no finite double outside the float range reaches an undefined conversion). */
float toClampedFloat (double value);

/** A real cut toward zero and limited to the 32-bit range (not-a-number gives 0). */
int truncateToInt (double value);

} // namespace veldranix::audio_doctor
