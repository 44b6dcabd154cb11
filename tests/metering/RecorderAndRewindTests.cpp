#include "AllocationCounter.h"
#include "MeteringTestRig.h"
#include "tests/common/SmallDisk.h"
#include "tests/common/MessageThreadGaps.h"
#include "tests/common/PumpUntil.h"
#include "tests/common/WhereWorkRuns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <iostream>
#include <mutex>
#include <optional>
#include <regex>
#include <thread>

using metering_test::testFolder;

namespace
{
/** A sample value that tells its frame index (exact in 24 bits), different on the two channels. */
float encode (std::int64_t frame, int channel)
{
    const auto v = (int) ((frame * 7919 + channel * 104729) % 65521);
    return (float) (v - 32760) / 65536.0f;
}

struct WavContents
{
    bool ok = false;
    int channels = 0, bits = 0;
    double rate = 0;
    juce::AudioBuffer<float> samples;
};

WavContents readWav (const juce::File& file)
{
    WavContents w;
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return w;

    w.ok = true;
    w.channels = (int) reader->numChannels;
    w.bits = (int) reader->bitsPerSample;
    w.rate = reader->sampleRate;
    w.samples.setSize (w.channels, (int) reader->lengthInSamples);
    reader->read (&w.samples, 0, (int) reader->lengthInSamples, 0, true, true);
    return w;
}

/** Checks that the file holds frames first ... first + count - 1 of the encoded signal. */
void expectEncodedFrames (const WavContents& w, std::int64_t first, int count)
{
    ASSERT_TRUE (w.ok);
    EXPECT_EQ (w.channels, 2);
    EXPECT_EQ (w.bits, 24);
    ASSERT_EQ (w.samples.getNumSamples(), count);

    for (int i = 0; i < count; ++i)
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_NEAR (w.samples.getSample (ch, i), encode (first + i, ch), 1.0e-6)
                << "frame " << i << " channel " << ch;
}

/** Feeds the encoded signal through processBlock in blocks of the given sizes (cycled). */
std::int64_t feed (VELDRANIXAudioProcessor& p, std::int64_t firstFrame, std::int64_t frames,
                   const std::vector<int>& blockSizes, int sleepEveryBlocks = 0)
{
    juce::AudioBuffer<float> buffer (2, 1);
    juce::MidiBuffer midi;
    std::int64_t done = 0;
    size_t k = 0;

    while (done < frames)
    {
        const auto n = (int) std::min<std::int64_t> (blockSizes[k++ % blockSizes.size()], frames - done);
        buffer.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                buffer.setSample (ch, i, encode (firstFrame + done + i, ch));
        p.processBlock (buffer, midi);
        done += n;

        if (sleepEveryBlocks > 0 && k % (size_t) sleepEveryBlocks == 0)
            juce::Thread::sleep (1);
    }

    return done;
}
} // namespace

// Every frame of every block reaches the file, also from blocks longer than 4096 frames, in order.
TEST (Recorder, RecordsEveryFrameOfEveryBlock)
{
    auto p = std::make_unique<VELDRANIXAudioProcessor>();
    p->prepareToPlay (48000.0, 512);
    const auto file = testFolder ("recorder").getChildFile ("take.wav");

    ASSERT_TRUE (p->recorder.startRecording (file, 48000.0));
    EXPECT_FALSE (p->recorder.startRecording (file, 48000.0)); // already recording
    EXPECT_EQ (p->recorder.currentFile, file);

    const auto frames = feed (*p, 0, 100000, { 512, 10000, 1, 4097, 333, 8192 });
    p->recorder.stopRecording();

    EXPECT_FALSE (p->recorder.isRecording.load());
    EXPECT_EQ (p->recorder.lastRecordedFile, file);
    EXPECT_EQ (p->recorder.droppedFrames.load(), 0);

    const auto w = readWav (file);
    EXPECT_EQ (w.rate, 48000.0);
    expectEncodedFrames (w, 0, (int) frames);
}

// A taken name gets "_2", "_3", ...; the existing files stay as they were.
TEST (Recorder, NeverReplacesAnExistingFile)
{
    const auto folder = testFolder ("recorder_names");
    const auto file = folder.getChildFile ("VELDRANIX_20250309_141503.wav");
    ASSERT_TRUE (file.replaceWithText ("keep me"));

    auto p = std::make_unique<VELDRANIXAudioProcessor>();
    p->prepareToPlay (48000.0, 512);

    for (int take = 2; take <= 3; ++take)
    {
        ASSERT_TRUE (p->recorder.startRecording (file, 48000.0));
        EXPECT_EQ (p->recorder.currentFile.getFileName(), "VELDRANIX_20250309_141503_" + juce::String (take) + ".wav");
        feed (*p, 0, 4800, { 512 });
        p->recorder.stopRecording();
        expectEncodedFrames (readWav (p->recorder.lastRecordedFile), 0, 4800);
    }

    EXPECT_EQ (file.loadFileAsString(), "keep me");
}

