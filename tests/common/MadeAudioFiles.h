#pragma once

#include <juce_core/juce_core.h>

namespace veldranix::test
{

/** A short tone written by ffmpeg as AAC in an M4A file, or the empty path when ffmpeg is
    missing or cannot make one. */
inline juce::File makeM4aTone (const juce::File& file)
{
    juce::ChildProcess ffmpeg;
    if (! ffmpeg.start (juce::StringArray { "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=0.5",
                                            "-c:a", "aac", file.getFullPathName() })
        || ! ffmpeg.waitForProcessToFinish (30000) || ffmpeg.getExitCode() != 0 || ! file.existsAsFile())
        return {};
    return file;
}

/** A short tone written by sox as a CAF file, or the empty path when sox cannot. */
inline juce::File makeCafTone (const juce::File& file)
{
    juce::ChildProcess sox;
    if (! sox.start (juce::StringArray { "sox", "-n", "-b", "16", "-r", "48000", "-c", "2", "-t", "caf", file.getFullPathName(), "synth", "0.5",
                                         "sine", "440" })
        || ! sox.waitForProcessToFinish (30000) || sox.getExitCode() != 0 || ! file.existsAsFile())
        return {};
    return file;
}

} // namespace veldranix::test
