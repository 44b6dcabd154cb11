// Families of files that their reference decoders read as they stand (oggdec, flac -d, sox, ffmpeg), with the flags,
// positions and header fields that writers and hostile senders get wrong, given to the three readers of outside audio
// (the job's loader, the Audio Lab's import, the mascot's analysis): every Ogg page flag and position changed (the
// page checksums made right), every FLAC that flac -t passes whatever its STREAMINFO says of its block sizes, every WAV
// block align, a BW64 file, tags before a WAV or AIFF file, a WAV whose odd data chunk lacks its pad byte, and
// sample rates no recording has. Each file is read as its reference decoder reads it (its frames, its samples) or
// refused naming its cause, the same by every reader. The files are drawn at random (the seed is printed); each
// family prints its counts.
#include "audio_doctor/engine/AudioFileIO.h"
#include "audio_files/CheckedAudioFile.h"
#include "tests/common/DamagedAudioFiles.h"
#include "tests/common/HostileAudioFiles.h"
#include "tests/common/MadeAudioFiles.h"
#include "tests/common/ScopedTempFolder.h"
#include "tests/readers/ReaderVerdicts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <vector>

using namespace veldranix::test;
using namespace veldranix::test::readers;

namespace
{
/** Interleaved samples as a reference decoder wrote them raw, or none where it could not decode the file. */
struct Decoded
{
    bool read = false;
    int channels = 0;
    std::vector<float> samples;

    std::int64_t frames() const { return channels > 0 ? (std::int64_t) samples.size() / channels : 0; }
};

/** What the command writes into raw: 16-bit little-endian integers, or 32-bit floats. */
Decoded decodedRaw (const juce::StringArray& command, const juce::File& raw, int channels, bool floats)
{
    Decoded d;
    raw.deleteFile();
    if (makeWithTool (command, raw) == juce::File())
        return d;
    const auto bytes = bytesOf (raw);
    const auto* p = static_cast<const std::uint8_t*> (bytes.getData());
    const auto width = floats ? 4u : 2u;
    d.samples.resize (bytes.getSize() / width);
    for (size_t i = 0; i < d.samples.size(); ++i)
    {
        if (floats)
            std::memcpy (&d.samples[i], p + 4 * i, 4);
        else
            d.samples[i] = (float) (std::int16_t) (p[2 * i] | (p[2 * i + 1] << 8)) / 32768.0f;
    }
    d.read = true;
    d.channels = channels;
    return d;
}

Decoded byOggdec (const juce::File& file, int channels)
{
    const auto raw = file.withFileExtension ("oggdec.raw");
    return decodedRaw ({ "oggdec", "-Q", "-R", "-o", raw.getFullPathName(), file.getFullPathName() }, raw, channels,
                       false);
}

/** flac -d's samples of a 16-bit stream. */
Decoded byFlac (const juce::File& file, int channels)
{
    const auto raw = file.withFileExtension ("flac.raw");
    return decodedRaw ({ "flac", "-d", "-s", "-f", "--force-raw-format", "--endian=little", "--sign=signed", "-o",
                         raw.getFullPathName(), file.getFullPathName() },
                       raw, channels, false);
}

bool flacTestPasses (const juce::File& file)
{
    juce::ChildProcess flac;
    return flac.start (juce::StringArray { "flac", "-t", "-s", file.getFullPathName() }, 0)
           && flac.waitForProcessToFinish (30000) && flac.getExitCode() == 0;
}

Decoded bySox (const juce::File& file, int channels)
{
    const auto raw = file.withFileExtension ("sox.raw");
    return decodedRaw ({ "sox", file.getFullPathName(), "-t", "f32", raw.getFullPathName() }, raw, channels, true);
}

Decoded byFfmpeg (const juce::File& file, int channels)
{
    const auto raw = file.withFileExtension ("ffmpeg.raw");
    return decodedRaw (
        { "ffmpeg", "-v", "quiet", "-y", "-i", file.getFullPathName(), "-f", "f32le", raw.getFullPathName() }, raw,
        channels, true);
}

/** The largest difference between the job's channels (two; a mono file in both) and the decoder's; where the first
    frame that differs by more than decodersAgree lies, in firstApart (-1 where none does). */
float largestDifference (const juce::AudioBuffer<float>& read, const Decoded& truth, int* firstApart = nullptr)
{
    if (firstApart != nullptr)
        *firstApart = -1;
    float largest = 0.0f;
    const auto frames = (int) std::min<std::int64_t> (read.getNumSamples(), truth.frames());
    for (int ch = 0; ch < read.getNumChannels(); ++ch)
    {
        const auto theirs = std::min (ch, truth.channels - 1);
        const auto* ours = read.getReadPointer (ch);
        for (int i = 0; i < frames; ++i)
        {
            const auto difference = std::abs (ours[i] - truth.samples[(size_t) i * truth.channels + theirs]);
            largest = std::max (largest, difference);
            if (firstApart != nullptr && *firstApart < 0 && difference > 1.0e-3f)
                *firstApart = i;
        }
    }
    return largest;
}

/** Two decodings of one stream differ by 16-bit rounding (oggdec, flac -d) and float rounding: far below what a
    frame out of place or a wrong level gives. */
constexpr float decodersAgree = 1.0e-3f;

/** What a case asks of the readers. */
enum class Asked
{
    read,         // read as the decoder reads it
    readOrRefuse, // read as the decoder reads it, or refused naming the cause
    refuse        // refused, with a message that begins with the case's
};

/** A family's counts, printed once its files are read. */
struct FamilyCounts
{
    juce::String family;
    int cases = 0, refused = 0, readRight = 0, readWrong = 0, crashes = 0, splits = 0;

