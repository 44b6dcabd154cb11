#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/figures/ChartKit.h"
#include "audio_doctor/figures/FigureLook.h"
#include "audio_doctor/figures/FigurePalette.h"
#include "audio_doctor/figures/FigureTextLog.h"
#include "tests/audio_doctor/engine/EngineTestSupport.h"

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

TEST (HarmonicMarkerLevel, MarkerSitsAtTheHarmonicsLevelOnTheCurve)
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

    // the display curve reaches the tone's level at 3 kHz (its smoothing keeps a steady tone's peak): the marker
    // sits on the curve, not above it
    float curveLevel = -1000.0f;

    for (const auto& p : tone.spectrum)
        if (std::abs (p.x - 3000.0f) < 15.0f)
            curveLevel = std::max (curveLevel, p.y);

    EXPECT_NEAR (curveLevel, third->dB, 0.1f);
    EXPECT_NEAR (curveLevel, known, 0.3f);
}

// A steady tone at the top of the range, 20 kHz (sox, -12 dBFS, at 44.1, 48 and 96 kHz), gets its peak and its
// marker like any other: one mark at the right edge of the plot, at the tone's level.
TEST (HarmonicMarkerLevel, ATwentyKilohertzToneIsMarked)
{
    engine_test::ScratchFolder scratch;
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        const auto tone = engine_test::soxAsset (scratch, "tone.wav", { "-n", "-r", juce::String (rate), "-c", "1" },
                                                 { "synth", "2", "sine", "20000", "vol", "-12dB" });
        ASSERT_EQ (tone.spectrumPeaks.size(), 1u);
        EXPECT_NEAR (tone.spectrumPeaks[0].frequencyHz, 20000.0f, 0.5f);
        EXPECT_NEAR (tone.spectrumPeaks[0].dB, displayLevelOfSine (-12.0f), 0.3f);
        ASSERT_EQ (tone.harmonicPeaks.size(), 1u);

        FigureSnapshot s;
        s.displayAssets = { &tone, nullptr, nullptr };
        const auto look = FigureLook { FigureStyle::dark };
        const juce::Rectangle<float> plot (60.0f, 40.0f, 1200.0f, 600.0f);
        juce::Image image (juce::Image::RGB, 1320, 700, true);
        FigureTextLog log;
        {
            juce::Graphics g (image);
            drawHarmonicGuides (g, plot, s, look, -90.0f, 50.0f);
        }
        ASSERT_EQ (log.marks.size(), 1u);
        EXPECT_NEAR (log.marks[0].getCentreX(), plot.getRight(), 1.0f);
        EXPECT_NEAR (log.marks[0].getCentreY(), valueToPlotY (displayLevelOfSine (-12.0f), plot, -90.0f, 50.0f), 3.0f);
    }
}
