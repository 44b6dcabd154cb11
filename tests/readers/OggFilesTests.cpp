// Ogg files as encoders, cat and damaged storage leave them, given to the three readers of outside audio (the job's
// loader, the Audio Lab's import, the mascot's analysis): a chained file whose links differ in channels or rate is
// refused naming the link, one whose links agree is read whole, as an independent decoder (ffmpeg) decodes its links;
// a page that fails its checksum, missing pages or a last page that claims more than the file holds are refused,
// never read as silence or as audio read twice; Opus, Speex and FLAC in an Ogg file are named as such.
#include "audio_doctor/engine/AudioFileIO.h"
#include "tests/common/DamagedAudioFiles.h"
#include "tests/common/MadeAudioFiles.h"
#include "tests/common/ScopedTempFolder.h"
#include "tests/readers/ReaderVerdicts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace veldranix::test;
using namespace veldranix::test::readers;

namespace
{
const juce::String damagedMessage = "The audio file is damaged: ";
const juce::String differentLinksMessage =
    "The audio file chains Ogg Vorbis streams of different formats, which cannot be read as one stream (a file's "
    "audio is read at one sample rate and one number of channels throughout): ";

/** One link of a chained file: a tone of its own, encoded by oggenc with a serial number of its own. */
struct Link
{
    int channels;
    int rate;
    double seconds = 1.0;
};

/** The links encoded one by one and joined as cat joins them, or the empty path when a tool cannot make one. */
juce::File chainOf (const std::vector<Link>& links, const juce::File& folder,
                    std::vector<juce::File>* linkFiles = nullptr)
{
    juce::MemoryBlock chain;
    for (size_t i = 0; i < links.size(); ++i)
    {
        const auto& link = links[i];
        const auto file = makeOggencTone (folder.getChildFile ("link" + juce::String ((int) i) + ".ogg"), link.seconds,
                                          link.rate, link.channels, 100 + (int) i, 300.0 + 110.0 * (double) i);
        if (file == juce::File())
            return {};
        const auto bytes = bytesOf (file);
        chain.append (bytes.getData(), bytes.getSize());
        if (linkFiles != nullptr)
            linkFiles->push_back (file);
    }
    return writeBytes (folder.getChildFile ("chain.ogg"), chain);
}

/** Every reader refused the file with the same message, which is expected or, with a prefix only, begins so; and
    quickly. */
void expectRefusedAtOnce (const juce::String& name, const juce::File& file, const juce::String& expected,
                          bool whole = true)
{
    CostProbe cost;
    const auto v = readEverywhere (name, file);
    EXPECT_FALSE (v.job.read);
    EXPECT_FALSE (v.lab.read);
    EXPECT_FALSE (v.mascot.read);
    if (whole)
        EXPECT_EQ (v.job.message, expected);
    else
        EXPECT_TRUE (v.job.message.startsWith (expected)) << v.job.message;
    EXPECT_EQ (v.lab.message, v.job.message);
    EXPECT_EQ (v.mascot.message, v.job.message);
    EXPECT_LT (cost.seconds(), 3 * maxHostileSeconds);
}

/** Channel 0 of the file as ffmpeg's own Vorbis decoder decodes it, or nothing when it cannot. */
std::vector<float> decodedByFfmpeg (const juce::File& file)
{
    const auto raw = file.withFileExtension ("raw");
    if (makeWithTool ({ "ffmpeg", "-v", "error", "-y", "-i", file.getFullPathName(), "-af", "pan=mono|c0=c0", "-f",
                        "f32le", raw.getFullPathName() },
                      raw)
        == juce::File())
        return {};
    const auto bytes = bytesOf (raw);
    std::vector<float> samples (bytes.getSize() / sizeof (float));
    std::memcpy (samples.data(), bytes.getData(), samples.size() * sizeof (float));
    return samples;
}

/** The largest difference between the samples and the first channel of the buffer from frame start on (infinity
    where the buffer ends first). */
float largestDifference (const std::vector<float>& expected, const juce::AudioBuffer<float>& buffer, int start)
{
    if (buffer.getNumChannels() < 1 || start + (int) expected.size() > buffer.getNumSamples())
        return INFINITY;
    float largest = 0.0f;
    for (size_t i = 0; i < expected.size(); ++i)
        largest = std::max (largest, std::abs (expected[i] - buffer.getSample (0, start + (int) i)));
    return largest;
}
} // namespace

