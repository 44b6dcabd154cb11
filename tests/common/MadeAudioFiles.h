#pragma once

#include <juce_core/juce_core.h>

namespace veldranix::test
{

/** A short tone written by ffmpeg as AAC in an M4A file, or the empty path when ffmpeg is
    missing or cannot make one. */
inline juce::File makeM4aTone (const juce::File& file)
{
    juce::ChildProcess ffmpeg;
    if (! ffmpeg.start (juce::StringArray { "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                            "sine=frequency=440:duration=0.5", "-c:a", "aac", file.getFullPathName() })
        || ! ffmpeg.waitForProcessToFinish (30000) || ffmpeg.getExitCode() != 0 || ! file.existsAsFile())
        return {};
    return file;
}

/** A short tone written by sox as a CAF file, or the empty path when sox cannot. */
inline juce::File makeCafTone (const juce::File& file)
{
    juce::ChildProcess sox;
    if (! sox.start (juce::StringArray { "sox", "-n", "-b", "16", "-r", "48000", "-c", "2", "-t", "caf",
                                         file.getFullPathName(), "synth", "0.5", "sine", "440" })
        || ! sox.waitForProcessToFinish (30000) || sox.getExitCode() != 0 || ! file.existsAsFile())
        return {};
    return file;
}

/** The file that a tool (sox, lame) writes when run with these arguments, or the empty path when it cannot. */
inline juce::File makeWithTool (const juce::StringArray& command, const juce::File& file)
{
    juce::ChildProcess tool;
    if (! tool.start (command, 0) || ! tool.waitForProcessToFinish (30000) || tool.getExitCode() != 0
        || ! file.existsAsFile())
        return {};
    return file;
}

/** A tone of the given seconds at 44.1 kHz in stereo, written by sox in the format of the file's extension
    (16 bits where the format has a sample size), or the empty path when sox cannot. */
inline juce::File makeSoxTone (const juce::File& file, double seconds, int rate = 44100, int channels = 2)
{
    // Repeatable: the same file at every run (sox dithers with a random seed otherwise).
    juce::StringArray command { "sox", "-R", "-n", "-r", juce::String (rate), "-c", juce::String (channels) };
    if (! file.hasFileExtension ("ogg;mp3"))
        command.addArray ({ "-b", "16" });
    command.addArray ({ file.getFullPathName(), "synth", juce::String (seconds), "sine", "440" });
    return makeWithTool (command, file);
}

/** A tone of the given seconds written by sox as a 16-bit WAV and encoded by oggenc with the given stream serial
    number (so that the file is the same at every run, and each link of a chain has a serial of its own), or the
    empty path when they cannot. */
inline juce::File makeOggencTone (const juce::File& file, double seconds, int rate, int channels, int serial,
                                  double frequency = 440.0, const juce::StringArray& options = {})
{
    const auto wav = file.getSiblingFile (file.getFileNameWithoutExtension() + "-source.wav");
    if (makeWithTool ({ "sox", "-R", "-n", "-r", juce::String (rate), "-c", juce::String (channels), "-b", "16",
                        wav.getFullPathName(), "synth", juce::String (seconds), "sine", juce::String (frequency) },
                      wav)
        == juce::File())
        return {};
    juce::StringArray command { "oggenc", "-Q", "-s", juce::String (serial) };
    command.addArray (options);
    command.addArray ({ wav.getFullPathName(), "-o", file.getFullPathName() });
    const auto encoded = makeWithTool (command, file);
    wav.deleteFile();
    return encoded;
}

/** The WAV tone encoded by lame (with its header frame and gapless record), or the empty path when it cannot. */
inline juce::File makeLameMp3 (const juce::File& wav, const juce::File& file, const juce::StringArray& options = {})
{
    juce::StringArray command { "lame", "--quiet" };
    command.addArray (options);
    command.addArray ({ wav.getFullPathName(), file.getFullPathName() });
    return makeWithTool (command, file);
}

/** A copy of the file that keeps only the given share of its bytes (as a download or copy cut short). */
inline juce::File cutCopy (const juce::File& source, double share, const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! source.loadFileAsData (bytes))
        return {};
    file.replaceWithData (bytes.getData(), (size_t) ((double) bytes.getSize() * share));
    return file;
}

} // namespace veldranix::test