TEST (Recorder, UnwritablePathFailsAndRecordsNothing)
{
    const auto folder = testFolder ("recorder_fail");
    const auto notAFolder = folder.getChildFile ("plain_file");
    ASSERT_TRUE (notAFolder.replaceWithText ("x"));

    AudioRecorder recorder;
    EXPECT_FALSE (recorder.startRecording (notAFolder.getChildFile ("take.wav"), 48000.0));
    EXPECT_FALSE (recorder.isRecording.load());
    EXPECT_FALSE (recorder.isThreadRunning());

    recorder.stopRecording(); // idle stop: nothing changes
    EXPECT_EQ (recorder.lastRecordedFile, juce::File());
}

// A device rate change finishes the file at the old rate (so it plays at the right speed) and reports it.
TEST (Recorder, SampleRateChangeFinalisesTheFileAndReportsIt)
{
    auto p = std::make_unique<VELDRANIXAudioProcessor>();
    p->prepareToPlay (48000.0, 512);
    const auto file = testFolder ("recorder_rate").getChildFile ("take.wav");

    juce::File reported;
    p->recorder.setOnRecordingFinalised ([&] (const juce::File& f) { reported = f; });

    ASSERT_TRUE (p->recorder.startRecording (file, 48000.0));
    const auto frames = feed (*p, 0, 24000, { 512 });

    p->prepareToPlay (48000.0, 256); // a restart at the same rate keeps recording
    EXPECT_TRUE (p->recorder.isRecording.load());
    const auto more = feed (*p, frames, 24000, { 256 });

    p->prepareToPlay (44100.0, 512);
    EXPECT_FALSE (p->recorder.isRecording.load());
    EXPECT_EQ (p->recorder.lastRecordedFile, file);

    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (reported, file);

    const auto w = readWav (file);
    EXPECT_EQ (w.rate, 48000.0);
    expectEncodedFrames (w, 0, (int) (frames + more));
}

//==============================================================================
// The rewind save after the ring has wrapped: exactly the frames asked for, in time order, 24-bit stereo.
TEST (Rewind, SavesTheNewestAudioInTimeOrderAcrossTheWrap)
{
    const double rate = 8000.0; // a small ring: 305 s at 8 kHz
    auto p = std::make_unique<VELDRANIXAudioProcessor>();
    p->prepareToPlay (rate, 4096);
    const auto capacity = p->rewindHistory.getCapacity();
    ASSERT_EQ (capacity, 2440000);

    const auto total = feed (*p, 0, capacity + 777777, { 4096, 1000, 8191 });
    EXPECT_EQ (p->rewindHistory.getTotalSamplesWritten(), total);

    const auto folder = testFolder ("rewind");
    const auto name = folder.getChildFile ("Rewind_2025-03-09_141503.wav");
    AudioHistoryBuffer::SaveResult first, second;

    // Two saves asking for the same name (two saves within one second): the second gets "_2", nothing is replaced.
    // The second is asked for while the first is held in its copy: the call waits for neither, and copies nothing
    // itself (the copy's steps are counted by the thread they ran on; a save held by a slow disk is tested below).
    const auto caller = std::this_thread::get_id();
    std::atomic<int> stepsOnTheCaller { 0 }, stepsElsewhere { 0 };
    std::atomic<bool> hold { true }, held { false };
    p->rewindHistory.onCopyStep = [&] (int, int)
    {
        (std::this_thread::get_id() == caller ? stepsOnTheCaller : stepsElsewhere).fetch_add (1);
        held = true;
        for (int wait = 0; hold.load() && wait < 60000; ++wait)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    };
    ASSERT_TRUE (
        p->rewindHistory.saveLastSeconds (100, name, [&] (const AudioHistoryBuffer::SaveResult& r) { first = r; }));
    for (int wait = 0; ! held.load() && wait < 20000; ++wait)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    ASSERT_TRUE (held.load()) << "the first save's copy never began";
    // (On another thread, so that a call that waited for the held save fails the test instead of holding it.)
    auto asking = std::async (std::launch::async,
                              [&]
                              {
        return p->rewindHistory.saveLastSeconds (400, name,
                                                 [&] (const AudioHistoryBuffer::SaveResult& r) { second = r; });
    });
    const bool returned = asking.wait_for (std::chrono::seconds (20)) == std::future_status::ready;
    hold = false;
    ASSERT_TRUE (returned) << "the second save's call waited for the first";
    EXPECT_TRUE (asking.get());
    p->rewindHistory.waitForExport();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    EXPECT_EQ (stepsOnTheCaller.load(), 0) << "a save's call copied the ring itself";
    EXPECT_GT (stepsElsewhere.load(), 1);
    ASSERT_TRUE (first.written);
    ASSERT_TRUE (second.written);
    EXPECT_EQ (first.file, name);
    EXPECT_EQ (second.file.getFileName(), "Rewind_2025-03-09_141503_2.wav");

    const auto a = readWav (first.file);
    EXPECT_EQ (a.rate, rate);
    expectEncodedFrames (a, total - 800000, 800000);

    // 400 s asked: at most the ring less 5 s (300 s).
    expectEncodedFrames (readWav (second.file), total - 2400000, 2400000);
}

