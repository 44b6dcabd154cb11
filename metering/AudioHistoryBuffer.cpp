#include "metering/AudioHistoryBuffer.h"

#include "metering/FirstFreeFile.h"
#include "platform/CheckedFileOutput.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <set>
#include <system_error>

namespace
{
/** The names of the saves of this process still being written: taken, though nothing is there yet. */
std::mutex reservedNamesLock;
std::set<juce::String> reservedNames;
} // namespace

juce::File AudioHistoryBuffer::reserveName (const juce::File& file)
{
    const std::lock_guard<std::mutex> lock (reservedNamesLock);
    const auto target = firstFreeFile (file, [] (const juce::File& candidate)
                                       { return reservedNames.count (candidate.getFullPathName()) > 0; });
    reservedNames.insert (target.getFullPathName());
    return target;
}

void AudioHistoryBuffer::releaseName (const juce::File& file)
{
    const std::lock_guard<std::mutex> lock (reservedNamesLock);
    reservedNames.erase (file.getFullPathName());
}

AudioHistoryBuffer::AudioHistoryBuffer (Writer writerToUse)
    : writer (writerToUse != nullptr ? std::move (writerToUse) : Writer (writeWavFile))
{
}

AudioHistoryBuffer::~AudioHistoryBuffer()
{
    // A save still copying or writing owns the storage it copies, its copy and its file: it is let finish on its own.
    if (exportWorker != nullptr)
        exportWorker->stop (stopTimeoutMs);
}

AudioHistoryBuffer::Ring::Ring (int sizeToUse) : size (sizeToUse)
{
    // Zeroed by the system as it is first touched, not all at once here.
    left.calloc ((size_t) size);
    right.calloc ((size_t) size);
    stamps.reset (new Stamp[(size_t) numStamps]);
}

