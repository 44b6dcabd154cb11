// MP3 files as ffmpeg cuts them without decoding and as damaged storage leaves them, given to the three readers of
// outside audio (the job's loader, the Audio Lab's import, the mascot's analysis) and held against the decoders
// users check them with: ffmpeg, libmad (through sox) and lame's own decoder. Sources of every channel mode, bit-rate
// mode and MPEG version are cut at points drawn at random (the seed, 77 unless VELDRANIX_MP3_SEED gives another, is
// printed), each cut read sample for sample as ffmpeg decodes it; every damaged frame is refused naming its time, or
// read as the reference decoders read it. Each family prints its table: cases, refused, read right, read wrong.
#include "audio_files/Mp3Frames.h"
#include "tests/common/DamagedAudioFiles.h"
#include "tests/common/MadeAudioFiles.h"
#include "tests/common/ScopedTempFolder.h"
#include "tests/readers/ReaderVerdicts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <vector>

using namespace veldranix::test;
using namespace veldranix::test::readers;

namespace
{
/** Most a reading may differ from a decoder's, sample for sample: far below a frame out of place, a granule
    decoded from other bytes or a wrong level, above the float rounding of two filter banks. */
constexpr float agree = 1.0e-3f;

/** Interleaved samples as a tool decodes a file. */
struct Decoded
{
    int channels = 0;
    std::vector<float> samples;
    /** The largest magnitude its output holds: a sample there stands for any beyond it (16-bit output and sox's
        clip at full scale). */
    float fullScale = INFINITY;
    std::int64_t frames() const { return channels > 0 ? (std::int64_t) samples.size() / channels : 0; }
    float at (std::int64_t frame, int channel) const
    {
        return samples[(size_t) (frame * channels + std::min (channel, channels - 1))];
    }
};

/** The raw output of a decoder run with the command (its output file last), as 32-bit floats or, where sixteenBit,
    16-bit integers; nothing where it fails. Where said is given, it gets what the decoder wrote to its standard
    output and error. */
std::optional<Decoded> decodeWith (juce::StringArray command, const juce::File& raw, int channels,
                                   bool sixteenBit = false, juce::String* said = nullptr)
{
    raw.deleteFile();
    command.add (raw.getFullPathName());
    juce::ChildProcess tool;
    if (! tool.start (command, said != nullptr ? juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr : 0))
        return std::nullopt;
    if (said != nullptr)
        *said = tool.readAllProcessOutput();
    if (! tool.waitForProcessToFinish (60000) || ! raw.existsAsFile())
        return std::nullopt;
    juce::MemoryBlock bytes;
    raw.loadFileAsData (bytes);
    raw.deleteFile();
    Decoded d;
    d.channels = channels;
    d.fullScale = sixteenBit ? 32767.0f / 32768.0f : INFINITY;
    if (sixteenBit)
    {
        const auto* s = static_cast<const std::int16_t*> (bytes.getData());
        for (size_t i = 0; i < bytes.getSize() / 2; ++i)
            d.samples.push_back ((float) s[i] / 32768.0f);
    }
    else
    {
        d.samples.resize (bytes.getSize() / 4);
        std::memcpy (d.samples.data(), bytes.getData(), d.samples.size() * 4);
    }
    return d;
}

std::optional<Decoded> byFfmpeg (const juce::File& file, int channels)
{
    return decodeWith (
        { "ffmpeg", "-v", "quiet", "-y", "-i", file.getFullPathName(), "-f", "f32le", "-c:a", "pcm_f32le" },
        file.getSiblingFile ("ffmpeg.raw"), channels);
}

std::optional<Decoded> byLibmad (const juce::File& file, int channels)
{
    auto decoded =
        decodeWith ({ "sox", "-D", file.getFullPathName(), "-t", "f32" }, file.getSiblingFile ("sox.raw"), channels);
    // sox holds samples as 32-bit integers: it clips at full scale.
    if (decoded)
        decoded->fullScale = 1.0f - 1.0e-6f;
    return decoded;
}

/** lame's decoder's reading of the file and, where stream is given, the stream it takes the file for as its front
    end names it from the first header it finds: "24 kHz, 1 channel, MPEG-2 Layer III". */
std::optional<Decoded> byLame (const juce::File& file, int channels, juce::String* stream = nullptr)
{
    juce::String said;
    auto decoded = decodeWith ({ "lame", "--decode", "-t", file.getFullPathName() }, file.getSiblingFile ("lame.raw"),
                               channels, true, &said);
    if (stream != nullptr)
        *stream = said.fromFirstOccurrenceOf ("input:", false, false)
                      .fromFirstOccurrenceOf ("(", false, false)
                      .upToFirstOccurrenceOf (")", false, false);
    return decoded;
}

/** What the job read of the file: two channels, a mono file's in both; nothing where it refused it. */
std::optional<juce::AudioBuffer<float>> readByTheJob (const juce::File& file)
{
    veldranix::audio_doctor::Asset asset;
    juce::String error;
    if (! veldranix::audio_doctor::loadAudioFileAsset (file, asset, error))
        return std::nullopt;
    return asset.buffer;
}

/** How far a sample read stands from the decoder's: none where the decoder's is at the full scale of its output and
    the one read at or beyond it. */
float differenceAt (float read, const Decoded& truth, std::int64_t frame, int channel)
{
    const auto t = truth.at (frame, channel);
    if (std::abs (t) >= truth.fullScale && read * t > 0.0f && std::abs (read) >= std::abs (t) - 1.0f / 32768.0f)
        return 0.0f;
    return std::abs (read - t);
}

/** The largest difference between the job's reading and the decoder's, frame for frame from the decoder's lag on,
    over the frames [from, to] of the reading (all where to is negative); infinity where nothing overlaps. */
float largestDifference (const juce::AudioBuffer<float>& read, const Decoded& truth, std::int64_t lag = 0,
                         std::int64_t from = 0, std::int64_t to = -1)
{
    from = std::max<std::int64_t> (from, -lag);
    const auto end = std::min<std::int64_t> (
        { read.getNumSamples(), truth.frames() - lag, to < 0 ? (std::int64_t) read.getNumSamples() : to + 1 });
    if (end <= from)
        return INFINITY;
    float largest = 0.0f;
    for (int ch = 0; ch < std::min (2, truth.channels == 1 ? 1 : 2); ++ch)
        for (auto i = from; i < end; ++i)
            largest = std::max (largest, differenceAt (read.getSample (ch, (int) i), truth, i + lag, ch));
    return largest;
}

/** The first and last frames of the reading that differ from the decoder's by more than agree. */
std::pair<std::int64_t, std::int64_t> stretchOfDifference (const juce::AudioBuffer<float>& read, const Decoded& truth)
{
    std::int64_t first = -1, last = -1;
    for (int i = 0; i < read.getNumSamples() && i < truth.frames(); ++i)
        for (int ch = 0; ch < std::min (2, truth.channels); ++ch)
            if (std::abs (read.getSample (ch, i) - truth.at (i, ch)) > agree)
            {
                first = first < 0 ? i : first;
                last = i;
            }
    return { first, last };
}

/** Where another decoder's output (trimmed otherwise than ffmpeg's, of the whole file a cut was taken from, or one
    that left out a damaged frame) stands against the job's reading near a stretch of it: the lag at which 512 frames
    of the reading just before the stretch (or after it, where it begins the reading) match it best. Where nothing
    matches there (an output that ends before that window), windows a frame of 1,152 samples further back each are
    tried, up to eight. */
std::int64_t lagOf (const juce::AudioBuffer<float>& read, const Decoded& other,
                    std::pair<std::int64_t, std::int64_t> near)
{
    const int window = 512;
    std::int64_t best = 0;
    float bestError = INFINITY;
    for (int back = 0; back <= 8 && bestError > agree; ++back)
    {
        const auto start = (int) (near.first >= window + 64 + back * 1152
                                      ? near.first - window - 64 - back * 1152
                                      : std::min<std::int64_t> (near.second + 64, read.getNumSamples() - window));
        for (std::int64_t lag = -start; start + window + lag <= other.frames(); ++lag)
        {
            float error = 0.0f;
            for (int i = start; i < start + window && error < bestError; ++i)
                error = std::max (error, differenceAt (read.getSample (0, i), other, i + lag, 0));
            if (error < bestError)
            {
                bestError = error;
                best = lag;
            }
        }
        if (near.first < window + 64 + back * 1152)
            break;
    }
    return best;
}

/** Why the decoder gives no reading of the stretch of the job's reading, at its lag: its output ends before the
    stretch or begins after it, or it is at its full scale there where the reading goes beyond full scale (a decoder
    that clips or saturates its values reads another signal there); empty where it gives one. */
juce::String noReadingOf (const juce::AudioBuffer<float>& read, const Decoded& other, std::int64_t lag,
                          std::pair<std::int64_t, std::int64_t> stretch)
{
    if (other.frames() - lag <= stretch.first || -lag > stretch.second)
        return "its output, matched to the reading at a lag of " + juce::String (lag) + " frames, holds frames "
               + juce::String (-lag) + " to " + juce::String (other.frames() - lag - 1) + " only";
    float readPeak = 0.0f, otherPeak = 0.0f;
    for (auto i = std::max (stretch.first, -lag); i <= stretch.second && i < other.frames() - lag; ++i)
        for (int ch = 0; ch < std::min (2, other.channels); ++ch)
        {
            readPeak = std::max (readPeak, std::abs (read.getSample (ch, (int) i)));
            otherPeak = std::max (otherPeak, std::abs (other.at (i + lag, ch)));
        }
    if (readPeak > 1.0f && otherPeak >= other.fullScale)
        return "the reading reaches " + juce::String (readPeak, 3) + " there, beyond full scale, where its output "
               + "stops at full scale";
    return {};
}

/** The share of the samples of the stretch of the job's reading, at the decoder's lag, that its output holds below
    its full scale: where it is at full scale, any sample at or beyond it agrees with it. */
double shareBelowFullScale (const Decoded& other, std::int64_t lag, std::pair<std::int64_t, std::int64_t> stretch)
{
    std::int64_t below = 0, all = 0;
    for (auto i = std::max (stretch.first, -lag); i <= stretch.second && i < other.frames() - lag; ++i)
        for (int ch = 0; ch < other.channels; ++ch, ++all)
            below += std::abs (other.at (i + lag, ch)) < other.fullScale ? 1 : 0;
    return all > 0 ? (double) below / (double) all : 0.0;
}

/** A family's table, printed once its files are read. */
struct Table
{
    juce::String family;
    int cases = 0, refused = 0, readRight = 0, readWrong = 0, confirmedAgainstFfmpeg = 0, confirmedByOne = 0;

