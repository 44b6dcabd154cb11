#include "metering/AudioHistoryBuffer.h"

#include "metering/FirstFreeFile.h"
#include "platform/CheckedFileOutput.h"

#include <algorithm>
#include <chrono>
#include <system_error>

AudioHistoryBuffer::AudioHistoryBuffer (Writer writerToUse)
    : writer (writerToUse != nullptr ? std::move (writerToUse) : Writer (writeWavFile))
{
}

AudioHistoryBuffer::~AudioHistoryBuffer()
{
    // A save still writing owns its copy and its file: it is let finish on its own.
    if (exportWorker != nullptr)
        exportWorker->stop (stopTimeoutMs);
}

void AudioHistoryBuffer::prepare (double rate)
{
    const auto cap = rate > 0.0 ? (int) (rate * 305.0) : 0;

    if (buffer.getNumChannels() != 2 || buffer.getNumSamples() != cap)
        buffer.setSize (2, cap);

    buffer.clear();
    capacity = cap;
    writePosition.store (0);
    totalSamplesWritten.store (0);
    sampleRate = rate;
}

void AudioHistoryBuffer::push (const float* left, const float* right, int numSamples) noexcept
{
    if (capacity <= 0 || left == nullptr || numSamples <= 0)
        return;

    if (right == nullptr)
        right = left;

    const auto total = numSamples;

    if (numSamples > capacity)
    {
        // Only the newest ring-full of a block longer than the ring can be kept.
        left += numSamples - capacity;
        right += numSamples - capacity;
        numSamples = capacity;
    }

    auto pos = writePosition.load (std::memory_order_relaxed);
    const auto first = std::min (capacity - pos, numSamples);

    std::copy (left, left + first, buffer.getWritePointer (0) + pos);
    std::copy (right, right + first, buffer.getWritePointer (1) + pos);

    if (numSamples > first)
    {
        std::copy (left + first, left + numSamples, buffer.getWritePointer (0));
        std::copy (right + first, right + numSamples, buffer.getWritePointer (1));
    }

    pos = (pos + numSamples) % capacity;
    writePosition.store (pos, std::memory_order_release);
    totalSamplesWritten.fetch_add (total, std::memory_order_release);
}

bool AudioHistoryBuffer::saveLastSeconds (int seconds, const juce::File& file,
                                          std::function<void (const SaveResult&)> onDone)
{
    if (capacity <= 0 || sampleRate <= 0.0)
        return false;

    const auto position = writePosition.load (std::memory_order_acquire);
    const auto total = totalSamplesWritten.load (std::memory_order_acquire);

    const auto wanted = (std::int64_t) ((double) seconds * sampleRate);
    const auto n = (int) std::min (
        { wanted, (std::int64_t) capacity, total, (std::int64_t) capacity - (std::int64_t) (5.0 * sampleRate) });

    if (n <= 0)
        return false;

    // Reserve the name at once, so that a second save before this export has finished picks another one.
    file.getParentDirectory().createDirectory();
    const auto target = firstFreeFile (file);

    if (! target.create().wasOk())
        return false;

    auto copy = std::make_shared<juce::AudioBuffer<float>> (2, n);
    const auto start = (position + capacity - n) % capacity;
    const auto first = std::min (capacity - start, n);

    for (int ch = 0; ch < 2; ++ch)
    {
        copy->copyFrom (ch, 0, buffer, ch, start, first);

        if (n > first)
            copy->copyFrom (ch, first, buffer, ch, 0, n - first);
    }

    juce::Logger::outputDebugString ("AudioHistoryBuffer: copying " + juce::String (n) + " samples ("
                                     + juce::String ((double) n / sampleRate, 1) + "s) to " + target.getFullPathName());

    lastSaveFile = target;

    // A save asked for while the one before is still being written waits for it on its own thread, never on the
    // caller's (the message thread): the files are written one after the other, in the order they were asked for.
    // The one before is joined when it has ended, else let go (it owns all it uses).
    std::shared_future<void> previous;
    if (exportWorker != nullptr)
    {
        previous = exportWorker->whenEnded();
        exportWorker->stop (0);
    }

    auto worker = std::make_unique<veldranix::platform::WorkerThread>();
    try
    {
        worker->start (
            [previous, copy, target, rate = sampleRate, write = writer, callback = std::move (onDone)]
            {
            if (previous.valid())
                previous.wait();

            const auto result = write (copy, target, rate);

            if (callback != nullptr)
                juce::MessageManager::callAsync ([callback, result] { callback (result); });
        });
    }
    catch (const std::system_error&)
    {
        // No thread to write with: nothing is written, and the empty reservation goes.
        target.deleteFile();
        exportWorker.reset();
        return false;
    }
    exportWorker = std::move (worker);

    return true;
}

bool AudioHistoryBuffer::waitForExport (int timeoutMs)
{
    if (exportWorker == nullptr)
        return true;

    // The last save ends only after the ones before it.
    const auto end = exportWorker->whenEnded();
    if (timeoutMs == veldranix::platform::WorkerThread::waitForever)
        end.wait();
    else if (end.wait_for (std::chrono::milliseconds (std::max (0, timeoutMs))) != std::future_status::ready)
        return false;

    exportWorker->stop (veldranix::platform::WorkerThread::waitForever);
    exportWorker.reset();
    return true;
}

bool AudioHistoryBuffer::isExporting() const
{
    return exportWorker != nullptr
           && exportWorker->whenEnded().wait_for (std::chrono::seconds (0)) != std::future_status::ready;
}

AudioHistoryBuffer::SaveResult AudioHistoryBuffer::writeWavFile (std::shared_ptr<juce::AudioBuffer<float>> copy,
                                                                 const juce::File& file, double rate)
{
    SaveResult result;
    result.file = file;

    const auto fail = [&] (const juce::String& logLine, const juce::String& error)
    {
        juce::Logger::outputDebugString (logLine);

        // Remove only our own empty reservation.
        if (file.existsAsFile() && file.getSize() == 0)
            file.deleteFile();

        result.error = error;
        return result;
    };

    file.getParentDirectory().createDirectory();

    // Written beside the target, every byte checked on disk (the header and the last buffered
    // samples included), and moved over the (empty) reservation only when complete.
    veldranix::platform::CheckedFileOutput out (file, 32768);

    if (! out.isOk())
        return fail ("AudioHistoryBuffer ERROR: cannot create " + file.getFullPathName(),
                     out.describeFailure ("Could not create file: "));

    auto stream = out.lend();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (stream.get(), rate, 2, 24, {}, 0));

    if (writer == nullptr)
        return fail ("AudioHistoryBuffer ERROR: WAV writer creation failed", "WAV writer creation failed.");

    stream.release();

    if (! writer->writeFromFloatArrays (copy->getArrayOfReadPointers(), 2, copy->getNumSamples()))
        out.fail();
    writer.reset(); // completes the header

    if (! out.commit())
        return fail ("AudioHistoryBuffer ERROR: cannot write " + file.getFullPathName(),
                     out.describeFailure ("Could not write file: "));

    juce::Logger::outputDebugString (juce::String::fromUTF8 ("AudioHistoryBuffer: export complete \xe2\x80\x94 ")
                                     + juce::String ((double) copy->getNumSamples() / rate, 1) + "s written to "
                                     + file.getFullPathName());
    result.written = true;
    return result;
}
