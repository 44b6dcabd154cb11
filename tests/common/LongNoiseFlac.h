#pragma once

#include <juce_core/juce_core.h>

namespace veldranix::test
{

/** Seconds of stereo 96 kHz 24-bit white noise written by sox and encoded by flac, or the empty path when they
    cannot. Noise does not compress: a few minutes make a file whose checked opening walks hundreds of megabytes of
    frames, which takes longer than a second. The same file at every run (sox's random seed is fixed). */
inline juce::File makeLongNoiseFlac (const juce::File& file, int seconds)
{
    const auto wav = file.getSiblingFile (file.getFileNameWithoutExtension() + "-source.wav");
    const auto run = [] (const juce::StringArray& command)
    {
        juce::ChildProcess tool;
        return tool.start (command, 0) && tool.waitForProcessToFinish (300000) && tool.getExitCode() == 0;
    };
    const bool made =
        run ({ "sox", "-R", "-n", "-r", "96000", "-c", "2", "-b", "24", wav.getFullPathName(), "synth",
               juce::String (seconds), "whitenoise", "vol", "0.25" })
        && run ({ "flac", "--silent", "--force", "-0", "-o", file.getFullPathName(), wav.getFullPathName() });
    wav.deleteFile();
    return made && file.existsAsFile() ? file : juce::File();
}

} // namespace veldranix::test
