// Files as real writers make them, given to the three readers of outside audio (the job's loader, the Audio
// Lab's import and the mascot's analysis): WAV and RF64 files written to a pipe, whose writers could not give
// their length; MP3 files whose header frame counts a frame or two more than follow; audio under another
// format's name; and one length for every MP3, its encoder's delay and padding left out by every reader.
#include "tests/common/HostileAudioFiles.h"
#include "tests/common/MadeAudioFiles.h"
#include "tests/common/ScopedTempFolder.h"
#include "tests/readers/ReaderVerdicts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

using namespace veldranix::test;
using namespace veldranix::test::readers;

namespace
{
/** What a tool writes to its standard output, caught by a pipe into the file (so that the tool cannot seek
    back into what it wrote), or the empty path when it cannot. */
juce::File writtenToPipe (const juce::String& command, const juce::File& file)
{
    return makeWithTool ({ "sh", "-c", command + " | cat > '" + file.getFullPathName() + "'" }, file);
}

juce::File ffmpegToPipe (const juce::File& file, const juce::String& options)
{
    return writtenToPipe ("ffmpeg -v error -f lavfi -i sine=frequency=440:sample_rate=44100:duration=1 -ac 2 " + options
                              + " -f wav pipe:",
                          file);
}

juce::File soxToPipe (const juce::File& file, const juce::String& options)
{
    // With no input file sox does not know the length it will write.
    return writtenToPipe ("sox -n " + options + " -t wav - synth 1 sine 440", file);
}

/** Where a RIFF file's "data" chunk's audio starts, or -1. */
std::int64_t audioStartOf (const juce::MemoryBlock& bytes)
{
    const auto* d = static_cast<const std::uint8_t*> (bytes.getData());
    for (size_t position = 12; position + 8 <= bytes.getSize();)
    {
        const auto size = juce::ByteOrder::littleEndianInt (d + position + 4);
        if (std::memcmp (d + position, "data", 4) == 0)
            return (std::int64_t) position + 8;
        if (std::memcmp (d + position, "ds64", 4) != 0 && std::memcmp (d + position, "fmt ", 4) != 0
            && std::memcmp (d + position, "LIST", 4) != 0 && std::memcmp (d + position, "JUNK", 4) != 0
            && std::memcmp (d + position, "fact", 4) != 0)
            return -1;
        position += 8 + size + (size & 1);
    }
    return -1;
}

/** The file's bytes with four at position set to value (little-endian), written as name. */
juce::File withLittleEndian32 (const juce::File& source, std::int64_t position, std::uint32_t value,
                               const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (source == juce::File() || ! source.loadFileAsData (bytes) || position < 0
        || (size_t) position + 4 > bytes.getSize())
        return {};
    auto* d = static_cast<std::uint8_t*> (bytes.getData()) + position;
    for (int i = 0; i < 4; ++i)
        d[i] = (std::uint8_t) (value >> (8 * i));
    return file.replaceWithData (bytes.getData(), bytes.getSize()) ? file : juce::File();
}

/** lame's file with its header frame's count of frames raised by extra, and the file cut by cutBytes. */
juce::File withMp3Count (const juce::File& source, int extra, size_t cutBytes, const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (source == juce::File() || ! source.loadFileAsData (bytes))
        return {};
    auto* d = static_cast<std::uint8_t*> (bytes.getData());
    for (size_t i = 0; i + 12 <= bytes.getSize(); ++i)
        if (std::memcmp (d + i, "Xing", 4) == 0 || std::memcmp (d + i, "Info", 4) == 0)
        {
            const auto frames = juce::ByteOrder::bigEndianInt (d + i + 8) + (std::uint32_t) extra;
            for (int b = 0; b < 4; ++b)
                d[i + 8 + (size_t) b] = (std::uint8_t) (frames >> (24 - 8 * b));
            break;
        }
    return file.replaceWithData (bytes.getData(), bytes.getSize() - cutBytes) ? file : juce::File();
}

/** The frames of the header frame's count of a lame file. */
juce::int64 mp3CountOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    const auto* d = static_cast<const std::uint8_t*> (bytes.getData());
    for (size_t i = 0; i + 12 <= bytes.getSize(); ++i)
        if (std::memcmp (d + i, "Xing", 4) == 0 || std::memcmp (d + i, "Info", 4) == 0)
            return juce::ByteOrder::bigEndianInt (d + i + 8);
    return -1;
}