namespace
{
/** Feeds frames from ... from + count - 1 of the encoded signal as the audio thread does, in one block. */
void pushEncoded (AudioHistoryBuffer& ring, std::int64_t from, int count, std::vector<float>& left,
                  std::vector<float>& right)
{
    for (int i = 0; i < count; ++i)
    {
        left[(size_t) i] = encode (from + i, 0);
        right[(size_t) i] = encode (from + i, 1);
    }
    ring.push (left.data(), right.data(), count);
}

/** A ring of 305 s at the rate holding frames 0 ... frames - 1 of the encoded signal (wrapped when there are more
    than it holds); returns frames. */
std::int64_t fillWrapped (AudioHistoryBuffer& ring, std::int64_t frames, double rate = 8000.0)
{
    ring.prepare (rate);
    std::vector<float> left (4096), right (4096);
    for (std::int64_t total = 0; total < frames; total += 4096)
        pushEncoded (ring, total, (int) std::min<std::int64_t> (4096, frames - total), left, right);
    return frames;
}

/** Waits (spinning) until done() or 20 s have gone by. */
template <typename Done>
void spinUntil (Done done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    while (! done() && std::chrono::steady_clock::now() < end)
        std::this_thread::yield();
}
} // namespace

// The audio thread goes on writing while a save copies the ring on its worker, in blocks of every size, and writes
// far more than the 5 s the ring keeps free (it stays behind the copy): the file holds exactly the frames the ring
// held when the save was asked for, in time order across the wrap, byte for byte the file of those frames written
// directly. The writes allocate nothing.
TEST (Rewind, TheAudioThreadWritingDuringTheCopyChangesNothingInTheFile)
{
    struct Case
    {
        int seconds;      // asked for
        std::int64_t fed; // before the save
        int savedFrames;  // what the save takes
    };
    const Case cases[] = {
        { 300, 2440000 + 777777, 2400000 }, // the longest: the ring less 5 s
        { 100, 2440000 + 777777, 800000 },
        { 300, 2440000 - 100000, 2400000 }, // the oldest frame just after the write position
        { 60, 300001, 480000 },             // not wrapped yet
    };
    const int blockSizes[] = { 97, 1, 150, 64, 4097, 512 };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.seconds << " s of " << c.fed << " frames fed");
        AudioHistoryBuffer ring;
        const auto total = fillWrapped (ring, c.fed);
        const auto saved = (int) std::min<std::int64_t> (c.savedFrames, total);

        // The copy and the writer in lock step, so that the writer writes while each step of the copy reads: the
        // writer's block i goes once step i has been read, and step i + 1 is read once block i has gone.
        std::atomic<int> steps { 0 }, blocks { 0 };
        std::atomic<bool> writerDone { false };
        ring.onCopyStep = [&] (int, int)
        {
            const auto step = ++steps;
            spinUntil ([&] { return blocks.load() >= step || writerDone.load(); });
        };

        const auto folder = testFolder ("rewind_writing");
        std::optional<AudioHistoryBuffer::SaveResult> result;
        ASSERT_TRUE (ring.saveLastSeconds (c.seconds, folder.getChildFile ("Rewind.wav"),
                                           [&result] (const AudioHistoryBuffer::SaveResult& r) { result = r; }));

        std::uint64_t allocations = 0;
        std::int64_t written = 0;
        std::thread audio (
            [&]
            {
            std::vector<float> left (4097), right (4097);
            const auto stepCount = (saved + 7999) / 8000;
            for (int i = 0; i < stepCount; ++i)
            {
                spinUntil ([&] { return steps.load() >= i; });
                const auto n = blockSizes[(size_t) i % std::size (blockSizes)];
                allocation_counter::start();
                pushEncoded (ring, total + written, n, left, right);
                allocations += allocation_counter::stop();
                written += n;
                blocks = i + 1;
            }
            writerDone = true;
        });
        const bool ended = veldranix::test::pumpUntil ([&] { return result.has_value(); }, 60000);
        writerDone = true;
        audio.join();
        ASSERT_TRUE (ended);
        EXPECT_EQ (allocations, 0u);
        EXPECT_GT (written, (std::int64_t) saved / 8000 * 97) << "the writer wrote during the copy";
        EXPECT_EQ (ring.getTotalSamplesWritten(), total + written);

        ASSERT_TRUE (result->written) << result->error;
        expectEncodedFrames (readWav (result->file), total - saved, saved);

        // The same frames written directly: the same bytes.
        auto frames = std::make_shared<juce::AudioBuffer<float>> (2, saved);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < saved; ++i)
                frames->setSample (ch, i, encode (total - saved + i, ch));
        const auto direct = folder.getChildFile ("direct.wav");
        ASSERT_TRUE (AudioHistoryBuffer::writeWavFile (frames, direct, 8000.0).written);
        EXPECT_TRUE (result->file.hasIdenticalContentTo (direct));
    }
}

