#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>

namespace veldranix::audio_lab
{

/** One export of the Audio Lab: the clean audio and the room tone as 24-bit WAV files.

    The job holds its own references to the audio, so the window may import or process again while it runs.
    Every file is written to a hidden temporary file beside its target and renamed over the target only when
    complete: a previous export of the same name survives any failure. run() reports what it wrote and the first
    failure; it is called on the export worker. The files are written a block at a time (the solo channel taken
    and the processed audio blended block by block, never as a copy of the whole recording), so that a cancel is
    heard within milliseconds: the file being written is then left out and the earlier one of its name kept.

    Export modes (the program-wide "audioLabExportMode"): 1 both files, 2 clean only, 3 room tone only; any
    other value writes nothing.
*/
class LabExportJob
{
public:
    using SharedBuffer = std::shared_ptr<const juce::AudioBuffer<float>>;

    enum ExportMode
    {
        both = 1,
        cleanOnly = 2,
        roomToneOnly = 3
    };

    struct Result
    {
        bool ok = false;
        juce::File folder;
        juce::Array<juce::File> written;
        juce::String error; // the first failure; empty when ok
    };

    SharedBuffer loadedAudio;    // the imported audio
    SharedBuffer processedAudio; // blended into the clean file when it has samples (may be null)
    SharedBuffer roomToneAudio;  // may be null or empty: then no room-tone file
    double sampleRate = 0.0;
    juce::File folder;
    juce::String baseName; // the imported file's name without extension
    float blend = 0.0f;    // share of processed audio in the clean file, 0 to 1
    int channel = -1;      // solo channel, -1 for all
    int mode = both;
    /** Stops the job between two blocks when it becomes true (may be null; must outlive run). */
    const std::atomic<bool>* cancel = nullptr;

    /** The error of a job that was cancelled. */
    static constexpr const char* cancelledMessage = "Export cancelled.";

    /** Writes the files the mode asks for. Not ok when a file fails, when nothing is written or when the job was
        cancelled (then no file that was not complete is put in place). */
    Result run() const;

    /** NAME + ["_ch" + (channel + 1)] + "_clean.wav" or "_roomtone.wav". */
    static juce::String fileName (const juce::String& baseName, int channel, bool roomTone);

    static bool modeWritesClean (int mode) noexcept { return mode == both || mode == cleanOnly; }
    static bool modeWritesRoomTone (int mode) noexcept { return mode == both || mode == roomToneOnly; }

    /** Writes the buffer as a 24-bit PCM WAV file at the given rate, through a temporary file that replaces the
        target when complete. False with a message when the file cannot be made, written or put in place, or when
        the cancel flag became true (the target is then left as it was). */
    static bool writeLabWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate,
                             juce::String& error, const std::atomic<bool>* cancel = nullptr);

    /** A one-channel copy of channel k (silence of the same length when k is not a channel). */
    static juce::AudioBuffer<float> extractChannel (const juce::AudioBuffer<float>& buffer, int k);

    /** a's channels and length, (1 - m) a + m b with m = clamp (amount, 0, 1); samples and channels b lacks are 0. */
    static juce::AudioBuffer<float> blendBuffers (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b,
                                                  float amount);
};

} // namespace veldranix::audio_lab
