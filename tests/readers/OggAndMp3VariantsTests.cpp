// Ogg Vorbis and MP3 files as everyday tools write them, given to the three readers of outside audio (the job's
// loader, the Audio Lab's import, the mascot's analysis) and held against what the tools themselves say the file
// holds: surround Vorbis from oggenc and ffmpeg read in the channel order of the WAV it was encoded from; Vorbis cut
// by ffmpeg without decoding (its first page's position past 0) read as oggdec decodes it; MP3 with CRC protection
// (lame -p) read with the encoder's delay and padding trimmed, as lame --decode and ffmpeg read it; an Ogg stream
// behind ID3v2 tags and MP3 wrapped in a WAV file read as ffmpeg reads them.
#include "tests/common/DamagedAudioFiles.h"
#include "tests/common/MadeAudioFiles.h"
#include "tests/common/ScopedTempFolder.h"
#include "tests/readers/ReaderVerdicts.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using namespace veldranix::test;
using namespace veldranix::test::readers;

namespace
{
/** A tone of its own in each channel: none a harmonic of another. */
const double channelTones[] = { 220.0, 330.0, 470.0, 610.0, 770.0, 930.0, 1090.0, 1250.0 };

/** A WAV written by sox with channelTones[c] in channel c, at -6 dB. */
juce::File toneInEveryChannel (const juce::File& file, int channels, double seconds = 2.0)
{
    juce::StringArray command { "sox",
                                "-R",
                                "-n",
                                "-r",
                                "48000",
                                "-c",
                                juce::String (channels),
                                "-b",
                                "16",
                                file.getFullPathName(),
                                "synth",
                                juce::String (seconds) };
    for (int c = 0; c < channels; ++c)
        command.addArray ({ "sine", juce::String (channelTones[c]) });
    command.addArray ({ "gain", "-6" });
    return makeWithTool (command, file);
}

/** The power of frequency in the channel's samples (the Goertzel filter over them all). */
double powerAt (const juce::AudioBuffer<float>& audio, int channel, double frequency, double rate)
{
    const double k = 2.0 * std::cos (juce::MathConstants<double>::twoPi * frequency / rate);
    double s1 = 0.0, s2 = 0.0;
    const auto* x = audio.getReadPointer (channel);
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const double s0 = x[i] + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return (s1 * s1 + s2 * s2 - k * s1 * s2) / ((double) audio.getNumSamples() * audio.getNumSamples());
}

/** The integrated loudness that ffmpeg's own meter (ebur128) gives the file, or NAN when it cannot measure it. */
double ffmpegLoudness (const juce::File& file)
{
    juce::ChildProcess ffmpeg;
    if (! ffmpeg.start (juce::StringArray { "ffmpeg", "-hide_banner", "-nostats", "-i", file.getFullPathName(), "-af",
                                            "ebur128", "-f", "null", "-" }))
        return NAN;
    const auto output = ffmpeg.readAllProcessOutput();
    const auto summary = output.fromLastOccurrenceOf ("Integrated loudness:", false, false);
    const auto value = summary.fromFirstOccurrenceOf ("I:", false, false).trimStart();
    return value.isEmpty() ? NAN : value.getDoubleValue();
}

/** Which of the first channels tones is loudest in the channel. */
int toneIn (const juce::AudioBuffer<float>& audio, int channel, int channels, double rate)
{
    int loudest = 0;
    for (int t = 1; t < channels; ++t)
        if (powerAt (audio, channel, channelTones[t], rate) > powerAt (audio, channel, channelTones[loudest], rate))
            loudest = t;
    return loudest;
}
/** The audio of a file as a tool decodes it into a WAV file (oggdec: 16 bits), read back; empty when it cannot. */
juce::AudioBuffer<float> decodedInto (const juce::File& wav, const juce::StringArray& command)
{
    if (makeWithTool (command, wav) == juce::File())
        return {};
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (wav.createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

/** The largest difference between the channels of read and truth over truth's length (infinity where read is of
    another shape), and in first the frame where it first exceeds tolerance (-1 when nowhere). */
float largestDifference (const juce::AudioBuffer<float>& read, const juce::AudioBuffer<float>& truth, float tolerance,
                         int& first)
{
    first = -1;
    if (read.getNumChannels() < truth.getNumChannels() || read.getNumSamples() != truth.getNumSamples())
        return INFINITY;
    float largest = 0.0f;
    for (int ch = 0; ch < truth.getNumChannels(); ++ch)
        for (int i = 0; i < truth.getNumSamples(); ++i)
        {
            const auto difference = std::abs (read.getSample (ch, i) - truth.getSample (ch, i));
            largest = std::max (largest, difference);
            if (difference > tolerance && (first < 0 || i < first))
                first = i;
        }
    return largest;
}

/** The channels of truth in the order of read's: each of read's channels against the truth channel nearest to it.
    oggdec (vorbis-tools 1.4.2) writes the last three channels of 5.1 Vorbis in another order than the WAV that
    oggenc encoded (L R C Rs LFE Ls), which sox, ffmpeg and the readers here agree on: the order is held against the
    WAV by the channel order test, the place of every sample against oggdec here. */
juce::AudioBuffer<float> inOrderOf (const juce::AudioBuffer<float>& read, juce::AudioBuffer<float>& truth)
{
    if (read.getNumChannels() != truth.getNumChannels() || read.getNumSamples() != truth.getNumSamples()
        || truth.getNumChannels() <= 2)
        return juce::AudioBuffer<float> (truth.getArrayOfWritePointers(), truth.getNumChannels(),
                                         truth.getNumSamples());
    std::vector<float*> channels;
    for (int ch = 0; ch < read.getNumChannels(); ++ch)
    {
        int nearest = 0;
        float nearestDifference = INFINITY;
        for (int t = 0; t < truth.getNumChannels(); ++t)
        {
            float largest = 0.0f;
            for (int i = 0; i < truth.getNumSamples(); ++i)
                largest = std::max (largest, std::abs (read.getSample (ch, i) - truth.getSample (t, i)));
            if (largest < nearestDifference)
            {
                nearestDifference = largest;
                nearest = t;
            }
        }
        channels.push_back (truth.getWritePointer (nearest));
    }
    return juce::AudioBuffer<float> (channels.data(), (int) channels.size(), truth.getNumSamples());
}

/** Most that a Vorbis decode in floats and oggdec's 16-bit rounding of it differ by: about three steps of 16 bits,
    far below a frame out of place. */
constexpr float oggdecAgrees = 1.0e-4f;

/** Most that two decoders of one MPEG stream differ by (float rounding in their filter banks): far below what a
    frame out of place gives. */
constexpr float mp3DecodersAgree = 2.0e-3f;

/** Every reader reads the file as long as truth, and the samples of the Audio Lab (every channel) and of the job
    (left and right) lie within tolerance of truth's; true when they do. */
bool readAsDecoded (const juce::String& name, const juce::File& file, juce::AudioBuffer<float>& truth, float tolerance)
{
    const auto v = readEverywhere (name, file);
    EXPECT_TRUE (v.job.read && v.lab.read && v.mascot.read) << v.job.message;
    EXPECT_EQ (v.job.frames, truth.getNumSamples());
    EXPECT_EQ (v.lab.frames, truth.getNumSamples());
    EXPECT_EQ (v.mascot.frames, truth.getNumSamples());

    veldranix::audio_lab::test::PostedCalls calls;
    veldranix::audio_lab::AudioLabSession session (nullptr, calls.poster());
    veldranix::audio_doctor::Asset asset;
    juce::String error;
    if (! session.importFile (file, error) || ! veldranix::audio_doctor::loadAudioFileAsset (file, asset, error))
        return false;
    int firstWrong = -1;
    const auto& labAudio = session.getLoadedAudio();
    auto truthInOrder = inOrderOf (labAudio, truth);
    const auto lab = largestDifference (labAudio, truthInOrder, tolerance, firstWrong);
    EXPECT_LT (lab, tolerance) << "the Audio Lab's audio differs from the decoder's from frame " << firstWrong;

    juce::AudioBuffer<float> truthLeftRight (truthInOrder.getArrayOfWritePointers(),
                                             std::min (2, truth.getNumChannels()), truth.getNumSamples());
    const auto job = largestDifference (asset.buffer, truthLeftRight, tolerance, firstWrong);
    EXPECT_LT (job, tolerance) << "the job's audio differs from the decoder's from frame " << firstWrong;
    return v.job.read && v.job.frames == truth.getNumSamples() && lab < tolerance && job < tolerance;
}
} // namespace

TEST (OggVorbisChannelOrder, EveryLayoutFromOggencAndFfmpegReadsInTheOrderOfItsWav)
{
    // Vorbis orders 3 to 8 channels otherwise than WAV (5.1 as L C R Ls Rs LFE); both encoders reorder a WAV's
    // channels into it, and every reader must give them back in the WAV's order.
    ScopedTempFolder temp ("readers_vorbis_channel_order_");
    for (int channels = 1; channels <= 8; ++channels)
    {
        const auto wav = toneInEveryChannel (temp.folder.getChildFile (juce::String (channels) + ".wav"), channels);
        ASSERT_NE (wav, juce::File()) << "sox could not make the file (scripts/setup installs it)";
        const auto oggenc =
            makeWithTool ({ "oggenc", "-Q", "-s", "7", wav.getFullPathName(), "-o",
                            temp.folder.getChildFile (juce::String (channels) + "-oggenc.ogg").getFullPathName() },
                          temp.folder.getChildFile (juce::String (channels) + "-oggenc.ogg"));
        const auto ffmpeg = makeWithTool (
            { "ffmpeg", "-v", "error", "-y", "-i", wav.getFullPathName(), "-c:a", "libvorbis", "-fflags", "+bitexact",
              temp.folder.getChildFile (juce::String (channels) + "-ffmpeg.ogg").getFullPathName() },
            temp.folder.getChildFile (juce::String (channels) + "-ffmpeg.ogg"));

        for (const auto& file : { oggenc, ffmpeg })
        {
            SCOPED_TRACE (juce::String (channels) + " channels, " + file.getFileName());
            ASSERT_NE (file, juce::File()) << "oggenc or ffmpeg could not encode the file";

            veldranix::audio_lab::test::PostedCalls calls;
            veldranix::audio_lab::AudioLabSession session (nullptr, calls.poster());
            juce::String error;
            ASSERT_TRUE (session.importFile (file, error)) << error;
            const auto& lab = session.getLoadedAudio();
            ASSERT_EQ (lab.getNumChannels(), channels);
            for (int c = 0; c < channels; ++c)
                EXPECT_EQ (toneIn (lab, c, channels, 48000.0), c) << "Audio Lab channel " << c;

            veldranix::audio_doctor::Asset asset;
            ASSERT_TRUE (veldranix::audio_doctor::loadAudioFileAsset (file, asset, error)) << error;
            for (int c = 0; c < std::min (channels, 2); ++c)
                EXPECT_EQ (toneIn (asset.buffer, c, channels, 48000.0), c) << "job channel " << c;
        }
    }
}

TEST (OggVorbisChannelOrder, TheMascotMeasuresSurroundVorbisAsItsWav)
{
    // The LFE is left out and the surrounds count +1.5 dB: in Vorbis order the fifth channel is a surround.
    ScopedTempFolder temp ("readers_vorbis_loudness_");
    for (int channels : { 6, 8 })
    {
        SCOPED_TRACE (juce::String (channels) + " channels");
        const auto wav =
            toneInEveryChannel (temp.folder.getChildFile (juce::String (channels) + ".wav"), channels, 5.0);
        const auto ogg = makeWithTool ({ "oggenc", "-Q", "-q", "6", "-s", "7", wav.getFullPathName(), "-o",
                                         wav.withFileExtension ("ogg").getFullPathName() },
                                       wav.withFileExtension ("ogg"));
        ASSERT_NE (ogg, juce::File()) << "sox or oggenc could not make the file";
        FileLoudnessResult fromWav, fromOgg;
        FileLoudnessMeter::measureFile (wav, fromWav);
        FileLoudnessMeter::measureFile (ogg, fromOgg);
        ASSERT_TRUE (fromWav.readable) << fromWav.problem;
        ASSERT_TRUE (fromOgg.readable) << fromOgg.problem;
        std::printf ("[ loudness ] %d channels: WAV %.2f LUFS (ffmpeg %.1f), Ogg %.2f LUFS (ffmpeg %.1f)\n", channels,
                     fromWav.integratedLufs, ffmpegLoudness (wav), fromOgg.integratedLufs, ffmpegLoudness (ogg));
        // ffmpeg prints a tenth of a LU; the encoder itself moves the level by about that much.
        EXPECT_NEAR (fromOgg.integratedLufs, ffmpegLoudness (ogg), 0.1);
        EXPECT_NEAR (fromWav.integratedLufs, ffmpegLoudness (wav), 0.1);
        EXPECT_NEAR (fromOgg.integratedLufs, fromWav.integratedLufs, 0.2);
        EXPECT_NEAR (fromOgg.centreChannelLufs, fromWav.centreChannelLufs, 0.2);
    }
}

namespace
{
/** A file made in a folder of its own, and its name. */
struct MadeCase
{
    juce::String name;
    std::function<juce::File (const juce::File& folder)> make;
};

/** A sweep of its own in each channel (so that audio out of place differs from the audio that belongs there),
    6 s at 44.1 kHz encoded by oggenc, then cut by ffmpeg -ss cut -c copy where cut is given, then with every audio
    page's position moved on by shift; the empty path when a tool cannot make it. */
juce::File cutOggSweep (const juce::File& folder, int channels, const juce::String& cut, std::int64_t shift,
                        int serial = 11)
{
    const auto wav = folder.getChildFile ("source.wav");
    juce::StringArray sox {
        "sox", "-R", "-n", "-r", "44100", "-c", juce::String (channels), "-b", "16", wav.getFullPathName(), "synth", "6"
    };
    for (int ch = 0; ch < channels; ++ch)
        sox.addArray ({ "sine", juce::String (300 + 100 * ch) + "-" + juce::String (3000 + 500 * ch) });
    sox.addArray ({ "gain", "-6" });
    const auto source = folder.getChildFile ("source.ogg");
    if (makeWithTool (sox, wav) == juce::File()
        || makeWithTool (
               { "oggenc", "-Q", "-s", juce::String (serial), wav.getFullPathName(), "-o", source.getFullPathName() },
               source)
               == juce::File())
        return {};

    auto file = source;
    if (cut.isNotEmpty())
        file = makeWithTool ({ "ffmpeg", "-v", "quiet", "-y", "-ss", cut, "-i", source.getFullPathName(), "-c", "copy",
                               "-fflags", "+bitexact", "-serial_offset", juce::String (serial),
                               folder.getChildFile ("cut.ogg").getFullPathName() },
                             folder.getChildFile ("cut.ogg"));
    if (shift == 0 || file == juce::File())
        return file;

    auto bytes = bytesOf (file);
    const auto pages = oggPages (bytes);
    for (size_t page = 0; page < pages.size(); ++page)
        if (const auto position = oggPagePosition (bytes, pages[page]); position != 0 && position != -1)
            bytes = oggWithPagePosition (bytes, page, position + shift);
    return writeBytes (folder.getChildFile ("shifted.ogg"), bytes);
}
} // namespace

TEST (CutOggVorbis, FilesCutByFfmpegWithoutDecodingReadAsOggdecDecodesThem)
{
    // ffmpeg -ss X -c copy keeps the pages from X on and counts their positions from the cut, so that the first
    // page's position is not the audio before it (it may be below 0); a file whose every position lies 4410
    // frames later than its audio starts past 0. Every reader reads what oggdec writes for the file.
    const auto cutAt = [] (const juce::String& cut, int channels = 2, std::int64_t shift = 0)
    { return [=] (const juce::File& folder) { return cutOggSweep (folder, channels, cut, shift); }; };
    const std::vector<MadeCase> cases {
        { "uncut oggenc file", cutAt ({}) },
        { "uncut oggenc 5.1 file", cutAt ({}, 6) },
        { "cut at 0 s", cutAt ("0") },
        { "cut at 0.5 s", cutAt ("0.5") },
        { "cut at 1.3 s", cutAt ("1.3") },
        { "cut at 2.3 s", cutAt ("2.3") },
        { "cut at 3.7 s", cutAt ("3.7") },
        { "5.1 cut at 2.3 s", cutAt ("2.3", 6) },
        { "every position 4410 frames late", cutAt ({}, 2, 4410) },
        { "cut at 2.3 s, every position 4410 frames late", cutAt ("2.3", 2, 4410) },
        { "ffmpeg's own encoding", [] (const juce::File& folder)
          {
        const auto wav = makeSoxTone (folder.getChildFile ("source.wav"), 6.0);
        return makeWithTool ({ "ffmpeg", "-v", "quiet", "-y", "-i", wav.getFullPathName(), "-c:a", "libvorbis",
                               "-fflags", "+bitexact", folder.getChildFile ("a.ogg").getFullPathName() },
                             folder.getChildFile ("a.ogg"));
         } },
        { "files cut at 1.3 s and 2.3 s joined with cat", [] (const juce::File& folder)
          {
        juce::MemoryBlock chain;
        for (const auto* cut : { "1.3", "2.3" })
        {
            const auto link = folder.getChildFile (cut);
            link.createDirectory();
            const auto bytes = bytesOf (cutOggSweep (link, 2, cut, 0, chain.isEmpty() ? 21 : 22));
            chain.append (bytes.getData(), bytes.getSize());
        }
        return writeBytes (folder.getChildFile ("chain.ogg"), chain);
         } },
        };
    int readRight = 0;
    forEachMadeFile<MadeCase> ("readers_cut_ogg_", cases,
                               [&] (const MadeCase& c, const juce::File& file)
                               {
        const auto decoded = file.getSiblingFile ("oggdec.wav");
        auto truth = decodedInto (decoded, { "oggdec", "-Q", "-o", decoded.getFullPathName(), file.getFullPathName() });
        ASSERT_GT (truth.getNumSamples(), 0) << "oggdec could not decode the file";
        readRight += readAsDecoded (c.name, file, truth, oggdecAgrees) ? 1 : 0;
    });
    std::printf ("[ family   ] cut Ogg Vorbis: %d files, %d read as oggdec reads them\n", (int) cases.size(),
                 readRight);
}

TEST (CutOggVorbis, PositionsNoStreamCanReachAreRefusedByEveryReader)
{
    // A first position may lie below 0, as a cut counts it, but not so far that counting with it overflows.
    ScopedTempFolder temp ("readers_ogg_far_positions_");
    const auto tone = makeOggencTone (temp.folder.getChildFile ("tone.ogg"), 2.0, 44100, 2, 9);
    ASSERT_NE (tone, juce::File()) << "sox or oggenc could not make the file";
    const auto bytes = bytesOf (tone);
    const auto last = oggPages (bytes).size() - 1;
    constexpr auto lowest = std::numeric_limits<std::int64_t>::min() + 2;
    constexpr auto highest = std::numeric_limits<std::int64_t>::max();
    expectRefusedEverywhere ("the first position near -2^63",
                             writeBytes (temp.folder.getChildFile ("low.ogg"), oggWithPagePosition (bytes, 2, lowest)),
                             "The audio file is damaged: ");
    expectRefusedEverywhere (
        "the first position near 2^63",
        writeBytes (temp.folder.getChildFile ("high.ogg"), oggWithPagePosition (bytes, 2, highest)),
        "The audio file is damaged: ");
    expectRefusedEverywhere (
        "the last position near 2^63",
        writeBytes (temp.folder.getChildFile ("last.ogg"), oggWithPagePosition (bytes, last, highest)),
        "The audio file's header is damaged or false: ");
    endIfAReaderHangs();
}

namespace
{
/** An MP3 that lame encodes from a sweep written by sox. */
struct LameCase
{
    juce::String name;
    juce::StringArray options;
    int channels = 2;
    int rate = 44100;
};

/** The case's sweep of the given seconds encoded by lame with the case's options and the given more, or the empty
    path when sox or lame cannot make it. */
juce::File lameSweep (const LameCase& c, double seconds, const juce::StringArray& more, const juce::File& file)
{
    const auto source = file.getSiblingFile (file.getFileNameWithoutExtension() + "-source.wav");
    const auto wav =
        makeWithTool ({ "sox", "-R", "-n", "-r", juce::String (c.rate), "-c", juce::String (c.channels), "-b", "16",
                        source.getFullPathName(), "synth", juce::String (seconds), "sine", "300-3000", "gain", "-6" },
                      source);
    auto options = c.options;
    options.addArray (more);
    return wav == juce::File() ? juce::File() : makeLameMp3 (wav, file, options);
}

/** The audio of the file as ffmpeg decodes it, in 32-bit floats; empty when it cannot. */
juce::AudioBuffer<float> decodedByFfmpeg (const juce::File& file)
{
    const auto wav = file.getSiblingFile (file.getFileNameWithoutExtension() + ".ffmpeg.wav");
    return decodedInto (wav, { "ffmpeg", "-v", "quiet", "-y", "-i", file.getFullPathName(), "-c:a", "pcm_f32le",
                               wav.getFullPathName() });
}

} // namespace

TEST (Mp3WithCrc, LameFilesWithCrcProtectionAreTrimmedAsLameAndFfmpegDecodeThem)
{
    // lame writes its header frame's tag where it stands without the CRC (4 bytes and the side information on),
    // with the CRC or without; read elsewhere, the header frame was decoded as audio and the delay and padding
    // were kept. Each file is read as ffmpeg decodes it, to the frame, and as long as lame --decode gives it.
    const std::vector<LameCase> cases {
        { "CBR 128", { "-b", "128" } },
        { "CBR 320", { "-b", "320" } },
        { "VBR V2", { "-V2" } },
        { "ABR 160", { "--abr", "160" } },
        { "mono CBR 64", { "-m", "m", "-b", "64" }, 1 },
        { "MPEG-2 at 22.05 kHz, CBR 64", { "-b", "64" }, 2, 22050 },
        { "MPEG-2 mono at 16 kHz, VBR V5", { "-m", "m", "-V5" }, 1, 16000 },
    };
    ScopedTempFolder temp ("readers_mp3_crc_");
    int readRight = 0;
    for (size_t i = 0; i < cases.size(); ++i)
        for (const bool crc : { true, false })
        {
            const auto& c = cases[i];
            const auto name = c.name + (crc ? " with CRC" : " without CRC");
            SCOPED_TRACE (name);
            const auto folder = temp.folder.getChildFile (juce::String ((int) i) + (crc ? "-crc" : ""));
            folder.createDirectory();
            const auto mp3 = lameSweep (c, 10.0, crc ? juce::StringArray { "-p" } : juce::StringArray(),
                                        folder.getChildFile ("a.mp3"));
            ASSERT_NE (mp3, juce::File()) << "sox or lame could not make the file";

            auto truth = decodedByFfmpeg (mp3);
            const auto byLame =
                decodedInto (folder.getChildFile ("lame.wav"), { "lame", "--quiet", "--decode", mp3.getFullPathName(),
                                                                 folder.getChildFile ("lame.wav").getFullPathName() });
            ASSERT_GT (truth.getNumSamples(), 0) << "ffmpeg could not decode the file";
            EXPECT_EQ (byLame.getNumSamples(), truth.getNumSamples());
            readRight += readAsDecoded (name, mp3, truth, mp3DecodersAgree) ? 1 : 0;
        }
    std::printf ("[ family   ] lame with and without CRC: %d files, %d read as ffmpeg reads them\n",
                 (int) cases.size() * 2, readRight);
    endIfAReaderHangs();
}

namespace
{
/** An ID3v2.4 tag with a title, padded with the given zero bytes, and with a footer when asked. */
juce::MemoryBlock id3Tag (int padding, bool footer)
{
    const auto syncSafe = [] (int n)
    {
        return juce::MemoryBlock (std::array<char, 4> { (char) ((n >> 21) & 127), (char) ((n >> 14) & 127),
                                                        (char) ((n >> 7) & 127), (char) (n & 127) }
                                      .data(),
                                  4);
    };
    const juce::String title ("\x03Take 1");
    juce::MemoryBlock frame ("TIT2", 4);
    frame.append (syncSafe ((int) title.length()).getData(), 4);
    frame.append ("\0\0", 2);
    frame.append (title.toRawUTF8(), (size_t) title.length());
    frame.append (std::vector<char> ((size_t) padding).data(), (size_t) padding);

    juce::MemoryBlock tag ("ID3\x04\x00", 5);
    tag.append (footer ? "\x10" : "\x00", 1);
    tag.append (syncSafe ((int) frame.getSize()).getData(), 4);
    tag.append (frame.getData(), frame.getSize());
    if (footer)
    {
        tag.append ("3DI\x04\x00\x10", 6);
        tag.append (syncSafe ((int) frame.getSize()).getData(), 4);
    }
    return tag;
}

/** The file's bytes after the given ones. */
juce::File withBytesBefore (const juce::MemoryBlock& before, const juce::File& source, const juce::File& file)
{
    auto bytes = before;
    const auto rest = bytesOf (source);
    bytes.append (rest.getData(), rest.getSize());
    return writeBytes (file, bytes);
}

/** What the job read of the file (its left and right), or an empty buffer when it refused it. */
juce::AudioBuffer<float> readByTheJob (const juce::File& file)
{
    veldranix::audio_doctor::Asset asset;
    juce::String error;
    if (! veldranix::audio_doctor::loadAudioFileAsset (file, asset, error))
        return {};
    return asset.buffer;
}

} // namespace

TEST (WrappedAudio, AnOggStreamBehindId3TagsIsReadAsTheStreamItself)
{
    // A tagger that writes ID3v2 before any file: ffmpeg and oggdec pass the tags by and read the stream.
    struct Case
    {
        juce::String name;
        std::vector<juce::MemoryBlock> tags;
    };
    const std::vector<Case> cases {
        { "one tag", { id3Tag (0, false) } },
        { "a tag with 4 KB of padding", { id3Tag (4096, false) } },
        { "a tag with a footer", { id3Tag (100, true) } },
        { "two tags", { id3Tag (0, false), id3Tag (512, false) } },
    };
    ScopedTempFolder temp ("readers_ogg_behind_id3_");
    const auto source = makeOggencTone (temp.folder.getChildFile ("source.ogg"), 2.0, 44100, 2, 5);
    ASSERT_NE (source, juce::File()) << "sox or oggenc could not make the file";
    const auto untagged = readByTheJob (source);
    ASSERT_GT (untagged.getNumSamples(), 0);

    int readRight = 0;
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.name);
        juce::MemoryBlock tags;
        for (const auto& tag : c.tags)
            tags.append (tag.getData(), tag.getSize());
        const auto file = withBytesBefore (tags, source, temp.folder.getChildFile (juce::String ((int) i) + ".ogg"));
        EXPECT_EQ (decodedByFfmpeg (file).getNumSamples(), untagged.getNumSamples());

        const auto v = readEverywhere (c.name, file);
        ASSERT_TRUE (v.job.read && v.lab.read && v.mascot.read) << v.job.message;
        EXPECT_EQ (v.job.frames, untagged.getNumSamples());
        EXPECT_EQ (v.lab.frames, untagged.getNumSamples());
        EXPECT_EQ (v.mascot.frames, untagged.getNumSamples());
        int firstWrong = -1;
        const auto tagged = readByTheJob (file);
        const auto difference = largestDifference (tagged, untagged, 0.0f, firstWrong);
        EXPECT_EQ (difference, 0.0f) << "the audio differs from the untagged file's from frame " << firstWrong;
        readRight += v.job.frames == untagged.getNumSamples() && difference == 0.0f ? 1 : 0;
    }
    std::printf ("[ family   ] Ogg behind ID3v2: %d files, %d read as the stream itself\n", (int) cases.size(),
                 readRight);
    endIfAReaderHangs();
}

