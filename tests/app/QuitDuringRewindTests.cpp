// A quit while a rewind file is being copied or written: the quit is put off (the messages go on) until the file is
// written, and when it goes on the file is whole in its place, holding the audio that was asked for, with nothing
// beside it.
#include <gtest/gtest.h>

#include "app/VeldranixStandaloneApp.h"
#include "metering/AudioHistoryBuffer.h"
#include "tests/common/PumpUntil.h"
#include "tests/common/ScopedTempFolder.h"

#include <atomic>
#include <cmath>
#include <optional>

namespace
{
/** The sample the ring was fed at a frame: a 440 Hz sine at half scale, the right channel a quarter turn later. */
float fed (int channel, std::int64_t frame)
{
    const auto phase = 2.0 * juce::MathConstants<double>::pi * 440.0 * (double) frame / 48000.0;
    return 0.5f * (float) std::sin (phase + (channel == 1 ? juce::MathConstants<double>::halfPi : 0.0));
}
} // namespace

TEST (QuitDuringRewind, TheQuitWaitsForTheFileBeingWrittenAndFindsItWhole)
{
    using veldranix::VeldranixStandaloneApp;
    veldranix::test::ScopedTempFolder temp ("veldranix_quit_rewind_");

    // Nothing being written: the quit goes on at once.
    {
        AudioHistoryBuffer idle;
        int waits = 0;
        EXPECT_FALSE (VeldranixStandaloneApp::putOffQuitForRewind (idle, waits, [] {}));
    }

    // The save is slow in either of its parts, and the quit comes meanwhile: a slow disk (the writer starts a moment
    // after the save was asked for), or a busy machine (the copy of the ring is held after its first second).
    for (const bool slowCopy : { false, true })
    {
        SCOPED_TRACE (slowCopy ? "slow copy" : "slow disk");
        const auto folder = temp.folder.getChildFile (slowCopy ? "copy" : "disk");
        ASSERT_TRUE (folder.createDirectory());
        std::atomic<bool> writing { false };
        AudioHistoryBuffer rewind (
            [&writing, slowCopy] (std::shared_ptr<juce::AudioBuffer<float>> copy, const juce::File& file, double rate)
            {
            writing = true;
            if (! slowCopy)
                juce::Thread::sleep (400);
            return AudioHistoryBuffer::writeWavFile (std::move (copy), file, rate);
        });
        std::atomic<bool> copying { false };
        if (slowCopy)
            rewind.onCopyStep = [&copying] (int copied, int)
            {
                copying = true;
                if (copied == 48000)
                    juce::Thread::sleep (400);
            };
        rewind.prepare (48000.0);
        const std::int64_t fedFrames = 30 * 48000 + 123;
        {
            std::vector<float> left (4096), right (4096);
            for (std::int64_t start = 0; start < fedFrames; start += 4096)
            {
                const auto n = (int) std::min<std::int64_t> (4096, fedFrames - start);
                for (int i = 0; i < n; ++i)
                {
                    left[(size_t) i] = fed (0, start + i);
                    right[(size_t) i] = fed (1, start + i);
                }
                rewind.push (left.data(), right.data(), n);
            }
        }

        const auto target = folder.getChildFile ("Rewind.wav");
        std::optional<AudioHistoryBuffer::SaveResult> saved;
        ASSERT_TRUE (
            rewind.saveLastSeconds (20, target, [&saved] (const AudioHistoryBuffer::SaveResult& r) { saved = r; }));

        // The quit, as the program asks it again while it is put off; when it goes on, what it finds is noted.
        int waits = 0, asked = 0;
        std::optional<double> wentOnAt;
        juce::int64 sizeWhenWentOn = -1;
        juce::StringArray filesWhenWentOn;
        std::function<void()> quit = [&]
        {
            ++asked;
            if (VeldranixStandaloneApp::putOffQuitForRewind (rewind, waits, quit))
                return;
            wentOnAt = juce::Time::getMillisecondCounterHiRes();
            sizeWhenWentOn = target.getSize();
            // (Hidden working files included.)
            for (const auto& entry :
                 juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
                filesWhenWentOn.add (entry.getFile().getFileName());
        };
        const auto quitAsked = juce::Time::getMillisecondCounterHiRes();
        quit();
        EXPECT_FALSE (wentOnAt.has_value()) << "the quit went on while the rewind file was being written";

        ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return wentOnAt.has_value(); },
                                                 VeldranixStandaloneApp::rewindWaitMs + 5000))
            << "the quit never went on";
        EXPECT_TRUE (writing.load());
        EXPECT_EQ (copying.load(), slowCopy);
        EXPECT_GT (asked, 1);
        EXPECT_LT (*wentOnAt - quitAsked, (double) VeldranixStandaloneApp::rewindWaitMs);
        std::cout << "Quit put off for the rewind file: " << juce::roundToInt (*wentOnAt - quitAsked) << " ms, "
                  << asked << " asks" << std::endl;

        // When the quit went on, the file was in place and whole, alone in its folder (no working file beside it).
        EXPECT_EQ (filesWhenWentOn, juce::StringArray ("Rewind.wav"));
        EXPECT_EQ (sizeWhenWentOn, target.getSize());
        std::unique_ptr<juce::AudioFormatReader> reader (
            juce::WavAudioFormat().createReaderFor (target.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->bitsPerSample, 24u);
        EXPECT_EQ (reader->sampleRate, 48000.0);
        ASSERT_EQ (reader->lengthInSamples, (juce::int64) 20 * 48000);
        // The newest 20 s, in time order: its samples are the sine fed at those frames (24-bit steps).
        juce::AudioBuffer<float> read (2, (int) reader->lengthInSamples);
        ASSERT_TRUE (reader->read (&read, 0, read.getNumSamples(), 0, true, true));
        const auto first = fedFrames - read.getNumSamples();
        float worst = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < read.getNumSamples(); i += 97)
                worst = std::max (worst, std::abs (read.getSample (ch, i) - fed (ch, first + i)));
        EXPECT_LT (worst, 1.0e-6f);

        veldranix::test::pumpUntil ([&] { return saved.has_value(); }, 2000);
        ASSERT_TRUE (saved.has_value());
        EXPECT_TRUE (saved->written) << saved->error;
        EXPECT_EQ (waits, 0) << "the count of waits starts again for a later quit";
    }
}
