#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>
#include <atomic>
#include <functional>
#include <memory>

/** Records the analysed stereo pair to a 24-bit stereo WAV file.

    The audio thread only copies frames into a lock-free FIFO (pushSamples); the "VELDRANIX-Recorder" thread drains
    the FIFO into the WAV writer every 5 ms. startRecording, stopRecording and finishForSampleRateChange are called
    on the message thread (or whichever thread prepares the processor); they are serialised by an internal lock
    that the audio thread never takes. */
class AudioRecorder : public juce::Thread
{
public:
    AudioRecorder();
    ~AudioRecorder() override;

    /** Opens a new 24-bit stereo WAV file at the given rate and starts recording into it. An existing file is never
        replaced: when the name is taken the recording goes to the first free name with "_2", "_3", ... before the
        extension (currentFile tells which). Returns false while already recording, or when the file cannot be
        created; nothing then records. */
    bool startRecording (const juce::File& file, double sampleRate);

    /** Stops the recording, writes what is still in the FIFO and closes the file; lastRecordedFile names it and
        lastRecordedFrames tells how many frames it holds. A recording that received no audio at all is not kept:
        its header-only file is removed (lastRecordedFrames is then 0 and lastRecordedFile does not exist). */
    void stopRecording();

    /** The device now runs at newSampleRate. A recording made at another rate is finalised (so the file keeps
        playing at the rate it was recorded at) and reported through onRecordingFinalised on the message thread.
        Returns true when a recording was finalised. */
    bool finishForSampleRateChange (double newSampleRate);

    /** Audio thread: appends every frame of the block to the FIFO (frames that do not fit in a full FIFO are lost
        and counted in droppedFrames). */
    void pushSamples (const float* const* channels, int numSamples) noexcept;

    void run() override;

    /** Recorder thread only: de-interleaves numValues interleaved values and hands them to the writer. */
    void writeBlock (const float* interleaved, int numValues);

    std::atomic<bool> isRecording { false };
    int numChannels = 2;
    double sampleRate = 48000.0;
    juce::File currentFile;
    juce::File lastRecordedFile;
    std::int64_t lastRecordedFrames = 0;
    /** The time from the start to the stop of the last recording, in seconds (against lastRecordedFrames it tells
        input that did not arrive). */
    double lastRecordedSeconds = 0.0;

    /** The clock a recording is timed by (ms); tests put their own. Read on the thread that starts and stops. */
    std::function<double()> milliseconds = [] { return juce::Time::getMillisecondCounterHiRes(); };

    /** Frames lost because the FIFO was full since the last start. */
    std::atomic<std::int64_t> droppedFrames { 0 };

    /** Sets what is called on the message thread with the finished file when a recording ended because the
        device changed its sample rate (not when stopRecording was called). Safe from any thread: the device
        thread reads it under the recorder's lock. */
    void setOnRecordingFinalised (std::function<void (const juce::File&)> callback);

    static constexpr int fifoSize = 262144;

private:
    void drain();
    void stopLocked();

    std::atomic<std::int64_t> framesWritten { 0 }; // frames handed to the writer since the last start
    double startedAtMs = 0.0;

    juce::AbstractFifo fifo { fifoSize };
    std::unique_ptr<float[]> fifoBuffer;
    juce::AudioBuffer<float> writeBuffer;
    std::unique_ptr<juce::AudioFormatWriter> writer;

    juce::CriticalSection controlLock;
    std::function<void (const juce::File&)> onRecordingFinalised; // guarded by controlLock
    std::shared_ptr<std::atomic<bool>> alive;

    JUCE_DECLARE_NON_COPYABLE (AudioRecorder)
};