    ~Table()
    {
        std::printf (
            "[ family   ] %s: %d cases, %d refused, %d read right (%d where ffmpeg alone differs, as libmad and "
            "lame decode them; %d of these where one of the two gives no reading there, as the other decodes them), "
            "%d read wrong, 0 crashes\n",
            family.toRawUTF8(), cases, refused, readRight, confirmedAgainstFfmpeg, confirmedByOne, readWrong);
        std::fflush (stdout);
    }
};

enum class Outcome
{
    refused,
    right,
    rightAsLibmadAndLame,
    rightAsOneWhereTheOtherGivesNoReading,
    wrong
};

/** Reads the file everywhere and holds the job's reading against ffmpeg's: the same length and, sample for sample,
    within agree of it; where ffmpeg differs, within agree of libmad and lame's decoder both (the second and third
    readings), over all but the first and last frames, which they trim otherwise. Where one of the two gives no
    reading of that stretch (see noReadingOf), the other's holds, the reason printed. */
Outcome readAndHold (const juce::String& name, const juce::File& file, int channels, juce::String* message = nullptr,
                     const juce::File& source = {})
{
    const auto v = readEverywhere (name, file);
    if (message != nullptr)
        *message = v.job.message;
    EXPECT_EQ (v.lab.read, v.job.read) << name;
    EXPECT_EQ (v.mascot.read, v.job.read) << name;
    EXPECT_EQ (v.lab.message, v.job.message) << name;
    EXPECT_EQ (v.mascot.message, v.job.message) << name;
    if (! v.job.read)
        return Outcome::refused;
    EXPECT_EQ (v.lab.frames, v.job.frames) << name;

    const auto read = readByTheJob (file);
    const auto ffmpeg = byFfmpeg (file, channels);
    if (! read || ! ffmpeg)
    {
        ADD_FAILURE() << name << ": ffmpeg cannot decode it, or the job's second reading refused it";
        return Outcome::wrong;
    }
    if (read->getNumSamples() != ffmpeg->frames())
    {
        ADD_FAILURE() << name << ": read " << read->getNumSamples() << " frames, ffmpeg decodes " << ffmpeg->frames();
        return Outcome::wrong;
    }
    const auto fromFfmpeg = largestDifference (*read, *ffmpeg);
    if (fromFfmpeg <= agree)
        return Outcome::right;

    const auto libmad = byLibmad (file, channels);
    // lame's decoder gives nothing for a stream cut without decoding, and its front end takes the stream for the one
    // the first header it meets declares: in a cut at any byte that can be a false one in the partial frame ahead of
    // the first whole frame (a Layer II stream at another rate), whose frames it then decodes. Its reading of the
    // whole file the cut was taken from stands in there, the reason printed.
    juce::String stream, sourceStream;
    auto lame = byLame (file, channels, &stream);
    if (source != juce::File())
    {
        auto whole = byLame (source, channels, &sourceStream);
        if (! lame || lame->frames() < 1152 || stream != sourceStream)
        {
            if (lame && lame->frames() >= 1152)
                std::printf (
                    "[ note     ] %s: lame's decoder takes it for %s where the file it was cut from is %s: its "
                    "reading of that file stands in\n",
                    name.toRawUTF8(), stream.toRawUTF8(), sourceStream.toRawUTF8());
            lame = std::move (whole);
        }
    }
    // Where ffmpeg differs, the second and third readings are held against the reading there.
    const auto stretch = stretchOfDifference (*read, *ffmpeg);
    const auto libmadLag = libmad ? lagOf (*read, *libmad, stretch) : 0;
    const auto lameLag = lame ? lagOf (*read, *lame, stretch) : 0;
    const auto fromLibmad =
        libmad ? largestDifference (*read, *libmad, libmadLag, stretch.first, stretch.second) : INFINITY;
    const auto fromLame = lame ? largestDifference (*read, *lame, lameLag, stretch.first, stretch.second) : INFINITY;
    if (fromLibmad <= agree && fromLame <= agree)
        return Outcome::rightAsLibmadAndLame;
    const auto libmadGivesNone = libmad ? noReadingOf (*read, *libmad, libmadLag, stretch) : juce::String();
    const auto lameGivesNone = lame ? noReadingOf (*read, *lame, lameLag, stretch) : juce::String();
    // The one that gives a reading holds it over a quarter of the stretch at least below its full scale.
    if ((libmadGivesNone.isNotEmpty() && fromLame <= agree && shareBelowFullScale (*lame, lameLag, stretch) >= 0.25)
        || (lameGivesNone.isNotEmpty() && fromLibmad <= agree
            && shareBelowFullScale (*libmad, libmadLag, stretch) >= 0.25))
    {
        std::printf ("[ note     ] %s: ffmpeg differs over frames %lld to %lld, where %s gives no reading (%s): read "
                     "as %s decodes it\n",
                     name.toRawUTF8(), (long long) stretch.first, (long long) stretch.second,
                     libmadGivesNone.isNotEmpty() ? "libmad" : "lame's decoder",
                     (libmadGivesNone.isNotEmpty() ? libmadGivesNone : lameGivesNone).toRawUTF8(),
                     libmadGivesNone.isNotEmpty() ? "lame's decoder" : "libmad");
        return Outcome::rightAsOneWhereTheOtherGivesNoReading;
    }
    ADD_FAILURE() << name << ": differs from ffmpeg by " << fromFfmpeg << " over frames " << stretch.first << " to "
                  << stretch.second << ", from libmad by " << fromLibmad << ", from lame's decoder by " << fromLame;
    return Outcome::wrong;
}

void count (Table& table, Outcome outcome)
{
    ++table.cases;
    table.refused += outcome == Outcome::refused ? 1 : 0;
    const auto confirmed =
        outcome == Outcome::rightAsLibmadAndLame || outcome == Outcome::rightAsOneWhereTheOtherGivesNoReading;
    table.readRight += outcome == Outcome::right || confirmed ? 1 : 0;
    table.confirmedAgainstFfmpeg += confirmed ? 1 : 0;
    table.confirmedByOne += outcome == Outcome::rightAsOneWhereTheOtherGivesNoReading ? 1 : 0;
    table.readWrong += outcome == Outcome::wrong ? 1 : 0;
}

/** One source: a signal sox makes, encoded by lame. */
struct Source
{
    const char* name;
    const char* signal; // sox's synth arguments after the length
    int rate, channels;
    juce::StringArray lame;
    bool cbr;
};

const std::vector<Source>& sources()
{
    static const std::vector<Source> all {
        { "tone, CBR 128, stereo, 44.1 kHz", "sine 440", 44100, 2, { "-b", "128", "-m", "s" }, true },
        { "sweep, VBR -V 2, joint, 44.1 kHz", "sine 50-20000", 44100, 2, { "-V", "2", "-m", "j" }, false },
        { "noise, VBR -V 0, mono, 48 kHz", "pinknoise", 48000, 1, { "-V", "0" }, false },
        { "music, ABR 96, dual, 32 kHz",
          "pluck 220 synth 5 sine mix 330 synth 5 square mix 110",
          32000,
          2,
          { "--abr", "96", "-m", "d" },
          false },
        // Granules whose third region begins at scale factor band 18 (line 332 at 24 kHz): their bits end where their
        // side information says with that band's start, which ffmpeg alone puts two lines lower.
        { "sweep, VBR -V 4, mono, 24 kHz (MPEG-2)", "sine 50-12000", 24000, 1, { "-V", "4" }, false },
        { "noise, CBR 64, joint, 22.05 kHz (MPEG-2)", "pinknoise", 22050, 2, { "-b", "64", "-m", "j" }, true },
        { "music, VBR -V 6, stereo, 11.025 kHz (MPEG-2.5)",
          "pluck 220 synth 5 sine mix 330",
          11025,
          2,
          { "-V", "6", "-m", "s" },
          false },
        { "tone, CBR 32, mono, 8 kHz (MPEG-2.5)", "sine 300", 8000, 1, { "-b", "32" }, true },
        { "noise, CBR 320, joint, 48 kHz", "whitenoise", 48000, 2, { "-b", "320", "-m", "j" }, true },
        // Short blocks whose last window reaches higher bands than the first two, then a stop block at the end.
        { "music, VBR -V 9, mono, 16 kHz (MPEG-2)", "pluck 110 synth 5 sine mix 440", 16000, 1, { "-V", "9" }, false },
        { "music, VBR -V 9, mono, 11.025 kHz (MPEG-2.5)",
          "pluck 220 synth 5 sine mix 330",
          11025,
          1,
          { "-V", "9" },
          false },
        { "music, VBR -V 9, joint, 12 kHz (MPEG-2.5)",
          "pluck 220 synth 5 sine mix 330 synth 5 square mix 110",
          12000,
          2,
          { "-V", "9", "-m", "j" },
          false },
        { "sweep, VBR -V 9, mono, 8 kHz (MPEG-2.5)", "sine 50-3900", 8000, 1, { "-V", "9" }, false },
        { "sweep, CBR 160 with CRCs (lame -p), stereo, 44.1 kHz",
          "sine 100-15000",
          44100,
          2,
          { "-p", "-b", "160", "-m", "s" },
          true },
        { "noise, VBR -V 4 without a header frame (lame -t), joint, 44.1 kHz",
          "pinknoise",
          44100,
          2,
          { "-t", "-V", "4", "-m", "j" },
          false },
    };
    return all;
}

juce::File makeSource (const Source& source, const juce::File& folder, int index)
{
    const auto wav = folder.getChildFile ("source" + juce::String (index) + ".wav");
    juce::StringArray command { "sox",
                                "-D",
                                "-R",
                                "-n",
                                "-r",
                                juce::String (source.rate),
                                "-c",
                                juce::String (source.channels),
                                "-b",
                                "16",
                                wav.getFullPathName(),
                                "synth",
                                "5" };
    command.addTokens (source.signal, " ", "");
    command.addArray ({ "vol", "0.5" });
    if (makeWithTool (command, wav) == juce::File())
        return {};
    auto options = source.lame;
    options.addArray ({ "--resample", juce::String (source.rate / 1000.0) });
    const auto mp3 = makeLameMp3 (wav, folder.getChildFile ("source" + juce::String (index) + ".mp3"), options);
    wav.deleteFile();
    return mp3;
}

unsigned familySeed()
{
    if (const auto* given = std::getenv ("VELDRANIX_MP3_SEED"))
        return (unsigned) std::strtoul (given, nullptr, 10);
    // One seed unless another is asked for, so that every run of the suite reads the same files.
    return 77u;
}

/** The starts and lengths of the frames of an MP3 (after its ID3v2 tags). */
std::vector<std::pair<size_t, int>> framesOf (const juce::MemoryBlock& bytes)
{
    juce::MemoryInputStream stream (bytes, false);
    const auto layout = veldranix::audio_files::scanMpegStream (stream, 0);
    std::vector<std::pair<size_t, int>> frames;
    const auto* d = static_cast<const std::uint8_t*> (bytes.getData());
    for (const auto& span : layout.spans)
        for (auto at = span.first; at < span.first + span.second;)
        {
            const auto header = veldranix::audio_files::parseMpegFrameHeader (d + at);
            if (! header || header->bytes <= 0)
                break;
            frames.emplace_back ((size_t) at, header->bytes);
            at += header->bytes;
        }
    return frames;
}

/** Writes what follows the byte at of the file's bytes into the cut (as tail -c cuts) and gives the case's name. */
juce::String cutAtByte (const juce::MemoryBlock& bytes, size_t at, const juce::File& cut)
{
    writeBytes (cut, juce::MemoryBlock (static_cast<const char*> (bytes.getData()) + at, bytes.getSize() - at));
    return juce::String ("its last ") + juce::String ((juce::int64) (bytes.getSize() - at)) + " bytes";
}
} // namespace

