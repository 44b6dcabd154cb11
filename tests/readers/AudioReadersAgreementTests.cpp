// The three readers of outside audio given the same files: the job's loader, the Audio Lab's import and the
// mascot's analysis each refuse a file with the same reason or each read it, and none reads silence in place
// of audio the file does not hold. Files are made byte by byte, or by sox and lame and then cut short.
#include "tests/common/HostileAudioFiles.h"
#include "tests/common/MadeAudioFiles.h"
#include "tests/common/ScopedTempFolder.h"
#include "tests/readers/ReaderVerdicts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

using namespace veldranix::test;
using namespace veldranix::test::readers;

namespace
{
struct ToneCase
{
    juce::String name;
    std::function<juce::File (const juce::File& folder)> make; // empty path when the tool cannot make it
    bool read;
    juce::String message;       // the start of every reader's reason, when refused
    juce::int64 toneFrames = 0; // the frames of the tone of a whole file (0: cut)
    juce::int64 jobFrames = 0;  // what the job reads, where it is known (0: not checked)
    bool audioAtTheEnd = true;  // false where an MP3 encoder's padding ends the file
};

juce::String declaresMessage (juce::int64 frames)
{
    return falseHeaderMessage ("it declares " + juce::String (frames) + " ");
}

std::vector<ToneCase> toneCases()
{
    const auto tone = [] (const char* name, double seconds) {
        return [name, seconds] (const juce::File& folder) { return makeSoxTone (folder.getChildFile (name), seconds); };
    };
    const auto cut = [] (std::function<juce::File (const juce::File&)> make, const char* name)
    {
        return [make, name] (const juce::File& folder)
        {
            const auto whole = make (folder);
            return whole == juce::File() ? juce::File() : cutCopy (whole, 0.8, folder.getChildFile (name));
            };
    };
    const auto lame = [] (const char* name, int rate, int channels, juce::StringArray options = {})
    {
        return [name, rate, channels, options] (const juce::File& folder)
        {
            const auto wav = makeSoxTone (folder.getChildFile (juce::String (name) + ".wav"), 1.0, rate, channels);
            return wav == juce::File() ? juce::File() : makeLameMp3 (wav, folder.getChildFile (name), options);
            };
    };

    // lame's file with its header frame's count of frames set to 0xFFFFFFFF (its gapless record stays).
    const auto allFrames = [] (std::function<juce::File (const juce::File&)> make)
    {
        return [make] (const juce::File& folder)
        {
            juce::MemoryBlock bytes;
            const auto file = make (folder);
            if (file == juce::File() || ! file.loadFileAsData (bytes))
                return juce::File();
            auto* d = static_cast<std::uint8_t*> (bytes.getData());
            for (size_t i = 0; i + 12 <= bytes.getSize(); ++i)
                if (std::memcmp (d + i, "Xing", 4) == 0 || std::memcmp (d + i, "Info", 4) == 0)
                {
                    std::memset (d + i + 8, 0xff, 4);
                    break;
                }
            const auto patched = folder.getChildFile ("allframes.mp3");
            return patched.replaceWithData (bytes.getData(), bytes.getSize()) ? patched : juce::File();
            };
    };

    return {
        { "WAV", tone ("tone.wav", 1.0), true, {}, 44100, 44100 },
        { "AIFF", tone ("tone.aiff", 1.0), true, {}, 44100, 44100 },
        { "FLAC", tone ("tone.flac", 1.0), true, {}, 44100, 44100 },
        { "Ogg Vorbis", tone ("tone.ogg", 1.0), true, {}, 44100, 44100 },
        // Every reader leaves out the encoder's delay and padding that lame records.
        { "MP3 with a header frame (lame)", lame ("lame.mp3", 44100, 2), true, {}, 44100, 44100, false },
        { "MP3 of a variable bit rate (lame -V 4)",
          lame ("vbr.mp3", 44100, 2, { "-V", "4" }),
          true,
          {},
          44100,
          44100,
          false },
        { "MP3 with ID3v2 and ID3v1 tags (lame)",
          lame ("tags.mp3", 44100, 2, { "--add-id3v2", "--tt", "Take 1", "--ta", "Room" }),
          true,
          {},
          44100,
          44100,
          false },
        // 576 samples a frame (the framework's reader guesses 1152, as for MPEG-1).
        { "MPEG-2 MP3 (lame, 22.05 kHz mono)", lame ("lame22.mp3", 22050, 1), true, {}, 22050, 0, false },
        { "MP3 without a header frame (sox)", tone ("sox.mp3", 1.0), true, {}, 44100, 0, false },
        { "WAV cut at 80 %", cut (tone ("whole.wav", 1.0), "cut.wav"), false, declaresMessage (44100) },
        { "AIFF cut at 80 %", cut (tone ("whole.aiff", 1.0), "cut.aiff"), false, declaresMessage (44100) },
        { "FLAC cut at 80 %", cut (tone ("whole.flac", 1.0), "cut.flac"), false, declaresMessage (44100) },
        { "MP3 with a header frame cut at 80 %", cut (lame ("whole.mp3", 44100, 2), "cut.mp3"), false,
          declaresMessage (40 * 1152) },
        { "MP3 (lame) whose header frame claims 0xFFFFFFFF frames", allFrames (lame ("claims.mp3", 44100, 2)), false,
          declaresMessage (4294967295LL * 1152) },
        { "MP3 without a header frame cut at 80 %", cut (tone ("wholesox.mp3", 1.0), "cutsox.mp3"), true, {} },
        { "Ogg Vorbis of 10 s cut at 80 %", cut (tone ("whole.ogg", 10.0), "cut.ogg"), true, {} },
        { "Ogg Vorbis of 1 s cut at 80 % (no page of audio left)", cut (tone ("short.ogg", 1.0), "cutshort.ogg"), false,
          noAudioMessage() },
    };
}
} // namespace

