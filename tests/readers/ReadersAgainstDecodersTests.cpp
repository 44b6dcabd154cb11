// Families of files that real tools write, then join, tag, stream or change as users and hostile senders do, given
// to the three readers of outside audio (the job's loader, the Audio Lab's import, the mascot's analysis) and held
// against an independent decoder (ffmpeg or sox decoding the same file): MPEG audio of every layer, joined with
// cat, behind junk or under a header frame of any kind; FLAC whose frames differ from their header or that follows
// ID3v2 tags; AIFF written to a pipe; a WAV whose data chunk declares less than follows it. Each family prints its
// counts: files, read alike, refused, read with audio lost or invented, and verdicts that differ between readers.
#include "tests/common/DamagedAudioFiles.h"
#include "tests/common/HostileAudioFiles.h"
#include "tests/common/MadeAudioFiles.h"
#include "tests/common/ScopedTempFolder.h"
#include "tests/readers/ReaderVerdicts.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <random>
#include <vector>

using namespace veldranix::test;
using namespace veldranix::test::readers;

namespace
{
using Maker = std::function<juce::File (const juce::File& folder)>;

/** The audio of a file as an independent tool decodes it (ffmpeg, or sox where ffmpeg cannot read the file),
    written as a 32-bit float WAV and read back; nothing when the tool cannot decode it. */
std::optional<juce::AudioBuffer<float>> decodedByTool (const juce::String& tool, const juce::File& file)
{
    const auto wav = file.getSiblingFile (file.getFileNameWithoutExtension() + "." + tool + ".wav");
    const auto made =
        tool == "sox" ? makeWithTool (
            { "sox", file.getFullPathName(), "-e", "floating-point", "-b", "32", wav.getFullPathName() }, wav)
                      : makeWithTool ({ "ffmpeg", "-v", "quiet", "-y", "-i", file.getFullPathName(), "-c:a",
                                        "pcm_f32le", wav.getFullPathName() },
                                      wav);
    if (made == juce::File())
        return std::nullopt;
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (wav.createInputStream().release(), true));
    if (reader == nullptr)
        return std::nullopt;
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

/** What the job read of the file (two channels, a mono file in both), or nothing when it refused it. */
std::optional<juce::AudioBuffer<float>> readByTheJob (const juce::File& file)
{
    veldranix::audio_doctor::Asset asset;
    juce::String error;
    if (! veldranix::audio_doctor::loadAudioFileAsset (file, asset, error))
        return std::nullopt;
    return asset.buffer;
}

/** The largest difference between the job's samples and the decoder's over the first frames of both (each of the
    job's channels against the decoder's of the same number, a mono decode against both). */
float largestDifference (const juce::AudioBuffer<float>& read, const juce::AudioBuffer<float>& truth, int frames)
{
    float largest = 0.0f;
    for (int ch = 0; ch < read.getNumChannels(); ++ch)
    {
        const auto* a = read.getReadPointer (ch);
        const auto* b = truth.getReadPointer (std::min (ch, truth.getNumChannels() - 1));
        for (int i = 0; i < frames; ++i)
            largest = std::max (largest, std::abs (a[i] - b[i]));
    }
    return largest;
}

/** Most two decoders of one MPEG stream differ by (float rounding in their filter banks): far below what a frame
    out of place or a wrong level gives. */
constexpr float decodersAgree = 2.0e-3f;

/** A family's counts, printed once its files are read. */
struct FamilyCounts
{
    juce::String family;
    int files = 0, readAlike = 0, refused = 0, lostOrInvented = 0, splits = 0;

    ~FamilyCounts()
    {
        std::printf (
            "[ family   ] %s: %d files, %d read (%d as the independent decoder reads them, %d with audio lost or "
            "invented), %d refused, %d verdicts that differ between readers\n",
            family.toRawUTF8(), files, files - refused, readAlike, lostOrInvented, refused, splits);
        std::fflush (stdout);
    }

