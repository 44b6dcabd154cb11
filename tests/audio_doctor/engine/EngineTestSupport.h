#pragma once

// Shared helpers of the engine tests: deterministic test audio, scratch folders and running
// the sox command-line tool (arguments passed directly, never through a shell).

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/AudioFileIO.h"
#include "tests/common/IndependentTruth.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <cstring>

namespace engine_test
{

using veldranix::test::cacheEntryBeingMade;
using veldranix::test::keepInCache;
using veldranix::test::moveCacheEntryIntoPlace;
using veldranix::test::run;
using veldranix::test::runPython;
using veldranix::test::writeRawFloats;

inline juce::AudioBuffer<float> sine (int channels, int samples, double rate, double hz, float amplitude)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (
                ch, i,
                amplitude * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate)));
    return buffer;
}

inline juce::AudioBuffer<float> noise (int channels, int samples, float amplitude, juce::int64 seed = 42)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    juce::Random random (seed);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (ch, i, amplitude * (random.nextFloat() * 2.0f - 1.0f));
    return buffer;
}

/** A fresh, empty folder under the system temp folder, deleted with the object. */
struct ScratchFolder
{
    ScratchFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("veldranix_engine_test_"
                                     + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())))
    {
        folder.createDirectory();
    }
    ~ScratchFolder() { folder.deleteRecursively(); }
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    juce::File folder;
};

/** Makes an audio file with sox from nothing ("-n"): the output options, the file, then the effects. The same
    file at every run: sox draws its noise and dither from a fixed seed ("-R"). */
inline bool soxCreate (const juce::File& file, const juce::StringArray& options, const juce::StringArray& effects)
{
    juce::StringArray arguments { "sox", "-R", "-n" };
    arguments.addArray (options);
    arguments.add (file.getFullPathName());
    arguments.addArray (effects);
    bool ok = false;
    engine_test::run (arguments, ok);
    return ok && file.existsAsFile();
}

/** A 32-bit float file made by sox (`input`: a source file or "-n" with its options; `effects` after the file),
    loaded and analysed as the workspace loads a file. Repeatable as soxCreate. */
inline veldranix::audio_doctor::Asset soxAsset (const ScratchFolder& scratch, const juce::String& name,
                                                const juce::StringArray& input, const juce::StringArray& effects)
{
    const auto file = scratch.file (name);
    juce::StringArray arguments { "sox", "-R" };
    arguments.addArray (input);
    arguments.addArray ({ "-e", "floating-point", "-b", "32", file.getFullPathName() });
    arguments.addArray (effects);
    bool ok = false;
    const auto output = engine_test::run (arguments, ok);
    EXPECT_TRUE (ok) << output;

    veldranix::audio_doctor::Asset asset;
    juce::String error;
    EXPECT_TRUE (veldranix::audio_doctor::loadAudioFileAsset (file, asset, error)) << error; // analysed as it loads
    return asset;
}

/** A WAV file whose header claims dataBytes of audio although the file holds only a few. */
inline juce::File writeWavHeader (const juce::File& file, int channels, int bits, juce::uint32 dataBytes)
{
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt (-1); // the largest RIFF size
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort (static_cast<short> (channels));
    out.writeInt (48000);
    out.writeInt (48000 * channels * bits / 8);
    out.writeShort (static_cast<short> (channels * bits / 8));
    out.writeShort (static_cast<short> (bits));
    out.write ("data", 4);
    out.writeInt (static_cast<int> (dataBytes));
    for (int i = 0; i < 64; ++i)
        out.writeByte (0);
    file.replaceWithData (out.getData(), out.getDataSize());
    return file;
}

/** The value of a line of `sox --stats` output ("Pk lev dB", "RMS lev dB"...): its first column. */
inline double soxStatsValue (const juce::String& statsOutput, const juce::String& key)
{
    for (const auto& line : juce::StringArray::fromLines (statsOutput))
        if (line.startsWith (key))
            return line.substring (key.length()).trim().upToFirstOccurrenceOf (" ", false, false).getDoubleValue();
    return std::nan ("");
}

/** Reads raw little-endian float32 samples into one channel. */
inline juce::AudioBuffer<float> readRawFloats (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    juce::AudioBuffer<float> buffer (1, (int) (data.getSize() / sizeof (float)));
    std::memcpy (buffer.getWritePointer (0), data.getData(), sizeof (float) * (size_t) buffer.getNumSamples());
    return buffer;
}

} // namespace engine_test
