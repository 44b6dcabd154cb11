// The 2 GiB limit on decoded audio counts what each reader holds: the job two channels of the whole length, the
// Audio Lab every channel of it, the mascot a block at a time (it measures at most the first 600 s and 64
// channels). Long WAV files (sparse: their silence takes no disk) given to the three readers of outside audio.
#include "audio_files/CheckedAudioFile.h"
#include "tests/common/DamagedAudioFiles.h"
#include "tests/common/HostileAudioFiles.h"
#include "tests/common/ScopedTempFolder.h"
#include "tests/readers/ReaderVerdicts.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace veldranix::test;
using namespace veldranix::test::readers;
using Holds = veldranix::audio_files::CheckedAudioFile::Holds;

namespace
{
const juce::String tooLongMessage = veldranix::audio_files::CheckedAudioFile::tooLongMessage;

/** A 16-bit WAV of frames frames of silence of the given channels, its audio a hole in the file (no disk taken). */
juce::File writeLongSilentWav (const juce::File& file, int channels, int rate, std::int64_t frames)
{
    const auto dataBytes = (std::uint32_t) (frames * channels * 2);
    HeaderBytes h;
    h.text ("RIFF").le32 (36 + dataBytes).text ("WAVE");
    h.text ("fmt ")
        .le32 (16)
        .le16 (1)
        .le16 ((std::uint32_t) channels)
        .le32 ((std::uint32_t) rate)
        .le32 ((std::uint32_t) (rate * channels * 2))
        .le16 ((std::uint32_t) channels * 2)
        .le16 (16);
    h.text ("data").le32 (dataBytes);
    h.writeTo (file);
    if (::truncate (file.getFullPathName().toRawUTF8(), (off_t) (44 + (std::int64_t) dataBytes)) != 0)
        return {};
    return file;
}

bool opens (const juce::File& file, Holds holds)
{
    juce::String error;
    return veldranix::audio_files::CheckedAudioFile::openReader (file, error, holds) != nullptr;
}
} // namespace

TEST (DecodeLimit, CountsWhatEachReaderHolds)
{
    // Each was refused by the mascot ("Audio file is too long"), and the 72-channel file by the job too, though
    // neither holds 2 GiB of it.
    ScopedTempFolder temp ("readers_limit_");
    struct Case
    {
        const char* name;
        int channels;
        std::int64_t frames;
        juce::int64 jobFrames; // 0: refused as too long; -1: not decoded here (only its opening is asked)
        double mascotSeconds;
    };
    const Case cases[] = {
        { "2 h 05 min stereo WAV at 48 kHz (2.9 GB as two channels)", 2, 48000LL * 7500, 0, 600.0 },
        { "3 min 72-channel WAV at 48 kHz (2.5 GB as 72 channels, 66 MB as two)", 72, 48000LL * 180, 48000LL * 180,
          180.0 },
        { "35 min 6-channel WAV at 48 kHz (2.4 GB as 6 channels, 806 MB as two)", 6, 48000LL * 2100, -1, 600.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = writeLongSilentWav (temp.folder.getChildFile ("long.wav"), c.channels, 48000, c.frames);
        ASSERT_NE (file, juce::File()) << "the file could not be made";

        Verdicts v;
        if (c.jobFrames >= 0)
            v.job = within ([file] { return jobVerdict (file); });
        v.lab = within ([file] { return labVerdict (file); });
        v.mascot = within ([file] { return mascotVerdict (file); });
        v.mascot.frames = (juce::int64) std::llround (v.mascot.seconds * 48000.0);
        std::printf ("[ verdict  ] %s: job %s, Audio Lab %s, mascot %s\n", c.name,
                     c.jobFrames < 0 ? "not decoded" : describe (v.job).toRawUTF8(), describe (v.lab).toRawUTF8(),
                     describe (v.mascot).toRawUTF8());

        if (c.jobFrames > 0)
        {
            EXPECT_TRUE (v.job.read) << v.job.message;
            EXPECT_EQ (v.job.frames, c.jobFrames);
        }
        else if (c.jobFrames == 0)
        {
            EXPECT_EQ (v.job.message, tooLongMessage);
        }
        else
        {
            EXPECT_TRUE (opens (file, Holds::twoChannels));
        }
        EXPECT_EQ (v.lab.message, tooLongMessage);
        EXPECT_TRUE (v.mascot.read) << v.mascot.message;
        EXPECT_DOUBLE_EQ (v.mascot.seconds, c.mascotSeconds);
    }
    endIfAReaderHangs();
}

TEST (DecodeLimit, TheLimitLiesAt2GiBOfWhatTheReaderHolds)
{
    // Only the answer before decoding is asked here: whether the file passes the limit.
    ScopedTempFolder temp ("readers_limit_edge_");
    constexpr std::int64_t stereoFrames = 268435456; // 2 GiB as two channels of floats
    struct Case
    {
        const char* name;
        int channels;
        std::int64_t frames;
        bool twoChannels, everyChannel;
    };
    const Case cases[] = {
        { "stereo, exactly 2 GiB", 2, stereoFrames, true, true },
        { "stereo, a frame more", 2, stereoFrames + 1, false, false },
        { "mono, 2 GiB as two channels", 1, stereoFrames, true, true },
        { "mono, a frame more than 2 GiB as two channels, 1 GiB as one", 1, stereoFrames + 1, false, true },
        { "6 channels, 1.5 GiB as 6", 6, 67108864, true, true },
        { "6 channels, 3 GiB as 6, 1 GiB as two", 6, 134217728, true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = writeLongSilentWav (temp.folder.getChildFile ("edge.wav"), c.channels, 48000, c.frames);
        ASSERT_NE (file, juce::File()) << "the file could not be made";
        EXPECT_EQ (opens (file, Holds::twoChannels), c.twoChannels);
        EXPECT_EQ (opens (file, Holds::everyChannel), c.everyChannel);
        EXPECT_TRUE (opens (file, Holds::blocks));
    }
}