    /** Counts the three verdicts; true when every reader gave the same one. */
    bool count (const Verdicts& v)
    {
        ++files;
        const bool alike = v.lab.read == v.job.read && v.mascot.read == v.job.read && v.lab.message == v.job.message
                           && v.mascot.message == v.job.message
                           && (! v.job.read || (v.lab.frames == v.job.frames && v.mascot.frames == v.job.frames));
        if (! alike)
            ++splits;
        if (! v.job.read)
            ++refused;
        return alike;
    }
};

/** A file every reader must read as the decoder does: the same frames (or, where truthFrames is given, the decoder's
    frames of the source file first and then that many in all), the same samples. */
struct ReadCase
{
    juce::String name;
    Maker make;
    juce::String decoder = "ffmpeg";
    Maker truth = nullptr;    // the file the decoder reads; the case's own when null
    std::int64_t frames = -1; // the frames every reader reads, where they are not the decoder's
};

void expectReadAsTheDecoderReads (FamilyCounts& counts, const ReadCase& c, const juce::File& file,
                                  const juce::File& folder)
{
    const auto v = readEverywhere (c.name, file);
    EXPECT_TRUE (counts.count (v)) << "the readers differ";
    EXPECT_TRUE (v.job.read) << v.job.message;
    const auto truthFile = c.truth != nullptr ? c.truth (folder) : file;
    const auto truth = decodedByTool (c.decoder, truthFile);
    ASSERT_TRUE (truth.has_value()) << c.decoder << " cannot decode " << truthFile.getFullPathName();
    const auto read = readByTheJob (file);
    if (! read)
        return;

    const auto expected = c.frames >= 0 ? c.frames : (std::int64_t) truth->getNumSamples();
    const auto compared = std::min (read->getNumSamples(), truth->getNumSamples());
    const auto difference = largestDifference (*read, *truth, compared);
    EXPECT_EQ (read->getNumSamples(), expected);
    EXPECT_LT (difference, decodersAgree) << "the samples differ from " << c.decoder << "'s";
    if (read->getNumSamples() == expected && difference < decodersAgree)
        ++counts.readAlike;
    else
        ++counts.lostOrInvented;
}

void runReadFamily (const juce::String& family, const std::vector<ReadCase>& cases)
{
    FamilyCounts counts { family };
    forEachMadeFile<ReadCase> ("readers_family_", cases,
                               [&counts] (const ReadCase& c, const juce::File& file)
                               { expectReadAsTheDecoderReads (counts, c, file, file.getParentDirectory()); });
}

/** A file every reader must refuse with a message that begins with message. */
struct RefusedCase
{
    juce::String name;
    Maker make;
    juce::String message;
};

void runRefusedFamily (const juce::String& family, const std::vector<RefusedCase>& cases)
{
    FamilyCounts counts { family };
    forEachMadeFile<RefusedCase> ("readers_family_", cases,
                                  [&counts] (const RefusedCase& c, const juce::File& file)
                                  {
        const auto v = readEverywhere (c.name, file);
        EXPECT_TRUE (counts.count (v)) << "the readers differ";
        EXPECT_FALSE (v.job.read);
        EXPECT_TRUE (v.job.message.startsWith (c.message)) << v.job.message;
        if (v.job.read)
            ++counts.lostOrInvented;
    });
}

// ---------------------------------------------------------------------------------------------------------------
// Files, as the tools write them and as they are then joined, tagged and changed.

/** sox's tone encoded by lame with the options. */
Maker lameTone (const juce::String& name, double seconds, juce::StringArray options = {}, int rate = 44100,
                int channels = 2)
{
    return [=] (const juce::File& folder)
    {
        const auto wav = makeSoxTone (folder.getChildFile (name + ".wav"), seconds, rate, channels);
        return wav == juce::File() ? juce::File() : makeLameMp3 (wav, folder.getChildFile (name), options);
        };
}

/** A tone written by ffmpeg with the output options (a codec, a rate, channels). */
Maker ffmpegTone (const juce::String& name, double seconds, const juce::StringArray& options)
{
    return [=] (const juce::File& folder)
    {
        const auto file = folder.getChildFile (name);
        juce::StringArray command {
            "ffmpeg", "-v",    "error", "-y",
            "-f",     "lavfi", "-i",    "sine=frequency=440:sample_rate=44100:duration=" + juce::String (seconds)
        };
        command.addArray (options);
        command.add (file.getFullPathName());
        return makeWithTool (command, file);
        };
}

/** The files' bytes one after another, as `cat` joins them. */
Maker joined (const juce::String& name, std::vector<Maker> parts)
{
    return [=] (const juce::File& folder)
    {
        juce::MemoryBlock all;
        for (size_t i = 0; i < parts.size(); ++i)
        {
            const auto sub = folder.getChildFile ("part" + juce::String ((int) i));
            sub.createDirectory();
            const auto part = parts[i](sub);
            if (part == juce::File())
                return juce::File();
            const auto bytes = bytesOf (part);
            all.append (bytes.getData(), bytes.getSize());
        }
        return writeBytes (folder.getChildFile (name), all);
        };
}

/** The file's bytes after the given ones. */
Maker after (const juce::String& name, juce::MemoryBlock before, Maker source)
{
    return [=] (const juce::File& folder)
    {
        const auto file = source (folder);
        if (file == juce::File())
            return juce::File();
        auto bytes = before;
        const auto tail = bytesOf (file);
        bytes.append (tail.getData(), tail.getSize());
        return writeBytes (folder.getChildFile (name), bytes);
        };
}

juce::MemoryBlock randomBytes (size_t count, unsigned seed)
{
    std::mt19937 generator (seed);
    juce::MemoryBlock bytes (count);
    for (size_t i = 0; i < count; ++i)
        static_cast<std::uint8_t*> (bytes.getData())[i] = (std::uint8_t) (generator() & 0xff);
    return bytes;
}

juce::MemoryBlock textBytes (size_t count)
{
    juce::MemoryOutputStream text;
    while (text.getDataSize() < count)
        text << "Take 1, room B, 2 m from the source. ";
    return juce::MemoryBlock (text.getData(), count);
}

/** An ID3v2.4 tag of a title, with a footer or none. */
juce::MemoryBlock id3Tag (bool footer)
{
    HeaderBytes tag;
    tag.text ("ID3").byte (4).byte (0).byte (footer ? 0x10 : 0).be32 (16);
    tag.text ("TIT2").be32 (6).byte (0).byte (0).byte (3).text ("take").byte (0);
    if (footer)
        tag.text ("3DI").byte (4).byte (0).byte (0x10).be32 (16);
    return juce::MemoryBlock (tag.out.getData(), tag.out.getDataSize());
}

/** Where the "Xing" or "Info" tag of an MP3 stands, or -1. */
std::int64_t xingTagAt (const juce::MemoryBlock& bytes)
{
    const auto* d = static_cast<const std::uint8_t*> (bytes.getData());
    for (size_t i = 0; i + 12 <= bytes.getSize(); ++i)
        if (std::memcmp (d + i, "Xing", 4) == 0 || std::memcmp (d + i, "Info", 4) == 0)
            return (std::int64_t) i;
    return -1;
}

/** lame's file with its header frame's count of frames set to what count gives for the one lame wrote (lowered:
    files joined, or a count written wrong). */
Maker countSet (const juce::String& name, Maker lame, std::function<std::int64_t (std::int64_t)> count)
{
    return [=] (const juce::File& folder)
    {
        const auto file = lame (folder);
        auto bytes = bytesOf (file);
        const auto at = xingTagAt (bytes);
        if (file == juce::File() || at < 0)
            return juce::File();
        auto* d = static_cast<std::uint8_t*> (bytes.getData()) + at + 8;
        const auto frames = (std::uint32_t) count ((std::int64_t) juce::ByteOrder::bigEndianInt (d));
        for (int b = 0; b < 4; ++b)
            d[b] = (std::uint8_t) (frames >> (24 - 8 * b));
        return writeBytes (folder.getChildFile (name), bytes);
        };
}

/** lame's count of frames after its header frame. */
std::int64_t lameFrames (const juce::File& file)
{
    const auto bytes = bytesOf (file);
    const auto at = xingTagAt (bytes);
    return at < 0 ? -1
                  : (std::int64_t) juce::ByteOrder::bigEndianInt (static_cast<const char*> (bytes.getData()) + at + 8);
}

/** lame's CBR frames at 128 kbit/s (no header frame: -t) under a "VBRI" header frame that counts them, as
    the encoders that write one lay it out: a silent frame of the same kind with the tag 32 bytes after its header. */
Maker underVbriFrame (const juce::String& name)
{
    return [=] (const juce::File& folder)
    {
        const auto frames = lameTone ("cbr.mp3", 3.0, { "-t", "-b", "128" }) (folder);
        if (frames == juce::File())
            return juce::File();
        const auto audio = bytesOf (frames);
        std::uint32_t count = 0;
        const auto* d = static_cast<const std::uint8_t*> (audio.getData());
        for (size_t at = 0; at + 4 <= audio.getSize() && d[at] == 0xff; ++count)
            at += (size_t) (144000 * 128 / 44100 + ((d[at + 2] >> 1) & 1));
        HeaderBytes h;
        h.byte (0xff).byte (0xfb).byte (0x90).byte (0x00).zeros (32);
        h.text ("VBRI").be16 (1).be16 (1105).be16 (75).be32 ((std::uint32_t) audio.getSize() + 417).be32 (count);
        h.be16 (0).be16 (1).be16 (2).be16 (1).zeros (417 - 62);
        h.out.write (audio.getData(), audio.getSize());
        return h.writeTo (folder.getChildFile (name));
        };
}

/** An MPEG-1 Layer I file of the given seconds at 44.1 kHz and 192 kbit/s, written frame by frame here (no tool
    writes Layer I): two subbands carry tones (which, mixed, stay below full scale) whose samples are quantised with 8 bits under a scale factor that
    holds each frame's peak. */
Maker layerOne (const juce::String& name, double seconds, int channels)
{
    return [=] (const juce::File& folder)
    {
        struct Bits
        {
            std::vector<std::uint8_t> bytes;
            int used = 0;
            void put (std::uint32_t value, int count)
            {
                for (int i = count - 1; i >= 0; --i)
                {
                    if (used % 8 == 0)
                        bytes.push_back (0);
                    bytes.back() |= (std::uint8_t) (((value >> i) & 1) << (7 - used % 8));
                    ++used;
                }
            }
        };
        const int rate = 44100, kbits = 192;
        const auto frames = (int) (seconds * rate / 384);
        juce::MemoryOutputStream out;
        double fraction = 0.0;
        for (int frame = 0; frame < frames; ++frame)
        {
            // 12 * 192000 / 44100 = 52.24 slots of 4 bytes: a padding slot where the fractions add up to one.
            fraction += 12.0 * kbits * 1000 / rate - 52;
            const int padding = fraction >= 1.0 ? 1 : 0;
            fraction -= padding;
            Bits bits;
            bits.put (0xfff, 12), bits.put (1, 1), bits.put (3, 2), bits.put (1, 1); // MPEG-1 Layer I, no CRC
            bits.put (6, 4), bits.put (0, 2), bits.put ((std::uint32_t) padding, 1), bits.put (0, 1);
            bits.put (channels == 2 ? 0 : 3, 2), bits.put (0, 2), bits.put (0, 1), bits.put (1, 1), bits.put (0, 2);

            const int bands[2] = { 1, 3 }; // channel 0 (or the one channel) in band 1, channel 1 in band 3
            const auto allocated = [&] (int band, int channel)
            { return channels == 2 ? band == bands[channel] : (band == 1 || band == 3); };
            for (int band = 0; band < 32; ++band)
                for (int ch = 0; ch < channels; ++ch)
                    bits.put (allocated (band, ch) ? 7 : 0, 4); // 8 bits a sample
            float samples[32][2][12] = {};
            for (int band = 0; band < 32; ++band)
                for (int ch = 0; ch < channels; ++ch)
                    if (allocated (band, ch))
                    {
                        float peak = 0.0f;
                        for (int s = 0; s < 12; ++s)
                        {
                            samples[band][ch][s] =
                                0.3f
                                * std::sin (juce::MathConstants<float>::twoPi * (0.05f + 0.02f * (float) band)
                                            * (float) (frame * 12 + s));
                            peak = std::max (peak, std::abs (samples[band][ch][s]));
                        }
                        int index = 62;
                        while (index > 0 && 2.0 * std::pow (2.0, -index / 3.0) < peak)
                            --index;
                        bits.put ((std::uint32_t) index, 6);
                        const auto scale = 2.0 * std::pow (2.0, -index / 3.0);
                        for (int s = 0; s < 12; ++s)
                            samples[band][ch][s] = (float) juce::jlimit (
                                0.0, 254.0, std::round (samples[band][ch][s] / scale * 255.0 / 2.0 + 127.0));
                    }
            for (int s = 0; s < 12; ++s)
                for (int band = 0; band < 32; ++band)
                    for (int ch = 0; ch < channels; ++ch)
                        if (allocated (band, ch))
                            bits.put ((std::uint32_t) samples[band][ch][s], 8);
            bits.bytes.resize ((size_t) (52 + padding) * 4, 0);
            out.write (bits.bytes.data(), bits.bytes.size());
        }
        return writeBytes (folder.getChildFile (name), juce::MemoryBlock (out.getData(), out.getDataSize()));
        };
}
} // namespace

