#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/LevelAnalysis.h"
#include "audio_doctor/engine/SpectrogramAnalysis.h"

#include "EngineTestSupport.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <thread>
#include <tuple>

using namespace veldranix::audio_doctor;

namespace
{
::testing::AssertionResult closeColours (juce::Colour a, juce::Colour b, int tolerance)
{
    const int d = std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                              std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()) });
    if (d <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a.toDisplayString (true) << " vs " << b.toDisplayString (true);
}
} // namespace

TEST (HeatmapColour, MatchesTheFrameworkInterpolation)
{
    const juce::Colour cyan (0xFF22D3EE), yellow (0xFFFFD166), red (0xFFE6335F);
    EXPECT_EQ (heatmapColour (0.0f, 1.0f).getARGB(), cyan.getARGB());
    EXPECT_EQ (heatmapColour (-1.0f, 1.0f).getARGB(), cyan.getARGB());
    EXPECT_EQ (heatmapColour (0.5f, 1.0f).getARGB(), yellow.getARGB());
    EXPECT_EQ (heatmapColour (1.0f, 1.0f).getARGB(), red.getARGB());
    EXPECT_EQ (heatmapColour (2.0f, 1.0f).getARGB(), red.getARGB());

    for (int i = 0; i <= 20000; ++i)
    {
        const float v = static_cast<float> (i) / 20000.0f;
        const auto expected =
            v < 0.5f ? cyan.interpolatedWith (yellow, 2.0f * v) : yellow.interpolatedWith (red, 2.0f * (v - 0.5f));
        ASSERT_EQ (heatmapColour (v, 1.0f).getARGB(), expected.getARGB()) << v;
    }

    EXPECT_EQ (heatmapColour (0.3f, 0.0f).getAlpha(), 0);
    EXPECT_EQ (heatmapColour (0.3f, -2.0f).getAlpha(), 0);
    EXPECT_EQ (heatmapColour (0.3f, 1.5f).getAlpha(), 255);
    EXPECT_EQ (heatmapColour (0.3f, 0.5f).getAlpha(), 128);        // 127.5 rounds to even
    EXPECT_EQ (heatmapColour (0.3f, 0.5f / 255.0f).getAlpha(), 0); // 0.5 rounds to even
    EXPECT_EQ (heatmapColour (0.3f, 0.4f).getAlpha(), 102);
}

TEST (Spectrogram, LengthLimits)
{
    // a file shorter than a frame (down to one sample) reads one frame, zero-padded as silence after it would be
    for (const int length : { 1, 1023 })
    {
        const auto shorter = engine_test::noise (2, length, 0.5f);
        const auto image = renderSpectrogramImage (shorter, 48000.0, 0);
        ASSERT_TRUE (image.isValid()) << length;
        EXPECT_EQ (image.getWidth(), 1);
        EXPECT_EQ (image.getHeight(), 512);
        const auto map = computeSpatialHeatmap (shorter, 48000.0, 1536, 10);
        ASSERT_TRUE (map.valid) << length;
        EXPECT_EQ (map.timeBins, 1);
        EXPECT_FALSE (map.cells.empty());
    }

    const auto exact1024 = engine_test::noise (2, 1024, 0.5f);
    const auto image = renderSpectrogramImage (exact1024, 48000.0, 1);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 1);
    EXPECT_EQ (image.getHeight(), 512);
    const auto map = computeSpatialHeatmap (exact1024, 48000.0, 1536, 10);
    ASSERT_TRUE (map.valid);
    EXPECT_EQ (map.timeBins, 1);
    EXPECT_EQ (map.image.getWidth(), 1);
    EXPECT_EQ (map.image.getHeight(), 512);
    EXPECT_EQ (map.fftSize, 1024);
    EXPECT_EQ (map.hopSize, 256);
    EXPECT_EQ (map.frequencyBins, 512);

    EXPECT_TRUE (renderSpectrogramImage (exact1024, 0.0, 0).isNull());
    EXPECT_FALSE (computeSpatialHeatmap (juce::AudioBuffer<float>(), 48000.0, 1536, 10).valid);
}

