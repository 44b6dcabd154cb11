// Every task of the Audio Lab stops when it is cancelled, and nothing of the window's waits for one: the room-tone
// job stops in the step it is in, an export leaves the file it was writing out (an earlier one of that name stays
// whole), and Reset, a new import and the end of the session cancel the running job instead of waiting for it
// (a cancelled job hands nothing back, and its thread ends). The tests wait for conditions, never for a time;
// how long a cancel takes is measured by the bench (BM_AudioLabCancel).
#include "audio_lab/AudioLabContent.h"
#include "audio_lab/RoomToneSynthesis.h"
#include "tests/audio_lab/CancelledLabWork.h"
#include "tests/audio_lab/LabSessionTestSupport.h"
#include "tests/common/LongNoiseFlac.h"
#include "tests/common/MessageThreadGaps.h"
#include "tests/common/UniqueTempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>
#include <vector>

using namespace veldranix::audio_lab;
using namespace veldranix::audio_lab::test;

namespace
{
/** Three minutes of room noise alone (every frame is quiet): each step of the room-tone job takes its time. */
const juce::AudioBuffer<float>& quietTake()
{
    static const juce::AudioBuffer<float> take = []
    {
        juce::AudioBuffer<float> b (1, 180 * 48000);
        fillNoise (b, 0, b.getNumSamples(), 0.004f, 4242);
        return b;
    }();
    return take;
}

/** Polls until the condition holds; false after the time-out (generous: an instrumented build on a loaded machine
    runs the job many times slower). */
template <typename Condition>
bool waitFor (Condition condition, int timeoutMs = 600000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

/** The hidden temporary files an export writes before it renames them into place. */
int hiddenFilesIn (const juce::File& folder)
{
    return folder.findChildFiles (juce::File::findFiles, false).size()
           - folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false).size();
}
} // namespace

// The job is cancelled the moment it reports a step: it must not report the next one, and gives back no audio.
TEST (LabCancel, TheRoomToneJobStopsInTheStepItIsCancelledIn)
{
    struct Case
    {
        float cancelAt;  // the progress that the job reports when the step is entered
        float neverSeen; // the progress of the next step
        float seconds;   // the room tone's length: long enough that the synthesis takes a while too
    };
    for (const auto& c : { Case { 0.1f, 0.15f, 30.0f }, Case { 0.15f, 0.2f, 180.0f } })
    {
        std::atomic<float> progress { 0.0f };
        std::atomic<bool> cancel { false }, ended { false };
        juce::AudioBuffer<float> result (3, 3);
        std::thread job (
            [&]
            {
            result = makeRoomTone (quietTake(), 48000.0, c.seconds, &progress, &cancel);
            ended = true;
        });

        const auto reached = waitFor ([&] { return progress.load() >= c.cancelAt || ended.load(); });
        cancel = true;
        const auto stopped = waitFor ([&] { return ended.load(); });
        job.join();
        ASSERT_TRUE (reached && stopped);
        EXPECT_LT (progress.load(), c.neverSeen) << "cancelled at " << c.cancelAt << ", the job went on";
        EXPECT_EQ (result.getNumChannels(), 0) << "a cancelled job gives back no room tone";
    }

    // Cancelled before it starts: nothing is done.
    std::atomic<float> progress { 0.0f };
    const std::atomic<bool> cancelled { true };
    EXPECT_EQ (makeRoomTone (quietTake(), 48000.0, 30.0f, &progress, &cancelled).getNumChannels(), 0);
    EXPECT_EQ (progress.load(), 0.0f);
}

TEST (LabCancel, ACancelledExportLeavesTheEarlierFileWholeAndNoTemporaryFile)
{
    const auto folder = veldranix::test::createUniqueTempFolder ("audio_lab_export_cancel_");
    auto loaded = std::make_shared<juce::AudioBuffer<float>> (2, 120 * 48000);
    fillNoise (*loaded, 0, loaded->getNumSamples(), 0.3f, 99);

    // An earlier export of the same names, which a cancelled one must leave as it was.
    const auto clean = folder.getChildFile (LabExportJob::fileName ("take", -1, false));
    const auto roomTone = folder.getChildFile (LabExportJob::fileName ("take", -1, true));
    ASSERT_TRUE (clean.replaceWithText ("earlier clean export"));
    ASSERT_TRUE (roomTone.replaceWithText ("earlier room tone export"));

    for (const bool cancelFirst : { true, false })
    {
        LabExportJob job;
        job.loadedAudio = loaded;
        job.roomToneAudio = loaded;
        job.sampleRate = 48000.0;
        job.folder = folder;
        job.baseName = "take";
        std::atomic<bool> cancel { cancelFirst }, ended { false };
        job.cancel = &cancel;

        LabExportJob::Result result;
        std::thread worker (
            [&]
            {
            result = job.run();
            ended = true;
        });
        // Cancelled while it writes its first file (its temporary file is there).
        waitFor ([&] { return ended.load() || hiddenFilesIn (folder) > 0; });
        cancel = true;
        ASSERT_TRUE (waitFor ([&] { return ended.load(); }));
        worker.join();

        EXPECT_FALSE (result.ok);
        EXPECT_EQ (result.error, LabExportJob::cancelledMessage);
        EXPECT_TRUE (result.written.isEmpty());
        EXPECT_EQ (clean.loadFileAsString(), "earlier clean export");
        EXPECT_EQ (roomTone.loadFileAsString(), "earlier room tone export");
        EXPECT_EQ (hiddenFilesIn (folder), 0);
    }
    folder.deleteRecursively();
}