TEST (ReadersAgainstDecoders, MpegAudioIsReadFrameByFrameAsAnIndependentDecoderReadsIt)
{
    const auto vbr10 = lameTone ("vbr.mp3", 10.0, { "-V", "4" });
    const auto cbr10 = lameTone ("cbr.mp3", 10.0);
    // lame writes the same frames with tags or without; joined with tags, the decoder reads the frames joined alone
    // (it drops a frame or two where it finds its way through a tag).
    const auto untagged = lameTone ("untagged.mp3", 5.0);
    const auto tagged = lameTone ("tagged.mp3", 5.0, { "--id3v1-only", "--tt", "Take 1" }); // ID3v1 at its end
    const auto taggedV2 = lameTone ("taggedv2.mp3", 5.0, { "--add-id3v2", "--tt", "Take 2", "--ta", "Room" });
    const auto untaggedJoined = joined ("untagged2.mp3", { untagged, untagged });

    // The frames that lame writes for 10 s (its header frame's count), read after its delay.
    const auto lameAudioAfterDelay = [] (Maker lame)
    {
        ScopedTempFolder temp ("readers_count_");
        return lameFrames (lame (temp.folder)) * 1152 - 576 - 529;
    };
    const auto vbrRead = lameAudioAfterDelay (vbr10);

    const std::vector<ReadCase> cases {
        { "VBR MP3 without a header frame (lame -t -V 4), 10 s", lameTone ("vbr-t.mp3", 10.0, { "-t", "-V", "4" }) },
        { "VBR MP3 without a header frame (lame -t -V 4), 3 s", lameTone ("vbr3-t.mp3", 3.0, { "-t", "-V", "4" }) },
        { "CBR MP3 without a header frame (lame -t)", lameTone ("cbr-t.mp3", 10.0, { "-t" }) },
        { "two VBR MP3s (lame -V 4) joined with cat", joined ("vbrvbr.mp3", { vbr10, vbr10 }) },
        { "two CBR MP3s (lame) joined with cat", joined ("cbrcbr.mp3", { cbr10, cbr10 }) },
        { "a CBR and a VBR MP3 joined with cat", joined ("cbrvbr.mp3", { cbr10, vbr10 }) },
        { "two MP3s with ID3v1 tags joined with cat", joined ("tagged.mp3", { tagged, tagged }), "ffmpeg",
          untaggedJoined },
        { "two MP3s with ID3v2 and ID3v1 tags joined with cat", joined ("taggedv2.mp3", { taggedV2, taggedV2 }),
          "ffmpeg", untaggedJoined },
        { "VBR MP3 whose header frame counts 10 frames fewer than follow",
          countSet ("less10.mp3", vbr10, [] (std::int64_t n) { return n - 10; }), "ffmpeg", vbr10, vbrRead },
        { "VBR MP3 whose header frame counts 0 frames", countSet ("zero.mp3", vbr10, [] (std::int64_t) { return 0; }),
          "ffmpeg", vbr10, vbrRead },
        { "VBR MP3 whose header frame counts 1 frame", countSet ("one.mp3", vbr10, [] (std::int64_t) { return 1; }),
          "ffmpeg", vbr10, vbrRead },
        { "4 KB of zeros before an MP3", after ("zeros.mp3", juce::MemoryBlock (4096, true), vbr10), "ffmpeg", vbr10 },
        { "4 KB of random bytes before an MP3", after ("random.mp3", randomBytes (4096, 56), vbr10), "ffmpeg", vbr10 },
        { "4 KB of text before an MP3", after ("text.mp3", textBytes (4096), vbr10), "ffmpeg", vbr10 },
        { "an ID3v2 tag with a footer before an MP3", after ("footer.mp3", id3Tag (true), vbr10), "ffmpeg", vbr10 },
        { "two ID3v2 tags before an MP3",
          after (
              "twotags.mp3",
              []
              {
        auto both = id3Tag (false);
        both.append (id3Tag (true).getData(), id3Tag (true).getSize());
        return both;
              }(),
              vbr10),
          "ffmpeg", vbr10 },
        { "MP3 under a VBRI header frame", underVbriFrame ("vbri.mp3") },
        { "Layer II, 30 s (ffmpeg mp2)", ffmpegTone ("l2.mp2", 30.0, { "-ac", "2", "-c:a", "mp2", "-b:a", "192k" }) },
        { "Layer II named .mp3", ffmpegTone ("l2.mp3", 5.0, { "-ac", "2", "-c:a", "mp2", "-f", "mp2" }) },
        { "MPEG-2 Layer II, 22.05 kHz mono (ffmpeg mp2)",
          ffmpegTone ("l2lsf.mp2", 5.0, { "-ac", "1", "-ar", "22050", "-c:a", "mp2", "-b:a", "64k" }) },
        { "Layer I, stereo", layerOne ("l1.mp1", 2.0, 2) },
        { "Layer I, mono, named .mp3", layerOne ("l1.mp3", 2.0, 1) },
        };
    runReadFamily ("MPEG audio read", cases);
}

TEST (ReadersAgainstDecoders, MpegAudioOfTwoKindsOrOfAFreeBitRateIsRefusedByName)
{
    const juce::String joins = "The audio file joins MPEG audio of two kinds: ";
    const std::vector<RefusedCase> cases {
        { "MPEG-1 then MPEG-2 MP3 (44.1 then 22.05 kHz) joined with cat",
          joined ("m1m2.mp3", { lameTone ("m1.mp3", 3.0), lameTone ("m2.mp3", 3.0, { "-b", "64" }, 22050) }),
          joins + "MPEG-1 Layer III, 44100 Hz, stereo for 3.0" },
        { "mono then stereo MP3 joined with cat",
          joined ("monostereo.mp3", { lameTone ("mono.mp3", 3.0, {}, 44100, 1), lameTone ("stereo.mp3", 3.0) }),
          joins + "MPEG-1 Layer III, 44100 Hz, mono for 3.0" },
        { "stereo then mono MP3 joined with cat",
          joined ("stereomono.mp3", { lameTone ("stereo.mp3", 3.0), lameTone ("mono.mp3", 3.0, {}, 44100, 1) }),
          joins + "MPEG-1 Layer III, 44100 Hz, stereo for 3.0" },
        { "an MP3 then a Layer II file joined with cat",
          joined ("l3l2.mp3", { lameTone ("l3.mp3", 3.0), ffmpegTone ("l2.mp2", 3.0, { "-ac", "2", "-c:a", "mp2" }) }),
          joins + "MPEG-1 Layer III, 44100 Hz, stereo for 3.0" },
        { "free-format MP3 (lame --freeformat -b 320)", lameTone ("free.mp3", 3.0, { "--freeformat", "-b", "320" }),
          "The audio file is free-format MPEG audio (MPEG-1 Layer III, 44100 Hz, stereo, at a bit rate that its frames "
          "do not give), which the decoder here cannot read." },
    };
    runRefusedFamily ("MPEG audio refused", cases);
}

namespace
{
/** The file's FLAC STREAMINFO block declaring other bits per sample, channels or rate (0: as it was) than its
    frames hold. */
Maker flacDeclaring (const juce::String& name, Maker flac, int bits, int channels, int rate)
{
    return [=] (const juce::File& folder)
    {
        const auto file = flac (folder);
        auto bytes = bytesOf (file);
        if (file == juce::File() || bytes.getSize() < 42)
            return juce::File();
        // After "fLaC", the block header and 10 bytes: 20 bits of rate, 3 of channels - 1, 5 of bits - 1.
        auto* d = static_cast<std::uint8_t*> (bytes.getData()) + 18;
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v = (v << 8) | d[i];
        const auto oldRate = (v >> 44) & 0xfffff, oldChannels = ((v >> 41) & 7) + 1, oldBits = ((v >> 36) & 31) + 1;
        v &= (std::uint64_t (1) << 36) - 1;
        v |= (std::uint64_t) (rate > 0 ? rate : oldRate) << 44;
        v |= (std::uint64_t) ((channels > 0 ? channels : oldChannels) - 1) << 41;
        v |= (std::uint64_t) ((bits > 0 ? bits : oldBits) - 1) << 36;
        for (int i = 7; i >= 0; --i, v >>= 8)
            d[i] = (std::uint8_t) (v & 0xff);
        return writeBytes (folder.getChildFile (name), bytes);
        };
}

/** Where the frames of a FLAC file's bytes begin: after its metadata blocks (a header of a last-block flag, a type
    and a 24-bit length each). */
size_t flacFramesStart (const juce::MemoryBlock& bytes)
{
    const auto* d = static_cast<const std::uint8_t*> (bytes.getData());
    size_t position = 4;
    for (bool last = false; ! last && position + 4 <= bytes.getSize();)
    {
        last = (d[position] & 0x80) != 0;
        position += 4 + (size_t) ((d[position + 1] << 16) | (d[position + 2] << 8) | d[position + 3]);
    }
    return position;
}

/** A FLAC tone written by sox at the given bits, rate and channels. */
Maker soxFlac (const juce::String& name, int bits, int rate = 44100, int channels = 2)
{
    return [=] (const juce::File& folder)
    {
        const auto file = folder.getChildFile (name);
        return makeWithTool ({ "sox", "-R", "-n", "-r", juce::String (rate), "-c", juce::String (channels), "-b",
                               juce::String (bits), file.getFullPathName(), "synth", "2", "sine", "440", "vol", "0.5" },
                             file);
        };
}

/** The frames of a FLAC file of 24-bit samples after those of one of 16-bit samples, under the first's header
    (its length the sum of both): a file whose frames change their bits a second in. */
Maker flacOfTwoDepths (const juce::String& name)
{
    return [=] (const juce::File& folder)
    {
        const auto first = soxFlac ("first.flac", 16) (folder), second = soxFlac ("second.flac", 24) (folder);
        if (first == juce::File() || second == juce::File())
            return juce::File();
        auto bytes = bytesOf (first);
        const auto tail = bytesOf (second);
        const auto at = flacFramesStart (tail);
        bytes.append (static_cast<const char*> (tail.getData()) + at, tail.getSize() - at);
        setFlacTotal (bytes, 2 * 88200); // twice the samples
        return writeBytes (folder.getChildFile (name), bytes);
        };
}
} // namespace