TEST (OggChains, LinksThatDifferInChannelsOrRateAreRefusedNamingTheLink)
{
    // What the framework's reader made of them: a link with fewer channels than the first read past its buffers
    // (the program ended), one of another rate played 5.5 times too fast.
    struct Case
    {
        const char* name;
        std::vector<Link> links;
        juce::String message;
    };
    const auto tenInTurn = []
    {
        std::vector<Link> links;
        for (int i = 0; i < 10; ++i)
            links.push_back ({ i % 2 == 0 ? 2 : 1, 44100, 0.5 });
        return links;
    }();
    const std::vector<Case> cases {
        { "stereo then mono (cat a.ogg b.ogg)",
          { { 2, 44100 }, { 1, 44100 } },
          "its link 2 holds 1 channel at 44100 Hz, its link 1 2 channels at 44100 Hz." },
        { "6 channels then mono",
          { { 6, 48000 }, { 1, 48000 } },
          "its link 2 holds 1 channel at 48000 Hz, its link 1 6 channels at 48000 Hz." },
        { "ten links, stereo and mono in turn", tenInTurn,
          "its link 2 holds 1 channel at 44100 Hz, its link 1 2 channels at 44100 Hz." },
        { "mono at 44.1 kHz then mono at 8 kHz",
          { { 1, 44100, 2.0 }, { 1, 8000, 2.0 } },
          "its link 2 holds 1 channel at 8000 Hz, its link 1 1 channel at 44100 Hz." },
        { "two stereo links, then mono",
          { { 2, 44100 }, { 2, 44100 }, { 1, 44100 } },
          "its link 3 holds 1 channel at 44100 Hz, its link 1 2 channels at 44100 Hz." },
    };
    ScopedTempFolder temp ("readers_ogg_chains_");
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.name);
        const auto folder = temp.folder.getChildFile (juce::String ((int) i));
        folder.createDirectory();
        const auto file = chainOf (c.links, folder);
        ASSERT_NE (file, juce::File()) << "sox or oggenc could not make a link (scripts/setup installs them)";
        expectRefusedAtOnce (c.name, file, differentLinksMessage + c.message);
    }
    endIfAReaderHangs();
}

TEST (OggChains, ALinkOfAnotherCodecIsRefusedWithItsCauseAndAFileJoinedToItselfIsReadWhole)
{
    // The framework's reader refused a Vorbis link followed by an Opus one as unreadable, and read only the first of
    // a file joined to itself (its second link has the first one's serial number), leaving out half its audio; the
    // readers then refused the latter.
    ScopedTempFolder temp ("readers_ogg_chains_other_");
    const auto vorbis = makeOggencTone (temp.folder.getChildFile ("vorbis.ogg"), 1.0, 48000, 2, 7);
    ASSERT_NE (vorbis, juce::File()) << "sox or oggenc could not make the file (scripts/setup installs them)";
    const auto wav = makeSoxTone (temp.folder.getChildFile ("tone.wav"), 1.0, 48000, 2);
    const auto opus = makeWithTool ({ "opusenc", "--quiet", "--serial", "8", wav.getFullPathName(),
                                      temp.folder.getChildFile ("opus.ogg").getFullPathName() },
                                    temp.folder.getChildFile ("opus.ogg"));
    ASSERT_NE (opus, juce::File()) << "opusenc could not make the file (scripts/setup installs opus-tools)";

    auto both = bytesOf (vorbis);
    const auto opusBytes = bytesOf (opus);
    both.append (opusBytes.getData(), opusBytes.getSize());
    expectRefusedAtOnce (
        "Vorbis then Opus", writeBytes (temp.folder.getChildFile ("vorbis-opus.ogg"), both),
        "The audio file chains Ogg streams of which link 2 holds no Vorbis audio (it holds Opus); only "
        "Ogg Vorbis audio is read here.");

    auto twice = bytesOf (vorbis);
    const auto once = bytesOf (vorbis);
    twice.append (once.getData(), once.getSize());
    // Each half read whole, to its last frame (the family of chains holds their samples against oggdec's).
    expectReadEverywhere ("a file joined to itself", writeBytes (temp.folder.getChildFile ("twice.ogg"), twice), 0,
                          2 * 48000, true);
    endIfAReaderHangs();
}