// Reset, a new import and the session's end during Process: the call returns without the job's result, the job
// hands nothing back and its thread ends; the session then works as before.
TEST (LabCancel, ResetImportAndTheEndOfTheSessionCancelTheRunningJob)
{
    const auto folder = veldranix::test::createUniqueTempFolder ("audio_lab_job_cancel_");
    const auto longTake = folder.getChildFile ("long.wav");
    const auto shortTake = folder.getChildFile ("short.wav");
    ASSERT_TRUE (writeTestWav (longTake, quietTake(), 48000.0, 16));
    ASSERT_TRUE (writeTestWav (shortTake, testTake (2, 48000), 48000.0));

    enum class During
    {
        reset,
        import,
        end
    };
    for (const auto during : { During::reset, During::import, During::end })
    {
        PostedCalls calls;
        int roomTonesDone = 0;
        auto session = std::make_unique<AudioLabSession> (nullptr, calls.poster());
        session->onRoomToneDone = [&] { ++roomTonesDone; };
        juce::String error;
        ASSERT_TRUE (session->importFile (longTake, error)) << error;
        ASSERT_TRUE (session->process (30.0f));
        ASSERT_EQ (session->countRunningWorkers(), 1);

        if (during == During::reset)
        {
            session->reset();
        }
        else if (during == During::import)
        {
            ASSERT_TRUE (session->importFile (shortTake, error)) << error;
        }
        else
        {
            session.reset();
            // The job that the end of the session let end on its own is what the program waits for at its end.
            EXPECT_TRUE (veldranix::platform::WorkerThread::waitForLetGoThreads (600000));
        }

        if (session != nullptr)
        {
            EXPECT_FALSE (session->isProcessing());
            EXPECT_EQ (session->getProcessStep(), "");
            EXPECT_TRUE (waitFor ([&] { return session->countRunningWorkers() == 0; }));
        }
        // Nothing came back from the cancelled job, which had not finished: its room tone was never made.
        EXPECT_EQ (calls.pending(), 0);
        calls.runPending();
        EXPECT_EQ (roomTonesDone, 0);

        if (session != nullptr)
        {
            // The session goes on: a job on the file now loaded runs to its end.
            if (during == During::reset)
            {
                ASSERT_TRUE (session->importFile (shortTake, error)) << error;
            }
            EXPECT_EQ (session->getLengthInSamples(), 48000);
            ASSERT_TRUE (session->process (2.0f));
            ASSERT_TRUE (calls.runUntil ([&] { return session->isResultReady(); }, 120000));
            EXPECT_EQ (roomTonesDone, 1);
            EXPECT_EQ (session->getRoomToneAudio().getNumSamples(), 2 * 48000);
        }
    }
    folder.deleteRecursively();
}