TEST (Spectrogram, SixtySecondsUseTheColumnAndBinLimits)
{
    Asset asset;
    asset.buffer = engine_test::noise (2, 48000 * 60, 0.3f);
    asset.analyse();
    // (2880000 - 1024) / 256 + 1 = 11247 frames.
    for (const auto& image : asset.spectrograms)
    {
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), 2048);
        EXPECT_EQ (image.getHeight(), 512);
    }
    EXPECT_EQ (asset.spatialHeatmap.timeBins, 1536);
    EXPECT_EQ (asset.spatialHeatmap.image.getWidth(), 1536);
    EXPECT_NEAR (asset.spatialHeatmap.durationSeconds, 60.0, 1.0e-9);
    EXPECT_LE (asset.spatialHeatmap.cells.size(), 154u * 85u); // every 10th time bin, every 6th frequency bin
    ASSERT_FALSE (asset.spatialHeatmap.cells.empty());
    EXPECT_GT (asset.spatialHeatmap.cells.back().timeStartSeconds, 59.0f); // cells reach the end
}

TEST (Spectrogram, ToneLandsOnItsRowAndPalettesDifferOnlyInColour)
{
    // 3 kHz at 48 kHz is row 64 (each row is 46.875 Hz wide): row 511 - 64.
    const auto buffer = engine_test::sine (2, 48000, 48000.0, 3000.0, 0.5f);
    const auto images = renderSpectrogramImages (buffer, 48000.0);
    const juce::uint32 topStops[3] = { 0xFFE8E4F0, 0xFFFFF8E8, 0xFFFFE8F4 };
    const juce::uint32 bottomStops[3] = { 0xFF0A0A12, 0xFF0A0A12, 0xFF0A0A12 }; // silence is one colour
    for (int palette = 0; palette < 3; ++palette)
    {
        const auto& image = images[static_cast<size_t> (palette)];
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getFormat(), juce::Image::ARGB);
        const int column = image.getWidth() / 2;
        EXPECT_TRUE (closeColours (image.getPixelAt (column, 511 - 64), juce::Colour (topStops[palette]), 3));
        // 80 dB below the loudest bin the level is clamped to the first stop.
        EXPECT_EQ (image.getPixelAt (column, 511 - 400).getARGB(), bottomStops[palette]);

        const auto single = renderSpectrogramImage (buffer, 48000.0, palette);
        for (int y = 0; y < 512; y += 7)
            ASSERT_EQ (single.getPixelAt (column, y).getARGB(), image.getPixelAt (column, y).getARGB());
    }
    EXPECT_TRUE (
        closeColours (renderSpectrogramImage (buffer, 48000.0, 7).getPixelAt (5, 447), juce::Colour (topStops[0]), 3));

    // Light reference pictures for a reviewer: a sweep in the three palettes.
    juce::AudioBuffer<float> sweep (2, 48000 * 4);
    for (int i = 0; i < sweep.getNumSamples(); ++i)
    {
        const double t = i / 48000.0;
        const float v =
            0.5f
            * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * (50.0 * t + 0.5 * 5000.0 * t * t)));
        sweep.setSample (0, i, v);
        sweep.setSample (1, i, v);
    }
    Asset asset;
    asset.buffer = sweep;
    asset.analyse();
    const juce::File outputDir (VELDRANIX_TEST_OUTPUT_DIR);
    outputDir.createDirectory();
    const char* names[3] = { "engine_spectrogram_blue.png", "engine_spectrogram_yellow.png",
                             "engine_spectrogram_pink.png" };
    for (int palette = 0; palette < 3; ++palette)
    {
        juce::FileOutputStream out (outputDir.getChildFile (names[palette]));
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat png;
        EXPECT_TRUE (png.writeImageToStream (asset.spectrograms[static_cast<size_t> (palette)], out));
    }
    juce::FileOutputStream out (outputDir.getChildFile ("engine_spatial_heatmap.png"));
    out.setPosition (0);
    out.truncate();
    juce::PNGImageFormat png;
    EXPECT_TRUE (png.writeImageToStream (asset.spatialHeatmap.image, out));
}

