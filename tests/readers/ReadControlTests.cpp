// An opening that walks a long file before it is read (the frames of a FLAC file) answers its caller's stop request
// and tells how far it has come.
#include "audio_files/CheckedAudioFile.h"
#include "tests/common/MadeAudioFiles.h"
#include "tests/common/ScopedTempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

using namespace veldranix::test;
using veldranix::audio_files::CheckedAudioFile;
using veldranix::audio_files::ReadControl;

namespace
{
/** Ten minutes of stereo noise at 48 kHz written by sox and encoded by flac (about 110 MB): its frame walk takes far
    longer than 100 ms. */
juce::File makeLongFlac (const juce::File& folder)
{
    const auto wav = folder.getChildFile ("long.wav"), flac = folder.getChildFile ("long.flac");
    if (makeWithTool ({ "sox", "-R", "-n", "-r", "48000", "-c", "2", "-b", "16", wav.getFullPathName(), "synth", "600",
                        "whitenoise", "vol", "0.5" },
                      wav)
        == juce::File())
        return {};
    const auto made =
        makeWithTool ({ "flac", "-s", "-0", "-f", wav.getFullPathName(), "-o", flac.getFullPathName() }, flac);
    wav.deleteFile();
    return made;
}
} // namespace

TEST (ReadControl, AStopRequestedBeforeTheOpeningEndsTheWalkOfEveryFormat)
{
    ScopedTempFolder temp ("readers_control_kinds_");
    for (const auto* name : { "tone.wav", "tone.aiff", "tone.flac", "tone.ogg", "tone.mp3" })
    {
        SCOPED_TRACE (name);
        const auto file = makeSoxTone (temp.folder.getChildFile (name), 2.0);
        ASSERT_NE (file, juce::File()) << "sox could not make the file (scripts/setup installs it)";
        juce::String error;
        EXPECT_EQ (CheckedAudioFile::openReader (file, error, CheckedAudioFile::Holds::blocks, { [] { return true; } }),
                   nullptr);
        EXPECT_EQ (error, CheckedAudioFile::stoppedMessage);
        EXPECT_NE (
            CheckedAudioFile::openReader (file, error, CheckedAudioFile::Holds::blocks, { [] { return false; } }),
            nullptr)
            << error;
    }
}

TEST (ReadControl, AStopRequestEndsTheFrameWalkOfALongFlac)
{
    ScopedTempFolder temp ("readers_control_");
    const auto file = makeLongFlac (temp.folder);
    ASSERT_NE (file, juce::File()) << "sox or flac could not make the file (scripts/setup installs them)";

    // Unstopped, the whole file opens, and its progress ends at 1.
    {
        std::atomic<float> progress { 0.0f };
        int questions = 0;
        ReadControl control { [&questions] { return ++questions < 0; }, &progress };
        const auto started = std::chrono::steady_clock::now();
        juce::String error;
        const auto reader = CheckedAudioFile::openReader (file, error, CheckedAudioFile::Holds::blocks, control);
        const auto took = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
        ASSERT_NE (reader, nullptr) << error;
        EXPECT_EQ (reader->lengthInSamples, 48000LL * 600);
        EXPECT_EQ (progress.load(), 1.0f);
        std::printf ("[ walk     ] the whole opening took %.3f s and asked the stop request %d times\n", took,
                     questions);
        EXPECT_GT (questions, 10);
    }

    // Another thread requests the stop once the walk has begun: the opening ends there with the stopped message.
    std::atomic<float> progress { 0.0f };
    std::atomic<bool> stop { false };
    std::atomic<float> progressAtRequest { -1.0f };
    std::thread requester (
        [&]
        {
        while (progress.load() <= 0.0f)
            std::this_thread::yield();
        progressAtRequest = progress.load();
        stop = true;
    });
    ReadControl control { [&stop] { return stop.load(); }, &progress };
    juce::String error;
    const auto reader = CheckedAudioFile::openReader (file, error, CheckedAudioFile::Holds::blocks, control);
    const auto progressAtEnd = progress.load();
    requester.join();

    EXPECT_EQ (reader, nullptr);
    EXPECT_EQ (error, CheckedAudioFile::stoppedMessage);
    EXPECT_GT (progressAtRequest.load(), 0.0f) << "no progress was shown before the stop";
    EXPECT_LT (progressAtEnd, 1.0f);
    std::printf ("[ walk     ] stop requested at %.4f of the walk, ended at %.4f\n", (double) progressAtRequest.load(),
                 (double) progressAtEnd);
}
