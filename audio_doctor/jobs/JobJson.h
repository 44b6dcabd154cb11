#pragma once

#include "audio_doctor/export/JsonValues.h"

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

// The job's readers use the shared JSON getters under the job's names.
inline juce::var jobJsonValue (const juce::var& object, const juce::String& key) { return jsonValue (object, key); }
inline bool jobJsonHas (const juce::var& object, const juce::String& key) { return jsonHas (object, key); }
inline juce::String jobJsonString (const juce::var& object, const juce::String& key, const juce::String& fallback)
{
    return jsonString (object, key, fallback);
}
inline double jobJsonDouble (const juce::var& object, const juce::String& key, double fallback)
{
    return jsonDouble (object, key, fallback);
}
inline bool jobJsonFlag (const juce::var& object, const juce::String& key, bool fallback)
{
    return jsonFlag (object, key, fallback);
}
inline double jobVarToDouble (const juce::var& value) { return varToDouble (value); }
inline bool jobVarToFlag (const juce::var& value) { return varToFlag (value); }
inline float toJobFloat (double value) { return toClampedFloat (value); }

/** A value that can stand where the job needs a number: a number, a boolean, or a text that
    holds exactly one decimal number (surrounding blanks allowed). Null/void count as absent
    and are accepted too. */
bool isNumericJobValue (const juce::var& value);

/** Local time as "%Y%m%d_%H%M%S". */
juce::String jobTimeStamp (const juce::Time& time);

} // namespace veldranix::audio_doctor
