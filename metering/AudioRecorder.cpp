#include "metering/AudioRecorder.h"

#include "metering/FirstFreeFile.h"

#include <algorithm>

AudioRecorder::AudioRecorder()
    : juce::Thread ("VELDRANIX-Recorder"), fifoBuffer (new float[(size_t) fifoSize]()),
      alive (std::make_shared<std::atomic<bool>> (true))
{
}

AudioRecorder::~AudioRecorder()
{
    alive->store (false);
    stopRecording();
    writer.reset();
}

bool AudioRecorder::startRecording (const juce::File& file, double rate)
{
    const juce::ScopedLock sl (controlLock);

    if (isRecording.load() || isThreadRunning())
        return false;

    numChannels = 2;
    sampleRate = rate;

    const auto target = firstFreeFile (file);
    auto stream = std::make_unique<juce::FileOutputStream> (target, 32768);

    if (stream->failedToOpen())
        return false;

    std::unique_ptr<juce::AudioFormatWriter> newWriter (
        juce::WavAudioFormat().createWriterFor (stream.get(), rate, 2, 24, {}, 0));

    if (newWriter == nullptr)
    {
        stream.reset();
        target.deleteFile(); // the empty file this call created
        return false;
    }

    stream.release(); // now owned by the writer
    writer = std::move (newWriter);

    fifo.reset();
    droppedFrames.store (0);
    framesWritten.store (0);
    currentFile = target;
    startedAtMs = milliseconds();
    isRecording.store (true);
    startThread (juce::Thread::Priority::normal);
    return true;
}

void AudioRecorder::stopRecording()
{
    const juce::ScopedLock sl (controlLock);
    stopLocked();
}

void AudioRecorder::stopLocked()
{
    if (! isRecording.load() && ! isThreadRunning())
    {
        if (writer != nullptr)
            writer->flush();

        writer.reset();
        return;
    }

    isRecording.store (false);
    const auto stoppedAtMs = milliseconds();

    // The thread writes into this recorder's writer, so it is joined, never let go; it ends in time by design: it
    // looks at the request every 5 ms, and its last pass writes what the FIFO still holds (at most 1 MiB, milliseconds
    // of a disk's time). A thread stuck in the disk is waited for rather than killed in the middle of a write.
    if (isThreadRunning())
        stopThread (-1);

    if (writer != nullptr)
        writer->flush();

    writer.reset(); // completes the WAV header and closes the file
    lastRecordedFile = currentFile;
    lastRecordedFrames = framesWritten.load();
    lastRecordedSeconds = std::max (0.0, stoppedAtMs - startedAtMs) / 1000.0;

    // A header without audio is no recording: nothing is left that could be taken for one.
    if (lastRecordedFrames == 0)
        currentFile.deleteFile();
}

void AudioRecorder::setOnRecordingFinalised (std::function<void (const juce::File&)> callback)
{
    const juce::ScopedLock sl (controlLock);
    onRecordingFinalised = std::move (callback);
}

bool AudioRecorder::finishForSampleRateChange (double newSampleRate)
{
    juce::File finished;
    std::function<void (const juce::File&)> callback;

    {
        const juce::ScopedLock sl (controlLock);

        if (! isRecording.load() || newSampleRate == sampleRate)
            return false;

        stopLocked();
        finished = lastRecordedFile;
        callback = onRecordingFinalised;
    }

    if (callback != nullptr)
    {
        juce::MessageManager::callAsync (
            [flag = alive, callback, finished]
            {
            if (flag->load())
                callback (finished);
        });
    }

    return true;
}

void AudioRecorder::pushSamples (const float* const* channels, int numSamples) noexcept
{
    if (! isRecording.load() || numSamples <= 0 || channels == nullptr || channels[0] == nullptr)
        return;

    const auto* left = channels[0];
    const auto* right = channels[1] != nullptr ? channels[1] : left;

    // Whole frames only, so that left and right never swap places in the FIFO.
    const auto frames = juce::jmin (numSamples, fifo.getFreeSpace() / 2);

    if (frames < numSamples)
        droppedFrames.fetch_add (numSamples - frames, std::memory_order_relaxed);

    if (frames <= 0)
        return;

    int start1, size1, start2, size2;
    fifo.prepareToWrite (frames * 2, start1, size1, start2, size2);

    auto* data = fifoBuffer.get();
    int frame = 0;

    for (int i = 0; i < size1; i += 2, ++frame)
    {
        data[start1 + i] = left[frame];
        data[start1 + i + 1] = right[frame];
    }

    for (int i = 0; i < size2; i += 2, ++frame)
    {
        data[start2 + i] = left[frame];
        data[start2 + i + 1] = right[frame];
    }

    fifo.finishedWrite (size1 + size2);
}

void AudioRecorder::drain()
{
    int start1, size1, start2, size2;
    fifo.prepareToRead (fifo.getNumReady(), start1, size1, start2, size2);

    if (size1 > 0)
        writeBlock (fifoBuffer.get() + start1, size1);

    if (size2 > 0)
        writeBlock (fifoBuffer.get() + start2, size2);

    fifo.finishedRead (size1 + size2);
}

void AudioRecorder::run()
{
    while (! threadShouldExit() && isRecording.load())
    {
        if (writer != nullptr)
            drain();

        juce::Thread::sleep (5);
    }

    for (int pass = 0; pass < 3; ++pass)
    {
        if (writer != nullptr)
            drain();

        if (fifo.getNumReady() == 0)
            break;

        juce::Thread::sleep (1);
    }
}

void AudioRecorder::writeBlock (const float* interleaved, int numValues)
{
    const auto frames = numValues / numChannels;

    if (frames < 1 || writer == nullptr)
        return;

    writeBuffer.setSize (2, frames, false, false, true);
    auto* left = writeBuffer.getWritePointer (0);
    auto* right = writeBuffer.getWritePointer (1);

    for (int i = 0; i < frames; ++i)
    {
        left[i] = interleaved[2 * i];
        right[i] = interleaved[2 * i + 1];
    }

    if (writer->writeFromFloatArrays (writeBuffer.getArrayOfReadPointers(), 2, frames))
        framesWritten.fetch_add (frames, std::memory_order_relaxed);
}
