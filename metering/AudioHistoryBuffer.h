#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

/** The rewind ring: the last 305 s of the analysed stereo pair at the device rate.

    The audio thread writes it with push(); saveLastSeconds() copies the newest audio on the message thread and
    hands the copy to one background thread that writes a 24-bit stereo WAV file. */
class AudioHistoryBuffer
{
public:
    AudioHistoryBuffer() = default;
    ~AudioHistoryBuffer();

    /** Sizes the ring for 305 s at sampleRate (storage is kept when the size is unchanged), clears it and restarts
        the total. Not to be called while push() can run. */
    void prepare (double sampleRate);

    /** Audio thread. A missing right channel is replaced by the left one. */
    void push (const float* left, const float* right, int numSamples) noexcept;

    /** How a save ended; delivered on the message thread. */
    struct SaveResult
    {
        bool written = false; ///< true when the whole file was written
        juce::File file;      ///< the file written (or that could not be written)
        juce::String error;   ///< why nothing was written, empty when written
    };

    /** Copies the newest min(seconds, total written, ring - 5 s) of audio and writes it to file on the export
        thread (waiting first for an earlier export to finish). An existing file is never replaced: the file is
        reserved at once, and a later save asking for the same name gets "_2", "_3", ... before the extension.
        Returns false, writing nothing, when there is nothing to save (ring not prepared, nothing written yet, a
        length of zero or less) or the file cannot be reserved. On true, onDone (when given) receives the outcome
        on the message thread once the export has finished. */
    bool saveLastSeconds (int seconds, const juce::File& file, std::function<void (const SaveResult&)> onDone = {});

    /** Waits until every export asked for (they are written one after the other) has finished. */
    void waitForExport();

    /** Export thread body: writes the copy as a 24-bit stereo WAV to file (reserved beforehand). */
    static SaveResult writeWavFile (std::shared_ptr<juce::AudioBuffer<float>> copy, const juce::File& file,
                                    double rate);

    int getCapacity() const noexcept { return capacity; }
    double getSampleRate() const noexcept { return sampleRate; }
    int getWritePosition() const noexcept { return writePosition.load (std::memory_order_acquire); }
    std::int64_t getTotalSamplesWritten() const noexcept
    {
        return totalSamplesWritten.load (std::memory_order_acquire);
    }

    /** The last file a save was started for (after any "_N" suffix). */
    juce::File getLastSaveFile() const { return lastSaveFile; }

private:
    juce::AudioBuffer<float> buffer;
    std::atomic<int> writePosition { 0 };
    int capacity = 0;
    double sampleRate = 0.0;
    std::atomic<std::int64_t> totalSamplesWritten { 0 };
    std::thread exportThread;
    juce::File lastSaveFile;

    JUCE_DECLARE_NON_COPYABLE (AudioHistoryBuffer)
};