// A steady sine is a line, not a band: in the middle of a one-second sine, every row that the images draw above the
// floor of their 80 dB range lies within a third of an octave (from the lower edge of the lowest such row to the upper
// edge of the highest), from 1 kHz up, in every palette; silence, before the sine and in a silent file, draws one
// colour in all three palettes.
TEST (Spectrogram, ASteadySineStaysWithinAThirdOfAnOctaveAndSilenceIsOneColour)
{
    const auto floorColour = spectrogramPaletteColour (0, 0.0f);

    for (const auto hz : { 1000.0, 1090.0, 1500.0, 2600.0, 4000.0, 7300.0, 12000.0 })
    {
        const auto buffer = engine_test::sine (2, 48000, 48000.0, hz, 0.5f);
        const auto images = renderSpectrogramImages (buffer, 48000.0);

        for (int palette = 0; palette < 3; ++palette)
        {
            const auto& image = images[static_cast<size_t> (palette)];
            ASSERT_TRUE (image.isValid());
            const int column = image.getWidth() / 2;
            int lowest = -1, highest = -1;

            for (int row = 0; row < 512; ++row) // row 511 - y shows the band [row, row + 1) x 46.875 Hz
                if (image.getPixelAt (column, 511 - row) != spectrogramPaletteColour (palette, 0.0f))
                {
                    lowest = lowest < 0 ? row : lowest;
                    highest = row;
                }

            ASSERT_GE (lowest, 0) << hz;
            const auto low = std::max (lowest, 1) * 46.875, high = (highest + 1) * 46.875;
            EXPECT_LE (std::log2 (high / low), 1.0 / 3.0 + 1.0e-9)
                << hz << " Hz draws from " << low << " to " << high << " Hz in palette " << palette;
            EXPECT_LE (low, hz);
            EXPECT_GE (high, hz);
        }
    }

    juce::AudioBuffer<float> delayed (1, 48000);
    delayed.clear();
    for (int i = 24000; i < 48000; ++i)
        delayed.setSample (0, i,
                           0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 48000.0));

    juce::AudioBuffer<float> silent (2, 48000);
    silent.clear();

    for (const auto* buffer : { &delayed, &silent })
    {
        const auto images = renderSpectrogramImages (*buffer, 48000.0);

        for (int palette = 0; palette < 3; ++palette)
        {
            const auto& image = images[static_cast<size_t> (palette)];
            ASSERT_TRUE (image.isValid());
            EXPECT_EQ (spectrogramPaletteColour (palette, 0.0f), floorColour) << palette;

            for (const auto row : { 20, 200, 500 })
                EXPECT_EQ (image.getPixelAt (2, 511 - row), floorColour)
                    << (buffer == &silent ? "silent file" : "before the sine") << ", palette " << palette << ", row "
                    << row;
        }
    }
}