TEST (ReadersAgainstDecoders, FlacFramesOfAnotherFormatThanTheirHeaderAreRefusedByEveryReader)
{
    const juce::String differ = "The audio file's frames do not match its header: from ";
    const std::vector<RefusedCase> cases {
        { "24-bit FLAC frames under a 16-bit STREAMINFO",
          flacDeclaring ("24in16.flac", soxFlac ("24.flac", 24), 16, 0, 0),
          differ + "0.000 s they hold 24-bit samples (its header declares 16-bit)" },
        { "16-bit FLAC frames under a 24-bit STREAMINFO",
          flacDeclaring ("16in24.flac", soxFlac ("16.flac", 16), 24, 0, 0),
          differ + "0.000 s they hold 16-bit samples (its header declares 24-bit)" },
        { "8-bit FLAC frames under a 16-bit STREAMINFO", flacDeclaring ("8in16.flac", soxFlac ("8.flac", 8), 16, 0, 0),
          differ + "0.000 s they hold 8-bit samples (its header declares 16-bit)" },
        { "44.1 kHz FLAC frames under a 48 kHz STREAMINFO",
          flacDeclaring ("44in48.flac", soxFlac ("44.flac", 16), 0, 0, 48000),
          differ + "0.000 s they hold audio at 44100 Hz (its header declares 48000 Hz)" },
        { "stereo FLAC frames under a mono STREAMINFO", flacDeclaring ("2in1.flac", soxFlac ("2.flac", 16), 0, 1, 0),
          differ + "0.000 s they hold 2 channels (its header declares 1)" },
        { "mono FLAC frames under a stereo STREAMINFO",
          flacDeclaring ("1in2.flac", soxFlac ("1.flac", 16, 44100, 1), 0, 2, 0),
          differ + "0.000 s they hold 1 channel (its header declares 2)" },
        { "FLAC whose frames turn from 16 to 24 bits 2 s in", flacOfTwoDepths ("twodepths.flac"),
          differ + "2.000 s they hold 24-bit samples (its header declares 16-bit)" },
    };
    runRefusedFamily ("FLAC frames against their header", cases);
}

TEST (ReadersAgainstDecoders, FlacFilesOfOneFormatAndAfterTagsAreReadAsAnIndependentDecoderReadsThem)
{
    const auto flac16 = soxFlac ("16.flac", 16);
    const std::vector<ReadCase> cases {
        { "16-bit FLAC (sox)", flac16 },
        { "24-bit FLAC (sox)", soxFlac ("24.flac", 24) },
        { "8-bit mono FLAC (sox)", soxFlac ("8.flac", 8, 22050, 1) },
        { "24-bit FLAC (ffmpeg)", ffmpegTone ("ff24.flac", 2.0, { "-ac", "2", "-c:a", "flac", "-sample_fmt", "s32" }) },
        { "FLAC after an ID3v2 tag with a footer", after ("footer.flac", id3Tag (true), flac16), "ffmpeg", flac16 },
        { "FLAC after two ID3v2 tags",
          after (
              "twotags.flac",
              []
              {
        auto both = id3Tag (false);
        both.append (id3Tag (false).getData(), id3Tag (false).getSize());
        return both;
              }(),
              flac16),
          "ffmpeg", flac16 },
        };
    runReadFamily ("FLAC read", cases);
}

namespace
{
/** Audio made by sox (undithered) as a 16-bit WAV of the given rate and channels with the effect (a tone, silence), then
    encoded by the command's encoder, given the WAV's and the file's paths after its options; or the empty path. */
Maker encodedFromSox (const juce::String& name, int rate, int channels, const juce::StringArray& effect,
                      juce::StringArray command)
{
    return [=] (const juce::File& folder)
    {
        const auto wav = folder.getChildFile ("source.wav"), file = folder.getChildFile (name);
        juce::StringArray sox { "sox",
                                "-D",
                                "-R",
                                "-n",
                                "-r",
                                juce::String (rate),
                                "-c",
                                juce::String (channels),
                                "-b",
                                "16",
                                wav.getFullPathName() };
        sox.addArray (effect);
        if (makeWithTool (sox, wav) == juce::File())
            return juce::File();
        auto full = command;
        full.addArray ({ wav.getFullPathName(), "-o", file.getFullPathName() });
        const auto made = makeWithTool (full, file);
        wav.deleteFile();
        return made;
        };
}

/** Digital silence of the given seconds, encoded by the command's encoder. */
Maker encodedSilence (const juce::String& name, double seconds, int rate, int channels,
                      const juce::StringArray& command)
{
    return encodedFromSox (name, rate, channels, { "trim", "0", juce::String (seconds) }, command);
}

/** Silence as the reference FLAC encoder writes it at its longest block: the densest FLAC there is in practice. */
Maker longestBlockFlac (const juce::String& name, double seconds, int channels, const juce::StringArray& options = {})
{
    juce::StringArray command { "flac", "-s", "-f", "--lax", "-b", "65535" };
    command.addArray (options);
    return encodedSilence (name, seconds, 48000, channels, command);
}
} // namespace

TEST (ReadersAgainstDecoders, SilenceAsDenseAsTheReferenceEncodersWriteItIsReadWhole)
{
    // The FLAC files decode to 4,000 frames, or 13,600 samples of all channels, a byte: each was refused by every
    // reader as "too long to decode", though flac -t passes them.
    const std::vector<ReadCase> cases {
        { "2 min mono FLAC of silence, 65535-frame blocks, no padding",
          longestBlockFlac ("mono.flac", 120.0, 1, { "--no-padding" }) },
        { "2 min stereo FLAC of silence, 65535-frame blocks, no padding",
          longestBlockFlac ("stereo.flac", 120.0, 2, { "--no-padding" }) },
        { "1 min 8-channel FLAC of silence, 65535-frame blocks, no padding",
          longestBlockFlac ("eight.flac", 60.0, 8, { "--no-padding" }) },
        { "2 min stereo FLAC of silence, 65535-frame blocks, default padding",
          longestBlockFlac ("padded.flac", 120.0, 2) },
        { "1 min stereo Ogg Vorbis of silence at 192 kHz, oggenc -q -1",
          encodedSilence ("high.ogg", 60.0, 192000, 2, { "oggenc", "-Q", "-s", "1", "-q", "-1" }) },
        { "1 min 8-channel Ogg Vorbis of silence, oggenc -q -1",
          encodedSilence ("eight.ogg", 60.0, 48000, 8, { "oggenc", "-Q", "-s", "1", "-q", "-1" }) },
    };
    runReadFamily ("silence from the reference encoders", cases);
}

namespace
{
Maker toPipe (const juce::String& name, const juce::String& command, std::int64_t keep);

/** A 5 s stereo tone encoded by the reference FLAC encoder in frames of 4096 frames. */
Maker flacTone (const juce::String& name)
{
    return encodedFromSox (name, 44100, 2, { "synth", "5", "sine", "440", "vol", "0.5" }, { "flac", "-s", "-f" });
}

/** The frames of a FLAC file's bytes, each whole, found from their headers (sync, codes, the coded number and the
    header's CRC-8) one after another, the last running to the end. */
std::vector<juce::MemoryBlock> flacFrames (const juce::MemoryBlock& bytes)
{
    const auto* d = static_cast<const std::uint8_t*> (bytes.getData());
    const auto size = bytes.getSize();
    const auto isHeader = [&] (size_t at)
    {
        if (at + 16 > size || d[at] != 0xff || (d[at + 1] & 0xfe) != 0xf8)
            return false;
        size_t length = 5;
        for (auto lead = d[at + 4]; (lead & 0x80) != 0 && length < 11; lead = (std::uint8_t) (lead << 1))
            ++length;
        length -= length > 5 ? 1 : 0;
        const auto sizeCode = d[at + 2] >> 4, rateCode = d[at + 2] & 0x0f;
        length += sizeCode == 6 ? 1 : sizeCode == 7 ? 2 : 0;
        length += rateCode == 12 ? 1 : (rateCode == 13 || rateCode == 14) ? 2 : 0;
        return flacCrc8 (d + at, length) == d[at + length];
    };
    std::vector<juce::MemoryBlock> frames;
    size_t start = flacFramesStart (bytes);
    for (size_t at = start + 1; start < size; ++at)
        if (at >= size || isHeader (at))
        {
            frames.emplace_back (d + start, at - start);
            start = at;
        }
    return frames;
}

/** The FLAC file with its frames changed (swapped, repeated, left out), every frame as the encoder wrote it. */
Maker withFlacFrames (const juce::String& name, Maker flac,
                      std::function<void (std::vector<juce::MemoryBlock>&)> change)
{
    return [=] (const juce::File& folder)
    {
        const auto file = flac (folder);
        if (file == juce::File())
            return juce::File();
        const auto bytes = bytesOf (file);
        auto frames = flacFrames (bytes);
        if (frames.size() < 20)
            return juce::File();
        change (frames);
        juce::MemoryBlock changed (bytes.getData(), flacFramesStart (bytes));
        for (const auto& frame : frames)
            changed.append (frame.getData(), frame.getSize());
        return writeBytes (folder.getChildFile (name), changed);
        };
}

/** The source's file with its bytes changed. */
Maker changed (const juce::String& name, Maker source, std::function<void (juce::MemoryBlock&)> change)
{
    return [=] (const juce::File& folder)
    {
        const auto file = source (folder);
        if (file == juce::File())
            return juce::File();
        auto bytes = bytesOf (file);
        change (bytes);
        return writeBytes (folder.getChildFile (name), bytes);
        };
}

/** The FLAC tone with its STREAMINFO total set from the frames' (the file's own total). */
Maker withFlacTotal (const juce::String& name, Maker flac, std::function<std::uint64_t (std::uint64_t)> total)
{
    return changed (name, flac, [total] (juce::MemoryBlock& bytes) { setFlacTotal (bytes, total (5 * 44100)); });
}
} // namespace