    ~FamilyCounts()
    {
        std::printf ("[ family   ] %s: %d cases, %d refused, %d read right, %d read wrong, %d crashes or hangs, %d "
                     "verdicts that differ between readers\n",
                     family.toRawUTF8(), cases, refused, readRight, readWrong, crashes, splits);
        std::fflush (stdout);
    }
};

void judge (FamilyCounts& counts, const juce::String& name, const juce::File& file, const Decoded& truth, Asked asked,
            const juce::String& message = {})
{
    SCOPED_TRACE (name);
    ++counts.cases;
    const auto v = readEverywhere (name, file);
    if (v.job.message == "hang" || v.lab.message == "hang" || v.mascot.message == "hang")
    {
        ++counts.crashes;
        ADD_FAILURE() << "a reader hangs";
        return;
    }
    const bool alike = v.lab.read == v.job.read && v.mascot.read == v.job.read && v.lab.message == v.job.message
                       && v.mascot.message == v.job.message
                       && (! v.job.read || (v.lab.frames == v.job.frames && v.mascot.frames == v.job.frames));
    if (! alike)
        ++counts.splits;
    EXPECT_TRUE (alike) << "the readers differ";

    if (! v.job.read)
    {
        ++counts.refused;
        EXPECT_NE (asked, Asked::read) << "refused: " << v.job.message;
        EXPECT_NE (v.job.message, juce::String (veldranix::audio_files::CheckedAudioFile::unreadableMessage))
            << "refused without its cause";
        if (asked == Asked::refuse)
        {
            EXPECT_TRUE (v.job.message.startsWith (message)) << v.job.message;
        }
        return;
    }

    EXPECT_NE (asked, Asked::refuse) << "read " << v.job.frames << " frames";
    veldranix::audio_doctor::Asset asset;
    juce::String error;
    const bool loaded = veldranix::audio_doctor::loadAudioFileAsset (file, asset, error);
    const bool right = asked != Asked::refuse && truth.read && loaded && asset.buffer.getNumSamples() == truth.frames()
                       && largestDifference (asset.buffer, truth) < decodersAgree;
    if (right)
        ++counts.readRight;
    else
        ++counts.readWrong;
    EXPECT_TRUE (truth.read) << "read where the reference decoder cannot";
    int firstApart = -1;
    EXPECT_TRUE (right) << "read " << asset.buffer.getNumSamples() << " frames, the decoder " << truth.frames()
                        << ", differing by up to "
                        << (loaded ? largestDifference (asset.buffer, truth, &firstApart) : -1.0f) << " from frame "
                        << firstApart;
}

/** A random seed (or, where a family names one, that seed), or the one VELDRANIX_TEST_SEED gives (to repeat a run). */
std::mt19937 seeded (const char* family, unsigned int byDefault = 0)
{
    const auto given = juce::SystemStats::getEnvironmentVariable ("VELDRANIX_TEST_SEED", {});
    const auto seed = given.isNotEmpty() ? (unsigned int) given.getLargeIntValue()
                      : byDefault != 0   ? byDefault
                                         : (unsigned int) std::random_device {}();
    std::printf ("[ seed     ] %s: %u\n", family, seed);
    return std::mt19937 (seed);
}

// ---------------------------------------------------------------------------------------------------------------
// Ogg pages.

std::uint8_t* byteAt (juce::MemoryBlock& bytes, size_t position)
{
    return static_cast<std::uint8_t*> (bytes.getData()) + position;
}

/** An Ogg page's header type flags: 1 continued packet, 2 first page of its stream, 4 last. */
void setPageFlag (juce::MemoryBlock& bytes, const OggPageSpan& page, int flag, bool set)
{
    auto* flags = byteAt (bytes, page.start + 5);
    *flags = (std::uint8_t) (set ? (*flags | flag) : (*flags & ~flag));
}

void setPagePosition (juce::MemoryBlock& bytes, const OggPageSpan& page, std::int64_t position)
{
    for (int i = 0; i < 8; ++i)
        *byteAt (bytes, page.start + 6 + (size_t) i) = (std::uint8_t) ((std::uint64_t) position >> (8 * i));
}

/** The first page that holds audio (after the identification, comment and setup headers: the first whose position
    is not 0). */
size_t firstAudioPage (const juce::MemoryBlock& bytes, const std::vector<OggPageSpan>& pages)
{
    for (size_t i = 1; i < pages.size(); ++i)
        if (oggPagePosition (bytes, pages[i]) != 0)
            return i;
    return pages.size();
}

struct PageLie
{
    const char* name;
    std::function<void (juce::MemoryBlock&, const std::vector<OggPageSpan>&, size_t firstAudio, size_t middle,
                        std::mt19937&)>
        apply;
};

const std::vector<PageLie>& pageLies()
{
    using Pages = std::vector<OggPageSpan>;
    static const std::vector<PageLie> lies {
        { "the last-page flag on a middle page", [] (juce::MemoryBlock& b, const Pages& p, size_t, size_t m,
                                                     std::mt19937&) { setPageFlag (b, p[m], 4, true); } },
        { "the last-page flag on every page", [] (juce::MemoryBlock& b, const Pages& p, size_t, size_t, std::mt19937&)
          {
        for (const auto& page : p)
            setPageFlag (b, page, 4, true);
         } },
        { "the last-page flag on no page", [] (juce::MemoryBlock& b, const Pages& p, size_t, size_t, std::mt19937&)
          { setPageFlag (b, p.back(), 4, false); } },
        { "the last-page flag on the identification page", [] (juce::MemoryBlock& b, const Pages& p, size_t, size_t,
                                                               std::mt19937&) { setPageFlag (b, p[0], 4, true); } },
        { "the last-page flag on a middle page and on no other",
          [] (juce::MemoryBlock& b, const Pages& p, size_t, size_t m, std::mt19937&)
          {
        setPageFlag (b, p[m], 4, true);
        setPageFlag (b, p.back(), 4, false);
         } },
        { "no position (-1) on the last page", [] (juce::MemoryBlock& b, const Pages& p, size_t, size_t, std::mt19937&)
          { setPagePosition (b, p.back(), -1); } },
        { "no position on the last page, and no last-page flag",
          [] (juce::MemoryBlock& b, const Pages& p, size_t, size_t, std::mt19937&)
          {
        setPagePosition (b, p.back(), -1);
        setPageFlag (b, p.back(), 4, false);
         } },
        { "no position on a middle page", [] (juce::MemoryBlock& b, const Pages& p, size_t, size_t m, std::mt19937&)
          { setPagePosition (b, p[m], -1); } },
        { "no position on any audio page",
          [] (juce::MemoryBlock& b, const Pages& p, size_t first, size_t, std::mt19937&)
          {
        for (size_t i = first; i < p.size(); ++i)
            setPagePosition (b, p[i], -1);
         } },
        { "the last page's position lowered within its last packet",
          [] (juce::MemoryBlock& b, const Pages& p, size_t, size_t, std::mt19937& random)
          {
        setPagePosition (b, p.back(),
                         oggPagePosition (b, p.back()) - std::uniform_int_distribution<int> (1, 60) (random));
         } },
        { "the first-page flag on a middle page", [] (juce::MemoryBlock& b, const Pages& p, size_t, size_t m,
                                                      std::mt19937&) { setPageFlag (b, p[m], 2, true); } },
        { "the first-page flag on the second page", [] (juce::MemoryBlock& b, const Pages& p, size_t, size_t,
                                                        std::mt19937&) { setPageFlag (b, p[1], 2, true); } },
        { "the first-page flag on every page", [] (juce::MemoryBlock& b, const Pages& p, size_t, size_t, std::mt19937&)
          {
        for (const auto& page : p)
            setPageFlag (b, page, 2, true);
         } },
        { "the first-page flag on no page", [] (juce::MemoryBlock& b, const Pages& p, size_t, size_t, std::mt19937&)
          { setPageFlag (b, p[0], 2, false); } },
        { "the continued-packet flag turned over on a middle page",
          [] (juce::MemoryBlock& b, const Pages& p, size_t, size_t m, std::mt19937&)
          { setPageFlag (b, p[m], 1, (*byteAt (b, p[m].start + 5) & 1) == 0); } },
        { "a middle page's position 1000 frames on",
          [] (juce::MemoryBlock& b, const Pages& p, size_t, size_t m, std::mt19937&)
          { setPagePosition (b, p[m], oggPagePosition (b, p[m]) + 1000); } },
        };
    return lies;
}

/** The identification header's sample rate (after "\x01vorbis", its version and its channels). */
juce::MemoryBlock oggWithRate (juce::MemoryBlock bytes, std::uint32_t rate)
{
    const auto pages = oggPages (bytes);
    for (int i = 0; i < 4; ++i)
        *byteAt (bytes, pages[0].start + pages[0].headerBytes + 12 + (size_t) i) = (std::uint8_t) (rate >> (8 * i));
    refreshOggChecksums (bytes);
    return bytes;
}
} // namespace