TEST (Spectrogram, ImagesReadByRegionDrawnOrCopiedGiveTheSamePixels)
{
    // A chirp over quiet noise fills many rows and columns with different levels.
    juce::AudioBuffer<float> chirp (2, 48000 * 2);
    juce::Random random (11);
    for (int i = 0; i < chirp.getNumSamples(); ++i)
    {
        const double t = i / 48000.0;
        const auto v =
            0.5f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * (100.0 * t + 2000.0 * t * t)))
            + 0.002f * (random.nextFloat() - 0.5f);
        chirp.setSample (0, i, v);
        chirp.setSample (1, i, v);
    }
    const auto images = renderSpectrogramImages (chirp, 48000.0);

    for (const auto& image : images)
    {
        ASSERT_TRUE (image.isValid());
        const int width = image.getWidth(), height = image.getHeight();
        const juce::Image::BitmapData whole (image, juce::Image::BitmapData::readOnly);

        // A region read on its own, single pixels, a copy and the image drawn into another.
        const juce::Image::BitmapData region (image, 5, 300, width - 9, 40);
        const auto copy = image.createCopy();
        juce::Image drawn (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        {
            juce::Graphics g (drawn);
            g.drawImageAt (image, 0, 0);
        }
        const juce::Image::BitmapData drawnPixels (drawn, juce::Image::BitmapData::readOnly);

        int differentColours = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto expected = whole.getPixelColour (x, y).getARGB();
                differentColours += expected != whole.getPixelColour (0, 0).getARGB() ? 1 : 0;
                if (y >= 300 && y < 340 && x >= 5 && x < width - 4)
                {
                    ASSERT_EQ (region.getPixelColour (x - 5, y - 300).getARGB(), expected) << x << "," << y;
                }
                ASSERT_EQ (drawnPixels.getPixelColour (x, y).getARGB(), expected) << x << "," << y;
                if ((x + y) % 97 == 0)
                {
                    ASSERT_EQ (image.getPixelAt (x, y).getARGB(), expected) << x << "," << y;
                    ASSERT_EQ (copy.getPixelAt (x, y).getARGB(), expected) << x << "," << y;
                }
            }
        EXPECT_GT (differentColours, width * height / 50);
    }
}

TEST (SpatialHeatmap, MonoAndOppositePolarity)
{
    const auto source = engine_test::noise (1, 48000, 0.5f);
    juce::AudioBuffer<float> twin (2, 48000), opposite (2, 48000);
    for (int i = 0; i < 48000; ++i)
    {
        const float v = source.getSample (0, i);
        twin.setSample (0, i, v);
        twin.setSample (1, i, v);
        opposite.setSample (0, i, v);
        opposite.setSample (1, i, -v);
    }

    const auto same = computeSpatialHeatmap (twin, 48000.0, 1536, 10);
    ASSERT_TRUE (same.valid);
    ASSERT_FALSE (same.cells.empty());
    for (const auto& c : same.cells)
    {
        ASSERT_NEAR (c.correlation, 1.0f, 1.0e-5f);
        ASSERT_NEAR (c.widthIndex, 0.0f, 1.0e-5f);
    }
    EXPECT_NEAR (same.stereoCorrelationMean, 1.0f, 1.0e-5f);
    EXPECT_LT (same.sideToMidDbMean, -100.0f);
    EXPECT_EQ (same.lrRmsDiffDb, 0.0f);

    const auto flipped = computeSpatialHeatmap (opposite, 48000.0, 1536, 10);
    ASSERT_TRUE (flipped.valid);
    ASSERT_FALSE (flipped.cells.empty());
    for (const auto& c : flipped.cells)
    {
        ASSERT_NEAR (c.correlation, -1.0f, 1.0e-5f);
        ASSERT_NEAR (c.widthIndex, 0.92f, 1.0e-5f);
    }
    EXPECT_NEAR (flipped.stereoCorrelationMean, -1.0f, 1.0e-5f);
    EXPECT_NEAR (flipped.stereoCorrelationMin, -1.0f, 1.0e-5f);
    EXPECT_GT (flipped.sideToMidDbMean, 100.0f);

    // One channel louder by 6 dB: the balance shows it on the right side.
    juce::AudioBuffer<float> louderRight (twin);
    louderRight.applyGain (1, 0, 48000, 2.0f);
    const auto right = computeSpatialHeatmap (louderRight, 48000.0, 1536, 10);
    EXPECT_NEAR (right.lrRmsDiffDb, 6.0206f, 1.0e-3f);
    for (const auto& c : right.cells)
        ASSERT_NEAR (c.lrBalanceDb, 6.0206f, 1.0e-3f);
}