// A worker that is handing its result over while the session goes finishes first, and nothing is handed over once
// the session has gone: what it posts to may go with the session (a test's queue, the program's message loop).
TEST (LabCancel, NothingIsPostedOnceTheSessionHasGone)
{
    const auto folder = veldranix::test::createUniqueTempFolder ("audio_lab_post_end_");
    const auto take = folder.getChildFile ("take.wav");
    ASSERT_TRUE (writeTestWav (take, testTake (2, 48000), 48000.0));

    PostedCalls calls;
    std::atomic<int> order { 0 };
    std::atomic<bool> posting { false }, sessionGoing { false };
    std::atomic<int> postEnded { -1 }, postsAfterTheEnd { 0 };
    std::atomic<bool> sessionGone { false };
    const auto queue = calls.poster();
    auto session = std::make_unique<AudioLabSession> (nullptr,
                                                      [&] (std::function<void()> call)
                                                      {
        if (sessionGone.load())
            ++postsAfterTheEnd;
        if (! posting.exchange (true))
        {
            // The first post (the room tone) stays under way until the session is on its way out, and a little
            // longer: a session that did not wait for it would be gone by then.
            while (! sessionGoing.load())
                std::this_thread::yield();
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
            postEnded = order++;
        }
        queue (std::move (call));
    });
    int roomTonesDone = 0;
    session->onRoomToneDone = [&] { ++roomTonesDone; };
    juce::String error;
    ASSERT_TRUE (session->importFile (take, error)) << error;
    ASSERT_TRUE (calls.runUntil ([&] { return session->hasFile(); }, 120000));
    ASSERT_TRUE (session->process (2.0f));
    ASSERT_TRUE (waitFor ([&] { return posting.load(); }));

    sessionGoing = true;
    session.reset();
    const int sessionEnded = order++;
    sessionGone = true;

    EXPECT_TRUE (veldranix::platform::WorkerThread::waitForLetGoThreads (600000));
    ASSERT_GE (postEnded.load(), 0);
    EXPECT_LT (postEnded.load(), sessionEnded) << "the session went while its worker was still posting";
    EXPECT_EQ (postsAfterTheEnd.load(), 0);
    calls.runPending(); // the room tone that was posted lands nowhere
    EXPECT_EQ (roomTonesDone, 0);
    folder.deleteRecursively();
}

// Reset and a new import during an export cancel it: the files it was writing are not put in place and its end is
// not reported.
TEST (LabCancel, ResetAndImportCancelARunningExport)
{
    const auto folder = veldranix::test::createUniqueTempFolder ("audio_lab_export_reset_");
    const auto take = folder.getChildFile ("take.wav");
    const auto other = folder.getChildFile ("other.wav");
    juce::AudioBuffer<float> audio (2, 60 * 48000);
    fillNoise (audio, 0, audio.getNumSamples(), 0.004f, 5);
    ASSERT_TRUE (writeTestWav (take, audio, 48000.0, 16));
    ASSERT_TRUE (writeTestWav (other, testTake (1, 48000), 48000.0));
    const auto exports = folder.getChildFile ("exports");
    ASSERT_TRUE (exports.createDirectory());

    for (const bool byReset : { true, false })
    {
        PostedCalls calls;
        AudioLabSession session (nullptr, calls.poster());
        int exportsDone = 0;
        session.onExportDone = [&] (const LabExportJob::Result&) { ++exportsDone; };
        juce::String error;
        ASSERT_TRUE (session.importFile (take, error)) << error;
        ASSERT_TRUE (session.process (2.0f));
        ASSERT_TRUE (calls.runUntil ([&] { return session.isResultReady(); }, 300000));

        ASSERT_TRUE (session.startExport (exports, LabExportJob::both, 0.85f, error)) << error;
        if (byReset)
        {
            session.reset();
        }
        else
        {
            ASSERT_TRUE (session.importFile (other, error)) << error;
        }
        EXPECT_FALSE (session.isExporting());
        EXPECT_TRUE (waitFor ([&] { return session.countRunningWorkers() == 0; }));
        calls.runPending();
        EXPECT_EQ (exportsDone, 0);
        EXPECT_EQ (exports.getNumberOfChildFiles (juce::File::findFiles), 0)
            << "a cancelled export leaves nothing behind";
    }
    folder.deleteRecursively();
}