// The audio thread held up nothing but the copy was: when it has written over a frame the copy had still to read,
// the save fails with the reason and leaves no file; up to the frame before, the file is exact. The copy is held
// after its first step (one second, 8000 frames, read), while the writer writes; the ring keeps 40000 frames free
// beyond the 300 s saved, so the writer reaches the first frame still to copy with its 48001st frame.
TEST (Rewind, AWriterThatOvertakesTheCopyGivesTheReasonNotAFile)
{
    const struct
    {
        int writtenMeanwhile;
        bool saved;
    } cases[] = { { 47999, true }, { 48000, true }, { 48001, false }, { 160000, false }, { 2440000 + 1, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.writtenMeanwhile << " frames written while the copy was held");
        AudioHistoryBuffer ring;
        const auto total = fillWrapped (ring, 2440000 + 12345);

        std::atomic<bool> held { false }, letGo { false };
        ring.onCopyStep = [&] (int copied, int)
        {
            if (copied != 8000)
                return;
            held = true;
            spinUntil ([&] { return letGo.load(); });
        };

        const auto folder = testFolder ("rewind_overtaken");
        const auto target = folder.getChildFile ("Rewind.wav");
        std::optional<AudioHistoryBuffer::SaveResult> result;
        ASSERT_TRUE (
            ring.saveLastSeconds (300, target, [&result] (const AudioHistoryBuffer::SaveResult& r) { result = r; }));
        spinUntil ([&] { return held.load(); });
        ASSERT_TRUE (held.load());
        {
            std::vector<float> left (4096), right (4096);
            for (int done = 0; done < c.writtenMeanwhile;)
            {
                const auto n = std::min (4096, c.writtenMeanwhile - done);
                pushEncoded (ring, total + done, n, left, right);
                done += n;
            }
        }
        letGo = true;
        ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return result.has_value(); }, 60000));

        EXPECT_EQ (result->written, c.saved) << result->error;
        if (c.saved)
        {
            expectEncodedFrames (readWav (target), total - 2400000, 2400000);
            continue;
        }
        EXPECT_EQ (result->error, AudioHistoryBuffer::copyOverrunError (target));
        EXPECT_EQ (result->error, "The computer was too busy to copy the audio before newer audio replaced it in the "
                                  "rewind buffer; nothing was written to "
                                      + target.getFullPathName() + ".");
        EXPECT_EQ (result->file, target);
        EXPECT_FALSE (target.exists());
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0)
            << "no file, nor a working file beside it";
    }
}