TEST (ReadersAgainstDecoders, FlacFramesMissingRepeatedOrOutOfOrderAreRefusedByName)
{
    // Every checksum is right (each frame is the encoder's own), so nothing but the frames' numbers tells: two swapped
    // frames were read swapped, a repeated one twice (and the last frame dropped), a missing one left out, status ok.
    const juce::String misplaced = "The audio file is damaged: its FLAC frames are missing, repeated or out of order: ";
    const auto tone = flacTone ("tone.flac");
    const std::vector<RefusedCase> cases {
        { "FLAC with frames 10 and 11 swapped",
          withFlacFrames ("swapped.flac", tone, [] (auto& f) { std::swap (f[10], f[11]); }),
          misplaced + "after 0.929 s of its audio, frame 11 comes where frame 10 belongs" },
        { "FLAC with frames 3 and 40 swapped",
          withFlacFrames ("farswap.flac", tone, [] (auto& f) { std::swap (f[3], f[40]); }),
          misplaced + "after 0.279 s of its audio, frame 40 comes where frame 3 belongs" },
        { "FLAC with frame 10 twice",
          withFlacFrames ("twice.flac", tone, [] (auto& f) { f.insert (f.begin() + 10, f[10]); }),
          misplaced + "after 1.022 s of its audio, frame 10 comes twice" },
        { "FLAC with its first frame twice",
          withFlacFrames ("firsttwice.flac", tone, [] (auto& f) { f.insert (f.begin(), f[0]); }),
          misplaced + "after 0.093 s of its audio, frame 0 comes twice" },
        { "FLAC without frame 10", withFlacFrames ("missing.flac", tone, [] (auto& f) { f.erase (f.begin() + 10); }),
          misplaced + "after 0.929 s of its audio, frame 11 comes where frame 10 belongs" },
        { "FLAC whose frame 20 comes again after frame 30",
          withFlacFrames ("again.flac", tone, [] (auto& f) { f.insert (f.begin() + 31, f[20]); }),
          misplaced + "after 2.879 s of its audio, frame 20 comes again where frame 31 belongs" },
        { "two FLAC files joined with cat", joined ("joined.flac", { tone, tone }),
          "The audio file joins two FLAC streams (as files joined end to end): the second begins after 5.000 s of "
          "audio; it cannot be read as one stream." },
        { "FLAC whose STREAMINFO counts twice its frames",
          withFlacTotal ("double.flac", tone, [] (auto n) { return 2 * n; }),
          falseHeaderMessage (
              "it declares 441000 frames, but the file holds only 220500; it may have been cut short.") },
    };
    runRefusedFamily ("FLAC frames out of place", cases);
}

TEST (ReadersAgainstDecoders, AFlacTotalBelowItsFramesOrUnknownIsReadAsTheFramesHoldIt)
{
    // The frames decide, as for ffmpeg and flac -d: a total of half the frames was read half, status ok; a total of 0
    // (a stream written to a pipe) is no length at all.
    const auto tone = flacTone ("tone.flac");
    const std::vector<ReadCase> cases {
        { "FLAC whose STREAMINFO counts half its frames",
          withFlacTotal ("half.flac", tone, [] (auto n) { return n / 2; }) },
        { "FLAC whose STREAMINFO counts a frame less",
          withFlacTotal ("less.flac", tone, [] (auto n) { return n - 1; }) },
        { "FLAC whose STREAMINFO total is 0 (unknown)", withFlacTotal ("zero.flac", tone, [] (auto) { return 0; }) },
        { "FLAC written by flac to a pipe from raw samples (its total unknown)",
          toPipe ("piped.flac",
                  "sox -D -R -n -r 44100 -c 2 -b 16 -t raw - synth 3 sine 440 vol 0.5 | flac -s "
                  "--force-raw-format --endian=little --sign=signed --channels=2 --bps=16 "
                  "--sample-rate=44100 - -c",
                  -1) },
    };
    runReadFamily ("FLAC totals against their frames", cases);
}

namespace
{
/** The source's file with the bytes after it (a tag, or what a tool left at its end). */
Maker followedBy (const juce::String& name, Maker source, juce::MemoryBlock tail)
{
    return changed (name, source, [tail] (juce::MemoryBlock& bytes) { bytes.append (tail.getData(), tail.getSize()); });
}

/** An ID3v1 tag: "TAG" and 125 bytes of fields. */
juce::MemoryBlock id3v1Tag()
{
    juce::MemoryBlock tag (128, true);
    std::memcpy (tag.getData(), "TAGTake 1", 9);
    return tag;
}

/** 3 s of pink noise encoded by the reference FLAC encoder with the options. */
Maker flacNoise (const juce::String& name, const juce::StringArray& options, int rate = 44100, int channels = 2)
{
    juce::StringArray command { "flac", "-s", "-f" };
    command.addArray (options);
    return encodedFromSox (name, rate, channels, { "synth", "3", "pinknoise", "vol", "0.3" }, command);
}
} // namespace

TEST (ReadersAgainstDecoders, FlacAtEveryFrameSizeAndWithBytesAfterItsFramesIsReadAsTheDecoderReadsIt)
{
    // Its frames are counted from the first and the last: every frame size the encoder writes, and the bytes that
    // tools leave after the last frame (a tag, more than a megabyte of anything), give the frames ffmpeg decodes.
    const auto plain = flacNoise ("plain.flac", {});
    const std::vector<ReadCase> cases {
        { "FLAC -0", flacNoise ("0.flac", { "-0" }) },
        { "FLAC -8", flacNoise ("8.flac", { "-8" }) },
        { "FLAC in frames of 16", flacNoise ("b16.flac", { "-b", "16" }) },
        { "FLAC in frames of 192", flacNoise ("b192.flac", { "-b", "192" }) },
        { "FLAC of noise in frames of 65535", flacNoise ("b65535.flac", { "--lax", "-b", "65535" }) },
        { "8-channel FLAC at 48 kHz", flacNoise ("8ch.flac", { "-5" }, 48000, 8) },
        { "mono FLAC at 8 kHz", flacNoise ("mono.flac", { "-5" }, 8000, 1) },
        { "FLAC with an ID3v1 tag at its end", followedBy ("v1.flac", plain, id3v1Tag()), "ffmpeg", plain },
        { "FLAC with 3 MB of random bytes after its frames", followedBy ("junk.flac", plain, randomBytes (3 << 20, 7)),
          "ffmpeg", plain },
        { "FLAC with 1.5 MB of text after its frames", followedBy ("text.flac", plain, textBytes (3 << 19)), "ffmpeg",
          plain },
        { "FLAC written to a pipe, with an ID3v1 tag at its end",
          followedBy ("pipedv1.flac",
                      toPipe ("piped.flac",
                              "sox -D -R -n -r 44100 -c 2 -b 16 -t raw - synth 3 pinknoise vol 0.3 | flac -s "
                              "--force-raw-format --endian=little --sign=signed --channels=2 --bps=16 "
                              "--sample-rate=44100 - -c",
                              -1),
                      id3v1Tag()),
          "ffmpeg",
          toPipe ("piped.flac",
                  "sox -D -R -n -r 44100 -c 2 -b 16 -t raw - synth 3 pinknoise vol 0.3 | flac -s "
                  "--force-raw-format --endian=little --sign=signed --channels=2 --bps=16 --sample-rate=44100 - -c",
                  -1) },
    };
    runReadFamily ("FLAC frame sizes and bytes after the frames", cases);
}

namespace
{
/** What a tool writes to its standard output, caught by a pipe into the file (so that the tool cannot seek
    back into what it wrote), cut to keep bytes when keep is given (a pipe closed inside a frame). */
Maker toPipe (const juce::String& name, const juce::String& command, std::int64_t keep = -1)
{
    return [=] (const juce::File& folder)
    {
        const auto file = folder.getChildFile (name);
        if (makeWithTool ({ "sh", "-c", command + " | cat > '" + file.getFullPathName() + "'" }, file) == juce::File())
            return juce::File();
        return keep < 0 ? file : firstBytes (file, (size_t) keep, folder.getChildFile ("cut-" + name));
        };
}

Maker ffmpegAiffToPipe (const juce::String& name, const juce::String& options, std::int64_t keep = -1)
{
    return toPipe (name,
                   "ffmpeg -v error -f lavfi -i sine=frequency=440:sample_rate=44100:duration=1 " + options
                       + " -f aiff pipe:",
                   keep);
}

Maker soxAiffToPipe (const juce::String& name, const juce::String& options)
{
    // With no input file sox does not know the length it will write.
    return toPipe (name, "sox -R -n " + options + " -t aiff - synth 1 sine 440");
}
} // namespace