juce::File lameTone (const juce::File& folder, const juce::String& name, int rate = 44100, int channels = 2,
                     const juce::StringArray& options = {})
{
    const auto wav = makeSoxTone (folder.getChildFile (name + ".wav"), 1.0, rate, channels);
    return wav == juce::File() ? juce::File() : makeLameMp3 (wav, folder.getChildFile (name), options);
}

/** A file every reader reads, with how many frames. */
struct ReadCase
{
    juce::String name;
    std::function<juce::File (const juce::File& folder)> make; // the empty path when the tool cannot make it
    juce::int64 frames;
    bool audioAtTheEnd = true; // false where the file holds silence
};

/** Every reader reads the file, all of them the same frames, those expected; its last frames are audio where
    the file's are. */
void expectReadAlike (const ReadCase& c, const juce::File& file)
{
    const auto v = readEverywhere (c.name, file);
    ASSERT_TRUE (v.job.read) << v.job.message;
    ASSERT_TRUE (v.lab.read) << v.lab.message;
    ASSERT_TRUE (v.mascot.read) << v.mascot.message;
    EXPECT_EQ (v.job.frames, c.frames);
    EXPECT_EQ (v.lab.frames, c.frames);
    EXPECT_EQ (v.mascot.frames, c.frames);
    EXPECT_EQ (v.job.rate, v.lab.rate);
    if (c.audioAtTheEnd)
    {
        EXPECT_GT (v.lab.lastMagnitude, 0.01f) << "the last frames read are silence";
    }
}

void runReadCases (const juce::String& folderName, const std::vector<ReadCase>& cases)
{
    forEachMadeFile<ReadCase> (folderName, cases, expectReadAlike);
}

/** A file of the tone that a writer cut short after whole frames plus a part of one, as a pipe closed early
    leaves it: the whole frames are read. */
juce::File cutInsideAFrame (const juce::File& source, const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (source == juce::File() || ! source.loadFileAsData (bytes))
        return {};
    const auto start = audioStartOf (bytes);
    file.replaceWithData (bytes.getData(), (size_t) start + 20000 * 4 + 3);
    return file;
}

using Maker = std::function<juce::File (const juce::File& folder)>;

Maker byFfmpeg (const char* name, const char* options)
{
    return [name, options] (const juce::File& folder) { return ffmpegToPipe (folder.getChildFile (name), options); };
}

Maker bySox (const char* name, const char* options)
{
    return [name, options] (const juce::File& folder) { return soxToPipe (folder.getChildFile (name), options); };
}

Maker cutByFfmpeg (const char* name, const char* options)
{
    return [name, options] (const juce::File& folder)
    { return cutInsideAFrame (ffmpegToPipe (folder.getChildFile ("whole.wav"), options), folder.getChildFile (name)); };
}

Maker rf64WithZero (const char* name, Ds64Field field)
{
    return [name, field] (const juce::File& folder) { return writeRf64 (folder.getChildFile (name), field, 0); };
}

Maker byLame (const char* name, int rate = 44100, int channels = 2, juce::StringArray options = {})
{
    return [name, rate, channels, options] (const juce::File& folder)
    { return lameTone (folder, name, rate, channels, options); };
}

/** lame's file with its header frame's count raised by extra. */
Maker countRaised (Maker lame, int extra)
{
    return [lame, extra] (const juce::File& folder)
    { return withMp3Count (lame (folder), extra, 0, folder.getChildFile ("raised.mp3")); };
}