namespace
{
/** The case's sweep encoded by lame, then wrapped in a WAV file by ffmpeg -c:a copy -f wav (to a pipe where asked),
    or the empty path when a tool cannot make it. */
juce::File mp3InWav (const LameCase& c, bool toPipe, const juce::File& folder)
{
    const auto mp3 = lameSweep (c, 3.0, {}, folder.getChildFile ("a.mp3"));
    const auto wav = folder.getChildFile ("wrapped.wav");
    if (mp3 == juce::File())
        return {};
    if (toPipe)
        return makeWithTool ({ "sh", "-c",
                               "ffmpeg -v quiet -i '" + mp3.getFullPathName() + "' -c:a copy -f wav - > '"
                                   + wav.getFullPathName() + "'" },
                             wav);
    return makeWithTool ({ "ffmpeg", "-v", "quiet", "-y", "-i", mp3.getFullPathName(), "-c:a", "copy", "-f", "wav",
                           wav.getFullPathName() },
                         wav);
}
} // namespace

TEST (WrappedAudio, Mp3InAWavFileIsReadAsFfmpegReadsIt)
{
    // ffmpeg -c:a copy -f wav wraps the MP3 frames in a WAV file of format 0x55; ffmpeg decodes every frame of it.
    // Written to a pipe, its RIFF and data sizes are left unknown (0xFFFFFFFF): the frames run to the end.
    const auto wrapped = [] (const LameCase& c, bool toPipe = false)
    {
        return MadeCase { c.name + (toPipe ? ", written to a pipe" : ""),
                          [c, toPipe] (const juce::File& folder) { return mp3InWav (c, toPipe, folder); } };
    };
    const std::vector<MadeCase> cases {
        wrapped ({ "CBR 128", { "-b", "128" } }),
        wrapped ({ "VBR V2", { "-V2" } }),
        wrapped ({ "mono CBR 64", { "-m", "m", "-b", "64" }, 1 }),
        wrapped ({ "MPEG-2 at 22.05 kHz", { "-b", "64" }, 2, 22050 }),
        wrapped ({ "CBR 128", { "-b", "128" } }, true),
    };
    int readRight = 0;
    forEachMadeFile<MadeCase> ("readers_mp3_in_wav_", cases,
                               [&] (const MadeCase& c, const juce::File& file)
                               {
        auto truth = decodedByFfmpeg (file);
        ASSERT_GT (truth.getNumSamples(), 0) << "ffmpeg could not decode the file";
        readRight += readAsDecoded (c.name, file, truth, mp3DecodersAgree) ? 1 : 0;
    });
    std::printf ("[ family   ] MP3 in WAV: %d files, %d read as ffmpeg reads them\n", (int) cases.size(), readRight);
}