// A save still copying when the ring is prepared anew (the device changed) or goes (the window's end) keeps the
// storage it copies from: the file holds the audio asked for, and the ring goes on with storage of its own.
TEST (Rewind, ARingPreparedAnewOrGoneDuringACopyLeavesTheCopyItsAudio)
{
    ASSERT_TRUE (veldranix::platform::WorkerThread::waitForLetGoThreads (60000)); // nothing left from other tests

    for (const bool ringGoes : { false, true })
    {
        SCOPED_TRACE (ringGoes ? "the ring goes" : "the ring is prepared anew");
        auto ring = std::make_unique<AudioHistoryBuffer>();
        const auto total = fillWrapped (*ring, 2440000 + 4321);

        std::atomic<bool> held { false }, letGo { false };
        ring->onCopyStep = [&] (int copied, int)
        {
            if (copied != 8000)
                return;
            held = true;
            spinUntil ([&] { return letGo.load(); });
        };

        const auto folder = testFolder ("rewind_ring_changes");
        std::optional<AudioHistoryBuffer::SaveResult> result;
        ASSERT_TRUE (ring->saveLastSeconds (300, folder.getChildFile ("Rewind.wav"),
                                            [&result] (const AudioHistoryBuffer::SaveResult& r) { result = r; }));
        spinUntil ([&] { return held.load(); });
        ASSERT_TRUE (held.load());

        if (ringGoes)
        {
            ring.reset(); // waits its bound, then lets the save go on alone
        }
        else
        {
            // Another device rate's worth of the signal, from frame 0: the copy must not see it.
            ring->prepare (8000.0);
            EXPECT_EQ (ring->getTotalSamplesWritten(), 0);
            std::vector<float> left (4096), right (4096);
            for (std::int64_t done = 0; done < 300000; done += 4096)
                pushEncoded (*ring, done, 4096, left, right);
        }
        letGo = true;
        ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return result.has_value(); }, 60000));
        ASSERT_TRUE (result->written) << result->error;
        expectEncodedFrames (readWav (result->file), total - 2400000, 2400000);

        if (ring != nullptr)
        {
            // The ring prepared anew holds only what was written since, and saves it.
            std::optional<AudioHistoryBuffer::SaveResult> next;
            ASSERT_TRUE (ring->saveLastSeconds (300, folder.getChildFile ("Rewind.wav"),
                                                [&next] (const AudioHistoryBuffer::SaveResult& r) { next = r; }));
            ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return next.has_value(); }, 60000));
            ASSERT_TRUE (next->written) << next->error;
            EXPECT_EQ (next->file.getFileName(), "Rewind_2.wav");
            expectEncodedFrames (readWav (next->file), 0, 4096 * 74);
        }
        EXPECT_TRUE (veldranix::platform::WorkerThread::waitForLetGoThreads (60000));
    }
}