TEST (Mp3Families, EveryCutFfmpegMakesWithoutReEncodingIsReadAsFfmpegDecodesIt)
{
    const auto seed = familySeed();
    std::printf ("[ seed     ] MP3 cuts: VELDRANIX_MP3_SEED=%u\n", seed);
    std::mt19937 random (seed);
    ScopedTempFolder temp ("readers_mp3_cuts_");
    Table sourcesTable { "MP3 from lame" }, cuts { "MP3 cut by ffmpeg without decoding, or at any byte" };

    for (size_t s = 0; s < sources().size(); ++s)
    {
        const auto& source = sources()[s];
        const auto whole = makeSource (source, temp.folder, (int) s);
        ASSERT_NE (whole, juce::File()) << "sox or lame could not make " << source.name;
        count (sourcesTable, readAndHold (source.name, whole, source.channels));

        for (int c = 0; c < 4; ++c)
        {
            const auto from = std::uniform_real_distribution<double> (0.02, 4.0) (random);
            const auto length = std::uniform_real_distribution<double> (0.1, 3.0) (random);
            const auto kind = (int) (random() % 5);
            const auto cut = temp.folder.getChildFile ("cut.mp3");
            cut.deleteFile();
            juce::StringArray command { "ffmpeg", "-v", "error", "-y" };
            juce::String name = source.name;
            if (kind != 1)
            {
                command.addArray ({ "-ss", juce::String (from, 3) });
                name << ", from " << juce::String (from, 3) << " s";
            }
            if (kind == 1 || kind == 2)
            {
                command.addArray ({ "-t", juce::String (length, 3) });
                name << (kind == 1 ? ", the first " : " for ") << juce::String (length, 3) << " s";
            }
            command.addArray ({ "-i", whole.getFullPathName(), "-c", "copy" });
            if (kind == 3)
            {
                command.addArray ({ "-write_xing", "0" });
                name << ", no header frame";
            }
            command.add (cut.getFullPathName());
            if (kind == 4)
            {
                // Cut at any byte, as tail -c cuts.
                const auto bytes = bytesOf (whole);
                name = juce::String (source.name) + ", "
                       + cutAtByte (bytes, (size_t) (random() % (bytes.getSize() * 3 / 4)), cut);
            }
            else
                ASSERT_NE (makeWithTool (command, cut), juce::File()) << "ffmpeg could not cut " << name;
            SCOPED_TRACE (name);
            count (cuts, readAndHold (name, cut, source.channels, nullptr, whole));
        }

        // Cuts drawn once that every run reads again. The 24 kHz sweep's last 9,410 bytes begin with a partial frame
        // that holds a false header of a Layer II stream at 16 kHz (which lame's front end takes the file for), and
        // hold granules whose third region begins at scale factor band 18, which ffmpeg alone reads otherwise; its cut
        // from 2.88 s for 1.554 s ends with a granule whose values reach lines 330 and 331 (ffmpeg alone scales them
        // with the next band's factor), whose frame libmad gives nothing of (no bytes follow it).
        const struct
        {
            const char* source;
            size_t lastBytes;
            const char *from, *length;
        } fixedCuts[] = { { "sweep, VBR -V 4, mono, 24 kHz (MPEG-2)", 9410, nullptr, nullptr },
                          { "sweep, VBR -V 4, mono, 24 kHz (MPEG-2)", 0, "2.880", "1.554" } };
        for (const auto& fixed : fixedCuts)
        {
            const auto bytes = bytesOf (whole);
            if (juce::String (fixed.source) != source.name || fixed.lastBytes >= bytes.getSize())
                continue;
            const auto cut = temp.folder.getChildFile ("cut.mp3");
            cut.deleteFile();
            auto name = juce::String (source.name) + ", ";
            if (fixed.lastBytes > 0)
                name << cutAtByte (bytes, bytes.getSize() - fixed.lastBytes, cut);
            else
            {
                name << "from " << fixed.from << " s for " << fixed.length << " s";
                ASSERT_NE (makeWithTool ({ "ffmpeg", "-v", "error", "-y", "-ss", fixed.from, "-t", fixed.length, "-i",
                                           whole.getFullPathName(), "-c", "copy", cut.getFullPathName() },
                                         cut),
                           juce::File())
                    << "ffmpeg could not cut " << name;
            }
            SCOPED_TRACE (name);
            count (cuts, readAndHold (name, cut, source.channels, nullptr, whole));
        }
    }
    EXPECT_EQ (sourcesTable.readWrong + sourcesTable.refused, 0);
    EXPECT_EQ (cuts.readWrong + cuts.refused, 0);
    endIfAReaderHangs();
}