TEST (OggChains, LinksOfOneFormatAreReadWholeAsTheirOwnDecodingGivesThem)
{
    ScopedTempFolder temp ("readers_ogg_chains_read_");
    std::vector<juce::File> links;
    const std::vector<Link> formats { { 2, 44100, 1.5 }, { 2, 44100, 2.0 }, { 2, 44100, 0.25 } };
    const auto file = chainOf (formats, temp.folder, &links);
    ASSERT_NE (file, juce::File()) << "sox or oggenc could not make a link (scripts/setup installs them)";

    // Every frame of each tone, as sox made it (oggenc keeps the length).
    const auto v = readEverywhere ("three stereo links", file);
    ASSERT_TRUE (v.job.read) << v.job.message;
    ASSERT_TRUE (v.lab.read) << v.lab.message;
    ASSERT_TRUE (v.mascot.read) << v.mascot.message;
    EXPECT_EQ (v.job.frames, (juce::int64) (44100 * 3.75));
    EXPECT_EQ (v.lab.frames, v.job.frames);
    EXPECT_EQ (v.mascot.frames, v.job.frames);
    EXPECT_GT (v.lab.lastMagnitude, 0.01f) << "the last frames read are silence";

    // Each link's samples where they belong, as ffmpeg's own decoder gives them for the link alone (at the end of
    // a link it may give 128 frames fewer, or the frames that the last page trims): the two decoders agree to well
    // below one 16-bit step.
    veldranix::audio_doctor::Asset asset;
    juce::String error;
    ASSERT_TRUE (veldranix::audio_doctor::loadAudioFileAsset (file, asset, error)) << error;
    int start = 0;
    for (size_t i = 0; i < links.size(); ++i)
    {
        SCOPED_TRACE (links[i].getFileName());
        auto decoded = decodedByFfmpeg (links[i]);
        const auto frames = (int) std::lround (formats[i].seconds * formats[i].rate);
        ASSERT_GE (decoded.size() + 128, (size_t) frames) << "ffmpeg could not decode the link";
        decoded.resize (std::min (decoded.size(), (size_t) frames));
        EXPECT_LT (largestDifference (decoded, asset.buffer, start), 1.0e-5f);
        start += frames;
    }
    endIfAReaderHangs();
}