TEST (ContainerVariants, EveryOggPageFlagAndPositionIsReadAsOggdecReadsItOrRefusedByName)
{
    // What the readers made of them: a page marked last in the middle ended every reader there (oggdec reads on to
    // the end), a last page without a position lost its audio, a first-page flag on a later page of the stream was
    // taken for a file joined to itself.
    auto random = seeded ("Ogg page flags and positions");
    ScopedTempFolder temp ("readers_ogg_lies_");
    FamilyCounts counts { "Ogg page flags and positions" };
    const int rates[] = { 8000, 22050, 44100, 48000, 96000 };
    for (int base = 0; base < 6; ++base)
    {
        const auto rate = rates[std::uniform_int_distribution<int> (0, 4) (random)];
        const auto channels = std::uniform_int_distribution<int> (1, 2) (random);
        const auto seconds = std::uniform_real_distribution<double> (6.0, 12.0) (random);
        const auto quality = std::uniform_int_distribution<int> (0, 8) (random);
        const auto folder = temp.folder.getChildFile (juce::String (base));
        folder.createDirectory();
        const auto wav = folder.getChildFile ("noise.wav");
        const auto tone = folder.getChildFile ("noise.ogg");
        ASSERT_NE (
            makeWithTool ({ "sox", "-R", "-n", "-r", juce::String (rate), "-c", juce::String (channels), "-b", "16",
                            wav.getFullPathName(), "synth", juce::String (seconds), "pinknoise", "vol", "0.3" },
                          wav),
            juce::File());
        ASSERT_NE (makeWithTool ({ "oggenc", "-Q", "-s", juce::String (40 + base), "-q", juce::String (quality),
                                   wav.getFullPathName(), "-o", tone.getFullPathName() },
                                 tone),
                   juce::File())
            << "sox or oggenc could not make the file (scripts/setup installs them)";
        const auto source = bytesOf (tone);
        const auto pages = oggPages (source);
        const auto first = firstAudioPage (source, pages);
        ASSERT_LT (first + 2, pages.size()) << "too few pages";
        const auto describe = juce::String (channels) + " ch at " + juce::String (rate) + " Hz, "
                              + juce::String (seconds, 2) + " s, -q " + juce::String (quality) + ": ";

        judge (counts, describe + "as oggenc wrote it", tone, byOggdec (tone, channels), Asked::read);
        for (size_t i = 0; i < pageLies().size(); ++i)
        {
            const auto& lie = pageLies()[i];
            const auto middle = std::uniform_int_distribution<size_t> (first, pages.size() - 2) (random);
            auto bytes = source;
            lie.apply (bytes, pages, first, middle, random);
            refreshOggChecksums (bytes);
            const auto file = writeBytes (folder.getChildFile ("lie" + juce::String ((int) i) + ".ogg"), bytes);
            judge (counts, describe + lie.name, file, byOggdec (file, channels), Asked::readOrRefuse);
        }
    }
    endIfAReaderHangs();
}