Maker xingOverThreeFrames (const char* name, std::uint32_t claimed)
{
    return [name, claimed] (const juce::File& folder) { return writeMp3Xing (folder.getChildFile (name), claimed); };
}

/** A tone that sox writes as made (the format of its extension, of the given bits), copied under name. */
Maker renamed (const char* made, const char* name, int bits)
{
    return [made, name, bits] (const juce::File& folder)
    {
        const auto source = folder.getChildFile (made);
        const auto tone = makeWithTool ({ "sox", "-n", "-r", "44100", "-c", "2", "-b", juce::String (bits),
                                          source.getFullPathName(), "synth", "1", "sine", "440" },
                                        source);
        const auto file = folder.getChildFile (name);
        return tone != juce::File() && tone.copyFileTo (file) ? file : juce::File();
        };
}
/** The FLAC tone with an ID3v2 tag (a title) put before it, as some taggers do. */
Maker flacAfterId3 (const char* name)
{
    return [name] (const juce::File& folder)
    {
        const auto flac = renamed ("tone.flac", "plain.flac", 16) (folder);
        juce::MemoryBlock bytes;
        if (flac == juce::File() || ! flac.loadFileAsData (bytes))
            return juce::File();
        HeaderBytes tagged;
        tagged.text ("ID3").byte (4).byte (0).byte (0).be32 (16); // version 2.4, no flags, a 16-byte body
        tagged.text ("TIT2").be32 (6).byte (0).byte (0).byte (3).text ("take").byte (0);
        tagged.out.write (bytes.getData(), bytes.getSize());
        return tagged.writeTo (folder.getChildFile (name));
        };
}
} // namespace

TEST (StreamedFiles, WavAndRf64WrittenToAPipeAreReadToTheirEndByEveryReader)
{
    const std::vector<ReadCase> cases {
        { "WAV written by ffmpeg to a pipe (RIFF and data sizes 0xFFFFFFFF)", byFfmpeg ("ff16.wav", "-c:a pcm_s16le"),
          44100 },
        { "24-bit WAV written by ffmpeg to a pipe", byFfmpeg ("ff24.wav", "-c:a pcm_s24le"), 44100 },
        { "32-bit float WAV written by ffmpeg to a pipe", byFfmpeg ("fff32.wav", "-c:a pcm_f32le"), 44100 },
        { "WAV with a JUNK chunk for a later ds64, written by ffmpeg to a pipe",
          byFfmpeg ("ffjunk.wav", "-c:a pcm_s16le -rf64 auto"), 44100 },
        { "RF64 written by ffmpeg to a pipe (ds64 sizes 0)", byFfmpeg ("ff.rf64.wav", "-c:a pcm_s16le -rf64 always"),
          44100 },
        { "WAV written by sox to a pipe (data size 0x7FFFF000)", bySox ("sox16.wav", "-r 44100 -c 2 -b 16"), 44100 },
        { "24-bit mono WAV (extensible, fact chunk) written by sox to a pipe (data size 0x7FFFEFFF)",
          bySox ("sox24.wav", "-r 44100 -c 1 -b 24"), 44100 },
        { "six-channel 24-bit WAV written by sox to a pipe (data size 0x7FFFEFF6)",
          bySox ("sox6.wav", "-r 44100 -c 6 -b 24"), 44100 },
        { "WAV written by ffmpeg to a pipe that closed inside a frame (whole frames are read)",
          cutByFfmpeg ("cut.wav", "-c:a pcm_s16le"), 20000 },
        { "RF64 written by ffmpeg to a pipe that closed inside a frame",
          cutByFfmpeg ("cut.rf64.wav", "-c:a pcm_s16le -rf64 always"), 20000 },
        { "RF64 whose ds64 RIFF size alone is 0", rf64WithZero ("riff0.wav", Ds64Field::riffSize), 16, false },
        { "RF64 whose ds64 data size alone is 0", rf64WithZero ("data0.wav", Ds64Field::dataSize), 16, false },
    };
    runReadCases ("readers_streamed_", cases);
}

