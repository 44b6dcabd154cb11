// Damaged and decode-bomb audio files given to the three readers of outside audio (the job's loader, the Audio
// Lab's import, the mascot's analysis): no file ends the program or keeps a reader for long, each file gets one
// answer from every reader, and audio that cannot be decoded is refused, never read as silence.
#include "audio_files/CheckedAudioFile.h"
#include "tests/common/DamagedAudioFiles.h"
#include "tests/common/MadeAudioFiles.h"
#include "tests/common/ScopedTempFolder.h"
#include "tests/readers/ReaderVerdicts.h"

#include <gtest/gtest.h>

using namespace veldranix::test;
using namespace veldranix::test::readers;

namespace
{
const juce::String vorbisSetupMessage = falseHeaderMessage ("its Vorbis setup header ");
const juce::String damagedMessage = "The audio file is damaged: ";

/** Every reader gave the same answer. */
void expectOneAnswer (const Verdicts& v)
{
    EXPECT_EQ (v.lab.read, v.job.read);
    EXPECT_EQ (v.mascot.read, v.job.read);
    EXPECT_EQ (v.lab.message, v.job.message);
    EXPECT_EQ (v.mascot.message, v.job.message);
}

/** Every reader refused the file with a reason that begins with expected. */
void expectRefused (const Verdicts& v, const juce::String& expected)
{
    expectOneAnswer (v);
    EXPECT_FALSE (v.job.read);
    EXPECT_TRUE (v.job.message.startsWith (expected)) << v.job.message;
}
} // namespace

TEST (DamagedAudioReaders, OggVorbisFilesWithAChangedByteNeverEndTheProgram)
{
    // A byte changed in the setup header (every 29th of its bytes, inverted or cleared) or in the audio, the page
    // checksums made right. The decoder divides by 0 for many of the setup changes; those are refused before any
    // reader decodes, with one reason.
    ScopedTempFolder temp ("readers_ogg_");
    int refusedForTheirSetup = 0, mutants = 0;
    for (const int channels : { 2, 1 })
    {
        const auto tone =
            makeSoxTone (temp.folder.getChildFile ("tone" + juce::String (channels) + ".ogg"), 1.0, 44100, channels);
        ASSERT_NE (tone, juce::File()) << "sox could not make the file (scripts/setup installs it)";
        const auto pages = oggPages (bytesOf (tone));
        ASSERT_GE (pages.size(), 3u);

        // Page 1 holds the comment and setup headers, the pages after it the audio.
        struct Region
        {
            const char* name;
            size_t first, end;
            size_t step;
        };
        const Region regions[] = {
            { "setup", pages[1].start + pages[1].headerBytes + 64,
              pages[1].start + pages[1].headerBytes + pages[1].bodyBytes, 29 },
            { "audio", pages[2].start + pages[2].headerBytes,
              pages[2].start + pages[2].headerBytes + pages[2].bodyBytes, 97 },
        };
        for (const auto& region : regions)
            for (size_t position = region.first; position < region.end; position += region.step)
                for (const int change : { 0xff, 0x00 })
                {
                    const auto source = bytesOf (tone);
                    const auto old = static_cast<const std::uint8_t*> (source.getData())[position];
                    const int value = change == 0xff ? old ^ 0xff : 0;
                    if (value == old)
                        continue;
                    const auto name = juce::String (channels) + "-channel Ogg, " + region.name + " byte "
                                      + juce::String ((juce::int64) position) + " set to " + juce::String (value);
                    SCOPED_TRACE (name);
                    const auto file = oggWithByte (tone, position, value, temp.folder.getChildFile ("changed.ogg"));
                    const auto v = readEverywhere (name, file);
                    expectOneAnswer (v);
                    ++mutants;
                    if (! v.job.read && v.job.message.startsWith (vorbisSetupMessage) && refusedForTheirSetup++ == 0)
                        file.copyFileTo (temp.folder.getChildFile ("firstRefused.ogg"));
                }
    }
    std::printf ("[ family   ] Ogg Vorbis: %d files, %d refused for their setup header\n", mutants,
                 refusedForTheirSetup);
    EXPECT_GT (refusedForTheirSetup, 0);

    // A chained file whose second link has such a setup header: the decoder reaches it after the first link's audio.
    auto chained = bytesOf (temp.folder.getChildFile ("tone2.ogg"));
    const auto second = oggWithSerial (bytesOf (temp.folder.getChildFile ("firstRefused.ogg")), 0x5eed);
    chained.append (second.getData(), second.getSize());
    const auto v = readEverywhere ("chained Ogg whose second link's setup header is damaged",
                                   writeBytes (temp.folder.getChildFile ("chained.ogg"), chained));
    expectRefused (v, vorbisSetupMessage);
    endIfAReaderHangs();
}