TEST (AudioReadersAgree, EveryHostileFileIsRefusedWithOneReasonByEveryReader)
{
    ScopedTempFolder temp ("readers_hostile_");
    for (const auto& c : hostileAudioCases())
    {
        SCOPED_TRACE (c.name);
        const auto v = readEverywhere (c.name, c.make (temp.folder));
        EXPECT_FALSE (v.job.read);
        EXPECT_FALSE (v.lab.read);
        EXPECT_FALSE (v.mascot.read);
        EXPECT_EQ (v.job.message, c.message);
        EXPECT_EQ (v.lab.message, c.message);
        EXPECT_EQ (v.mascot.message, c.message);
    }
    endIfAReaderHangs();
}

TEST (AudioReadersAgree, AnRf64FileWhoseFrameCountIsZeroIsReadByEveryReader)
{
    // The frame count is a hint no reader needs; the audio's size is in the same chunk.
    ScopedTempFolder temp ("readers_rf64_");
    const auto file = writeRf64 (temp.folder.getChildFile ("frames0.wav"), Ds64Field::frameCount, 0);
    const auto v = readEverywhere ("RF64 of frame count 0", file);
    EXPECT_TRUE (v.job.read) << v.job.message;
    EXPECT_TRUE (v.lab.read) << v.lab.message;
    EXPECT_TRUE (v.mascot.read) << v.mascot.message;
    EXPECT_EQ (v.job.frames, 16);
    EXPECT_EQ (v.lab.frames, 16);
    EXPECT_EQ (v.mascot.frames, 16);
}

TEST (AudioReadersAgree, MadeAndCutFilesGetOneAnswerFromEveryReader)
{
    forEachMadeFile<ToneCase> ("readers_cut_", toneCases(),
                               [] (const ToneCase& c, const juce::File& file)
                               {
        if (c.read)
            expectReadEverywhere (c.name, file, c.toneFrames, c.jobFrames, c.audioAtTheEnd);
        else
            expectRefusedEverywhere (c.name, file, c.message);
    });
}

TEST (AudioReadersAgree, FilesCutAnywhereGetOneAnswerFromEveryReader)
{
    // Each format's tone cut at shares of its bytes. A format whose header gives its length is refused wherever
    // it is cut; the others (an MP3 without a header frame, Ogg Vorbis) are read to where their audio ends, or
    // refused when none is left, by every reader alike.
    ScopedTempFolder temp ("readers_cuts_");
    const struct
    {
        const char* name;
        bool headerGivesLength;
    } formats[] = {
        { "tone.wav", true }, { "tone.aiff", true }, { "tone.flac", true },
        { "lame.mp3", true }, { "sox.mp3", false },  { "tone.ogg", false },
    };
    for (const auto& format : formats)
    {
        const auto name = juce::String (format.name);
        const auto wav = makeSoxTone (temp.folder.getChildFile ("source.wav"), 10.0);
        const auto whole = name == "lame.mp3" ? makeLameMp3 (wav, temp.folder.getChildFile (name))
                                              : makeSoxTone (temp.folder.getChildFile (name), 10.0);
        if (whole == juce::File())
        {
            ADD_FAILURE() << "sox or lame could not make " << format.name << " (scripts/setup installs both)";
            continue;
        }

        for (const double share : { 0.05, 0.25, 0.5, 0.75, 0.95, 0.999 })
        {
            const auto caseName = name + " cut at " + juce::String (share * 100.0) + " %";
            SCOPED_TRACE (caseName);
            const auto file = cutCopy (whole, share, temp.folder.getChildFile ("cut_" + name));
            const auto v = readEverywhere (caseName, file);
            EXPECT_EQ (v.lab.read, v.job.read);
            EXPECT_EQ (v.mascot.read, v.job.read);
            EXPECT_EQ (v.lab.message, v.job.message);
            EXPECT_EQ (v.mascot.message, v.job.message);
            if (format.headerGivesLength)
            {
                EXPECT_FALSE (v.job.read);
                EXPECT_TRUE (v.job.message.startsWith (falseHeaderMessage ("it declares "))) << v.job.message;
            }
            if (v.job.read)
            {
                EXPECT_EQ (v.mascot.frames, v.lab.frames);
                EXPECT_EQ (v.job.frames, v.lab.frames);
                EXPECT_GT (v.lab.lastMagnitude, 0.01f) << "the last frames read are silence";
            }
        }
    }
    endIfAReaderHangs();
}