TEST (ReadersAgainstDecoders, AiffWrittenToAPipeIsReadToItsEndByEveryReader)
{
    // ffmpeg cannot read an AIFF whose FORM size is 0: sox decodes them all.
    const std::vector<ReadCase> cases {
        { "AIFF written by ffmpeg to a pipe (FORM and sound sizes 0)", ffmpegAiffToPipe ("ff16.aiff", "-ac 2"), "sox" },
        { "24-bit AIFF written by ffmpeg to a pipe", ffmpegAiffToPipe ("ff24.aiff", "-ac 2 -c:a pcm_s24be"), "sox" },
        { "32-bit float AIFF-C written by ffmpeg to a pipe", ffmpegAiffToPipe ("fff32.aiff", "-ac 2 -c:a pcm_f32be"),
          "sox" },
        { "little-endian AIFF-C (sowt) written by ffmpeg to a pipe",
          ffmpegAiffToPipe ("ffsowt.aiff", "-ac 1 -c:a pcm_s16le"), "sox" },
        { "AIFF written by ffmpeg to a pipe that closed inside a frame",
          ffmpegAiffToPipe ("ffcut.aiff", "-ac 2", 54 + 20000 * 4 + 3), "sox" },
        { "AIFF written by sox to a pipe (0x7F000000 bytes of frames)",
          soxAiffToPipe ("sox16.aiff", "-r 44100 -c 2 -b 16"), "sox" },
        { "24-bit mono AIFF written by sox to a pipe", soxAiffToPipe ("sox24.aiff", "-r 48000 -c 1 -b 24"), "sox" },
        { "six-channel 24-bit AIFF written by sox to a pipe", soxAiffToPipe ("sox6.aiff", "-r 44100 -c 6 -b 24"),
          "sox" },
        { "8-bit mono AIFF written by sox to a pipe", soxAiffToPipe ("sox8.aiff", "-r 22050 -c 1 -b 8"), "sox" },
    };
    runReadFamily ("AIFF written to a pipe", cases);
}

TEST (ReadersAgainstDecoders, AWavWhoseDataChunkDeclaresLessThanFollowsNamesItsDataChunk)
{
    ScopedTempFolder temp ("readers_wavdata_");
    const auto tone = makeSoxTone (temp.folder.getChildFile ("tone.wav"), 10.0);
    ASSERT_NE (tone, juce::File()) << "sox could not make the file";
    auto bytes = bytesOf (tone);
    auto* d = static_cast<std::uint8_t*> (bytes.getData());
    size_t data = 12;
    while (data + 8 <= bytes.getSize() && std::memcmp (d + data, "data", 4) != 0)
        data += 8 + juce::ByteOrder::littleEndianInt (d + data + 4);
    ASSERT_LT (data + 8, bytes.getSize());
    const auto held = juce::ByteOrder::littleEndianInt (d + data + 4);

    FamilyCounts counts { "WAV data chunks" };
    for (const auto share : { 2, 3, 10 })
    {
        const auto declared = held / (std::uint32_t) share / 4 * 4;
        for (int b = 0; b < 4; ++b)
            d[data + 4 + (size_t) b] = (std::uint8_t) (declared >> (8 * b));
        const auto name = "WAV whose data chunk declares 1/" + juce::String (share) + " of its audio";
        SCOPED_TRACE (name);
        const auto v = readEverywhere (name, writeBytes (temp.folder.getChildFile ("part.wav"), bytes));
        EXPECT_TRUE (counts.count (v));
        EXPECT_FALSE (v.job.read);
        EXPECT_EQ (v.job.message, falseHeaderMessage ("its \"data\" chunk declares " + juce::String (declared)
                                                      + " bytes of audio, but " + juce::String (held - declared)
                                                      + " more bytes that are no chunk follow them."));
    }

    // A chunk after the audio that names itself is still the one named.
    auto withList = bytesOf (tone);
    withList.append ("LIST\xa0\x86\x01\x00INFO", 12); // 100000 bytes declared, 4 held
    auto* riff = static_cast<std::uint8_t*> (withList.getData()) + 4;
    const auto riffBytes = (std::uint32_t) withList.getSize() - 8;
    for (int b = 0; b < 4; ++b)
        riff[b] = (std::uint8_t) (riffBytes >> (8 * b));
    const auto v = readEverywhere ("WAV whose LIST chunk after the audio declares more than the file holds",
                                   writeBytes (temp.folder.getChildFile ("list.wav"), withList));
    EXPECT_TRUE (counts.count (v));
    EXPECT_EQ (v.job.message, falseHeaderMessage (
                                  "its \"LIST\" chunk declares 100000 bytes, but only 4 bytes of the file follow it."));
    endIfAReaderHangs();
}

namespace
{
/** Where the chunk of the given name starts in a RIFF or FORM file's bytes (after its 12-byte header), or 0. */
size_t chunkAt (const juce::MemoryBlock& bytes, const char* name, bool bigEndian)
{
    const auto* d = static_cast<const std::uint8_t*> (bytes.getData());
    for (size_t at = 12; at + 8 <= bytes.getSize();)
    {
        if (std::memcmp (d + at, name, 4) == 0)
            return at;
        const auto length =
            bigEndian ? juce::ByteOrder::bigEndianInt (d + at + 4) : juce::ByteOrder::littleEndianInt (d + at + 4);
        at += 8 + length + (length & 1);
    }
    return 0;
}

/** A 1 s stereo tone written by sox as a 16-bit AIFF. */
juce::File soxAiff (const juce::File& folder) { return makeSoxTone (folder.getChildFile ("tone.aiff"), 1.0); }
} // namespace

TEST (ReadersAgainstDecoders, WavAndAiffHeadersThatOtherReadersTakeAreReadOrNamed)
{
    const std::vector<ReadCase> read {
        { "AIFF whose FORM size is 0xFFFFFFFF",
          changed ("form.aiff", soxAiff,
                   [] (juce::MemoryBlock& b) { std::memset (static_cast<char*> (b.getData()) + 4, 0xff, 4); }) },
        { "WAV (ffmpeg) with an empty chunk before its audio",
          changed ("empty.wav", ffmpegTone ("tone.wav", 1.0, { "-ac", "2" }),
                   [] (juce::MemoryBlock& b)
                   {
        b.insert ("abcd\0\0\0\0", 8, chunkAt (b, "data", false));
        auto* riff = static_cast<std::uint8_t*> (b.getData()) + 4;
        const auto riffBytes = (std::uint32_t) b.getSize() - 8;
        for (int i = 0; i < 4; ++i)
            riff[i] = (std::uint8_t) (riffBytes >> (8 * i));
          }) },
        };
    runReadFamily ("WAV and AIFF headers that other readers take", read);

    const auto samples = [] (const juce::String& kind, int tag)
    {
        return "The audio file holds " + kind + " samples (WAV format " + juce::String (tag)
               + "), which cannot be read here: only 8, 16, 24 and 32-bit PCM and 32-bit floating-point samples can.";
    };
    const std::vector<RefusedCase> refused {
        { "AIFF whose sound chunk declares half its audio",
          changed ("half.aiff", soxAiff,
                   [] (juce::MemoryBlock& b)
                   {
        const auto at = chunkAt (b, "SSND", true);
        const auto declared = (176400u / 2 + 8);
        auto* size = static_cast<std::uint8_t*> (b.getData()) + at + 4;
        for (int i = 0; i < 4; ++i)
            size[i] = (std::uint8_t) (declared >> (24 - 8 * i));
          }),
          falseHeaderMessage ("its \"SSND\" chunk declares 88200 bytes of audio, but 88200 more bytes that are no "
                              "chunk follow them.") },
        { "A-law WAV (ffmpeg)", ffmpegTone ("alaw.wav", 1.0, { "-c:a", "pcm_alaw" }), samples ("A-law", 6) },
        { "mu-law WAV (ffmpeg)", ffmpegTone ("mulaw.wav", 1.0, { "-c:a", "pcm_mulaw" }),
          samples (juce::String::fromUTF8 ("\xc2\xb5-law"), 7) },
        { "64-bit float WAV (ffmpeg)", ffmpegTone ("f64.wav", 1.0, { "-c:a", "pcm_f64le" }),
          samples ("64-bit floating-point", 3) },
        { "6-channel 64-bit float WAV (ffmpeg, extensible)",
          ffmpegTone ("f64x6.wav", 1.0, { "-ac", "6", "-c:a", "pcm_f64le" }), samples ("64-bit floating-point", 3) },
        { "A-law WAV (sox)",
          [] (const juce::File& folder)
          {
        const auto file = folder.getChildFile ("soxalaw.wav");
        return makeWithTool ({ "sox", "-R", "-n", "-r", "8000", "-c", "1", "-e", "a-law", file.getFullPathName(),
                               "synth", "1", "sine", "440" },
                             file);
         },
          samples ("A-law", 6) },
        };
    runRefusedFamily ("WAV samples that cannot be read here", refused);
}