TEST (DamagedAudioReaders, OggVorbisFilesThatDecodeAreStillRead)
{
    ScopedTempFolder temp ("readers_ogg_good_");
    for (const int channels : { 1, 2, 6 })
    {
        const auto tone =
            makeSoxTone (temp.folder.getChildFile ("tone" + juce::String (channels) + ".ogg"), 2.0, 48000, channels);
        ASSERT_NE (tone, juce::File());
        const auto v = readEverywhere (juce::String (channels) + "-channel Ogg", tone);
        expectOneAnswer (v);
        EXPECT_TRUE (v.job.read) << v.job.message;
        EXPECT_EQ (v.lab.frames, 96000);
    }
}

TEST (DamagedAudioReaders, FlacFilesCutBeforeTheirAudioAreRefusedByEveryReader)
{
    ScopedTempFolder temp ("readers_flac_cut_");
    const auto tone = makeSoxTone (temp.folder.getChildFile ("tone.flac"), 1.0);
    ASSERT_NE (tone, juce::File());
    const auto pictured = flacWithPicture (tone, 6000, temp.folder.getChildFile ("pictured.flac"));
    ASSERT_NE (pictured, juce::File());

    const auto whole = readEverywhere ("FLAC with a cover picture", pictured);
    expectOneAnswer (whole);
    EXPECT_TRUE (whole.job.read) << whole.job.message;

    // 42 bytes hold the STREAMINFO block; the picture block runs from 42 to about 6100.
    for (const size_t cut : { 49, 111, 181, 973, 3000, 5298, 6080 })
    {
        const auto name = "FLAC with a cover picture cut at " + juce::String ((int) cut) + " bytes";
        SCOPED_TRACE (name);
        const auto v = readEverywhere (name, firstBytes (pictured, cut, temp.folder.getChildFile ("cut.flac")));
        expectRefused (v, falseHeaderMessage ("it declares 44100 frames, but the file holds only 0"));
    }
    endIfAReaderHangs();
}

TEST (DamagedAudioReaders, FlacFilesWithDamagedFramesAreRefusedByEveryReader)
{
    // One byte inverted in the audio frames: the framework's reader would put silence where the frame was.
    ScopedTempFolder temp ("readers_flac_damaged_");
    const auto tone = makeSoxTone (temp.folder.getChildFile ("tone.flac"), 10.0);
    ASSERT_NE (tone, juce::File());
    for (const double share : { 0.1, 0.3, 0.5, 0.7, 0.95, 0.999 })
    {
        const auto name = "FLAC with a byte inverted at " + juce::String (share * 100.0) + " %";
        SCOPED_TRACE (name);
        const auto v = readEverywhere (name, withByteInverted (tone, share, temp.folder.getChildFile ("damaged.flac")));
        // A last frame whose inverted byte makes it read as running past the end of the file cannot be told from one
        // that the end cut short (flac -t cannot either): it is refused as cut short where STREAMINFO counts it. (A
        // last frame that comes whole with a checksum that fails is named as damaged.)
        expectRefused (v, share < 0.99 ? damagedMessage
                                       : falseHeaderMessage ("it declares 441000 frames, but the file holds only "));
    }
    endIfAReaderHangs();
}

TEST (DamagedAudioReaders, AFlacDamagedBeyondWhatTheMascotMeasuresIsRefusedByEveryReader)
{
    // The frames are checked as they are decoded; the mascot measures the first ten minutes and then walks the rest
    // with the same checks, so that it gives the answer of the readers that read it all.
    ScopedTempFolder temp ("readers_flac_long_damaged_");
    const auto tone = temp.folder.getChildFile ("eleven.flac");
    ASSERT_NE (makeWithTool ({ "sox", "-R", "-n", "-r", "8000", "-c", "1", "-b", "16", tone.getFullPathName(), "synth",
                               "660", "sine", "440", "vol", "0.3" },
                             tone),
               juce::File())
        << "sox could not make the file (scripts/setup installs it)";
    const auto whole = readEverywhere ("an 11 min FLAC", tone);
    expectOneAnswer (whole);
    EXPECT_TRUE (whole.job.read) << whole.job.message;
    EXPECT_EQ (whole.job.frames, 8000 * 660);

    const auto v = readEverywhere ("an 11 min FLAC with a byte inverted at 97 %",
                                   withByteInverted (tone, 0.97, temp.folder.getChildFile ("damaged.flac")));
    expectRefused (v, damagedMessage + "its audio cannot be decoded after 6");
    endIfAReaderHangs();
}