namespace
{
/** One link of a chain: a signal sox makes, encoded by oggenc at a quality or by ffmpeg's Vorbis encoder (which, with
    -fflags +bitexact, gives its stream the serial number 0 unless told another), with its serial number. */
struct ChainLink
{
    int rate, channels;
    double seconds;
    int serial;
    int quality = -1; // oggenc's -q; -1 for ffmpeg
};

/** The link's file in the folder (made once, named by what it holds), or the empty path when a tool cannot make it. */
juce::File encodedLink (const ChainLink& link, const juce::File& folder)
{
    const auto name = juce::String (link.rate) + "-" + juce::String (link.channels) + "-"
                      + juce::String (link.seconds, 2) + "-" + juce::String (link.serial) + "-"
                      + juce::String (link.quality);
    const auto ogg = folder.getChildFile ("link-" + name + ".ogg");
    if (ogg.existsAsFile())
        return ogg;
    const auto wav = folder.getChildFile ("link-" + name + ".wav");
    if (makeWithTool ({ "sox", "-R", "-n", "-r", juce::String (link.rate), "-c", juce::String (link.channels), "-b",
                        "16", wav.getFullPathName(), "synth", juce::String (link.seconds), "pinknoise", "vol", "0.3" },
                      wav)
        == juce::File())
        return {};
    const auto made =
        link.quality >= 0
            ? makeWithTool ({ "oggenc", "-Q", "-s", juce::String (link.serial), "-q", juce::String (link.quality),
                              wav.getFullPathName(), "-o", ogg.getFullPathName() },
                            ogg)
            : makeWithTool ({ "ffmpeg", "-v", "quiet", "-y", "-i", wav.getFullPathName(), "-c:a", "libvorbis",
                              "-fflags", "+bitexact", "-serial_offset", juce::String (link.serial),
                              ogg.getFullPathName() },
                            ogg);
    wav.deleteFile();
    return made;
}

/** The largest difference between two decodings of one length, sample for sample (infinity where their lengths
    differ). */
float largestDifferenceOfDecodings (const Decoded& one, const Decoded& other)
{
    if (one.samples.size() != other.samples.size())
        return INFINITY;
    float largest = 0.0f;
    for (size_t i = 0; i < one.samples.size(); ++i)
        largest = std::max (largest, std::abs (one.samples[i] - other.samples[i]));
    return largest;
}

/** Each decoding's samples one after another. */
Decoded joined (const std::vector<Decoded>& parts)
{
    Decoded all;
    all.read = ! parts.empty();
    all.channels = parts.empty() ? 0 : parts.front().channels;
    for (const auto& part : parts)
    {
        all.read = all.read && part.read && part.channels == all.channels;
        all.samples.insert (all.samples.end(), part.samples.begin(), part.samples.end());
    }
    return all;
}
} // namespace

