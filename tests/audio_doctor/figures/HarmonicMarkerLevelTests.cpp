#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/figures/ChartKit.h"
#include "audio_doctor/figures/FigureLook.h"
#include "audio_doctor/figures/FigurePalette.h"

#include "FigureTestAssets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace veldranix::audio_doctor;

namespace
{
/** One second at 48 kHz of a 1 kHz tone at -12 dBFS with its third harmonic at -30 dBFS. */
Asset toneWithThirdHarmonic()
{
    Asset a;
    a.sampleRate = 48000.0;
    a.buffer.setSize (2, 48000);

    for (int i = 0; i < 48000; ++i)
    {
        const auto t = (double) i / 48000.0;
        const auto v = std::pow (10.0, -12.0 / 20.0) * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * t)
                       + std::pow (10.0, -30.0 / 20.0) * std::sin (2.0 * juce::MathConstants<double>::pi * 3000.0 * t);
        a.buffer.setSample (0, i, (float) v);
        a.buffer.setSample (1, i, (float) v);
    }

    a.analyse();
    return a;
}

// A sine of amplitude A reads 20 log10 (A / 2) + 54 on the spectrum's scale: the averaged magnitude is
// normalised by the FFT size (half the amplitude for a real sine) and lifted by 54 dB.
float displayLevelOfSine (float dBFS) { return dBFS - 20.0f * std::log10 (2.0f) + 54.0f; }
} // namespace

TEST (HarmonicMarkerLevel, MarkerSitsAtTheHarmonicsLevelAndIsTiedToTheCurveBelowIt)
{
    const auto tone = toneWithThirdHarmonic();
    const SpectrumPeak* third = nullptr;

    for (const auto& p : tone.harmonicPeaks)
        if (p.harmonicNumber == 3)
            third = &p;

    ASSERT_NE (third, nullptr);
    const auto known = displayLevelOfSine (-30.0f);
    EXPECT_NEAR (third->dB, known, 0.3f);
    EXPECT_NEAR (third->frequencyHz, 3000.0f, 1.0f);

    FigureSnapshot s;
    s.displayAssets = { &tone, nullptr, nullptr };
    const auto look = FigureLook { FigureStyle::dark };
    const auto marker = look.palette().series[0];
    const juce::Rectangle<float> plot (60.0f, 40.0f, 1200.0f, 600.0f);
    const auto yMin = -90.0f, yMax = 50.0f;

    juce::Image image (juce::Image::RGB, 1320, 700, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        drawHarmonicGuides (g, plot, s, look, yMin, yMax);
    }

    {
        juce::PNGImageFormat png;
        const auto file = test::figureOutputFolder().getChildFile ("harmonic_marker_on_its_level.png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        png.writeImageToStream (image, out);
    }

    const auto x = (int) std::lround (frequencyToPlotX (3000.0f, plot));
    const auto markerY = (int) std::lround (valueToPlotY (known, plot, yMin, yMax));

    // the marker's coloured ring is centred on the known level
    EXPECT_GT (test::countPixelsNear (image, { x - 5, markerY - 5, 11, 11 }, marker, 12), 10);

    // the display curve, smoothed over neighbouring bins, lies well below the tone's level at 3 kHz; a stem
    // in the marker's colour runs from the marker down to it, and nothing of that colour beside it
    float curveLevel = std::numeric_limits<float>::quiet_NaN();

    for (size_t i = 1; i < tone.spectrum.size(); ++i)
        if (tone.spectrum[i].x >= 3000.0f)
        {
            // the higher of the two grid points around 3 kHz: the stem reaches at least that far down
            curveLevel = std::max (tone.spectrum[i - 1].y, tone.spectrum[i].y);
            break;
        }

    ASSERT_TRUE (std::isfinite (curveLevel));
    ASSERT_LT (curveLevel, known - 6.0f);
    const auto curveY = (int) std::lround (valueToPlotY (curveLevel, plot, yMin, yMax));
    const auto stemTop = markerY + 14, stemBottom = curveY - 2;
    ASSERT_GT (stemBottom, stemTop);

    for (int y = stemTop; y < stemBottom; y += 3)
    {
        EXPECT_GT (test::countPixelsNear (image, { x - 2, y, 5, 1 }, marker, 70), 0) << "stem missing at y " << y;
        EXPECT_EQ (test::countPixelsNear (image, { x + 20, y, 5, 1 }, marker, 70), 0)
            << "ink beside the stem at y " << y;
    }
}
