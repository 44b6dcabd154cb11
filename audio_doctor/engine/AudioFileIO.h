#pragma once

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/TaskProgress.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cstdint>

namespace veldranix::audio_doctor
{

/** Reads the whole file (WAV, AIFF, FLAC, Ogg Vorbis, MP3) into the asset as two channels and
    analyses it. On failure sets error and leaves the asset untouched. Where a job has made its
    work pool active on the calling thread, a WAV or AIFF file is read in ranges on the pool's
    threads, sample for sample as on one thread. The span follows the read and the analyses; when
    it is cancelled the load stops at its next block or analysis step and fails with
    loadCancelledMessage (a load cancelled during its analyses leaves the asset fit only to be
    thrown away). */
bool loadAudioFileAsset (const juce::File& file, Asset& asset, juce::String& error, ProgressSpan progress = {});

/** The same for a path text: only an absolute path is handed to the file system; any other text
    (such as "generated:sine:thesis_default" or "mixed:dryA+dryB") fails as an unreadable file. */
bool loadAudioFileAsset (const juce::String& path, Asset& asset, juce::String& error, ProgressSpan progress = {});

/** The error of a load stopped through its progress span. */
extern const char* const loadCancelledMessage;

/** Writes the buffer as a 24-bit PCM WAV. The data goes to a temporary file first that replaces
    the target only when complete, so a failed write leaves any old file intact. The span follows
    the samples written; once it is cancelled the write stops before its next block, fails with
    writeCancelledMessage and leaves the target as it was. */
bool writeAssetWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate,
                    juce::String& error, ProgressSpan progress = {});

/** The error of a write stopped through its progress span. */
extern const char* const writeCancelledMessage;

/** Index to cut at: the first sign change or touch of zero of the channel mean within
    sample +- radius, else the sample of smallest magnitude there. */
int findZeroCrossing (const juce::AudioBuffer<float>& buffer, int sample, int radius);

/** The named property of a JSON object, or a void var. */
juce::var getVarProperty (const juce::var& value, const juce::String& name);

/** A file in folder named base + "_derived_" + stamp (+ "_2", "_3"... when taken) + ".wav". */
juce::File uniqueDerivedWavFile (const juce::File& folder, const juce::String& label, const juce::Time& when);

} // namespace veldranix::audio_doctor