TEST (SpatialHeatmap, TailStartAndCellGeometry)
{
    const auto shortNoise = engine_test::noise (2, 2400, 0.5f); // 50 ms: shorter than onset + 80 ms
    const auto map = computeSpatialHeatmap (shortNoise, 48000.0, 1536, 10);
    ASSERT_TRUE (map.valid);
    EXPECT_NEAR (map.tailStartSeconds, 0.025, 1.0e-9);
    EXPECT_EQ (map.tailEndSeconds, map.durationSeconds);
    EXPECT_FLOAT_EQ (map.maxFrequencyHz, 20000.0f);
    EXPECT_FLOAT_EQ (map.ceilingDb - map.floorDb, 72.0f);

    const auto longer = engine_test::noise (2, 48000, 0.5f);
    const auto full = computeSpatialHeatmap (longer, 48000.0, 1536, 10);
    EXPECT_NEAR (full.tailStartSeconds, findOnsetSample (longer, 36.0f) / 48000.0 + 0.08, 1.0e-9);
    ASSERT_FALSE (full.cells.empty());
    const auto& c = full.cells.front();
    EXPECT_NEAR (c.timeEndSeconds - c.timeStartSeconds, 256.0f / 48000.0f, 1.0e-6f);
    EXPECT_NEAR (c.analysisWindowEndSeconds - c.analysisWindowStartSeconds, 1024.0f / 48000.0f, 1.0e-6f);
    EXPECT_NEAR (c.frequencyHighHz - c.frequencyLowHz, 48000.0f / 1024.0f, 1.0e-3f);
    for (const auto& cell : full.cells)
    {
        const float centre = 0.5f * (cell.frequencyLowHz + cell.frequencyHighHz);
        const int bin = static_cast<int> (std::lround (centre * 1024.0f / 48000.0f));
        ASSERT_EQ (bin % 6, 0);
    }

    // At a low sample rate the top of the analysed range is the Nyquist frequency.
    EXPECT_FLOAT_EQ (computeSpatialHeatmap (longer, 16000.0, 1536, 10).maxFrequencyHz, 8000.0f);
}

TEST (Spectrogram, AnalysisWithoutImagesKeepsTheirSizeAndEveryHeatmapMeasure)
{
    // 3 s of stereo noise, channels apart, with a tone in both: the heatmap has wide and narrow cells.
    Asset withImages;
    withImages.buffer = engine_test::noise (2, 48000 * 3, 0.2f);
    const auto tone = engine_test::sine (2, 48000 * 3, 48000.0, 440.0, 0.5f);
    for (int ch = 0; ch < 2; ++ch)
        withImages.buffer.addFrom (ch, 0, tone, ch, 0, tone.getNumSamples());
    Asset without = withImages, nested = withImages, otherThread = withImages;

    withImages.analyse();
    {
        const Asset::ImagelessScope imageless;
        without.analyse();
        {
            const Asset::ImagelessScope imagesAgain (true);
            nested.analyse();
        }
        std::thread ([&otherThread] { otherThread.analyse(); }).join();
    }

    // (144000 - 1024) / 256 + 1 = 559 columns of 512 bins.
    EXPECT_EQ (withImages.spectrogramSize, juce::Point<int> (559, 512));
    EXPECT_EQ (without.spectrogramSize, juce::Point<int> (559, 512));
    for (const auto& image : withImages.spectrograms)
        EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (559, 512));
    for (const auto& image : without.spectrograms)
        EXPECT_TRUE (image.isNull());
    EXPECT_TRUE (withImages.spatialHeatmap.image.isValid());
    EXPECT_TRUE (without.spatialHeatmap.image.isNull());

    // Only the scope's own thread, outside a scope asking for them again, goes without.
    EXPECT_TRUE (nested.spectrograms[2].isValid() && nested.spatialHeatmap.image.isValid());
    EXPECT_TRUE (otherThread.spectrograms[0].isValid() && otherThread.spatialHeatmap.image.isValid());

    const auto& a = withImages.spatialHeatmap;
    const auto& b = without.spatialHeatmap;
    ASSERT_TRUE (a.valid && b.valid);
    EXPECT_EQ (std::make_tuple (a.timeBins, a.frequencyBins, a.fftSize, a.hopSize, a.durationSeconds,
                                a.tailStartSeconds, a.tailEndSeconds, a.floorDb, a.ceilingDb),
               std::make_tuple (b.timeBins, b.frequencyBins, b.fftSize, b.hopSize, b.durationSeconds,
                                b.tailStartSeconds, b.tailEndSeconds, b.floorDb, b.ceilingDb));
    EXPECT_EQ (std::make_tuple (a.stereoCorrelationMean, a.stereoCorrelationMin, a.sideToMidDbMean, a.sideToMidDbTail,
                                a.leftRmsDb, a.rightRmsDb, a.lrRmsDiffDb),
               std::make_tuple (b.stereoCorrelationMean, b.stereoCorrelationMin, b.sideToMidDbMean, b.sideToMidDbTail,
                                b.leftRmsDb, b.rightRmsDb, b.lrRmsDiffDb));
    ASSERT_GT (a.cells.size(), 100u);
    ASSERT_EQ (a.cells.size(), b.cells.size());
    EXPECT_EQ (std::memcmp (a.cells.data(), b.cells.data(), a.cells.size() * sizeof (SpatialHeatmapCell)), 0);
}