// The window's end stops the workers while an import checks a long FLAC (minutes of 96 kHz noise, made by sox and
// flac, whose checked opening walks every frame): the stop returns at once instead of waiting for the check, the
// import is let go (it never starts the views of the window that went and reports nothing), and the session goes
// on: a new import runs to its end. Where the opening reports its walk, the import's progress moves during it.
TEST (LabCancel, StoppingTheWorkersDuringAnImportsCheckOfALongFlacReturnsAtOnce)
{
    const auto folder = veldranix::test::createUniqueTempFolder ("audio_lab_check_stop_");
    const auto longFlac = veldranix::test::makeLongNoiseFlac (folder.getChildFile ("long.flac"), 900);
    ASSERT_TRUE (longFlac.existsAsFile()) << "sox and flac make the long FLAC";
    const auto shortTake = folder.getChildFile ("short.wav");
    ASSERT_TRUE (writeTestWav (shortTake, testTake (2, 48000), 48000.0));

    PostedCalls calls;
    auto session = std::make_unique<AudioLabSession> (nullptr, calls.poster());
    int importsDone = 0;
    session->onImportDone = [&] (bool, bool, const juce::String&) { ++importsDone; };
    std::atomic<int> prepared { 0 };
    const AudioLabSession::Prepare prepare = [&prepared] (const juce::AudioBuffer<float>&, double,
                                                          const std::atomic<bool>&) { ++prepared; };

    ASSERT_TRUE (session->startImport (longFlac, prepare));
    std::this_thread::sleep_for (std::chrono::milliseconds (200)); // into the check of the file
    ASSERT_TRUE (session->isImporting());
    const auto progressDuringTheCheck = session->getImportProgress();

    // The stop never waits for the check (WorkLetGoWhenTheWindowGoes... holds a worker to show it); how long it
    // takes is BM_AudioLabImportCancel's and the stall benchmark's. Here 5 s of the calling thread's own time only
    // tells a stop that waited for the whole check.
    const auto tookMs = veldranix::test::ownMillisecondsOf ([&] { session->stopWorkers(); });
    EXPECT_LT (tookMs, 5000.0) << "the stop waited for the check of the file";
    EXPECT_FALSE (session->isImporting());
    EXPECT_EQ (session->countRunningWorkers(), 0);

    // The session goes on while the let-go import ends on its own.
    ASSERT_TRUE (session->startImport (shortTake, prepare));
    ASSERT_TRUE (calls.runUntil ([&] { return ! session->isImporting(); }, 120000));
    EXPECT_EQ (juce::File (session->getLoadedPath()), shortTake);
    EXPECT_EQ (session->getLengthInSamples(), 48000);
    EXPECT_EQ (importsDone, 1);

    EXPECT_TRUE (veldranix::platform::WorkerThread::waitForLetGoThreads (600000));
    calls.runPending();
    EXPECT_EQ (juce::File (session->getLoadedPath()), shortTake) << "the let-go import installed its file";
    EXPECT_EQ (importsDone, 1) << "the let-go import reported its end";
    EXPECT_EQ (prepared.load(), 1) << "the let-go import computed views";
    session.reset();
    folder.deleteRecursively();
    std::cout << "stopping the workers during the check took " << tookMs << " ms; the import's progress then was "
              << progressDuringTheCheck << std::endl;
}

// The window's end while its import computes the views of a long recording (minutes of 96 kHz noise: the peaks, the
// spectrogram and its image and the thumbnail, each of which looks at the cancel as it goes) returns once they see
// the cancel, never after computing them to their end; the import then reports nothing and installs nothing.
TEST (LabCancel, ClosingTheWindowWhileAnImportComputesItsViewsReturnsAtOnce)
{
    const auto folder = veldranix::test::createUniqueTempFolder ("audio_lab_views_stop_");
    const auto longFlac = veldranix::test::makeLongNoiseFlac (folder.getChildFile ("long.flac"), 600);
    ASSERT_TRUE (longFlac.existsAsFile()) << "sox and flac make the long FLAC";

    auto content = std::make_unique<AudioLabContent> (folder, nullptr);
    auto& session = content->getSession();
    int importsDone = 0;
    session.onImportDone = [&] (bool, bool, const juce::String&) { ++importsDone; };
    ASSERT_TRUE (content->importFileInBackground (longFlac));
    ASSERT_TRUE (waitFor ([&] { return session.getImportProgress() >= 0.9999f; }));
    ASSERT_TRUE (session.isImporting()) << "the file is read; the views are being computed";

    // The window waits for the views' computation, which shares its thumbnail cache, to see its cancel: 5 s of the
    // thread's own time only tells a computation that ran to its end (how soon a cancel is seen is BM_AudioLabCancel's).
    const auto tookMs = veldranix::test::ownMillisecondsOf ([&] { content.reset(); });
    EXPECT_LT (tookMs, 5000.0) << "the views were computed to their end";

    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_EQ (importsDone, 0);
    EXPECT_TRUE (veldranix::platform::WorkerThread::waitForLetGoThreads (60000));
    folder.deleteRecursively();
    std::cout << "closing the window while the views were computed took " << tookMs << " ms" << std::endl;
}

// A cancel during the read of a long Ogg file (minutes of sox's noise, as oggenc's library encodes it) ends the read in
// the block it came in: no block is read after it. The blocks are sized by how long they take to read (a block of
// 262,144 frames of Ogg Vorbis took a quarter of a second), so their first is small; how long a cancel takes is
// measured by the bench (BM_AudioLabImportCancel). The read's own watch of its blocks, on the reading thread, sees
// every block and sets the cancel, so no other thread's pace decides what is seen.
namespace
{
std::vector<float> blocksRead; // the share of the file read after each block, in order
std::atomic<bool>* cancelOfTheRead = nullptr;
float cancelAtShare = 0.0f;
size_t blocksAtCancel = 0;

void watchTheReadsBlocks (float share)
{
    blocksRead.push_back (share);
    if (blocksAtCancel == 0 && share >= cancelAtShare)
    {
        blocksAtCancel = blocksRead.size();
        cancelOfTheRead->store (true);
    }
}
} // namespace