TEST (Mp3Families, EveryDamagedFrameIsRefusedNamingItsTimeOrReadAsTheReferenceDecodersReadIt)
{
    const auto seed = familySeed();
    std::printf ("[ seed     ] MP3 damage: VELDRANIX_MP3_SEED=%u\n", seed);
    std::mt19937 random (seed);
    ScopedTempFolder temp ("readers_mp3_damage_");
    Table table { "MP3 with a byte inverted, a header broken or a frame dropped" };
    const char* const kinds[] = { "a byte inverted", "a header broken", "a frame dropped" };

    for (size_t s = 0; s < sources().size(); ++s)
    {
        const auto& source = sources()[s];
        const auto whole = makeSource (source, temp.folder, (int) s);
        ASSERT_NE (whole, juce::File()) << "sox or lame could not make " << source.name;
        const auto original = bytesOf (whole);
        const auto frames = framesOf (original);
        ASSERT_GT (frames.size(), 20u) << source.name;

        // Each kind once at random, then the damage drawn once that every run reads again: a byte of the second
        // granule's side information inverted gives it tables of longer codes (and larger values) whose bits still end
        // where the granule's do; its values go far beyond full scale, where libmad's output saturates.
        struct Draw
        {
            int kind;
            std::pair<size_t, int> frame;
            size_t byte;
        };
        std::vector<Draw> draws;
        for (int kind = 0; kind < 3; ++kind)
        {
            const auto frame = frames[2 + random() % (frames.size() - 4)];
            draws.push_back ({ kind, frame, kind == 0 ? random() % (size_t) frame.second : 0 });
        }
        const struct
        {
            const char* source;
            size_t frameStart, byte;
        } fixedInversions[] = { { "noise, VBR -V 0, mono, 48 kHz", 34992, 18 } };
        for (const auto& fixed : fixedInversions)
            for (const auto& frame : frames)
                if (juce::String (fixed.source) == source.name && frame.first == fixed.frameStart)
                    draws.push_back ({ 0, frame, fixed.byte });

        for (const auto& draw : draws)
        {
            const auto kind = draw.kind;
            const auto frame = draw.frame;
            juce::MemoryBlock bytes (original);
            auto* d = static_cast<std::uint8_t*> (bytes.getData());
            juce::String name = juce::String (source.name) + ", " + kinds[kind];
            if (kind == 0)
            {
                const auto at = frame.first + draw.byte;
                d[at] = (std::uint8_t) ~d[at];
                name << " at byte " << (int) (at - frame.first) << " of a frame";
            }
            else if (kind == 1)
                d[frame.first + 1] = 0;
            else
                bytes.removeSection (frame.first, (size_t) frame.second);
            SCOPED_TRACE (name);
            const auto file = writeBytes (temp.folder.getChildFile ("damaged.mp3"), bytes);
            juce::String message;
            const auto outcome = readAndHold (name, file, source.channels, &message);
            count (table, outcome);
            if (outcome == Outcome::refused)
            {
                EXPECT_TRUE (message.startsWith ("The audio file is damaged: its audio cannot be decoded after "))
                    << message;
            }
        }
    }
    EXPECT_EQ (table.readWrong, 0);
    endIfAReaderHangs();
}