TEST (DamagedOggFiles, PagesThatFailTheirChecksumOrAreMissingAreRefusedByEveryReader)
{
    // What the framework's reader made of them: the full length, status ok, with silence where the damage lies and
    // then the audio after it read over again.
    ScopedTempFolder temp ("readers_ogg_damaged_");
    const auto tone = makeOggencTone (temp.folder.getChildFile ("tone.ogg"), 20.0, 44100, 2, 11);
    ASSERT_NE (tone, juce::File()) << "sox or oggenc could not make the file (scripts/setup installs them)";
    const auto bytes = bytesOf (tone);
    const auto pages = oggPages (bytes);
    ASSERT_GE (pages.size(), 12u);

    struct Case
    {
        juce::String name;
        juce::MemoryBlock bytes;
        juce::String message;
    };
    std::vector<Case> cases;
    const juce::String checksum = damagedMessage + "an Ogg page after ";
    for (int i = 0; i < 10; ++i)
    {
        // Pages 0 and 1 hold the headers; the audio pages from the first to the last.
        const auto page = 2 + (size_t) i * (pages.size() - 3) / 9;
        cases.push_back (
            { "a bit flipped in page " + juce::String ((int) page) + " of " + juce::String ((int) pages.size()),
              oggWithBitFlipped (bytes, page), checksum });
    }
    cases.push_back ({ "a bit flipped in the setup header's page", oggWithBitFlipped (bytes, 1), checksum });
    cases.push_back ({ "one page missing", oggWithoutPages (bytes, pages.size() / 2, 1),
                       damagedMessage + "1 Ogg page is missing after " });
    cases.push_back ({ "five pages missing", oggWithoutPages (bytes, pages.size() / 2, 5),
                       damagedMessage + "5 Ogg pages are missing after " });
    cases.push_back ({ "4 KB zeroed", withBytesZeroed (bytes, bytes.getSize() / 2, 4096), checksum });
    const auto middle = pages.size() / 2;
    cases.push_back ({ "a page's position 1000 frames on",
                       oggWithPagePosition (bytes, middle, oggPagePosition (bytes, pages[middle]) + 1000),
                       damagedMessage + "an Ogg page after " });
    cases.push_back ({ "the first audio page's position below 0", oggWithPagePosition (bytes, 2, -931264),
                       damagedMessage + "an Ogg page after " });
    cases.push_back ({ "block sizes of 64 (byte 0x66)", oggWithBlockSizes (bytes, 0x66), damagedMessage });
    cases.push_back ({ "block sizes of 128 (byte 0x77)", oggWithBlockSizes (bytes, 0x77), damagedMessage });

    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE (cases[i].name);
        const auto file =
            writeBytes (temp.folder.getChildFile ("damaged" + juce::String ((int) i) + ".ogg"), cases[i].bytes);
        expectRefusedAtOnce (cases[i].name, file, cases[i].message, false);
    }

    // Bytes that are no page after the last one (a tag) are no audio: the file is read whole.
    auto tagged = bytes;
    tagged.append ("TAG", 3);
    tagged.append (juce::MemoryBlock (125, true).getData(), 125);
    expectReadEverywhere ("a tag after the last page", writeBytes (temp.folder.getChildFile ("tagged.ogg"), tagged), 0,
                          882000, true);
    endIfAReaderHangs();
}

TEST (DamagedOggFiles, ALastPageThatClaimsMoreAudioThanTheFileHoldsIsRefusedAtOnceByEveryReader)
{
    // What the framework's reader made of them: 10 M frames more on a 2 s file read as 228 s, 99 % silence, and
    // 200 M more took 47 s and 1.6 GB to read 4,537 s of silence.
    ScopedTempFolder temp ("readers_ogg_length_");
    struct Case
    {
        double seconds;
        std::int64_t raised;
    };
    for (const auto c : { Case { 2.0, 10000000 }, Case { 20.0, 200000000 } })
    {
        const auto name =
            juce::String (c.seconds) + " s file whose last page claims " + juce::String (c.raised) + " frames more";
        SCOPED_TRACE (name);
        const auto tone = makeOggencTone (temp.folder.getChildFile ("tone.ogg"), c.seconds, 44100, 2, 12);
        ASSERT_NE (tone, juce::File()) << "sox or oggenc could not make the file (scripts/setup installs them)";
        const auto frames = (std::int64_t) std::llround (c.seconds * 44100.0);
        expectRefusedAtOnce (
            name,
            writeBytes (temp.folder.getChildFile ("raised.ogg"), oggWithLastPositionRaised (bytesOf (tone), c.raised)),
            falseHeaderMessage ("its last Ogg page declares " + juce::String (frames + c.raised)
                                + " frames, but its audio holds only "),
            false);
    }

    // The same in the first link of a chain: the next link begins where the claimed audio would still run.
    const auto first = makeOggencTone (temp.folder.getChildFile ("first.ogg"), 2.0, 44100, 2, 13);
    const auto second = makeOggencTone (temp.folder.getChildFile ("second.ogg"), 2.0, 44100, 2, 14);
    ASSERT_NE (first, juce::File());
    ASSERT_NE (second, juce::File());
    auto chain = oggWithLastPositionRaised (bytesOf (first), 10000000);
    const auto secondBytes = bytesOf (second);
    chain.append (secondBytes.getData(), secondBytes.getSize());
    expectRefusedAtOnce ("a chain whose first link's last page claims 10000000 frames more",
                         writeBytes (temp.folder.getChildFile ("chain.ogg"), chain),
                         falseHeaderMessage ("its last Ogg page declares 10088200 frames, but its audio holds only "),
                         false);
    endIfAReaderHangs();
}