TEST (ReadersAgainstDecoders, MpegAudioWithBytesChangedInsertedOrCutGetsOneAnswerFromEveryReader)
{
    // Seeded mutants of lame's files and of a Layer II file: bytes changed, runs of bytes put in or taken out. No
    // reader ends the program or waits long, and every reader gives the same answer.
    ScopedTempFolder temp ("readers_mpeg_mutants_");
    const std::vector<Maker> sources { lameTone ("vbr.mp3", 2.0, { "-V", "4" }), lameTone ("cbr.mp3", 2.0),
                                       lameTone ("mono.mp3", 2.0, { "-b", "64" }, 22050, 1),
                                       ffmpegTone ("l2.mp2", 2.0, { "-ac", "2", "-c:a", "mp2" }),
                                       layerOne ("l1.mp1", 1.0, 2) };
    std::mt19937 random (1056);
    FamilyCounts counts { "MPEG audio mutants" };
    for (size_t s = 0; s < sources.size(); ++s)
    {
        const auto source = sources[s](temp.folder);
        ASSERT_NE (source, juce::File()) << "lame, ffmpeg or sox could not make the file";
        const auto original = bytesOf (source);
        for (int mutant = 0; mutant < 24; ++mutant)
        {
            juce::MemoryBlock bytes (original);
            const auto size = [&bytes] { return (std::uint32_t) bytes.getSize(); };
            const int kind = mutant % 3;
            for (int change = 0; change < 1 + mutant / 3; ++change)
            {
                const auto at = (size_t) (random() % size());
                if (kind == 0)
                    static_cast<std::uint8_t*> (bytes.getData())[at] = (std::uint8_t) (random() & 0xff);
                else if (kind == 1)
                {
                    const auto count = (size_t) (1 + random() % 600);
                    bytes.insert (randomBytes (count, random()).getData(), count, at);
                }
                else
                    bytes.removeSection (at, std::min<size_t> (1 + random() % 900, bytes.getSize() - at - 1));
            }
            const auto name = source.getFileName() + " mutant " + juce::String (mutant);
            SCOPED_TRACE (name);
            const auto v = readEverywhere (name, writeBytes (temp.folder.getChildFile ("mutant.mp3"), bytes));
            EXPECT_TRUE (counts.count (v)) << "the readers differ";
            if (v.job.read)
            {
                EXPECT_GT (v.job.frames, 0);
            }
        }
    }
    endIfAReaderHangs();
}

namespace
{
/** Whether the reference decoder's test (flac -t) refuses the file. */
bool flacTestRefuses (const juce::File& file)
{
    juce::ChildProcess flac;
    if (! flac.start (juce::StringArray { "flac", "-t", "-s", file.getFullPathName() }, 0))
        return false;
    flac.waitForProcessToFinish (60000);
    return flac.getExitCode() != 0;
}

/** 6 s of pink noise written by ffmpeg as FLAC to a pipe: STREAMINFO gives no total. */
Maker ffmpegFlacToPipe (const juce::String& name)
{
    return toPipe (name, "ffmpeg -v error -f lavfi -i anoisesrc=d=6:c=pink:r=44100:a=0.3:seed=5 -ac 2 -f flac -");
}

/** 6 s of pink noise encoded by flac from its standard input to its standard output: no total either. */
Maker flacFromStdin (const juce::String& name)
{
    return toPipe (name, "sox -D -R -n -r 48000 -c 2 -b 16 -t raw - synth 6 pinknoise vol 0.3 | flac -s "
                         "--force-raw-format --endian=little --sign=signed --channels=2 --bps=16 "
                         "--sample-rate=48000 - -c");
}

/** The source's file without its last bytes. */
Maker withoutLastBytes (const juce::String& name, Maker source, size_t count)
{
    return changed (name, source, [count] (juce::MemoryBlock& bytes) { bytes.setSize (bytes.getSize() - count); });
}

/** The source's file cut to the share of its bytes. */
Maker cutAt (const juce::String& name, Maker source, double share)
{
    return changed (name, source,
                    [share] (juce::MemoryBlock& bytes)
                    { bytes.setSize ((size_t) ((double) bytes.getSize() * share)); });
}

/** The source's file with the byte at the share of its length inverted. */
Maker byteInvertedAt (const juce::String& name, Maker source, double share)
{
    return changed (name, source,
                    [share] (juce::MemoryBlock& bytes) {
        static_cast<std::uint8_t*> (bytes.getData())[(size_t) ((double) bytes.getSize() * share)] ^= 0xff;
    });
}

/** The source's FLAC file with the byte in the middle of its last frame inverted. */
Maker lastFrameDamaged (const juce::String& name, Maker source)
{
    return changed (name, source,
                    [] (juce::MemoryBlock& bytes)
                    {
        const auto last = flacFrames (bytes).back();
        const auto at = bytes.getSize() - last.getSize() / 2;
        static_cast<std::uint8_t*> (bytes.getData())[at] ^= 0xff;
    });
}

/** The CRC-16 of a FLAC frame's bytes (polynomial 0x8005). */
std::uint16_t flacCrc16 (const std::uint8_t* bytes, size_t count)
{
    std::uint16_t crc = 0;
    for (size_t i = 0; i < count; ++i)
    {
        crc = (std::uint16_t) (crc ^ (bytes[i] << 8));
        for (int bit = 0; bit < 8; ++bit)
            crc = (std::uint16_t) ((crc & 0x8000) != 0 ? (crc << 1) ^ 0x8005 : crc << 1);
    }
    return crc;
}

/** A FLAC frame (as the encoder wrote it, with fixed blocking) renumbered: by the given frame number, or, variable,
    by the given first sample (its blocking bit set). Both its checksums are made again, so that nothing but its
    number tells. */
juce::MemoryBlock renumberedFrame (const juce::MemoryBlock& frame, bool variable, std::uint64_t number)
{
    const auto* d = static_cast<const std::uint8_t*> (frame.getData());
    size_t codedBytes = 1;
    for (auto lead = d[4]; (lead & 0x80) != 0 && codedBytes < 7; lead = (std::uint8_t) (lead << 1))
        ++codedBytes;
    codedBytes -= codedBytes > 1 ? 1 : 0;

    // The number coded as UTF-8 is, stretched to 7 bytes and 36 bits.
    std::vector<std::uint8_t> coded;
    if (number < 0x80)
        coded.push_back ((std::uint8_t) number);
    else
    {
        int following = 1;
        while (number >= (1ULL << (6 * following + 6 - following)) && following < 6)
            ++following;
        coded.push_back ((std::uint8_t) ((0xff00 >> (following + 1)) | (number >> (6 * following))));
        for (int i = following - 1; i >= 0; --i)
            coded.push_back ((std::uint8_t) (0x80 | ((number >> (6 * i)) & 0x3f)));
    }
    juce::MemoryOutputStream out;
    out.writeByte ((char) 0xff);
    out.writeByte ((char) (variable ? 0xf9 : 0xf8));
    out.write (d + 2, 2);
    out.write (coded.data(), coded.size());
    const auto sizeCode = d[2] >> 4, rateCode = d[2] & 0x0f;
    const auto extra = (size_t) ((sizeCode == 6   ? 1
                                  : sizeCode == 7 ? 2
                                                  : 0)
                                 + (rateCode == 12                       ? 1
                                    : (rateCode == 13 || rateCode == 14) ? 2
                                                                         : 0));
    out.write (d + 4 + codedBytes, extra);
    out.writeByte ((char) flacCrc8 (static_cast<const std::uint8_t*> (out.getData()), out.getDataSize()));
    const auto bodyStart = 4 + codedBytes + extra + 1;
    out.write (d + bodyStart, frame.getSize() - bodyStart - 2);
    const auto crc = flacCrc16 (static_cast<const std::uint8_t*> (out.getData()), out.getDataSize());
    out.writeByte ((char) (crc >> 8));
    out.writeByte ((char) (crc & 0xff));
    return juce::MemoryBlock (out.getData(), out.getDataSize());
}

/** The source's FLAC file (fixed blocks of blockSize) with its frames renumbered: variable, by their first samples;
    and its last frame numbered lastNumber (past the stream). */
Maker renumbered (const juce::String& name, Maker flac, bool variable, std::uint64_t blockSize,
                  std::uint64_t lastNumber)
{
    return withFlacFrames (name, flac,
                           [=] (std::vector<juce::MemoryBlock>& frames)
                           {
        for (size_t i = 0; i < frames.size(); ++i)
            frames[i] = renumberedFrame (frames[i], variable,
                                         i + 1 == frames.size() ? lastNumber : (variable ? i * blockSize : i));
    });
}
} // namespace