namespace
{
std::int64_t steadyNs() noexcept
{
    return std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

void AudioHistoryBuffer::Ring::clear()
{
    // Untouched since it was made or cleared: nothing to clear.
    if (claimed.load() > 0)
    {
        std::fill_n (left.get(), size, 0.0f);
        std::fill_n (right.get(), size, 0.0f);
    }
    stored.store (0);
    claimed.store (0);
    stampCount.store (0);
    lastStampNs = 0;
}

void AudioHistoryBuffer::prepare (double rate)
{
    const auto cap = rate > 0.0 ? (int) (rate * 305.0) : 0;

    // A save still copying from the storage keeps it: the ring goes on in storage of its own.
    if (ring == nullptr || ring->size != cap || ring->copies.load (std::memory_order_acquire) > 0)
        ring = std::make_shared<Ring> (cap);
    else
        ring->clear();

    capacity = cap;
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

    auto& r = *ring;
    const auto from = r.stored.load (std::memory_order_relaxed);

    // Claimed before a sample is written: a save copying on its worker either sees the claim or read its frames
    // before these writes (see copyFrames).
    r.claimed.fetch_add (numSamples, std::memory_order_acq_rel);

    const auto pos = (int) (from % capacity);
    const auto first = std::min (capacity - pos, numSamples);

    std::copy (left, left + first, r.left.get() + pos);
    std::copy (right, right + first, r.right.get() + pos);

    if (numSamples > first)
    {
        std::copy (left + first, left + numSamples, r.left.get());
        std::copy (right + first, right + numSamples, r.right.get());
    }

    r.stored.store (from + numSamples, std::memory_order_release);
    totalSamplesWritten.fetch_add (total, std::memory_order_release);

    // When these frames arrived (a read of the clock: no lock, no allocation).
    const auto now = steadyNs();
    if (now - r.lastStampNs >= Ring::stampIntervalNs)
    {
        const auto k = r.stampCount.load (std::memory_order_relaxed);
        auto& stamp = r.stamps[(size_t) (k % Ring::numStamps)];
        stamp.frames.store (from + numSamples, std::memory_order_relaxed);
        stamp.timeNs.store (now, std::memory_order_relaxed);
        r.stampCount.store (k + 1, std::memory_order_release);
        r.lastStampNs = now;
    }
}

double AudioHistoryBuffer::spanOfArrival (const Ring& r, std::int64_t first, std::int64_t end, double rate,
                                          std::int64_t nowNs)
{
    const auto held = (double) (end - first) / rate;
    const auto count = r.stampCount.load (std::memory_order_acquire);
    // (The oldest stamps kept, less a margin the audio thread may be overwriting.)
    const auto oldest = std::max<std::int64_t> (0, count - Ring::numStamps + 1024);
    if (count <= oldest)
        return held;

    // The newest stamp at or before the first frame, else the oldest one kept: the frames stored after it arrived
    // between its time and now.
    auto chosen = oldest;
    for (auto k = count - 1; k >= oldest; --k)
        if (r.stamps[(size_t) (k % Ring::numStamps)].frames.load (std::memory_order_relaxed) <= first)
        {
            chosen = k;
            break;
        }

    const auto& stamp = r.stamps[(size_t) (chosen % Ring::numStamps)];
    const auto frames = stamp.frames.load (std::memory_order_relaxed);
    const auto time = stamp.timeNs.load (std::memory_order_relaxed);
    const auto arrivedAfter = (double) (end - frames) / rate;
    const auto lost = std::max (0.0, (double) (nowNs - time) * 1.0e-9 - arrivedAfter);
    return held + lost;
}

std::shared_ptr<juce::AudioBuffer<float>> AudioHistoryBuffer::copyFrames (Ring& r, std::int64_t first, int count,
                                                                          double rate,
                                                                          const std::function<void (int, int)>& step)
{
    // The audio thread writes frame f over frame f - size. A step of the copy read whole frames when, once it had
    // read them, the audio thread had not yet claimed the frame that overwrites the first of them: the claims after
    // that are ordered after the step's reads (each check adds nothing to the claim, which orders it among the audio
    // thread's claims), and frames the copy has already read may be overwritten at will.
    auto copy = std::make_shared<juce::AudioBuffer<float>> (2, count);
    const auto stepFrames = std::max (1, (int) rate);
    for (int done = 0; done < count;)
    {
        const auto readFrom = first + done;
        const auto n = std::min (stepFrames, count - done);
        const auto at = (int) (readFrom % r.size);
        const auto before = std::min (r.size - at, n); // the frames before the wrap
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto* from = (ch == 0 ? r.left : r.right).get();
            auto* to = copy->getWritePointer (ch, done);
            std::copy (from + at, from + at + before, to);
            std::copy (from, from + (n - before), to + before);
        }
        done += n;

        if (r.claimed.fetch_add (0, std::memory_order_acq_rel) > readFrom + r.size)
            return nullptr;
        if (step != nullptr)
            step (done, count);
    }
    return copy;
}

bool AudioHistoryBuffer::saveLastSeconds (int seconds, const juce::File& file,
                                          std::function<void (const SaveResult&)> onDone)
{
    if (capacity <= 0 || sampleRate <= 0.0)
        return false;

    // The frames the ring holds now are the ones saved, whatever the audio thread writes from here on.
    const auto end = ring->stored.load (std::memory_order_acquire);

    const auto wanted = (std::int64_t) ((double) seconds * sampleRate);
    const auto n = (int) std::min (
        { wanted, (std::int64_t) capacity, end, (std::int64_t) capacity - (std::int64_t) (5.0 * sampleRate) });

    if (n <= 0)
        return false;

    // The name is reserved at once (in this process: nothing shows under it until the whole file is moved there), so
    // that a second save before this export has finished picks another one.
    const auto folder = file.getParentDirectory();
    folder.createDirectory();
    if (! folder.isDirectory() || ! folder.hasWriteAccess())
        return false;
    const auto target = reserveName (file);
    const auto heldSeconds = (double) n / sampleRate;
    const auto spanSeconds = spanOfArrival (*ring, end - n, end, sampleRate, steadyNs());

    juce::Logger::outputDebugString ("AudioHistoryBuffer: copying " + juce::String (n) + " samples ("
                                     + juce::String ((double) n / sampleRate, 1) + "s) to " + target.getFullPathName());

    lastSaveFile = target;

    // A save asked for while the one before is still being written copies its audio at once and then waits for it
    // on its own thread, never on the caller's (the message thread): the files are written one after the other, in
    // the order they were asked for. The one before is joined when it has ended, else let go (it owns all it uses).
    std::shared_future<void> previous;
    if (exportWorker != nullptr)
    {
        previous = exportWorker->whenEnded();
        exportWorker->stop (0);
    }

    // Counted from here, so that a prepare() finds the storage in use until the worker has copied it.
    ring->copies.fetch_add (1, std::memory_order_relaxed);
    auto worker = std::make_unique<veldranix::platform::WorkerThread>();
    try
    {
        worker->start (
            [previous, source = ring, first = end - n, n, target, rate = sampleRate, step = onCopyStep, write = writer,
             callback = std::move (onDone), heldSeconds, spanSeconds]() mutable
            {
            auto copy = copyFrames (*source, first, n, rate, step);
            source->copies.fetch_sub (1, std::memory_order_release);
            source.reset(); // a ring prepared anew meanwhile kept this storage only for the copy

            if (previous.valid())
                previous.wait();

            auto result = copy != nullptr ? write (copy, target, rate) : failed (target, copyOverrunError (target));
            releaseName (target);
            result.heldSeconds = heldSeconds;
            result.spanSeconds = spanSeconds;

            if (callback != nullptr)
                juce::MessageManager::callAsync ([callback, result] { callback (result); });
        });
    }
    catch (const std::system_error&)
    {
        // No thread to write with: nothing is written, and the empty reservation goes.
        ring->copies.fetch_sub (1, std::memory_order_relaxed);
        releaseName (target);
        exportWorker.reset();
        return false;
    }
    exportWorker = std::move (worker);

    return true;
}

juce::String AudioHistoryBuffer::copyOverrunError (const juce::File& file)
{
    return "The computer was too busy to copy the audio before newer audio replaced it in the rewind buffer; "
           "nothing was written to "
           + file.getFullPathName() + ".";
}

AudioHistoryBuffer::SaveResult AudioHistoryBuffer::failed (const juce::File& file, const juce::String& error)
{
    // Remove only our own empty reservation.
    if (file.existsAsFile() && file.getSize() == 0)
        file.deleteFile();

    SaveResult result;
    result.file = file;
    result.error = error;
    return result;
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
    const auto fail = [&] (const juce::String& logLine, const juce::String& error)
    {
        juce::Logger::outputDebugString (logLine);
        return failed (file, error);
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
    SaveResult result;
    result.file = file;
    result.written = true;
    return result;
}
