#pragma once

#include "platform/WorkerThread.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>
#include <atomic>
#include <functional>
#include <memory>

/** The rewind ring: the last 305 s of the analysed stereo pair at the device rate.

    The audio thread writes it with push(); saveLastSeconds() copies the newest audio on the message thread and
    hands the copy to a worker (platform::WorkerThread) that writes a 24-bit stereo WAV file. Each save's worker
    owns all it uses (its copy, its file, its callback) and waits on its own thread for the save asked for before
    it, so the files are written one after the other in the order asked; the message thread never waits for one
    beyond stopTimeoutMs (a save still writing when the ring goes is let finish on its own, and the program's end
    waits for it with its other let-go work). */
class AudioHistoryBuffer
{
public:
    struct SaveResult;
    /** What writes a save's copy to its (reserved) file: writeWavFile; tests put theirs in its place. */
    using Writer = std::function<SaveResult (std::shared_ptr<juce::AudioBuffer<float>>, const juce::File&, double)>;

    /** How long the destructor waits for the saves still being written before it lets them finish on their own. */
    static constexpr int stopTimeoutMs = 250;

    explicit AudioHistoryBuffer (Writer writer = {});
    /** Waits at most stopTimeoutMs for the saves asked for, then lets those still writing finish on their own. */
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

    /** Waits at most timeoutMs (platform::WorkerThread::waitForever: until it has) for every export asked for (they
        are written one after the other) to finish; true when they have. */
    bool waitForExport (int timeoutMs = veldranix::platform::WorkerThread::waitForever);

    /** True while a save asked for is still being written. */
    bool isExporting() const;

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
    Writer writer;
    /** The worker of the last save asked for; the ones before it have ended or were let go. */
    std::unique_ptr<veldranix::platform::WorkerThread> exportWorker;
    juce::File lastSaveFile;

    JUCE_DECLARE_NON_COPYABLE (AudioHistoryBuffer)
};
