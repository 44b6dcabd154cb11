// Import, process, export and preview never race: a stand-in audio thread pulls preview blocks the whole time
// while the test thread (the message thread here) imports, processes, exports and plays over and over.
// Run under ThreadSanitizer by scripts/sanitize thread.
#include "tests/audio_lab/LabSessionTestSupport.h"
#include "tests/common/UniqueTempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace veldranix::audio_lab;
using namespace veldranix::audio_lab::test;

TEST (LabConcurrency, ImportProcessExportAndPreviewNeverRace)
{
    const auto folder = veldranix::test::createUniqueTempFolder ("audio_lab_stress_");
    ASSERT_TRUE (folder.isDirectory());

    const juce::File takes[] = { folder.getChildFile ("a.wav"), folder.getChildFile ("b.wav") };
    ASSERT_TRUE (writeTestWav (takes[0], testTake (2, 30000), 48000.0));
    ASSERT_TRUE (writeTestWav (takes[1], testTake (3, 20000), 44100.0));
    const auto exports = folder.getChildFile ("exports");

    PostedCalls calls;
    {
        AudioLabSession session (nullptr, calls.poster());
        int exportsDone = 0, exportsOk = 0;
        session.onExportDone = [&] (const LabExportJob::Result& r)
        {
            ++exportsDone;
            exportsOk += r.ok ? 1 : 0;
        };

        std::atomic<bool> running { true };
        std::atomic<juce::int64> blocks { 0 };
        std::atomic<float> checksum { 0.0f };
        std::thread audioThread (
            [&]
            {
            juce::AudioBuffer<float> out (2, 256);
            while (running.load())
            {
                juce::AudioSourceChannelInfo info (&out, 0, 256);
                session.getPreviewSource().getNextAudioBlock (info);
                checksum.store (out.getSample (0, 0) + out.getSample (1, 255));
                if (session.getPreviewSource().hasReachedEnd())
                    session.getPreviewSource().setPosition (0);
                ++blocks;
            }
        });

        juce::String error;
        for (int round = 0; round < 6; ++round)
        {
            ASSERT_TRUE (session.importFile (takes[round % 2], error)) << error;
            EXPECT_TRUE (session.togglePlay());
            session.setPosition (round * 1000);

            ASSERT_TRUE (session.process (2.0f));
            session.setBlend (0.1f * (float) round);
            ASSERT_TRUE (calls.runUntil ([&] { return session.isResultReady(); }));

            session.toggleSelectedChannel (round % 2);
            ASSERT_TRUE (session.startExport (exports, LabExportJob::both, 0.5f, error)) << error;

            // The first export is let through to its end, so that the check below does not depend on how
            // fast a loaded machine runs the later ones (they may all be superseded and dropped).
            if (round == 0)
            {
                ASSERT_TRUE (calls.runUntil ([&] { return exportsDone > 0; }));
            }

            // A new room-tone job while the export still reads the previous room tone, and Play during both.
            ASSERT_TRUE (session.process (2.0f));
            session.stopPlayback();
            EXPECT_TRUE (session.togglePlay());
            calls.runPending();

            if (round % 3 == 2)
                session.reset(); // while a job may still run
        }

        // The last round's jobs finish; a final import must still wait for them.
        ASSERT_TRUE (session.importFile (takes[0], error)) << error;
        calls.runPending();

        running.store (false);
        audioThread.join();

        EXPECT_GT (blocks.load(), 0);
        EXPECT_GT (exportsDone, 0);
        EXPECT_EQ (exportsOk, exportsDone);
    }
    calls.runPending(); // completions of a session that has gone do nothing
    folder.deleteRecursively();
}