namespace
{
/** Two seconds of stereo test audio built from independent noises: left = a, right = mix * a + (1 - mix) * b. */
juce::AudioBuffer<float> stereoNoise (int samples, float level, float mix, juce::int64 seed)
{
    const auto a = engine_test::noise (1, samples, level, seed);
    const auto b = engine_test::noise (1, samples, level, seed + 1);
    juce::AudioBuffer<float> out (2, samples);
    for (int i = 0; i < samples; ++i)
    {
        out.setSample (0, i, a.getSample (0, i));
        out.setSample (1, i, mix * a.getSample (0, i) + (1.0f - mix) * b.getSample (0, i));
    }
    return out;
}

juce::AudioBuffer<float> joined (const juce::AudioBuffer<float>& first, const juce::AudioBuffer<float>& second)
{
    juce::AudioBuffer<float> out (2, first.getNumSamples() + second.getNumSamples());
    for (int ch = 0; ch < 2; ++ch)
    {
        out.copyFrom (ch, 0, first, ch, 0, first.getNumSamples());
        out.copyFrom (ch, first.getNumSamples(), second, ch, 0, second.getNumSamples());
    }
    return out;
}
} // namespace

// The heatmap's two correlation numbers describe the same values with the same weights: the L/R correlation of each
// reliable STFT bin, weighted by its power. numpy computes both from the same frames; the 5th percentile lies below
// the mean, also for a file whose loud part is decorrelated and whose long quiet part is mono (most bins, little power).
TEST (SpatialHeatmap, CorrelationMeanAndFifthPercentileAreOfTheSameWeightedValues)
{
    struct Case
    {
        const char* name;
        juce::AudioBuffer<float> audio;
    };
    const Case cases[] = {
        { "independent", stereoNoise (96000, 0.5f, 0.0f, 3) },
        { "half correlated", stereoNoise (96000, 0.5f, 0.5f, 5) },
        { "loud wide, long quiet mono",
          joined (stereoNoise (24000, 0.5f, 0.0f, 7), stereoNoise (20 * 48000, 0.03f, 1.0f, 9)) },
    };

    engine_test::ScratchFolder scratch;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto map = computeSpatialHeatmap (c.audio, 48000.0, 1536, 10);
        ASSERT_TRUE (map.valid);
        EXPECT_LE (map.stereoCorrelationMin, map.stereoCorrelationMean);

        ASSERT_TRUE (engine_test::writeRawFloats (scratch.file ("l.f32"), c.audio, 0));
        ASSERT_TRUE (engine_test::writeRawFloats (scratch.file ("r.f32"), c.audio, 1));
        bool ok = false;
        const auto truth = engine_test::runPython (
            R"PY(
import sys, numpy as np
l = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
r = np.fromfile(sys.argv[2], dtype=np.float32).astype(np.float64)
n, hop = 1024, 256
frames = (len(l) - n) // hop + 1
bins = min(frames, 1536)
starts = [(j * frames // bins) * hop for j in range(bins)]
w = 0.5 - 0.5 * np.cos(2 * np.pi * np.arange(n) / (n - 1))
L = np.array([np.fft.fft(l[s:s + n] * w)[1:512] for s in starts])
R = np.array([np.fft.fft(r[s:s + n] * w)[1:512] for s in starts])
p = (np.abs(L) ** 2 + np.abs(R) ** 2) / 2
ceiling = 10 * np.log10(p.max() + 1e-18)
f = np.arange(1, 512) * 48000.0 / n
keep = (10 * np.log10(p + 1e-18) >= ceiling - 42) & (f >= 20)[None, :] & (f <= 20000)[None, :]
c = np.clip(np.real(L * np.conj(R)) / np.sqrt((np.abs(L) ** 2 + 1e-18) * (np.abs(R) ** 2 + 1e-18)), -1, 1)[keep]
pw = p[keep]
order = np.argsort(c, kind='stable')
cum = np.cumsum(pw[order])
low = c[order][np.searchsorted(cum, 0.05 * cum[-1])]
print('%.4f %.4f' % (np.sum(c * pw) / np.sum(pw), low))
)PY",
            { scratch.file ("l.f32").getFullPathName(), scratch.file ("r.f32").getFullPathName() }, ok);
        ASSERT_TRUE (ok) << truth;
        const auto values = juce::StringArray::fromTokens (truth.trim(), " ", "");
        ASSERT_EQ (values.size(), 2) << truth;
        EXPECT_NEAR (map.stereoCorrelationMean, values[0].getDoubleValue(), 0.01) << truth;
        EXPECT_NEAR (map.stereoCorrelationMin, values[1].getDoubleValue(), 0.02) << truth;
    }
}