TEST (StreamedFiles, AWavWhoseDataSizeIsZeroWithAudioAfterItIsRefusedForThatCause)
{
    ScopedTempFolder temp ("readers_data0_");
    const auto tone = makeSoxTone (temp.folder.getChildFile ("tone.wav"), 1.0);
    ASSERT_NE (tone, juce::File()) << "sox could not make the file";
    juce::MemoryBlock bytes;
    ASSERT_TRUE (tone.loadFileAsData (bytes));
    const auto start = audioStartOf (bytes);
    ASSERT_GT (start, 0);
    const auto file = withLittleEndian32 (tone, start - 4, 0, temp.folder.getChildFile ("data0.wav"));

    expectRefusedEverywhere ("WAV whose data size is 0, its audio after it", file,
                             falseHeaderMessage ("its \"data\" chunk declares 0 bytes of audio, but "
                                                 + juce::String ((juce::int64) bytes.getSize() - start) + " bytes"));
    endIfAReaderHangs();
}

TEST (Mp3FrameCounts, ACountAFrameOrTwoAboveTheWholeFramesIsTheEncodersSlack)
{
    // Read as ffmpeg reads them: the record's padding ends the audio the decoder's delay after the frames it counts,
    // which lies beyond those that follow, so that the audio runs to the end of the last (44,100 samples of the
    // second's tone, and 875 of the encoder's padding less the decoder's delay).
    const std::vector<ReadCase> cases {
        { "MP3 (lame) whose header frame counts one frame more than follow", countRaised (byLame ("cbr.mp3"), 1), 44975,
          false },
        { "MP3 (lame) whose header frame counts two frames more than follow", countRaised (byLame ("cbr.mp3"), 2),
          44975, false },
        { "MP3 (lame -V 4) whose header frame counts one frame more than follow",
          countRaised (byLame ("vbr.mp3", 44100, 2, { "-V", "4" }), 1), 44975, false },
        { "MP3 of silent frames whose Xing header counts 4 frames, and 3 follow", xingOverThreeFrames ("xing4.mp3", 4),
          3 * 1152, false },
        { "MP3 of silent frames whose Xing header counts 5 frames, and 3 follow", xingOverThreeFrames ("xing5.mp3", 5),
          3 * 1152, false },
    };
    runReadCases ("readers_mp3count_", cases);
}