TEST (OggMessages, OpusSpeexAndFlacInAnOggFileSayWhatTheyAre)
{
    // The readers said "Unsupported or unreadable audio file." for each.
    ScopedTempFolder temp ("readers_ogg_codecs_");
    const auto wav = makeSoxTone (temp.folder.getChildFile ("tone.wav"), 1.0, 48000, 2);
    const auto wav16k = makeSoxTone (temp.folder.getChildFile ("tone16k.wav"), 1.0, 16000, 1);
    ASSERT_NE (wav, juce::File());
    ASSERT_NE (wav16k, juce::File());
    const auto in = wav.getFullPathName();
    const auto out = [&temp] (const char* name) { return temp.folder.getChildFile (name); };

    const juce::String opus = "Ogg Opus audio is not supported on this platform: there is no decoder for it here.";
    const juce::String speex = "Ogg Speex audio is not supported on this platform: there is no decoder for it here.";
    const juce::String flac = "FLAC audio in an Ogg file is not supported on this platform: only FLAC files of their "
                              "own (.flac) are read here.";
    struct Case
    {
        const char* name;
        juce::StringArray command;
        juce::File file;
        juce::String message;
    };
    const Case cases[] = {
        { "opusenc, named .ogg",
          { "opusenc", "--quiet", in, out ("opusenc.ogg").getFullPathName() },
          out ("opusenc.ogg"),
          opus },
        { "opusenc, named .opus",
          { "opusenc", "--quiet", in, out ("opusenc.opus").getFullPathName() },
          out ("opusenc.opus"),
          opus },
        { "ffmpeg's Opus, named .ogg",
          { "ffmpeg", "-v", "error", "-y", "-i", in, "-fflags", "+bitexact", "-c:a", "libopus",
            out ("ffmpeg-opus.ogg").getFullPathName() },
          out ("ffmpeg-opus.ogg"),
          opus },
        { "speexenc, named .ogg",
          { "speexenc", "--quiet", "-w", wav16k.getFullPathName(), out ("speex.ogg").getFullPathName() },
          out ("speex.ogg"),
          speex },
        { "flac --ogg, named .ogg",
          { "flac", "-s", "--ogg", in, "-o", out ("flac.ogg").getFullPathName() },
          out ("flac.ogg"),
          flac },
        { "ffmpeg's FLAC in Ogg, named .oga",
          { "ffmpeg", "-v", "error", "-y", "-i", in, "-fflags", "+bitexact", "-c:a", "flac", "-f", "ogg",
            out ("ffmpeg-flac.oga").getFullPathName() },
          out ("ffmpeg-flac.oga"),
          flac },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto made = makeWithTool (c.command, c.file);
        ASSERT_NE (made, juce::File()) << "the encoder could not make the file (scripts/setup installs it)";
        // One serial number, so that the file is the same at every run (encoders draw theirs at random).
        const auto file = writeBytes (made, oggWithSerial (bytesOf (made), 0x5eed));
        expectRefusedAtOnce (c.name, file, c.message);
    }
    endIfAReaderHangs();
}
