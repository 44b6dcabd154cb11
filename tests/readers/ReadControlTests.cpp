// An opening that walks a file before it is read answers its caller's stop request and tells how far it has come; a
// long FLAC file is opened from its first and last frames and its frames are checked as they are decoded.
#include "audio_doctor/engine/AudioFileIO.h"
#include "audio_files/CheckedAudioFile.h"
#include "tests/common/DamagedAudioFiles.h"
#include "tests/common/MadeAudioFiles.h"
#include "tests/common/ScopedTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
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

TEST (ReadControl, ALongFlacOpensWithoutAWalkAndIsCheckedAsItIsDecoded)
{
    ScopedTempFolder temp ("readers_control_decode_");
    const auto file = makeLongFlac (temp.folder);
    ASSERT_NE (file, juce::File()) << "sox or flac could not make the file (scripts/setup installs them)";

    // One byte inverted nine minutes in: every checksum before it holds.
    const auto damaged = withByteInverted (file, 0.9, temp.folder.getChildFile ("damaged.flac"));
    ASSERT_NE (damaged, juce::File());

    for (const auto& f : { file, damaged })
    {
        SCOPED_TRACE (f.getFileName());
        // The opening finds the first and last frames: it asks its stop request for the few stretches it reads, not
        // for the 1,700 of a walk over the ten minutes, and its progress ends at 1.
        std::atomic<float> progress { 0.0f };
        int questions = 0;
        ReadControl control { [&questions] { return ++questions < 0; }, &progress };
        juce::String error;
        const auto reader =
            CheckedAudioFile::openReader (file == f ? file : damaged, error, CheckedAudioFile::Holds::blocks, control);
        ASSERT_NE (reader, nullptr) << error;
        EXPECT_EQ (reader->lengthInSamples, 48000LL * 600);
        EXPECT_EQ (progress.load(), 1.0f);
        EXPECT_LT (questions, 100) << "the opening walked the frames";

        // Read as the job reads, a block at a time: the damaged file's reads go well up to the damaged frame, and
        // from there every read fails with the reason.
        juce::AudioBuffer<float> block (2, 1 << 16);
        juce::int64 failedAt = -1;
        for (juce::int64 position = 0; position < reader->lengthInSamples; position += block.getNumSamples())
        {
            const auto count = (int) std::min<juce::int64> (block.getNumSamples(), reader->lengthInSamples - position);
            if (! reader->read (&block, 0, count, position, true, true))
            {
                failedAt = position;
                break;
            }
        }
        if (f == file)
        {
            EXPECT_EQ (failedAt, -1) << CheckedAudioFile::whyNotRead (*reader);
            continue;
        }
        ASSERT_GE (failedAt, 0) << "the damaged frame was read";
        const auto seconds = (double) failedAt / 48000.0;
        EXPECT_NEAR (seconds, 540.0, 3.0);
        const auto why = CheckedAudioFile::whyNotRead (*reader);
        EXPECT_TRUE (why.startsWith ("The audio file is damaged: its audio cannot be decoded after 5")) << why;
        EXPECT_FALSE (reader->read (&block, 0, 1000, failedAt, true, true));
        EXPECT_FALSE (reader->read (&block, 0, 1000, 0, true, true)) << "a later read went on as if nothing were wrong";
        EXPECT_EQ (CheckedAudioFile::whyNotRead (*reader), why);
    }
}

