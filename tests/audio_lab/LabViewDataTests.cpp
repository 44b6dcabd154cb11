// The data behind the Audio Lab's views: Holo-PSR peaks and the spectrogram columns and colours.
#include "audio_lab/AudioLabContent.h"
#include "audio_lab/LabSpectrogram.h"
#include "audio_lab/WaveformPeaks.h"
#include "tests/audio_lab/LabTestSignals.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_lab;

TEST (LabViewData, SpectrogramColumnsAreBoundedAndSpreadOverLongFiles)
{
    // Frames of 21.3 ms a hop of 5.33 ms apart: 1024 and 256 samples at 48 kHz, 2048 and 512 at 96 kHz, 941 and
    // 235.2 at 44.1 kHz. A noise from its first sample has its onset there; a file shorter than a frame reads the
    // frame at its onset, zero-padded past its end.
    struct Case
    {
        double rate;
        int samples;
        int columns;
        juce::int64 frames;
    };
    for (const auto& c :
         { Case { 48000.0, 300000, 1168, 1168 }, Case { 48000.0, 1000000, 2048, 3903 }, Case { 48000.0, 1024, 1, 1 },
           Case { 48000.0, 1023, 1, 1 }, Case { 48000.0, 1279, 1, 1 }, Case { 48000.0, 1280, 2, 2 },
           Case { 96000.0, 2048, 1, 1 }, Case { 96000.0, 2047, 1, 1 }, Case { 96000.0, 600000, 1168, 1168 },
           Case { 44100.0, 941, 1, 1 }, Case { 44100.0, 940, 1, 1 }, Case { 48000.0, 1, 1, 1 },
           Case { 48000.0, 0, 0, 0 }, Case { 0.0, 48000, 0, 0 } })
    {
        const auto where = juce::String (c.samples) + " samples at " + juce::String (c.rate) + " Hz";
        juce::AudioBuffer<float> audio (2, c.samples);
        veldranix::audio_lab::test::fillNoise (audio, 0, c.samples, 0.1f, 3);
        const auto spectrogram = LabSpectrogram::compute (audio, c.rate);
        EXPECT_EQ (spectrogram.getColumnCount(), c.columns) << where;
        EXPECT_EQ (spectrogram.getFrameCount(), c.frames) << where;
        EXPECT_EQ (spectrogram.render (false).isValid(), c.columns > 0);
        if (c.columns > 0)
        {
            EXPECT_EQ (spectrogram.render (true).getWidth(), c.columns);
            EXPECT_EQ (spectrogram.render (true).getHeight(), 512);
        }
        if (c.samples == 1000000)
        {
            // the last of 2048 columns starts at 256 x trunc (2047 x 3903 / 2048), inside the file
            const auto& starts = spectrogram.getColumnStarts();
            ASSERT_EQ (starts.size(), 2048u);
            EXPECT_EQ (starts[2047], 256 * 3901);
            EXPECT_EQ (starts[1], 256);
            EXPECT_LE (starts[2047] + 1024, 1000000);
        }
    }
}

TEST (LabViewData, SpectrogramShowsATonesBinAtTheTopOfItsRange)
{
    // A 48 kHz sine at bin 64 of the 1024-point transform (3000 Hz) is the brightest row of every column.
    juce::AudioBuffer<float> audio (1, 48000);
    veldranix::audio_lab::test::fillSine (audio, 0, 48000, 0.5f, 64.0 / 1024.0);
    const auto spectrogram = LabSpectrogram::compute (audio, 48000.0);
    ASSERT_FALSE (spectrogram.isEmpty());
    const auto& column = spectrogram.getColumns()[10];
    EXPECT_EQ (std::max_element (column.begin(), column.end()) - column.begin(), 64);
    EXPECT_NEAR (spectrogram.getMaxLog(), std::log10 (column[64]), 0.05);

    const auto image = spectrogram.render (false);
    EXPECT_EQ (image.getPixelAt (10, 511 - 64), LabSpectrogram::rampColour (1.0f, false));
    EXPECT_EQ (LabSpectrogram::rampColour (0.0f, false), juce::Colour (0xFF0A0A18));
    EXPECT_EQ (LabSpectrogram::rampColour (0.3f, true), juce::Colour (0xFF8B6600));
    EXPECT_EQ (LabSpectrogram::rampColour (1.0f, true), juce::Colour (0xFFFFF8E8));
}

// A raised cancel stops every view step before its next peak or column: it gives nothing, never a part.
TEST (LabViewData, EveryViewStepStopsAtItsCancel)
{
    juce::AudioBuffer<float> audio (2, 1000000);
    veldranix::audio_lab::test::fillNoise (audio, 0, audio.getNumSamples(), 0.1f, 5);
    const std::atomic<bool> go { false }, stop { true };

    const auto spectrogram = LabSpectrogram::compute (audio, 48000.0, &go);
    EXPECT_EQ (spectrogram.getColumnCount(), 2048);
    EXPECT_EQ (computeWaveformPeaks (audio, &go), computeWaveformPeaks (audio));
    EXPECT_EQ (spectrogram.render (false, &go).getWidth(), 2048);

    EXPECT_TRUE (LabSpectrogram::compute (audio, 48000.0, &stop).isEmpty());
    EXPECT_TRUE (computeWaveformPeaks (audio, &stop).empty());
    EXPECT_FALSE (spectrogram.render (false, &stop).isValid());
}

TEST (LabViewData, PeaksCoverWholeStepsOnly)
{
    // 1000 samples: 512 peaks of one sample each, covering samples 0 to 511 only.
    juce::AudioBuffer<float> audio (2, 1000);
    audio.clear();
    for (int i = 0; i < 1000; ++i)
        audio.setSample (i % 2, i, i < 512 ? -(float) i / 1000.0f : 0.9f);
    auto peaks = computeWaveformPeaks (audio);
    ASSERT_EQ (peaks.size(), 512u);
    for (int k = 0; k < 512; ++k)
        ASSERT_FLOAT_EQ (peaks[(size_t) k], (float) k / 1000.0f) << k;

    // 2048 samples: 512 peaks of four samples, the largest of any channel.
    juce::AudioBuffer<float> longer (2, 2048);
    longer.clear();
    longer.setSample (1, 4 * 7 + 3, -0.6f);
    peaks = computeWaveformPeaks (longer);
    ASSERT_EQ (peaks.size(), 512u);
    EXPECT_FLOAT_EQ (peaks[7], 0.6f);
    EXPECT_FLOAT_EQ (peaks[8], 0.0f);

    EXPECT_EQ (computeWaveformPeaks (juce::AudioBuffer<float> (2, 100)).size(), 100u);
    EXPECT_TRUE (computeWaveformPeaks (juce::AudioBuffer<float> (0, 100)).empty());
    EXPECT_TRUE (computeWaveformPeaks (juce::AudioBuffer<float> (2, 0)).empty());
}

TEST (LabViewData, ViewAreaAndStatusBar)
{
    EXPECT_EQ (AudioLabContent::viewAreaFor (680, 520), juce::Rectangle<int> (4, 76, 672, 410));
    EXPECT_EQ (AudioLabContent::statusBarFor (680, 520), juce::Rectangle<int> (0, 490, 680, 30));
    EXPECT_EQ (AudioLabContent::viewAreaFor (50, 60), juce::Rectangle<int> (4, 64, 42, 0));
    EXPECT_EQ (AudioLabContent::channelColour (7), juce::Colour (0xFF8B2252));
}