TEST (Mp3FrameCounts, ACountTheFileCannotHoldIsRefusedByEveryReader)
{
    ScopedTempFolder temp ("readers_mp3short_");
    const auto lame = lameTone (temp.folder, "lame.mp3");
    ASSERT_NE (lame, juce::File()) << "sox or lame could not make the file";
    const auto frames = mp3CountOf (lame);
    ASSERT_GT (frames, 10);

    const struct
    {
        const char* name;
        int extra;
        size_t cut;
        juce::int64 declared, held;
    } cases[] = {
        { "MP3 (lame) whose header frame counts three frames more than follow", 3, 0, frames + 3, frames },
        // The last frame cut short: no count is slack then, not even the right one.
        { "MP3 (lame) cut inside its last frame", 0, 100, frames, frames - 1 },
        { "MP3 (lame) cut inside its last frame, its count one more", 1, 100, frames + 1, frames - 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = withMp3Count (lame, c.extra, c.cut, temp.folder.getChildFile ("short.mp3"));
        expectRefusedEverywhere (c.name, file, endsEarlyMessage (c.declared * 1152, c.held * 1152));
    }
    endIfAReaderHangs();
}

TEST (Mp3Lengths, EveryReaderReadsTheEncodedAudioAloneAndTheSameSamples)
{
    // lame records its delay and padding; every reader leaves both out, so a tone of a second reads as a second,
    // and the job and the Audio Lab read the same samples.
    const std::vector<ReadCase> cases {
        { "MP3 (lame, 44.1 kHz stereo)", byLame ("cbr.mp3"), 44100, false },
        { "MP3 (lame -V 4)", byLame ("vbr.mp3", 44100, 2, { "-V", "4" }), 44100, false },
        { "MP3 (lame, 48 kHz mono)", byLame ("mono48.mp3", 48000, 1), 48000, false },
        // At lame's default 32 kbit/s a frame is too small for its header frame: 64 kbit/s has room for it.
        { "MPEG-2 MP3 (lame -b 64, 22.05 kHz mono)", byLame ("mpeg2.mp3", 22050, 1, { "-b", "64" }), 22050, false },
        { "MP3 with ID3v2 and ID3v1 tags (lame)", byLame ("tags.mp3", 44100, 2, { "--add-id3v2", "--tt", "Take 1" }),
          44100, false },
    };
    runReadCases ("readers_mp3length_", cases);

    ScopedTempFolder temp ("readers_mp3samples_");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = c.make (temp.folder);
        ASSERT_NE (file, juce::File());

        veldranix::audio_doctor::Asset asset;
        juce::String error;
        ASSERT_TRUE (veldranix::audio_doctor::loadAudioFileAsset (file, asset, error)) << error;
        veldranix::audio_lab::test::PostedCalls calls;
        veldranix::audio_lab::AudioLabSession session (nullptr, calls.poster());
        ASSERT_TRUE (session.importFile (file, error)) << error;

        const auto& lab = session.getLoadedAudio();
        ASSERT_EQ (lab.getNumSamples(), asset.buffer.getNumSamples());
        for (int ch = 0; ch < lab.getNumChannels(); ++ch)
        {
            const auto bytes = sizeof (float) * (size_t) lab.getNumSamples();
            EXPECT_EQ (std::memcmp (lab.getReadPointer (ch), asset.buffer.getReadPointer (ch), bytes), 0)
                << "channel " << ch;
        }
    }
}

TEST (ReaderMessages, AMissingFileOrAFolderIsNamedAsSuchByEveryReader)
{
    ScopedTempFolder temp ("readers_missing_");
    const auto folder = temp.folder.getChildFile ("take.wav");
    folder.createDirectory();
    expectRefusedEverywhere ("missing file", temp.folder.getChildFile ("gone.wav"), "The audio file does not exist.");
    expectRefusedEverywhere ("link to nothing",
                             makeLink (temp.folder.getChildFile ("dangling.wav"), "/nonexistent/take.wav"),
                             "The audio file does not exist.");
    expectRefusedEverywhere ("folder", folder, "The audio file is a folder, not a file.");
    endIfAReaderHangs();
}

TEST (ReaderMessages, TheContentDecidesTheFormatWhateverTheName)
{
    const std::vector<ReadCase> cases {
        { "24-bit WAV named .mp3", renamed ("tone.wav", "wav24.mp3", 24), 44100 },
        { "16-bit WAV named .mp3", renamed ("tone.wav", "wav16.mp3", 16), 44100 },
        { "24-bit AIFF named .mp3", renamed ("tone.aiff", "aiff24.mp3", 24), 44100 },
        { "24-bit FLAC named .mp3", renamed ("tone.flac", "flac24.mp3", 24), 44100 },
        { "16-bit FLAC named .wav", renamed ("tone.flac", "flac16.wav", 16), 44100 },
        { "24-bit WAV named .flac", renamed ("tone.wav", "wav24.flac", 24), 44100 },
        // What follows an ID3v2 tag decides: here a FLAC stream, not MP3 frames.
        { "FLAC after an ID3v2 tag, named .flac", flacAfterId3 ("id3.flac"), 44100 },
        { "FLAC after an ID3v2 tag, named .mp3", flacAfterId3 ("id3.mp3"), 44100 },
    };
    runReadCases ("readers_named_", cases);
}