TEST (ContainerVariants, ChainedOggIsReadLinkByLinkWhateverItsLinksSerialNumbers)
{
    // What the readers made of them: a file joined to itself, and two files that happen to share a stream serial
    // number (oggenc -s, ffmpeg -fflags +bitexact), were refused, though each link is a whole Vorbis stream. oggdec
    // reads a link whose serial repeats the one before as pages of that link, with a hole between: the audio of both,
    // and between them a few hundred frames (128 to 576 here) of the first link's end and the second's start that
    // each stream's own decoding leaves out (and where the second link's setup differs, its audio decoded with the
    // first's); of links of serial numbers S, T, S it leaves the third out. So the truth here is oggdec's reading of
    // each link alone, one after another, which is its reading of the chain where every link has a serial number of
    // its own.
    // Seed 78 unless VELDRANIX_TEST_SEED gives another, so every run of the suite reads the same files; seed
    // 3719349809 draws a short first link (0.54 s of 8 kHz stereo at quality 1) before a link of a serial number of
    // its own, which the readers once read as the sound library's search for the links gave it (wrong from the
    // first frame).
    auto random = seeded ("Ogg chains", 78);
    ScopedTempFolder temp ("readers_ogg_chains_family_");
    FamilyCounts counts { "Ogg chains and their serial numbers" };
    const juce::String differentFormats = "The audio file chains Ogg Vorbis streams of different formats";
    const int rates[] = { 8000, 22050, 44100, 48000 };
    for (int base = 0; base < 3; ++base)
    {
        const auto rateIndex = std::uniform_int_distribution<int> (0, 3) (random);
        const auto rate = rates[rateIndex];
        const auto otherRate = rates[(rateIndex + std::uniform_int_distribution<int> (1, 3) (random)) % 4];
        const auto channels = std::uniform_int_distribution<int> (1, 2) (random);
        const auto seconds = [&random] { return std::uniform_real_distribution<double> (0.5, 3.0) (random); };
        const auto quality = [&random] { return std::uniform_int_distribution<int> (0, 9) (random); };
        const auto serial = std::uniform_int_distribution<int> (1, 1 << 30) (random);
        const auto folder = temp.folder.getChildFile (juce::String (base));
        folder.createDirectory();

        const ChainLink a { rate, channels, seconds(), serial, quality() };
        const ChainLink b { rate, channels, seconds(), serial, (a.quality + 4) % 10 };
        const ChainLink other { rate, channels, seconds(), serial + 1, quality() };
        const ChainLink ffmpegFirst { rate, channels, seconds(), 0 };
        const ChainLink ffmpegSecond { rate, channels, seconds(), 0 };
        const ChainLink oggencOfSerial0 { rate, channels, seconds(), 0, quality() };
        const ChainLink otherChannels { rate, 3 - channels, seconds(), serial, quality() };
        const ChainLink atOtherRate { otherRate, channels, seconds(), serial, quality() };
        const ChainLink atOtherRateOtherSerial { otherRate, channels, seconds(), serial + 1, quality() };

        struct Case
        {
            const char* name;
            std::vector<ChainLink> links;
            bool formatsDiffer = false;
        };
        const Case cases[] = {
            { "a file joined to itself (cat a.ogg a.ogg)", { a, a } },
            { "a file joined to itself three times", { a, a, a } },
            { "two oggenc files of one serial number at other qualities (oggenc -s)", { a, b } },
            { "two ffmpeg files (-fflags +bitexact: serial number 0)", { ffmpegFirst, ffmpegSecond } },
            { "an oggenc file of serial number 0, then an ffmpeg file", { oggencOfSerial0, ffmpegSecond } },
            { "links of serial numbers S, T, S", { a, other, b } },
            { "two links of serial numbers of their own", { a, other } },
            { "one serial number, the second link of other channels", { a, otherChannels }, true },
            { "one serial number, the second link at another rate", { a, atOtherRate }, true },
            { "serial numbers of their own, the second link at another rate", { a, atOtherRateOtherSerial }, true },
        };
        const auto describe = juce::String (channels) + " ch at " + juce::String (rate) + " Hz: ";
        for (size_t i = 0; i < std::size (cases); ++i)
        {
            const auto& c = cases[i];
            juce::MemoryBlock chain;
            std::vector<Decoded> links;
            for (const auto& link : c.links)
            {
                const auto file = encodedLink (link, folder);
                ASSERT_NE (file, juce::File()) << "sox, oggenc or ffmpeg could not make a link (scripts/setup "
                                                  "installs them)";
                const auto bytes = bytesOf (file);
                chain.append (bytes.getData(), bytes.getSize());
                links.push_back (byOggdec (file, link.channels));
            }
            const auto file = writeBytes (folder.getChildFile ("chain" + juce::String ((int) i) + ".ogg"), chain);
            if (c.formatsDiffer)
            {
                judge (counts, describe + c.name, file, {}, Asked::refuse, differentFormats);
                continue;
            }
            const auto truth = joined (links);
            const auto ofTheChain = byOggdec (file, channels);
            std::set<int> serials;
            for (const auto& link : c.links)
                serials.insert (link.serial);
            if (serials.size() == c.links.size())
            {
                // Where every link has a serial number of its own, oggdec's reading of the chain is the same, but
                // for a short first link that its sound library's search for the links takes for none (0.54 s of
                // 8 kHz stereo at quality 1 before a longer link: it reads the second link alone). ffmpeg then
                // says what the chain holds: its first link as oggdec reads that link alone.
                if (ofTheChain.frames() != truth.frames()
                    || largestDifferenceOfDecodings (ofTheChain, truth) >= decodersAgree)
                {
                    const auto ofFfmpeg = byFfmpeg (file, channels);
                    const auto& first = links.front();
                    Decoded ffmpegsFirst { ofFfmpeg.read, ofFfmpeg.channels, {} };
                    if (ofFfmpeg.samples.size() >= first.samples.size())
                        ffmpegsFirst.samples.assign (ofFfmpeg.samples.begin(),
                                                     ofFfmpeg.samples.begin() + (std::ptrdiff_t) first.samples.size());
                    EXPECT_LT (largestDifferenceOfDecodings (ffmpegsFirst, first), decodersAgree)
                        << c.name
                        << ": oggdec reads the chain otherwise than its links, and ffmpeg does not confirm "
                           "the first link either";
                    std::printf ("[ note     ] %s%s: oggdec reads the chain as %lld frames, its links alone %lld; "
                                 "ffmpeg reads the first link as oggdec reads it alone\n",
                                 describe.toRawUTF8(), c.name, (long long) ofTheChain.frames(),
                                 (long long) truth.frames());
                }
            }
            else
                std::printf ("[ note     ] %s%s: oggdec reads the chain as %lld frames, its links alone %lld\n",
                             describe.toRawUTF8(), c.name, (long long) ofTheChain.frames(), (long long) truth.frames());
            judge (counts, describe + c.name, file, truth, Asked::read);
        }
    }
    endIfAReaderHangs();
}

namespace
{
/** A 16-bit WAV's bytes: a format chunk of the given block align, a data chunk of the frames (a sine, each channel at
    a frequency of its own), no pad byte after an odd data chunk where pad is false; headerName RIFF or BW64. */
juce::MemoryBlock wavBytes (int channels, int bits, bool floats, int rate, int frames, int blockAlign, bool pad = true,
                            bool riffCountsPad = true, int partialFrameBytes = 0)
{
    const auto bytesPerSample = bits / 8;
    juce::MemoryOutputStream data;
    for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < channels; ++ch)
        {
            const auto x = 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * (220.0 + 110.0 * ch) * i / rate);
            if (floats)
                data.writeFloat ((float) x);
            else if (bits == 8)
                data.writeByte ((char) (std::uint8_t) std::lround (128.0 + 127.0 * x));
            else
            {
                const auto v = (std::int64_t) std::lround (x * (double) ((1LL << (bits - 1)) - 1));
                for (int b = 0; b < bytesPerSample; ++b)
                    data.writeByte ((char) (std::uint8_t) (v >> (8 * b)));
            }
        }
    for (int i = 0; i < partialFrameBytes; ++i)
        data.writeByte (0);
    const auto dataBytes = (std::uint32_t) data.getDataSize();
    const auto odd = (dataBytes & 1) != 0;
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt ((int) (4 + 24 + 8 + dataBytes + (odd && riffCountsPad ? 1 : 0)));
    out.write ("WAVE", 4);
    out.write ("fmt ", 4);
    out.writeInt (16);
    out.writeShort ((short) (floats ? 3 : 1));
    out.writeShort ((short) channels);
    out.writeInt (rate);
    out.writeInt (rate * channels * bytesPerSample);
    out.writeShort ((short) blockAlign);
    out.writeShort ((short) bits);
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);
    out.write (data.getData(), data.getDataSize());
    if (odd && pad)
        out.writeByte (0);
    return out.getMemoryBlock();
}
} // namespace

