// Ogg Vorbis and MP3 files as everyday tools write them, given to the three readers of outside audio (the job's
// loader, the Audio Lab's import, the mascot's analysis) and held against what the tools themselves say the file
// holds: surround Vorbis from oggenc and ffmpeg read in the channel order of the WAV it was encoded from.
#include "tests/common/DamagedAudioFiles.h"
#include "tests/common/MadeAudioFiles.h"
#include "tests/common/ScopedTempFolder.h"
#include "tests/readers/ReaderVerdicts.h"

#include <gtest/gtest.h>

#include <cmath>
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