TEST (ReadControl, AStopRequestEndsTheFrameWalkOfALongFlacWhoseHeaderDeclaresMoreThanItsFrames)
{
    // A header that declares more frames than the frames hold: every frame is walked, so that a file cut short is
    // told from one whose frames are out of place. That walk answers the stop request.
    ScopedTempFolder temp ("readers_control_");
    const auto whole = makeLongFlac (temp.folder);
    ASSERT_NE (whole, juce::File()) << "sox or flac could not make the file (scripts/setup installs them)";
    auto bytes = bytesOf (whole);
    setFlacTotal (bytes, 2 * 48000ULL * 600);
    const auto file = writeBytes (temp.folder.getChildFile ("twice.flac"), bytes);

    // Unstopped, the walk runs to the end of the file, its progress with it, and names the cut.
    {
        std::atomic<float> progress { 0.0f };
        int questions = 0;
        ReadControl control { [&questions] { return ++questions < 0; }, &progress };
        const auto started = std::chrono::steady_clock::now();
        juce::String error;
        const auto reader = CheckedAudioFile::openReader (file, error, CheckedAudioFile::Holds::blocks, control);
        const auto took = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
        EXPECT_EQ (reader, nullptr);
        EXPECT_EQ (error, "The audio file's header is damaged or false: it declares 57600000 frames, but the file "
                          "holds only 28800000; it may have been cut short.");
        EXPECT_GT (progress.load(), 0.999f);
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
    // Once the walk has shown progress, its question waits for the other thread's answer, so that a busy machine
    // cannot let the walk end before the request is made.
    ReadControl control { [&stop, &progress]
                          {
        while (progress.load() > 0.0f && ! stop.load())
            std::this_thread::yield();
        return stop.load();
                         },
                          &progress };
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

    // The Audio Doctor's load shows the walk on its progress bar (the opening is the first eighth of a load) and its
    // Cancel ends the walk there: the load never reaches the reading.
    veldranix::audio_doctor::TaskProgress task;
    std::atomic<bool> loadEnded { false };
    std::thread canceller (
        [&task, &loadEnded]
        {
        while (task.get() <= 0.0f && ! loadEnded.load())
            std::this_thread::yield();
        task.cancel();
    });
    veldranix::audio_doctor::Asset asset;
    juce::String loadError;
    const auto loaded = veldranix::audio_doctor::loadAudioFileAsset (file, asset, loadError,
                                                                     veldranix::audio_doctor::ProgressSpan (&task));
    loadEnded = true;
    canceller.join();
    EXPECT_FALSE (loaded);
    EXPECT_EQ (loadError, veldranix::audio_doctor::loadCancelledMessage);
    EXPECT_LT (task.get(), 0.125f) << "the load went on past its opening";
}

namespace
{
/** The stream's file after emptyTags empty ID3v2 tags (ten bytes each) one after another, as a hostile sender stacks
    them: a file that begins with a hundred megabytes of tags. */
juce::File afterStackedTags (const juce::File& stream, std::int64_t emptyTags, const juce::File& file)
{
    file.deleteFile();
    {
        juce::FileOutputStream out (file);
        if (! out.openedOk())
            return {};
        constexpr std::int64_t tagsABlock = 1 << 16;
        juce::MemoryBlock block ((size_t) tagsABlock * 10, true);
        for (std::int64_t i = 0; i < tagsABlock; ++i)
            std::memcpy (static_cast<char*> (block.getData()) + i * 10, "ID3\x04\x00\x00\x00\x00\x00\x00", 10);
        for (std::int64_t written = 0; written < emptyTags; written += tagsABlock)
            out.write (block.getData(), (size_t) std::min (tagsABlock, emptyTags - written) * 10);
        const auto bytes = bytesOf (stream);
        out.write (bytes.getData(), bytes.getSize());
    }
    return file;
}
} // namespace

TEST (ReadControl, AStreamBehindAHundredMegabytesOfStackedTagsOpensAsItselfAndAStopEndsTheTagWalk)
{
    // The tags were walked a ten-byte read at a time, asking no stop (18-25 s, no stop ended it), by one of three
    // walks. One walk now reads them in blocks, shows its progress and asks the stop request.
    ScopedTempFolder temp ("readers_control_tags_");
    for (const auto* name : { "tone.mp3", "tone.ogg", "tone.flac" })
    {
        SCOPED_TRACE (name);
        const auto tone = makeSoxTone (temp.folder.getChildFile (name), 2.0);
        ASSERT_NE (tone, juce::File()) << "sox could not make the file (scripts/setup installs it)";
        juce::String error;
        const auto plain = CheckedAudioFile::openReader (tone, error, CheckedAudioFile::Holds::blocks);
        ASSERT_NE (plain, nullptr) << error;

        const auto tagged =
            afterStackedTags (tone, 10 * 1000 * 1000, temp.folder.getChildFile (juce::String ("tagged-") + name));
        ASSERT_NE (tagged, juce::File());

        // Unstopped: read as the stream itself, the progress at 1, the stop asked at least once a megabyte.
        {
            std::atomic<float> progress { 0.0f };
            int questions = 0;
            ReadControl control { [&questions] { return ++questions < 0; }, &progress };
            const auto started = std::chrono::steady_clock::now();
            const auto reader = CheckedAudioFile::openReader (tagged, error, CheckedAudioFile::Holds::blocks, control);
            const auto took = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
            ASSERT_NE (reader, nullptr) << error;
            EXPECT_EQ (reader->lengthInSamples, plain->lengthInSamples);
            EXPECT_EQ (reader->numChannels, plain->numChannels);
            EXPECT_EQ (progress.load(), 1.0f);
            EXPECT_GE (questions, 100) << "the walk over 100 MB asked its stop less than once a megabyte";
            std::printf ("[ tags     ] %s: opened in %.3f s, the stop asked %d times\n", name, took, questions);
        }

        // Another thread requests the stop once the walk shows progress: the opening ends there.
        std::atomic<float> progress { 0.0f };
        std::atomic<bool> stop { false }, openingEnded { false };
        std::chrono::steady_clock::time_point requested;
        std::thread requester (
            [&]
            {
            while (progress.load() <= 0.0f && ! openingEnded.load())
                std::this_thread::yield();
            requested = std::chrono::steady_clock::now();
            stop = true;
        });
        ReadControl control { [&stop, &progress]
                              {
            while (progress.load() > 0.0f && ! stop.load())
                std::this_thread::yield();
            return stop.load();
                             },
                              &progress };
        const auto reader = CheckedAudioFile::openReader (tagged, error, CheckedAudioFile::Holds::blocks, control);
        const auto ended = std::chrono::steady_clock::now();
        const auto progressAtEnd = progress.load();
        openingEnded = true;
        requester.join();
        EXPECT_EQ (reader, nullptr);
        EXPECT_EQ (error, CheckedAudioFile::stoppedMessage);
        EXPECT_LT (progressAtEnd, 1.0f);
        std::printf ("[ tags     ] %s: the opening ended %.1f ms after the stop request, at %.4f of the file\n", name,
                     std::chrono::duration<double, std::milli> (ended - requested).count(), (double) progressAtEnd);
        tagged.deleteFile();
    }
}