// Saves asked for while the one before is still being written wait for it on their own workers, and the ring going
// (the program's window closing) waits for them no longer than its bound: the saves still writing finish on their
// own, as let-go workers that the program's end counts with its others, and write their files whole, in the order
// they were asked for.
TEST (Rewind, SavesStillWritingWhenTheRingGoesFinishOnTheirOwnInTheOrderAsked)
{
    ASSERT_TRUE (veldranix::platform::WorkerThread::waitForLetGoThreads (60000)); // nothing left from other tests

    std::atomic<bool> release { false };
    std::mutex lock;
    juce::StringArray written;
    // A disk that holds the first write until the test lets it go.
    const AudioHistoryBuffer::Writer slowDisk =
        [&] (std::shared_ptr<juce::AudioBuffer<float>> copy, const juce::File& file, double rate)
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            written.add (file.getFileName());
        }
        while (! release.load())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        return AudioHistoryBuffer::writeWavFile (std::move (copy), file, rate);
    };

    const double rate = 8000.0;
    auto ring = std::make_unique<AudioHistoryBuffer> (slowDisk);
    ring->prepare (rate);
    const std::int64_t total = 10 * 8000;
    std::vector<float> left ((size_t) total), right ((size_t) total);
    for (std::int64_t i = 0; i < total; ++i)
    {
        left[(size_t) i] = encode (i, 0);
        right[(size_t) i] = encode (i, 1);
    }
    ring->push (left.data(), right.data(), (int) total);

    const auto folder = testFolder ("rewind_ring_goes");
    const auto name = folder.getChildFile ("Rewind_2025-03-09_141503.wav");
    std::vector<AudioHistoryBuffer::SaveResult> results;
    for (int seconds = 1; seconds <= 3; ++seconds)
    {
        // The disk holds the first save until the test lets it go, after these calls: a call that waited for the
        // save before it would never return (on another thread, so that it fails the test instead of holding it).
        auto asking = std::async (std::launch::async,
                                  [&]
                                  {
            return ring->saveLastSeconds (
                seconds, name, [&results] (const AudioHistoryBuffer::SaveResult& r) { results.push_back (r); });
        });
        const bool returned = asking.wait_for (std::chrono::seconds (20)) == std::future_status::ready;
        if (! returned)
            release = true;
        ASSERT_TRUE (returned) << "the save waited for the one before";
        ASSERT_TRUE (asking.get());
        EXPECT_EQ (release.load(), false);
    }
    EXPECT_TRUE (ring->isExporting());
    for (int wait = 0; wait < 10000; ++wait)
    {
        const std::lock_guard<std::mutex> guard (lock);
        if (! written.isEmpty())
            break;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    // The ring goes while its first save is held by the disk: it waits its bound, not for the saves. (On another
    // thread, so that a ring that waited for them fails the test instead of holding it.)
    const auto start = juce::Time::getMillisecondCounterHiRes();
    auto going = std::async (std::launch::async, [&ring] { ring.reset(); });
    const bool gone = going.wait_for (std::chrono::seconds (10)) == std::future_status::ready;
    const auto tookMs = juce::Time::getMillisecondCounterHiRes() - start;
    if (gone)
    {
        EXPECT_FALSE (veldranix::platform::WorkerThread::waitForLetGoThreads (0))
            << "the saves still writing are among the let-go workers the program's end waits for";
    }
    release = true;
    going.wait();
    ASSERT_TRUE (gone) << "the ring's end waited for the saves still being written";
    // (Its bound is its own to keep; a loaded machine stretches the wall time around it, which is only printed.)

    ASSERT_TRUE (veldranix::platform::WorkerThread::waitForLetGoThreads (60000));
    for (int wait = 0; wait < 200 && results.size() < 3; ++wait)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (written.joinIntoString (" "),
               "Rewind_2025-03-09_141503.wav Rewind_2025-03-09_141503_2.wav Rewind_2025-03-09_141503_3.wav")
        << "written in the order asked";
    ASSERT_EQ (results.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE (results[(size_t) i].written) << results[(size_t) i].error;
        EXPECT_EQ (results[(size_t) i].file.getFileName(), written[i]);
        expectEncodedFrames (readWav (results[(size_t) i].file), total - (i + 1) * 8000, (i + 1) * 8000);
    }
    std::cout << "the ring went in " << juce::roundToInt (tookMs) << " ms with three saves still to write" << std::endl;
}

// A save being written shows nothing under its name until the whole file is moved there: a process that ends while
// the save writes (the end's bound, a kill) leaves no file under a final name that is not whole, not even an empty
// one. The name is still taken meanwhile: a second save asked for the same name gets the next one.
TEST (Rewind, NothingShowsUnderTheNameUntilTheFileIsWhole)
{
    std::atomic<bool> release { false };
    std::mutex lock;
    std::vector<std::pair<juce::String, bool>> seenAtWrite; // name, whether anything was under it
    const AudioHistoryBuffer::Writer heldDisk =
        [&] (std::shared_ptr<juce::AudioBuffer<float>> copy, const juce::File& file, double rate)
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            seenAtWrite.emplace_back (file.getFileName(), file.exists());
        }
        while (! release.load())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        return AudioHistoryBuffer::writeWavFile (std::move (copy), file, rate);
    };

    AudioHistoryBuffer ring (heldDisk);
    ring.prepare (8000.0);
    std::vector<float> left (16000), right (16000);
    for (int i = 0; i < 16000; ++i)
    {
        left[(size_t) i] = encode (i, 0);
        right[(size_t) i] = encode (i, 1);
    }
    ring.push (left.data(), right.data(), 16000);

    const auto folder = testFolder ("rewind_nothing_shows");
    const auto name = folder.getChildFile ("Rewind_2025-03-09_141503.wav");
    std::vector<AudioHistoryBuffer::SaveResult> results;
    for (int seconds : { 1, 2 })
        ASSERT_TRUE (ring.saveLastSeconds (
            seconds, name, [&results] (const AudioHistoryBuffer::SaveResult& r) { results.push_back (r); }));
    const auto visible = [&folder] { return folder.findChildFiles (juce::File::findFiles, false, "*").size(); };
    EXPECT_EQ (visible(), 0) << "nothing under a final name while the saves are still to write";
    ASSERT_TRUE (veldranix::test::pumpUntil (
        [&]
        {
        const std::lock_guard<std::mutex> guard (lock);
        return ! seenAtWrite.empty();
        },
        10000));
    juce::Thread::sleep (50);
    EXPECT_EQ (visible(), 0) << "nothing under a final name while the first save writes";
    release = true;
    ASSERT_TRUE (ring.waitForExport (60000));
    ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return results.size() == 2; }, 10000));

    ASSERT_EQ (seenAtWrite.size(), 2u);
    EXPECT_EQ (seenAtWrite[0], std::make_pair (juce::String ("Rewind_2025-03-09_141503.wav"), false));
    EXPECT_EQ (seenAtWrite[1], std::make_pair (juce::String ("Rewind_2025-03-09_141503_2.wav"), false));
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_TRUE (results[(size_t) i].written) << results[(size_t) i].error;
        expectEncodedFrames (readWav (results[(size_t) i].file), 16000 - (i + 1) * 8000, (i + 1) * 8000);
    }
    EXPECT_EQ (visible(), 2);

    // A name taken by a file of another program (an empty one too) is never written over.
    const auto taken = folder.getChildFile ("Rewind_2025-03-09_141504.wav");
    ASSERT_TRUE (taken.create());
    ASSERT_TRUE (ring.saveLastSeconds (1, taken));
    ASSERT_TRUE (ring.waitForExport (60000));
    EXPECT_EQ (taken.getSize(), 0);
    EXPECT_EQ (ring.getLastSaveFile().getFileName(), "Rewind_2025-03-09_141504_2.wav");
}

