#pragma once

#include <juce_core/juce_core.h>

namespace veldranix::audio_doctor
{

/** The trim/fade edit or selection that produced an asset. */
struct EditMetadata
{
    bool valid = false;
    juce::String channelName;        // label passed with the edit, e.g. "DRY A"
    juce::String originalSourcePath; // sourcePath before the edit
    juce::String derivedSourcePath;  // derived WAV written for the edit, empty when none
    double trimStartSeconds = 0.0;   // kept range, in seconds of the audio at originalSourcePath
    double trimEndSeconds = 0.0;
    double fadeInMs = 0.0;
    double fadeOutMs = 0.0;
    bool snapToZeroCrossing = false;
    juce::String createdAt; // ISO 8601 local time of the edit
};

} // namespace veldranix::audio_doctor