// A file of more time bins than the stored cells thin to (one column in W, W = timeBins / 150, from 300 time bins on)
// keeps one cell a row for each group of W columns, and that cell stands for the whole group: the display windows of a
// row tile the file from 0 to the end of its last frame without a gap, each cell's values are the mean powers of every
// column of its group (steady noise reads one level within a fraction of a single frame's spread), and a sound that
// lies between two groups' first frames is read. Lengths drawn at random across the limit (300 time bins) and up to
// ten minutes, at rates from 8 to 48 kHz.
TEST (SpatialHeatmap, StoredCellsStandForEveryColumnOfTheirGroup)
{
    const auto seed = 7707u;
    std::printf ("seed %u\n", seed);
    juce::Random random ((juce::int64) seed);

    for (int draw = 0; draw < 12; ++draw)
    {
        const double rate = draw < 4 ? 48000.0 : (draw % 2 == 0 ? 8000.0 : 16000.0);
        // the first draws lie just below and above the limit: 299 and 300 frames
        const int frames = draw == 0 ? 299 : draw == 1 ? 300 : 300 + random.nextInt (draw < 4 ? 4000 : 35000);
        // frames of 21.3 ms every 5.33 ms at every rate (1024 and 256 samples at 48 kHz), from the noise's onset at
        // the first sample
        const double hop = 256.0 / 48000.0 * rate;
        const int frameSamples = (int) std::lround (1024.0 / 48000.0 * rate);
        const int length = (int) std::lround ((frames - 1) * hop) + frameSamples + random.nextInt ((int) hop);
        SCOPED_TRACE ("draw " + std::to_string (draw) + ": " + std::to_string (length) + " samples at "
                      + std::to_string ((int) rate) + " Hz");

        auto audio = engine_test::noise (2, length, 0.25f, 100 + draw);
        for (int ch = 0; ch < 2; ++ch)
            audio.setSample (ch, 0, 0.25f); // the onset, where the frames' grid starts
        // a tone on a stored row, 30 dB above the noise's level in its bin, from the end of a group's first frame to
        // the end of its last: between two groups' first frames (where the group has a column after its first frame)
        const int timeBins = std::min (frames, 1536), stride = std::max (1, timeBins / 150);
        const auto frameStart = [&] (int j)
        { return (std::int64_t) std::llround ((double) ((std::int64_t) j * frames / timeBins) * hop); };
        const int group = (timeBins / stride) / 2;
        const auto toneFrom = frameStart (group * stride) + frameSamples,
                   toneTo = frameStart (group * stride + stride - 1) + frameSamples;
        const bool toneBetweenGroups = frameStart (group * stride + stride - 1) >= toneFrom;
        const int fftSize = 1024; // at 8, 16 and 48 kHz (the transform holds at least 1024 bins)
        const auto toneHz = 24.0 * rate / fftSize;
        if (toneBetweenGroups)
            for (auto i = toneFrom; i < toneTo; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    audio.addSample (
                        ch, (int) i,
                        0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * toneHz * (double) i / rate));

        const auto map = computeSpatialHeatmap (audio, rate, 1536, 10);
        ASSERT_TRUE (map.valid);
        ASSERT_EQ (map.timeBins, timeBins);

        ASSERT_EQ (map.fftSize, fftSize);
        const auto end = (float) ((double) std::llround (frames * hop) / rate);
        std::map<int, std::vector<SpatialHeatmapCell>> rows;
        for (const auto& c : map.cells)
            rows[(int) std::lround (0.5 * (c.frequencyLowHz + c.frequencyHighHz) * fftSize / rate)].push_back (c);

        int checkedRows = 0;
        for (const auto& [bin, cells] : rows)
        {
            const auto hz = bin * rate / fftSize;
            if (hz < 200.0 || hz > 0.4 * rate || std::abs (hz - toneHz) < 200.0)
                continue;
            ++checkedRows;
            ASSERT_EQ ((int) cells.size(), (timeBins + stride - 1) / stride) << hz << " Hz";
            EXPECT_EQ (cells.front().displayTimeStartSeconds, 0.0f);
            EXPECT_NEAR (cells.back().displayTimeEndSeconds, end, 1.0e-4f);
            double sum = 0.0, squares = 0.0;
            for (size_t k = 0; k < cells.size(); ++k)
            {
                if (k > 0)
                    ASSERT_EQ (cells[k].displayTimeStartSeconds, cells[k - 1].displayTimeEndSeconds) << hz << " Hz";
                ASSERT_EQ (cells[k].timeStartSeconds, cells[k].displayTimeStartSeconds);
                ASSERT_NEAR (cells[k].timeEndSeconds - cells[k].timeStartSeconds, 256.0 / 48000.0, 1.0e-4);
                sum += cells[k].energyDb;
                squares += (double) cells[k].energyDb * cells[k].energyDb;
            }
            // a single frame's bin of two independent noise channels spreads by 3.5 dB (a gamma of order 2); a mean
            // over W frames by 3.5 / sqrt (W)
            const auto n = (double) cells.size();
            const auto spread = std::sqrt (std::max (0.0, squares / n - (sum / n) * (sum / n)));
            EXPECT_LT (spread, 0.7 + 3.5 / std::sqrt ((double) stride)) << hz << " Hz, " << stride << " columns";
        }
        EXPECT_GT (checkedRows, 10);

        // the tone is read in the cell of its group, at its level over the group's columns, far above the group
        // before it
        if (! toneBetweenGroups)
            continue;
        const auto& toneRow = rows[24];
        const auto groupStart = (float) ((double) frameStart (group * stride) / rate);
        const auto inGroup = std::find_if (toneRow.begin(), toneRow.end(),
                                           [groupStart] (const SpatialHeatmapCell& c)
                                           { return c.displayTimeStartSeconds == groupStart; });
        ASSERT_NE (inGroup, toneRow.end());
        ASSERT_NE (inGroup, toneRow.begin());
        const auto before = inGroup - 1;
        EXPECT_GT (inGroup->energyDb - before->energyDb, 10.0f)
            << "the tone's group " << inGroup->energyDb << " dB, the group before " << before->energyDb << " dB";
    }
}