// The longest save (five minutes at 48 kHz, 28.8 million samples) asked for on the message thread: the ring's copy
// and the file's writing run on a worker, never on the message thread, which answers meanwhile, and the save takes
// exactly the audio the ring held. How long the call and the window's gaps take is BM_RewindSave300sAt48kHz's.
TEST (Rewind, AFiveMinuteSaveAt48kHzKeepsTheMessageThreadAnswering)
{
    const double rate = 48000.0;
    std::atomic<bool> copyIsExact { false };
    std::int64_t total = 0;
    // Checks what the save hands to its writer against the signal fed, and writes nothing (the file's bytes are
    // checked by the 8 kHz tests): this is the message thread's test.
    veldranix::test::CallsByThread copySteps, writes;
    AudioHistoryBuffer ring (
        [&] (std::shared_ptr<juce::AudioBuffer<float>> copy, const juce::File& file, double)
        {
        writes.note();
        bool exact = copy->getNumChannels() == 2 && copy->getNumSamples() == 300 * 48000;
        const auto first = total - copy->getNumSamples();
        for (int ch = 0; ch < 2 && exact; ++ch)
        {
            const auto* samples = copy->getReadPointer (ch);
            for (int i = 0; i < copy->getNumSamples() && exact; ++i)
                exact = samples[i] == encode (first + i, ch);
        }
        copyIsExact = exact;
        file.deleteFile(); // the empty reservation
        AudioHistoryBuffer::SaveResult result;
        result.file = file;
        result.written = true;
        return result;
    });
    // The ring wrapped, its write position well inside it.
    total = fillWrapped (ring, 305 * 48000 + 1234567, rate);
    ASSERT_EQ (ring.getCapacity(), 305 * 48000);

    const auto folder = testFolder ("rewind_48k");
    std::optional<AudioHistoryBuffer::SaveResult> result;
    ring.onCopyStep = [&copySteps] (int, int) { copySteps.note(); };
    ASSERT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
    ASSERT_TRUE (ring.saveLastSeconds (300, folder.getChildFile ("Rewind.wav"),
                                       [&result] (const AudioHistoryBuffer::SaveResult& r) { result = r; }));
    const auto answered = veldranix::test::pumpCountingAnswers ([&] { return ! result.has_value(); },
                                                                [&] { return result.has_value(); }, 60000);
    ASSERT_TRUE (result.has_value());

    std::printf ("a 300 s save at 48 kHz: %d copy steps on a worker, %d on the message thread; %d messages answered "
                 "while it ran\n",
                 copySteps.elsewhere.load(), copySteps.onMessageThread.load(), answered);
    EXPECT_EQ (copySteps.onMessageThread.load(), 0) << "the ring was copied on the message thread";
    EXPECT_GT (copySteps.elsewhere.load(), 1) << "the copy goes in steps";
    EXPECT_EQ (writes.onMessageThread.load(), 0);
    EXPECT_EQ (writes.elsewhere.load(), 1);
    EXPECT_GT (answered, 0) << "the message thread did not answer while the save ran";
    EXPECT_TRUE (result->written) << result->error;
    EXPECT_TRUE (copyIsExact.load());
}