TEST (DamagedAudioReaders, DenseFilesAreOpenedAtOnceAndRefusedOnlyForWhatTheReaderHolds)
{
    // Legal FLAC files of constant frames: a few kilobytes that decode to gigabytes (the 55 KB file of 250 M frames
    // took the job 102 s and 2 GB, the 32 KB one of 8 channels the Audio Lab 271 s and 1.9 GB). They are valid
    // streams, as dense as the reference encoder's silence at its longest block, and no rule of frames a byte tells
    // them from such silence: every opening takes them at once (its walk is of their bytes, not their audio), and
    // only a reader that would hold more than the memory limit refuses them. The job and the Audio Lab are asked
    // for their opening alone (a read of 2 GB has no place here); the mascot, which measures the first 600 s a
    // block at a time, reads them.
    ScopedTempFolder temp ("readers_bomb_");
    struct Case
    {
        int channels;
        std::uint64_t frames;
        std::uint32_t paddingBytes;
    };
    const Case cases[] = {
        { 1, 603000000, 0 },                      // 136 KB, 4.8 GB as two channels of floats
        { 2, 300000000, 0 },  { 8, 70000000, 0 }, // 2.24 GB as eight channels of floats
        { 1, 250000000, 0 },                      // 55 KB, 2 GB as two channels
        { 8, 63000000, 0 },                       // 32 KB, 1.9 GB as eight channels
        { 2, 1000000, 2000 },                     // as dense as real encodings of silence
        { 1, 5000000000, 0 },                     // 1 MB, more frames than 32 bits count (31 h at 44.1 kHz)
    };
    using veldranix::audio_files::CheckedAudioFile;
    for (const auto& c : cases)
    {
        const auto name = juce::String (c.channels) + "-channel FLAC of " + juce::String ((juce::int64) c.frames)
                          + " constant frames";
        SCOPED_TRACE (name);
        const auto file =
            writeConstantFlac (temp.folder.getChildFile ("constant.flac"), c.channels, c.frames, c.paddingBytes);
        for (const auto holds : { CheckedAudioFile::Holds::twoChannels, CheckedAudioFile::Holds::everyChannel,
                                  CheckedAudioFile::Holds::blocks })
        {
            CostProbe cost;
            juce::String error;
            const auto reader = CheckedAudioFile::openReader (file, error, holds);
            EXPECT_LT (cost.seconds(), 10.0);
            if (CheckedAudioFile::fitsDecodeLimit ((std::int64_t) c.frames, c.channels, holds))
            {
                ASSERT_NE (reader, nullptr) << error;
                EXPECT_EQ (reader->lengthInSamples, (juce::int64) c.frames);
            }
            else
            {
                EXPECT_EQ (reader, nullptr);
                EXPECT_EQ (error, CheckedAudioFile::tooLongMessage);
            }
        }
        const auto mascot = within ([file] { return mascotVerdict (file); });
        EXPECT_TRUE (mascot.read) << mascot.message;
        EXPECT_DOUBLE_EQ (mascot.seconds, std::min (600.0, (double) c.frames / 44100.0));
    }
    endIfAReaderHangs();
}

TEST (DamagedAudioReaders, AiffFilesWhoseCountsLieAreRefusedAtOnceByEveryReader)
{
    ScopedTempFolder temp ("readers_aiff_");
    struct Case
    {
        const char* name;
        juce::MemoryBlock chunks;
        CommonChunk common;
        juce::String message;
    };
    const Case cases[] = {
        { "AIFF whose MARK chunk declares 65535 markers and holds 1", aiffMarkers (65535, 1), CommonChunk::first,
          falseHeaderMessage ("its \"MARK\" chunk declares 65535 markers, but its 14 bytes hold only 1.") },
        { "AIFF whose COMT chunk declares 65535 comments and holds 1", aiffComments (65535, 1), CommonChunk::first,
          falseHeaderMessage ("its \"COMT\" chunk declares 65535 comments, but its 16 bytes hold only 1.") },
        { "AIFF whose MARK chunk declares 3 markers and holds 2", aiffMarkers (3, 2), CommonChunk::first,
          falseHeaderMessage ("its \"MARK\" chunk declares 3 markers, but its 26 bytes hold only 2.") },
        { "AIFF whose sound chunk comes before its common chunk", {}, CommonChunk::afterSound,
          falseHeaderMessage ("its sound chunk comes before its common chunk.") },
        { "AIFF without a common chunk", {}, CommonChunk::none,
          falseHeaderMessage ("it has no common chunk (its channels, length and sample format).") },
        { "AIFF with 2 markers and 2 comments", [] {
              juce::MemoryBlock both (aiffMarkers (2, 2));
              both.append (aiffComments (2, 2).getData(), aiffComments (2, 2).getSize());
              return both; }(), CommonChunk::first, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto v =
            readEverywhere (c.name, writeAiffWithChunks (temp.folder.getChildFile ("counts.aiff"), c.chunks, c.common));
        expectOneAnswer (v);
        if (c.message.isEmpty())
        {
            EXPECT_TRUE (v.job.read) << v.job.message;
            EXPECT_EQ (v.lab.frames, 100);
        }
        else
        {
            EXPECT_EQ (v.job.message, c.message);
        }
    }
    endIfAReaderHangs();
}

TEST (DamagedAudioReaders, AnMp3OfOnlyATagIsRefusedBeforeTheFrameworksReaderSeesIt)
{
    // The framework's MP3 reader would decode bytes it never read (valgrind shows it); no frame header follows
    // the tag, so the file never reaches it.
    ScopedTempFolder temp ("readers_id3_");
    HeaderBytes tag;
    tag.text ("ID3").byte (4).byte (0).byte (0).byte (0).byte (0).byte (0).byte (40).zeros (40);
    const auto v = readEverywhere ("ID3v2 tag alone", tag.writeTo (temp.folder.getChildFile ("tag.mp3")));
    expectRefused (v, noAudioMessage());
}