namespace
{
/** Whether ffmpeg, told to check CRCs, decodes the whole file without finding one that fails (it reports each
    frame whose CRC fails, and goes on). */
bool ffmpegChecksEveryCrc (const juce::File& file)
{
    juce::ChildProcess tool;
    if (! tool.start (juce::StringArray { "ffmpeg", "-v", "error", "-err_detect", "crccheck", "-i",
                                          file.getFullPathName(), "-f", "null", "-" },
                      juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return false;
    const auto said = tool.readAllProcessOutput();
    return tool.waitForProcessToFinish (60000) && tool.getExitCode() == 0 && ! said.containsIgnoreCase ("CRC");
}

/** Bits written most significant first. */
struct BitWriter
{
    std::vector<std::uint8_t> bytes;
    int bits = 0;
    void put (std::uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i, ++bits)
        {
            if (bits % 8 == 0)
                bytes.push_back (0);
            bytes.back() = (std::uint8_t) (bytes.back() | (((value >> i) & 1) << (7 - bits % 8)));
        }
    }
};

/** The MPEG audio CRC-16 (polynomial 0x8005, from 0xffff) of bits, most significant first. */
std::uint16_t crcOfBits (const std::vector<std::uint8_t>& bytes, int from, int count, std::uint16_t crc = 0xffff)
{
    for (int i = from; i < from + count; ++i)
    {
        const bool in = ((bytes[(size_t) i / 8] >> (7 - i % 8)) & 1) != 0;
        crc = (std::uint16_t) (((crc & 0x8000) != 0) != in ? (crc << 1) ^ 0x8005 : crc << 1);
    }
    return crc;
}

/** Layer I frames that carry CRCs (no encoder at hand writes Layer I): 48 kHz, 384 kbit/s, the mode and joint stereo
    bound given, bit allocations, scale factors and samples drawn at random within what an encoder writes, each
    frame's CRC over its header's last two bytes and its bit allocation. */
juce::MemoryBlock layerOneFrames (std::mt19937& random, int mode, int modeExtension, int frames)
{
    const int channels = mode == 3 ? 1 : 2;
    const int bound = mode == 1 ? (modeExtension << 2) + 4 : 32;
    const int frameBytes = 12 * 384000 / 48000 * 4;
    juce::MemoryBlock file;
    for (int f = 0; f < frames; ++f)
    {
        BitWriter w;
        w.put (0xfffe, 16); // sync, MPEG-1, Layer I, protected
        w.put (12, 4);      // 384 kbit/s
        w.put (1, 2);       // 48 kHz
        w.put (0, 2);
        w.put ((std::uint32_t) mode, 2);
        w.put ((std::uint32_t) modeExtension, 2);
        w.put (0, 4);
        w.put (0, 16); // the CRC, written below
        int allocation[32][2] {};
        for (int sb = 0; sb < 32; ++sb)
            for (int ch = 0; ch < (sb < bound ? channels : 1); ++ch)
            {
                allocation[sb][ch] = (int) (random() % 3) == 0 ? 0 : 1 + (int) (random() % 2);
                w.put ((std::uint32_t) allocation[sb][ch], 4);
                if (sb >= bound)
                    allocation[sb][1] = allocation[sb][0];
            }
        const int allocationBits = w.bits - 48;
        for (int sb = 0; sb < 32; ++sb)
            for (int ch = 0; ch < channels; ++ch)
                if (allocation[sb][ch] != 0)
                    w.put (20 + random() % 40, 6);
        for (int s = 0; s < 12; ++s)
            for (int sb = 0; sb < 32; ++sb)
                for (int ch = 0; ch < (sb < bound ? channels : 1); ++ch)
                    if (const auto n = allocation[sb][ch]; n != 0)
                        w.put (random() % ((1u << (n + 1)) - 1), n + 1);
        w.bytes.resize ((size_t) frameBytes, 0);
        const auto crc = crcOfBits (w.bytes, 48, allocationBits, crcOfBits (w.bytes, 16, 16));
        w.bytes[4] = (std::uint8_t) (crc >> 8);
        w.bytes[5] = (std::uint8_t) crc;
        file.append (w.bytes.data(), w.bytes.size());
    }
    return file;
}
} // namespace

TEST (Mp3Families, LayerOneAndTwoFramesCarryingCrcsAreReadAsFfmpegReadsThemAndRefusedWhereTheirCrcFails)
{
    const auto seed = familySeed();
    std::printf ("[ seed     ] Layer I and II CRCs: VELDRANIX_MP3_SEED=%u\n", seed);
    std::mt19937 random (seed);
    ScopedTempFolder temp ("readers_mp3_layer12_");
    Table whole { "Layer I and II with CRCs (twolame -p; Layer I made here)" },
        damaged { "Layer I and II with a byte inverted where the CRC covers it" },
        uncovered { "Layer II with a byte inverted in its second half, which the CRC does not cover" };

    struct Made
    {
        juce::String name;
        juce::File file;
        int channels;
    };
    std::vector<Made> made;
    const struct
    {
        const char* name;
        int rate, channels;
        juce::StringArray twolame;
    } layerTwo[] = {
        { "Layer II, stereo, 44.1 kHz, 192 kbit/s", 44100, 2, { "-m", "s", "-b", "192" } },
        { "Layer II, joint stereo, 48 kHz, 128 kbit/s", 48000, 2, { "-m", "j", "-b", "128" } },
        { "Layer II, dual channel, 32 kHz, 256 kbit/s", 32000, 2, { "-m", "d", "-b", "256" } },
        { "Layer II, mono, 48 kHz, 64 kbit/s", 48000, 1, { "-m", "m", "-b", "64" } },
        { "Layer II, joint stereo, 24 kHz (MPEG-2), 96 kbit/s", 24000, 2, { "-m", "j", "-b", "96" } },
        { "Layer II, mono, 16 kHz (MPEG-2), 32 kbit/s", 16000, 1, { "-m", "m", "-b", "32" } },
    };
    for (const auto& s : layerTwo)
    {
        const auto wav = temp.folder.getChildFile ("source.wav");
        const auto mp2 = temp.folder.getChildFile ("layer2_" + juce::String ((int) made.size()) + ".mp2");
        juce::StringArray sox { "sox",
                                "-D",
                                "-R",
                                "-n",
                                "-r",
                                juce::String (s.rate),
                                "-c",
                                juce::String (s.channels),
                                "-b",
                                "16",
                                wav.getFullPathName(),
                                "synth",
                                "2",
                                "pluck",
                                "220",
                                "synth",
                                "2",
                                "pinknoise",
                                "mix",
                                "vol",
                                "0.5" };
        ASSERT_NE (makeWithTool (sox, wav), juce::File()) << s.name;
        juce::StringArray command { "twolame", "--quiet", "-p" };
        command.addArray (s.twolame);
        command.addArray ({ wav.getFullPathName(), mp2.getFullPathName() });
        ASSERT_NE (makeWithTool (command, mp2), juce::File()) << "twolame could not make " << s.name;
        made.push_back ({ s.name, mp2, s.channels });
    }
    const struct
    {
        const char* name;
        int mode, extension;
    } layerOne[] = { { "Layer I, stereo", 0, 0 },
                     { "Layer I, dual channel", 2, 0 },
                     { "Layer I, mono", 3, 0 },
                     { "Layer I, joint stereo from subband 4", 1, 0 },
                     { "Layer I, joint stereo from subband 16", 1, 3 } };
    for (const auto& s : layerOne)
    {
        const auto file = writeBytes (temp.folder.getChildFile ("layer1_" + juce::String ((int) made.size()) + ".mp1"),
                                      layerOneFrames (random, s.mode, s.extension, 150));
        made.push_back ({ s.name, file, s.mode == 3 ? 1 : 2 });
    }

    for (const auto& m : made)
    {
        SCOPED_TRACE (m.name);
        // ffmpeg's check covers the stereo length of a joint stereo Layer I frame's allocation (a frame whose CRC
        // holds either way is read): it is the independent check of the others.
        if (! m.name.startsWith ("Layer I, joint"))
        {
            EXPECT_TRUE (ffmpegChecksEveryCrc (m.file)) << "ffmpeg finds a CRC that fails in " << m.name;
        }
        count (whole, readAndHold (m.name, m.file, m.channels));

        // A byte inverted among the first four after the CRC of a frame inside: within what the CRC covers, which
        // finds every error of 16 bits or fewer.
        const auto original = bytesOf (m.file);
        const auto frames = framesOf (original);
        ASSERT_GT (frames.size(), 20u);
        for (int d = 0; d < 2; ++d)
        {
            juce::MemoryBlock bytes (original);
            const auto frame = frames[2 + random() % (frames.size() - 4)];
            const auto at = frame.first + 6 + random() % 4;
            auto* b = static_cast<std::uint8_t*> (bytes.getData());
            b[at] = (std::uint8_t) ~b[at];
            const auto name = m.name + ", byte " + juce::String ((int) (at - frame.first)) + " of a frame inverted";
            const auto file = writeBytes (temp.folder.getChildFile ("damaged" + m.file.getFileExtension()), bytes);
            EXPECT_FALSE (ffmpegChecksEveryCrc (file)) << name;
            juce::String message;
            const auto outcome = readAndHold (name, file, m.channels, &message);
            count (damaged, outcome);
            EXPECT_EQ (outcome, Outcome::refused) << name;
            EXPECT_TRUE (message.startsWith ("The audio file is damaged: its audio cannot be decoded after "))
                << message;
            EXPECT_TRUE (message.contains ("its CRC does not match")) << message;
        }

        // A byte inverted in the second half of a Layer II frame inside, among its samples: the CRC holds (ffmpeg
        // finds none that fails), and the frame is read as ffmpeg reads it, a grouped code that no encoder writes
        // (above steps^3 - 1) included.
        if (! m.name.startsWith ("Layer II"))
            continue;
        for (int d = 0; d < 6; ++d)
        {
            juce::MemoryBlock bytes (original);
            const auto frame = frames[2 + random() % (frames.size() - 4)];
            const auto at = frame.first + (size_t) frame.second / 2 + random() % (size_t) (frame.second / 2);
            auto* b = static_cast<std::uint8_t*> (bytes.getData());
            b[at] = (std::uint8_t) ~b[at];
            const auto name = m.name + ", byte " + juce::String ((int) (at - frame.first)) + " of a frame inverted";
            const auto file = writeBytes (temp.folder.getChildFile ("uncovered.mp2"), bytes);
            EXPECT_TRUE (ffmpegChecksEveryCrc (file)) << name;
            count (uncovered, readAndHold (name, file, m.channels));
        }
    }
    EXPECT_EQ (whole.readWrong + whole.refused, 0);
    EXPECT_EQ (damaged.readWrong + damaged.readRight, 0);
    EXPECT_EQ (uncovered.readWrong + uncovered.refused, 0);
    endIfAReaderHangs();
}

TEST (Mp3Families, AGranuleWhoseSideInformationDeclaresMoreValuesThanItsBitsHoldIsRefusedNamingItsTime)
{
    // A small frame inside whose data begins in its own bytes declares 288 pairs of values coded with the table of
    // the longest codes in its first granule, in a few bits: the decoding reads on past the frame's data (what it
    // reads there is zeros) before the damage is found.
    ScopedTempFolder temp ("readers_mp3_side_information_");
    const auto wav = temp.folder.getChildFile ("source.wav");
    ASSERT_NE (makeWithTool ({ "sox", "-D", "-R", "-n", "-r", "48000", "-c", "2", "-b", "16", wav.getFullPathName(),
                               "synth", "3", "whitenoise", "vol", "0.5" },
                             wav),
               juce::File());
    const auto mp3 =
        makeLameMp3 (wav, temp.folder.getChildFile ("source.mp3"), { "-b", "32", "-m", "s", "--resample", "48" });
    ASSERT_NE (mp3, juce::File());
    auto bytes = bytesOf (mp3);
    const auto frames = framesOf (bytes);
    ASSERT_GT (frames.size(), 40u);
    const auto frame = frames[frames.size() / 2];
    auto* d = static_cast<std::uint8_t*> (bytes.getData()) + frame.first + 4;
    const auto put = [d] (int at, int count, std::uint32_t value)
    {
        for (int i = 0; i < count; ++i, ++at)
        {
            const auto bit = (std::uint8_t) (0x80 >> (at % 8));
            d[at / 8] = (std::uint8_t) (((value >> (count - 1 - i)) & 1) != 0 ? d[at / 8] | bit : d[at / 8] & ~bit);
        }
    };
    // MPEG-1 stereo side information: main data begin (9), private bits (3), scale factor selection (8), then each
    // granule and channel: part2_3 length (12), big values (9), global gain (8), scale factor compression (4),
    // window switching (1), three table selections (5 each), region counts (4, 3), three flags (1 each).
    put (0, 9, 0);
    for (int granule = 0; granule < 4; ++granule)
    {
        const int at = 20 + 59 * granule;
        put (at, 12, 64);
        put (at + 12, 9, 288);
        put (at + 29, 4, 0);
        put (at + 33, 1, 0);
        for (int t = 0; t < 3; ++t)
            put (at + 34 + 5 * t, 5, 24);
    }
    const auto file = writeBytes (temp.folder.getChildFile ("damaged.mp3"), bytes);
    const auto v = readEverywhere ("lying side information", file);
    EXPECT_FALSE (v.job.read);
    EXPECT_FALSE (v.lab.read);
    EXPECT_FALSE (v.mascot.read);
    EXPECT_TRUE (v.job.message.startsWith ("The audio file is damaged: its audio cannot be decoded after "))
        << v.job.message;
    EXPECT_EQ (v.lab.message, v.job.message);
    endIfAReaderHangs();
}