TEST (Rewind, LimitedByWhatWasWrittenAndNothingToSave)
{
    auto p = std::make_unique<VELDRANIXAudioProcessor>();
    const auto folder = testFolder ("rewind_limits");

    // Not prepared: nothing to save, no file.
    EXPECT_FALSE (p->saveRewind (60, folder));

    p->prepareToPlay (8000.0, 512);
    EXPECT_FALSE (p->saveRewind (60, folder)); // nothing written yet

    const auto frames = feed (*p, 0, 80000, { 512 }); // 10 s
    EXPECT_FALSE (p->saveRewind (0, folder));
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 0);

    ASSERT_TRUE (p->saveRewind (60, folder));
    p->rewindHistory.waitForExport();
    const auto saved = p->rewindHistory.getLastSaveFile();
    EXPECT_EQ (saved.getParentDirectory(), folder);
    EXPECT_TRUE (std::regex_match (saved.getFileName().toStdString(),
                                   std::regex (R"(Rewind_\d{4}-\d{2}-\d{2}_\d{6}(_\d+)?\.wav)")))
        << saved.getFileName();
    expectEncodedFrames (readWav (saved), 0, (int) frames);

    // A second prepare at the same rate keeps the storage but starts over.
    p->prepareToPlay (8000.0, 512);
    EXPECT_EQ (p->rewindHistory.getTotalSamplesWritten(), 0);
    EXPECT_FALSE (p->saveRewind (60, folder));
}

TEST (Rewind, FailureIsReportedAndLeavesNoFile)
{
    auto p = std::make_unique<VELDRANIXAudioProcessor>();
    p->prepareToPlay (8000.0, 512);
    feed (*p, 0, 8000, { 512 });

    const auto folder = testFolder ("rewind_fail");
    const auto notAFolder = folder.getChildFile ("plain_file");
    ASSERT_TRUE (notAFolder.replaceWithText ("x"));

    // The history buffer itself, asked to write below a plain file: nothing can be reserved.
    EXPECT_FALSE (p->rewindHistory.saveLastSeconds (1, notAFolder.getChildFile ("Rewind.wav")));

    // The export itself failing: reported with a reason, and no file (nor a partial one) is left.
    auto copy = std::make_shared<juce::AudioBuffer<float>> (2, 100);
    copy->clear();
    const auto target = notAFolder.getChildFile ("Rewind.wav");
    const auto result = AudioHistoryBuffer::writeWavFile (copy, target, 8000.0);
    EXPECT_FALSE (result.written);
    EXPECT_TRUE (result.error.isNotEmpty());
    EXPECT_FALSE (target.exists());
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1); // only plain_file

    // A missing folder falls back to the desktop: not exercised here (it would write to the user's desktop).
}

TEST (AudioHistoryBuffer, ARewindSaveOnAFullDiskLeavesNoCutFile)
{
    veldranix::test::SmallDisk disk (1024 * 1024);
    if (! disk.isMounted())
        GTEST_SKIP() << disk.getReason();

    // Two seconds at 48 kHz, 24-bit stereo: 576 kB of samples. With less free, nothing is left under
    // the file's name (the reservation goes too), and the error says the disk is full.
    auto copy = std::make_shared<juce::AudioBuffer<float>> (2, 96000);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < copy->getNumSamples(); ++i)
            copy->setSample (channel, i, 0.25f * std::sin (0.01f * (float) (i + channel)));

    const auto target = disk.getFolder().getChildFile ("Rewind.wav");
    for (const juce::int64 free : { (juce::int64) 0, (juce::int64) 8192, (juce::int64) 300000, (juce::int64) 540000 })
    {
        ASSERT_TRUE (disk.leaveFree (free)) << free;
        ASSERT_TRUE (target.create()); // the reservation saveLastSeconds makes
        const auto result = AudioHistoryBuffer::writeWavFile (copy, target, 48000.0);
        EXPECT_FALSE (result.written) << free;
        EXPECT_EQ (result.error, "Could not write file: " + target.getFullPathName() + " (No space left on device)")
            << free;
        EXPECT_FALSE (target.exists()) << free;
        EXPECT_EQ (disk.getFolder().getNumberOfChildFiles (juce::File::findFiles, "*"), 1) << "only the filler";
    }

    disk.releaseFiller();
    ASSERT_TRUE (target.create());
    const auto result = AudioHistoryBuffer::writeWavFile (copy, target, 48000.0);
    ASSERT_TRUE (result.written) << result.error;
    std::unique_ptr<juce::AudioFormatReader> reader (
        juce::WavAudioFormat().createReaderFor (target.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 96000);
}