TEST (ContainerVariants, AWavOfAnyBlockAlignIsReadAsSoxReadsIt)
{
    // What the readers made of them: refused ("declares frames of N bytes (block align)") where sox reads every one
    // (and ffmpeg most) as frames of the channels' samples side by side, which is what they hold.
    auto random = seeded ("WAV block align");
    ScopedTempFolder temp ("readers_wav_align_");
    FamilyCounts counts { "WAV block align" };
    struct Layout
    {
        int channels, bits;
        bool floats;
    };
    const Layout layouts[] = { { 1, 8, false },  { 1, 16, false }, { 2, 16, false }, { 2, 24, false },
                               { 3, 16, false }, { 6, 24, false }, { 2, 32, true } };
    int index = 0;
    for (const auto& layout : layouts)
    {
        const auto frameBytes = layout.channels * layout.bits / 8;
        std::vector<int> aligns { 0,
                                  1,
                                  frameBytes - 1,
                                  frameBytes + 1,
                                  2 * frameBytes,
                                  3,
                                  6,
                                  8,
                                  65535,
                                  std::uniform_int_distribution<int> (2, 4 * frameBytes) (random) };
        std::sort (aligns.begin(), aligns.end());
        aligns.erase (std::unique (aligns.begin(), aligns.end()), aligns.end());
        const auto rate = std::uniform_int_distribution<int> (8000, 96000) (random);
        for (const auto align : aligns)
        {
            if (align == frameBytes)
                continue;
            const auto file =
                writeBytes (temp.folder.getChildFile ("align" + juce::String (index++) + ".wav"),
                            wavBytes (layout.channels, layout.bits, layout.floats, rate, rate / 2, align));
            judge (counts,
                   juce::String (layout.channels) + " ch of " + juce::String (layout.bits) + " bits, block align "
                       + juce::String (align),
                   file, bySox (file, layout.channels), Asked::read);
        }
    }
    endIfAReaderHangs();
}

TEST (ContainerVariants, WavAndAiffVariantsThatFfmpegReadsAreReadAndTheOthersNamed)
{
    // What the readers made of them: "Unsupported or unreadable audio file." for a BW64 file, a WAV or AIFF behind
    // ID3v2 tags and ffmpeg's 64-bit floating-point AIFF-C; a WAV whose odd data chunk lacks its pad byte at the end
    // of the file was refused.
    ScopedTempFolder temp ("readers_wav_variants_");
    FamilyCounts counts { "WAV and AIFF headers" };
    const auto folder = temp.folder;
    const auto tone = makeSoxTone (folder.getChildFile ("tone.wav"), 1.5, 48000, 2);
    ASSERT_NE (tone, juce::File()) << "sox could not make the file (scripts/setup installs it)";

    // BW64: ffmpeg's RF64 under the other name.
    const auto rf64 = makeWithTool ({ "ffmpeg", "-v", "error", "-y", "-i", tone.getFullPathName(), "-rf64", "always",
                                      folder.getChildFile ("rf64.wav").getFullPathName() },
                                    folder.getChildFile ("rf64.wav"));
    ASSERT_NE (rf64, juce::File());
    auto bw64 = bytesOf (rf64);
    std::memcpy (bw64.getData(), "BW64", 4);
    const auto bw64File = writeBytes (folder.getChildFile ("bw64.wav"), bw64);
    judge (counts, "BW64 (ffmpeg's RF64 renamed)", bw64File, byFfmpeg (bw64File, 2), Asked::read);
    auto riffBw64 = bytesOf (tone);
    std::memcpy (riffBw64.getData(), "BW64", 4);
    const auto riffBw64File = writeBytes (folder.getChildFile ("bw64riff.wav"), riffBw64);
    judge (counts, "BW64 without its ds64 chunk (a WAV renamed)", riffBw64File, byFfmpeg (riffBw64File, 2),
           Asked::refuse, falseHeaderMessage ("its BW64 header is not followed by a \"ds64\" chunk"));

    // ID3v2 tags before a WAV and an AIFF file, of a few sizes.
    const auto aiff = makeSoxTone (folder.getChildFile ("tone.aiff"), 1.5, 44100, 1);
    ASSERT_NE (aiff, juce::File());
    for (const auto& source : { tone, aiff })
        for (const int tagBytes : { 0, 1000, 100000 })
        {
            juce::MemoryBlock tagged;
            const std::uint8_t header[10] = { 'I',
                                              'D',
                                              '3',
                                              4,
                                              0,
                                              0,
                                              (std::uint8_t) ((tagBytes >> 21) & 0x7f),
                                              (std::uint8_t) ((tagBytes >> 14) & 0x7f),
                                              (std::uint8_t) ((tagBytes >> 7) & 0x7f),
                                              (std::uint8_t) (tagBytes & 0x7f) };
            tagged.append (header, 10);
            tagged.append (juce::MemoryBlock ((size_t) tagBytes, true).getData(), (size_t) tagBytes);
            const auto audio = bytesOf (source);
            tagged.append (audio.getData(), audio.getSize());
            const auto file = writeBytes (
                folder.getChildFile ("id3-" + juce::String (tagBytes) + "-" + source.getFileName()), tagged);
            judge (counts, "an ID3v2 tag of " + juce::String (tagBytes) + " bytes before " + source.getFileName(), file,
                   byFfmpeg (file, source == tone ? 2 : 1), Asked::read);
        }

    // An odd data chunk without its pad byte at the end of the file, its RIFF size counting it or not.
    for (const auto& layout :
         { std::pair<int, int> { 1, 8 }, std::pair<int, int> { 1, 24 }, std::pair<int, int> { 3, 8 } })
        for (const bool riffCountsPad : { true, false })
        {
            const auto file =
                writeBytes (folder.getChildFile ("odd" + juce::String (layout.first) + juce::String (layout.second)
                                                 + (riffCountsPad ? "p" : "") + ".wav"),
                            wavBytes (layout.first, layout.second, false, 48000, 48005,
                                      layout.first * layout.second / 8, false, riffCountsPad));
            judge (counts,
                   juce::String (layout.first) + " ch of " + juce::String (layout.second)
                       + " bits, 48005 frames, no pad byte" + (riffCountsPad ? " (the RIFF size counts it)" : ""),
                   file, byFfmpeg (file, layout.first), Asked::read);
        }
    // The same where the odd size ends in a byte of a frame cut short (16 bits, 1 and 2 channels).
    for (const int channels : { 1, 2 })
        for (const bool riffCountsPad : { true, false })
        {
            const auto file = writeBytes (
                folder.getChildFile ("partial" + juce::String (channels) + (riffCountsPad ? "p" : "") + ".wav"),
                wavBytes (channels, 16, false, 48000, 48005, channels * 2, false, riffCountsPad, 1));
            judge (counts,
                   juce::String (channels) + " ch of 16 bits, 48005 frames and a byte, no pad byte"
                       + (riffCountsPad ? " (the RIFF size counts it)" : ""),
                   file, byFfmpeg (file, channels), Asked::read);
        }

    // ffmpeg's floating-point AIFF-C: 32-bit is read, 64-bit named.
    for (const auto* codec : { "pcm_f32be", "pcm_f64be" })
    {
        const auto file = folder.getChildFile (juce::String (codec) + ".aiff");
        ASSERT_NE (makeWithTool ({ "ffmpeg", "-v", "error", "-y", "-i", tone.getFullPathName(), "-c:a", codec,
                                   file.getFullPathName() },
                                 file),
                   juce::File());
        const bool wide = juce::String (codec) == "pcm_f64be";
        judge (counts, "ffmpeg's AIFF-C of " + juce::String (codec), file, byFfmpeg (file, 2),
               wide ? Asked::refuse : Asked::read,
               "The audio file holds 64-bit floating-point samples (AIFF-C type \"fl64\"), which cannot be read here");
    }
    endIfAReaderHangs();
}