TEST (ReadersAgainstDecoders, AFlacWithoutATotalCutShortOrDamagedAtItsEndIsRefusedAsTheDecodersTestRefusesIt)
{
    // ffmpeg and flac writing to a pipe leave STREAMINFO's total at 0: a cut or a damaged last frame was read in part,
    // status ok (the bytes after the last whole frame taken for a tag). Bytes there that begin as a frame (a header
    // whose CRC-8 holds) are a frame: refused by every reader with one message where flac -t refuses the file, and
    // read whole where it passes it.
    struct Source
    {
        juce::String name;
        Maker make;
    };
    const std::vector<Source> sources { { "ffmpeg to a pipe", ffmpegFlacToPipe ("ff.flac") },
                                        { "flac from stdin", flacFromStdin ("stdin.flac") } };
    std::vector<RefusedCase> cases;
    for (const auto& s : sources)
    {
        cases.push_back ({ "FLAC (" + s.name + ") cut at half", cutAt ("half.flac", s.make, 0.5),
                           "The audio file is cut short or damaged at its end: its last FLAC frame, after 2." });
        for (const auto cut : { 3, 465, 928 })
            cases.push_back ({ "FLAC (" + s.name + ") without the last " + juce::String (cut) + " bytes",
                               withoutLastBytes ("cut" + juce::String (cut) + ".flac", s.make, (size_t) cut),
                               "The audio file is cut short or damaged at its end: its last FLAC frame, after 5." });
        cases.push_back ({ "FLAC (" + s.name + ") with a byte inverted in its last frame",
                           lastFrameDamaged ("last.flac", s.make),
                           "The audio file is damaged: its audio cannot be decoded after 5." });
        // A byte inverted may leave the frame whole with a checksum that fails (damaged), or make its content read as
        // running past the end (as flac -t, the decoder cannot tell this from a cut).
        for (const auto share : { 0.999, 0.9995 })
            cases.push_back (
                { "FLAC (" + s.name + ") with a byte inverted at " + juce::String (share * 100.0, 2) + " %",
                  byteInvertedAt ("inverted.flac", s.make, share), "The audio file is " });
    }

    FamilyCounts counts { "FLAC without a total, cut or damaged at its end" };
    forEachMadeFile<RefusedCase> ("readers_family_", cases,
                                  [&counts] (const RefusedCase& c, const juce::File& file)
                                  {
        ASSERT_TRUE (flacTestRefuses (file)) << "flac -t passes the file";
        const auto v = readEverywhere (c.name, file);
        EXPECT_TRUE (counts.count (v)) << "the readers differ";
        EXPECT_FALSE (v.job.read);
        EXPECT_TRUE (v.job.message.startsWith (c.message)) << v.job.message;
        EXPECT_TRUE (v.job.message.contains ("damaged")) << v.job.message;
        if (v.job.read)
            ++counts.lostOrInvented;
    });

    // The whole files pass flac -t and are read whole, and so are they with an ID3v1 tag after them.
    std::vector<ReadCase> whole;
    for (const auto& s : sources)
    {
        whole.push_back ({ "FLAC (" + s.name + ")", s.make });
        whole.push_back ({ "FLAC (" + s.name + ") with an ID3v1 tag", followedBy ("v1.flac", s.make, id3v1Tag()),
                           "ffmpeg", s.make });
    }
    FamilyCounts wholeCounts { "FLAC without a total, whole" };
    forEachMadeFile<ReadCase> ("readers_family_", whole,
                               [&wholeCounts] (const ReadCase& c, const juce::File& file)
                               {
        // flac -t stops at an ID3v1 tag after the frames (ffmpeg decodes the frames before it).
        if (! c.name.contains ("ID3v1"))
        {
            EXPECT_FALSE (flacTestRefuses (file)) << "flac -t refuses the file";
        }
        expectReadAsTheDecoderReads (wholeCounts, c, file, file.getParentDirectory());
    });
}

TEST (ReadersAgainstDecoders, FlacFilesRefusedForWhatTheyAreNameTheirCause)
{
    // Each was refused, but for a cause it does not have: a last frame numbered past the stream as a header that
    // "declares 4294969752 samples" (the header declared none) or as too long for memory; a damaged last frame under a
    // real total as a false header; a header written before its pipe's WAV claimed 536,869,888 frames (what sox's
    // WAV header to a pipe gives) as too long for memory, where flac -d names the count.
    const auto piped = ffmpegFlacToPipe ("ff.flac");
    const juce::String misplaced = "The audio file is damaged: its FLAC frames are missing, repeated or out of order: ";
    const std::vector<RefusedCase> cases {
        { "FLAC (ffmpeg to a pipe) whose last frame is numbered past the stream",
          renumbered ("past.flac", piped, false, 4608, 1 << 20),
          misplaced + "after 5.956 s of its audio, frame 1048576 comes where frame 57 belongs" },
        { "variable-blocking FLAC (ffmpeg to a pipe) whose last frame is numbered past the stream",
          renumbered ("varpast.flac", piped, true, 4608, 1ULL << 33),
          misplaced
              + "after 5.956 s of its audio, the frame of sample 8589934592 comes where the frame of sample "
                "262656 belongs" },
        { "FLAC (flac) whose last frame is damaged", lastFrameDamaged ("lastdamaged.flac", flacTone ("tone.flac")),
          "The audio file is damaged: its audio cannot be decoded after 4.923 s (a frame there is damaged)." },
        { "FLAC encoded by flac from sox's WAV written to a pipe",
          toPipe ("soxwav.flac", "sox -D -R -n -r 44100 -c 2 -b 16 -t wav - synth 5 sine 440 vol 0.5 | flac -s -c -"),
          falseHeaderMessage ("it declares 536869888 frames, but the file holds only ") },
    };
    runRefusedFamily ("FLAC refused for what it is", cases);

    // A STREAMINFO whose largest block is below its smallest: flac -d decodes the frames as they are, and so does every
    // reader here (sox decodes through the reference decoder).
    const std::vector<ReadCase> read {
        { "FLAC whose STREAMINFO gives a largest block of 1024, below its smallest (4096)",
          changed ("minmax.flac", flacTone ("tone.flac"),
                   [] (juce::MemoryBlock& bytes)
                   {
        static_cast<std::uint8_t*> (bytes.getData())[10] = 0x04;
        static_cast<std::uint8_t*> (bytes.getData())[11] = 0x00;
          }),
          "sox" },
        };
    runReadFamily ("FLAC whose STREAMINFO block sizes disagree", read);
}

TEST (ReadersAgainstDecoders, AWavWhoseBlockAlignDisagreesWithItsChannelsIsReadAsSoxReadsIt)
{
    // A format chunk's block align is not what its frames are: sox (and the framework's reader) take frames of the
    // channels' samples side by side, whatever it says (ffmpeg fails on some packets of the first).
    const auto tone = [] (const juce::File& folder) { return makeSoxTone (folder.getChildFile ("tone.wav"), 1.0); };
    const auto withFormat = [tone] (const juce::String& name, int offset, int value)
    {
        return changed (name, tone,
                        [offset, value] (juce::MemoryBlock& bytes)
                        {
            auto* d = static_cast<std::uint8_t*> (bytes.getData());
            d[chunkAt (bytes, "fmt ", false) + 8 + (size_t) offset] = (std::uint8_t) value;
        });
    };
    const std::vector<ReadCase> cases {
        { "WAV of 3 channels of 16 bits in frames of 4 bytes", withFormat ("ch3.wav", 2, 3), "sox" },
        { "WAV of 2 channels of 16 bits in frames of 6 bytes", withFormat ("align6.wav", 12, 6), "sox" },
    };
    runReadFamily ("WAV block align", cases);
}

namespace
{
/** lame's file cut by ffmpeg from the given second on without decoding (-ss, -c copy): its header frame carries
    ffmpeg's record of the delay it left (the frames before the cut) and of the encoder's padding. */
Maker ffmpegCut (const juce::String& name, Maker source, double from)
{
    return [=] (const juce::File& folder)
    {
        const auto whole = source (folder);
        if (whole == juce::File())
            return juce::File();
        const auto file = folder.getChildFile (name);
        return makeWithTool ({ "ffmpeg", "-v", "error", "-y", "-ss", juce::String (from), "-i", whole.getFullPathName(),
                               "-c", "copy", file.getFullPathName() },
                             file);
        };
}

/** sox's pink noise encoded by lame with the options. */
Maker lameNoise (const juce::String& name, double seconds, juce::StringArray options, int rate)
{
    return [=] (const juce::File& folder)
    {
        const auto wav = folder.getChildFile (name + ".wav");
        if (makeWithTool ({ "sox", "-D", "-R", "-n", "-r", juce::String (rate), "-c", "2", "-b", "16",
                            wav.getFullPathName(), "synth", juce::String (seconds), "pinknoise", "vol", "0.4" },
                          wav)
            == juce::File())
            return juce::File();
        return makeLameMp3 (wav, folder.getChildFile (name), options);
        };
}
} // namespace

TEST (ReadersAgainstDecoders, AnMp3CutByFfmpegWithoutDecodingIsReadSampleForSampleAsFfmpegDecodesIt)
{
    // The first frame after the cut takes part of its audio from the frames before it, which the cut left out: ffmpeg
    // decodes it (silence where its bytes are missing) and counts ffmpeg's recorded delay from it, the decoder here
    // gave nothing for it, so that every reader read 1,152 samples late. lame's own files stay sample-exact.
    const auto cbr = lameNoise ("cbr.mp3", 12.0, { "-b", "192" }, 48000);
    const auto vbr = lameNoise ("vbr.mp3", 12.0, { "-V", "2" }, 44100);
    const std::vector<ReadCase> cases {
        { "lame CBR at 48 kHz", cbr },
        { "lame VBR at 44.1 kHz", vbr },
        { "lame CBR at 48 kHz cut by ffmpeg from 3 s", ffmpegCut ("cbr3.mp3", cbr, 3.0) },
        { "lame CBR at 48 kHz cut by ffmpeg from 5.5 s", ffmpegCut ("cbr55.mp3", cbr, 5.5) },
        { "lame VBR at 44.1 kHz cut by ffmpeg from 2.25 s", ffmpegCut ("vbr225.mp3", vbr, 2.25) },
        { "lame VBR at 44.1 kHz cut by ffmpeg from 7 s", ffmpegCut ("vbr7.mp3", vbr, 7.0) },
        { "lame mono at 22.05 kHz cut by ffmpeg from 1 s",
          ffmpegCut ("mono1.mp3", lameTone ("mono.mp3", 4.0, { "-b", "64" }, 22050, 1), 1.0) },
    };
    runReadFamily ("MP3 cut by ffmpeg without decoding", cases);
}
