#pragma once

#include "platform/WorkerThread.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>
#include <atomic>
#include <functional>
#include <memory>

/** The rewind ring: the last 305 s of the analysed stereo pair at the device rate.

    The audio thread writes it with push(). saveLastSeconds() notes on the message thread which frames the ring holds
    and hands the save to a worker (platform::WorkerThread) that copies those frames out of the ring, while the audio
    thread goes on writing, and writes them as a 24-bit stereo WAV file. A save takes at most the ring less 5 s, so
    the audio thread has at least 5 s of audio to write before it reaches a frame still to copy; the copy checks that
    it has not, and fails with a message rather than write audio partly overwritten. Each save's worker owns all it
    uses (the ring's storage while it copies, its copy, its file, its callback) and waits on its own thread for the
    save asked for before it (once it has its copy), so the files are written one after the other in the order asked;
    the message thread never waits for one beyond stopTimeoutMs (a save still copying or writing when the ring goes
    is let finish on its own, and the program's end waits for it with its other let-go work). */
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

    /** Sizes the ring for 305 s at sampleRate (storage is kept when the size is unchanged and no save is copying
        from it; a save still copying keeps the storage it reads), clears it and restarts the total. Not to be called
        while push() or saveLastSeconds() can run. */
    void prepare (double sampleRate);

    /** Audio thread: takes no lock and allocates nothing. A missing right channel is replaced by the left one. */
    void push (const float* left, const float* right, int numSamples) noexcept;

    /** How a save ended; delivered on the message thread. */
    struct SaveResult
    {
        bool written = false; ///< true when the whole file was written
        juce::File file;      ///< the file written (or that could not be written)
        juce::String error;   ///< why nothing was written, empty when written
        /** The audio saved, and the time it took to arrive (from the arrival of its first frame to the save's
            request): more time than audio is input that did not arrive. */
        double heldSeconds = 0.0, spanSeconds = 0.0;
    };

    /** Saves the newest min(seconds, total written, ring - 5 s) of audio as the ring holds it now: the save's worker
        copies those frames (whatever the audio thread writes meanwhile) and writes them to file (waiting first for
        an earlier save to finish). An existing file is never replaced: the name is reserved at once (in this process), and a later
        save asking for the same name gets "_2", "_3", ... before the extension. Returns false, writing nothing,
        when there is nothing to save (ring not prepared, nothing written yet, a length of zero or less) or the folder
        cannot be made or written to. Nothing shows under the file's name until it is written whole. On true, onDone (when given) receives the outcome on the message thread once the save has
        ended: copyOverrunError when the audio thread overwrote frames still to copy (nothing is written then). */
    bool saveLastSeconds (int seconds, const juce::File& file, std::function<void (const SaveResult&)> onDone = {});

    /** Waits at most timeoutMs (platform::WorkerThread::waitForever: until it has) for every export asked for (they
        are written one after the other) to finish; true when they have. */
    bool waitForExport (int timeoutMs = veldranix::platform::WorkerThread::waitForever);

    /** True while a save asked for is still being written. */
    bool isExporting() const;

    /** Why a save wrote nothing when the audio thread overwrote the frames it had still to copy. */
    static juce::String copyOverrunError (const juce::File& file);

    /** Called on a save's worker after each step of its copy (a second of audio) has been read and checked, with the
        frames copied so far and the frames to copy; tests hold the copy there while the audio thread writes. Set it
        before the save is asked for. */
    std::function<void (int copied, int toCopy)> onCopyStep;

    /** Export thread body: writes the copy as a 24-bit stereo WAV to file (reserved beforehand). */
    static SaveResult writeWavFile (std::shared_ptr<juce::AudioBuffer<float>> copy, const juce::File& file,
                                    double rate);

    int getCapacity() const noexcept { return capacity; }
    double getSampleRate() const noexcept { return sampleRate; }
    int getWritePosition() const noexcept
    {
        return capacity > 0 ? (int) (ring->stored.load (std::memory_order_acquire) % capacity) : 0;
    }
    std::int64_t getTotalSamplesWritten() const noexcept
    {
        return totalSamplesWritten.load (std::memory_order_acquire);
    }

    /** The last file a save was started for (after any "_N" suffix). */
    juce::File getLastSaveFile() const { return lastSaveFile; }

private:
    /** The ring's storage and what the audio thread has written to it, shared with the saves copying from it. */
    struct Ring
    {
        explicit Ring (int size);
        void clear();

        int size = 0;
        juce::HeapBlock<float> left, right;
        /** Frames written to the ring since it was prepared (frame f is at f % size), counted once written. */
        std::atomic<std::int64_t> stored { 0 };
        /** Frames the audio thread has begun to write: stored and, while a push() writes, that push()'s frames. A
            copy changes it too (by adding nothing), so that either the audio thread's next writes follow the copy's
            reads or the copy sees them claimed. */
        std::atomic<std::int64_t> claimed { 0 };
        /** Saves copying from the storage now. */
        std::atomic<int> copies { 0 };

        /** When audio arrived: the frames stored by a time (steady clock, ns), noted by the audio thread at most
            every stampIntervalNs and at the first push after a longer pause; the newest at stampCount - 1. */
        struct Stamp
        {
            std::atomic<std::int64_t> frames { 0 }, timeNs { 0 };
        };
        static constexpr int numStamps = 32768;
        static constexpr std::int64_t stampIntervalNs = 20'000'000;
        std::unique_ptr<Stamp[]> stamps;
        std::atomic<std::int64_t> stampCount { 0 };
        std::int64_t lastStampNs = 0; // the audio thread's
    };

    /** The time the frames first ... end - 1 took to arrive, until nowNs (message thread). */
    static double spanOfArrival (const Ring& ring, std::int64_t first, std::int64_t end, double rate,
                                 std::int64_t nowNs);

    /** Copies frames first ... first + count - 1 of ring in time order on a save's worker, a second of audio a step;
        nullptr when the audio thread has begun to overwrite one of them before the copy had read it. */
    static std::shared_ptr<juce::AudioBuffer<float>> copyFrames (Ring& ring, std::int64_t first, int count, double rate,
                                                                 const std::function<void (int, int)>& step);
    /** The first free name from file on (see firstFreeFile), taken from now on for this process's saves. */
    static juce::File reserveName (const juce::File& file);
    /** A save has ended: its name is no longer held for it. */
    static void releaseName (const juce::File& file);
    /** A save that wrote nothing: an empty file left under its name goes. */
    static SaveResult failed (const juce::File& file, const juce::String& error);

    std::shared_ptr<Ring> ring;
    int capacity = 0;
    double sampleRate = 0.0;
    std::atomic<std::int64_t> totalSamplesWritten { 0 };
    Writer writer;
    /** The worker of the last save asked for; the ones before it have ended or were let go. */
    std::unique_ptr<veldranix::platform::WorkerThread> exportWorker;
    juce::File lastSaveFile;

    JUCE_DECLARE_NON_COPYABLE (AudioHistoryBuffer)
};