TEST (ContainerVariants, ASampleRateNoRecordingHasIsRefusedAlikeInEveryFormat)
{
    // What the readers made of them: an Ogg file at 4,294,967,295 Hz was read "ok" as 45 us of audio, a WAV at 2^31 Hz
    // refused as unreadable.
    ScopedTempFolder temp ("readers_rates_");
    FamilyCounts counts { "Sample rates no recording has" };
    const auto message = falseHeaderMessage ("it declares a sample rate of ");
    const auto ogg = makeOggencTone (temp.folder.getChildFile ("tone.ogg"), 1.0, 44100, 2, 7);
    ASSERT_NE (ogg, juce::File());
    const Decoded none;
    for (const std::uint32_t rate : { 4294967295u, 2147483648u, 6000000u })
    {
        const auto name = juce::String ((juce::int64) rate) + " Hz";
        const auto oggFile = writeBytes (temp.folder.getChildFile ("rate" + juce::String ((juce::int64) rate) + ".ogg"),
                                         oggWithRate (bytesOf (ogg), rate));
        judge (counts, "Ogg Vorbis at " + name, oggFile, none, Asked::refuse, message);

        auto wav = wavBytes (2, 16, false, 48000, 4800, 4);
        for (int i = 0; i < 4; ++i)
            *byteAt (wav, 24 + (size_t) i) = (std::uint8_t) (rate >> (8 * i));
        const auto wavFile =
            writeBytes (temp.folder.getChildFile ("rate" + juce::String ((juce::int64) rate) + ".wav"), wav);
        judge (counts, "WAV at " + name, wavFile, none, Asked::refuse, message);

        // Written by sox, its rate in the common chunk's 80-bit number made this one.
        const auto aiff = makeSoxTone (temp.folder.getChildFile ("tone.aiff"), 0.2, 44100, 1);
        ASSERT_NE (aiff, juce::File());
        auto aiffBytes = bytesOf (aiff);
        const auto* d = static_cast<const std::uint8_t*> (aiffBytes.getData());
        size_t common = 12;
        while (common + 8 < aiffBytes.getSize() && std::memcmp (d + common, "COMM", 4) != 0)
            common += 8 + (size_t) juce::ByteOrder::bigEndianInt (d + common + 4);
        ASSERT_LT (common + 26, aiffBytes.getSize());
        int exponent = 0;
        const auto mantissa =
            std::frexp ((double) rate, &exponent); // rate = mantissa * 2^exponent, 0.5 <= mantissa < 1
        const auto bits = (std::uint64_t) std::ldexp (mantissa, 64);
        *byteAt (aiffBytes, common + 16) = (std::uint8_t) ((16383 + exponent - 1) >> 8);
        *byteAt (aiffBytes, common + 17) = (std::uint8_t) (16383 + exponent - 1);
        for (int i = 0; i < 8; ++i)
            *byteAt (aiffBytes, common + 18 + (size_t) i) = (std::uint8_t) (bits >> (56 - 8 * i));
        const auto aiffFile =
            writeBytes (temp.folder.getChildFile ("rate" + juce::String ((juce::int64) rate) + ".aiff"), aiffBytes);
        judge (counts, "AIFF at " + name, aiffFile, none, Asked::refuse, message);
    }
    endIfAReaderHangs();
}