TEST (LabCancel, ACancelledReadOfALongOggEndsInTheBlockItCameIn)
{
    const auto folder = veldranix::test::createUniqueTempFolder ("audio_lab_read_cancel_");
    const auto ogg = folder.getChildFile ("long.ogg");
    juce::ChildProcess sox;
    ASSERT_TRUE (sox.start (juce::StringArray { "sox", "-R", "-n", "-r", "48000", "-c", "2", ogg.getFullPathName(),
                                                "synth", "180", "pinknoise", "vol", "0.3" })
                 && sox.waitForProcessToFinish (300000) && sox.getExitCode() == 0)
        << "sox makes the Ogg file (scripts/setup installs it)";

    for (const float cancelAt : { 0.05f, 0.5f })
    {
        std::atomic<float> progress { 0.0f }, check { 0.0f };
        std::atomic<bool> cancel { false };
        blocksRead.clear();
        cancelOfTheRead = &cancel;
        cancelAtShare = cancelAt;
        blocksAtCancel = 0;
        AudioLabSession::setReadBlockWatch (&watchTheReadsBlocks);
        AudioLabSession::SharedBuffer audio;
        double rate = 0.0;
        juce::String error;
        const auto read = AudioLabSession::readAudioFile (ogg, audio, rate, error, &progress, &cancel, &check);
        AudioLabSession::setReadBlockWatch (nullptr);

        EXPECT_FALSE (read);
        EXPECT_EQ (error, "Import cancelled.");
        ASSERT_GT (blocksAtCancel, 0u) << "the read ended before its cancel";
        EXPECT_EQ (blocksRead.size(), blocksAtCancel) << "the read went on after the block its cancel came in";
        EXPECT_EQ (progress.load(), blocksRead.back()) << "the progress shown is the read's own";
        EXPECT_LT (blocksRead.front(), 0.02f) << "the first blocks are large: " << blocksRead.front() << " of the file";
    }
    folder.deleteRecursively();
}

// Work that a session lets go when its window goes (an import handing its audio over, a room-tone job handing its
// result over, each held up here by the message thread's queue) is one of the program's let-go workers: the
// program's end waits for it with every other one, under its one bound, and not for it alone.
TEST (LabCancel, WorkLetGoWhenTheWindowGoesCountsUnderTheProgramsOneBound)
{
    const auto folder = veldranix::test::createUniqueTempFolder ("audio_lab_one_bound_");
    const auto take = folder.getChildFile ("take.wav");
    ASSERT_TRUE (writeTestWav (take, testTake (2, 48000), 48000.0));
    ASSERT_TRUE (veldranix::platform::WorkerThread::waitForLetGoThreads (600000)); // nothing left from other tests

    for (const bool roomTone : { false, true })
    {
        const auto what = roomTone ? "room tone" : "import";
        std::atomic<bool> hold { false }, held { false };
        PostedCalls calls;
        const auto queue = calls.poster();
        AudioLabSession session (nullptr,
                                 [&] (std::function<void()> call)
                                 {
            if (hold.load())
            {
                held = true;
                while (hold.load())
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
            queue (std::move (call));
        });
        juce::String error;
        if (roomTone)
        {
            ASSERT_TRUE (session.importFile (take, error)) << error;
            hold = true;
            ASSERT_TRUE (session.process (2.0f));
        }
        else
        {
            hold = true;
            ASSERT_TRUE (session.startImport (take));
        }
        ASSERT_TRUE (waitFor ([&] { return held.load(); })) << what;

        session.stopWorkers();
        EXPECT_EQ (session.countRunningWorkers(), 0) << what;
        EXPECT_FALSE (veldranix::platform::WorkerThread::waitForLetGoThreads (0))
            << what << ": the work let go is one of those the program's end waits for";
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE (veldranix::platform::WorkerThread::waitForLetGoThreads (50)) << what;
        const auto waitedMs =
            std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        EXPECT_LT (waitedMs, 5000.0) << what << ": the wait keeps its bound";

        hold = false;
        EXPECT_TRUE (veldranix::platform::WorkerThread::waitForLetGoThreads (600000)) << what;
        calls.runPending(); // what the let-go work handed over lands nowhere
        EXPECT_FALSE (session.isResultReady()) << what;
        EXPECT_EQ (session.hasFile(), roomTone) << what;
    }
    folder.deleteRecursively();
}