namespace
{
/** STREAMINFO's fields, from the start of the file ("fLaC", then the block's header of 4 bytes). */
void setFlacBlockSizes (juce::MemoryBlock& bytes, int smallest, int largest)
{
    *byteAt (bytes, 8) = (std::uint8_t) (smallest >> 8);
    *byteAt (bytes, 9) = (std::uint8_t) smallest;
    *byteAt (bytes, 10) = (std::uint8_t) (largest >> 8);
    *byteAt (bytes, 11) = (std::uint8_t) largest;
}

void setFlacFrameBytes (juce::MemoryBlock& bytes, int smallest, int largest)
{
    for (int i = 0; i < 3; ++i)
    {
        *byteAt (bytes, 12 + (size_t) i) = (std::uint8_t) (smallest >> (16 - 8 * i));
        *byteAt (bytes, 15 + (size_t) i) = (std::uint8_t) (largest >> (16 - 8 * i));
    }
}
} // namespace

TEST (ContainerVariants, EveryFlacThatFlacTestPassesIsReadAsFlacDecodesIt)
{
    // What the readers made of them: frames of 4,096 samples under a STREAMINFO of smallest = largest = 1,024 were
    // refused as "missing, repeated or out of order" (the frames' numbers were counted in STREAMINFO's block size),
    // which flac -t passes and flac -d decodes whole.
    auto random = seeded ("FLAC STREAMINFO block sizes");
    ScopedTempFolder temp ("readers_flac_blocks_");
    FamilyCounts counts { "FLAC STREAMINFO block and frame sizes" };
    const int blocks[] = { 192, 576, 1152, 2048, 4096, 4608, 8192, 16384, 32768 };
    const int rates[] = { 22050, 44100, 48000, 96000 };
    for (int base = 0; base < 6; ++base)
    {
        const auto block = blocks[std::uniform_int_distribution<int> (0, 8) (random)];
        const auto rate = rates[std::uniform_int_distribution<int> (0, 3) (random)];
        const auto channels = std::uniform_int_distribution<int> (1, 2) (random);
        const auto seconds = std::uniform_real_distribution<double> (1.0, 3.0) (random);
        const auto folder = temp.folder.getChildFile (juce::String (base));
        folder.createDirectory();
        const auto wav = makeSoxTone (folder.getChildFile ("tone.wav"), seconds, rate, channels);
        ASSERT_NE (wav, juce::File());
        const auto flac = makeWithTool ({ "flac", "-s", "-f", "--lax", "-b", juce::String (block), "-o",
                                          folder.getChildFile ("tone.flac").getFullPathName(), wav.getFullPathName() },
                                        folder.getChildFile ("tone.flac"));
        ASSERT_NE (flac, juce::File()) << "flac could not make the file (scripts/setup installs it)";
        const auto source = bytesOf (flac);
        const auto describe = juce::String (channels) + " ch at " + juce::String (rate) + " Hz in blocks of "
                              + juce::String (block) + ": ";

        struct Lie
        {
            juce::String name;
            std::function<void (juce::MemoryBlock&)> apply;
        };
        const auto other = blocks[std::uniform_int_distribution<int> (0, 8) (random)];
        const std::vector<Lie> lies {
            { "as flac wrote it", [] (juce::MemoryBlock&) {} },
            { "STREAMINFO's block sizes 1024", [] (juce::MemoryBlock& b) { setFlacBlockSizes (b, 1024, 1024); } },
            { "STREAMINFO's block sizes 16", [] (juce::MemoryBlock& b) { setFlacBlockSizes (b, 16, 16); } },
            { "STREAMINFO's block sizes 65535", [] (juce::MemoryBlock& b) { setFlacBlockSizes (b, 65535, 65535); } },
            { "STREAMINFO's block sizes " + juce::String (other),
              [other] (juce::MemoryBlock& b) { setFlacBlockSizes (b, other, other); } },
            { "STREAMINFO's block sizes 16 to 65535", [] (juce::MemoryBlock& b) { setFlacBlockSizes (b, 16, 65535); } },
            { "STREAMINFO's largest block below its smallest",
              [block] (juce::MemoryBlock& b) { setFlacBlockSizes (b, block, 16); } },
            { "STREAMINFO's frame sizes 0 (unknown)", [] (juce::MemoryBlock& b) { setFlacFrameBytes (b, 0, 0); } },
            { "STREAMINFO's frame sizes 1 byte", [] (juce::MemoryBlock& b) { setFlacFrameBytes (b, 1, 1); } },
            { "STREAMINFO's block sizes 1024 and no total", [] (juce::MemoryBlock& b)
              {
            setFlacBlockSizes (b, 1024, 1024);
            setFlacTotal (b, 0);
             } },
            };
        for (size_t i = 0; i < lies.size(); ++i)
        {
            auto bytes = source;
            lies[i].apply (bytes);
            const auto file = writeBytes (folder.getChildFile ("lie" + juce::String ((int) i) + ".flac"), bytes);
            // Where flac -t fails (libFLAC takes frames numbered by a larger STREAMINFO block for frames missing, and
            // fills them with silence), the file is read as the audio it was encoded from, or refused.
            const auto passes = flacTestPasses (file);
            judge (counts, describe + lies[i].name + (passes ? "" : " (flac -t fails)"), file,
                   passes ? byFlac (file, channels) : bySox (wav, channels),
                   passes ? Asked::read : Asked::readOrRefuse);
        }
    }
    endIfAReaderHangs();
}
