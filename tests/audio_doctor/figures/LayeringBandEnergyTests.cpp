// The Layering Spectrum figure of a -12 dBFS 1 kHz sine: its band row reads the sine's level in the mid band on the
// stated scale (+36.0 dB) and its value axis keeps at least three labels, in every style and at the export and the
// workspace's smallest sizes. Pictures go to test-output/audio_doctor_figures/ for review.
#include "audio_doctor/figures/FigureKind.h"
#include "audio_doctor/figures/FigureRenderer.h"
#include "audio_doctor/figures/FigureTextLog.h"

#include "FigureTestAssets.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace veldranix::audio_doctor;

TEST (LayeringBandEnergy, ASineReadsItsLevelInItsBandWithALabelledAxis)
{
    Asset sine;
    sine.sampleRate = 48000.0;
    sine.buffer.setSize (1, 4 * 48000);
    const auto amplitude = std::pow (10.0, -12.0 / 20.0);
    for (int i = 0; i < sine.buffer.getNumSamples(); ++i)
        sine.buffer.setSample (
            0, i, (float) (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 48000.0)));
    sine.analyse();

    FigureSnapshot s;
    s.kind = (int) FigureKind::layeringSpectrum;
    s.title = "Layering";
    s.displayAssets = { &sine, nullptr, nullptr };
    s.displayLabels = { "DRY A", "", "" };

    const struct
    {
        FigureStyle style;
        const char* name;
        int width, height;
    } cases[] = {
        { FigureStyle::uiDark, "dark", 1800, 1050 },
        { FigureStyle::light, "light", 1800, 1050 },
        { FigureStyle::academic, "academic", 1800, 1050 },
        { FigureStyle::uiDark, "dark_small", 900, 520 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FigureTextLog log;
        juce::Image image;
        renderFigureImage (image, s, c.style, c.width, c.height);
        ASSERT_FALSE (log.plots.empty());
        const auto plot = log.plots.front();

        bool bandRow = false;
        int valueLabels = 0;
        for (const auto& t : log.texts)
        {
            bandRow = bandRow || t.text.contains ("mid 250-2k 36.0 dB");
            const auto trimmed = t.text.trim();
            if (t.box.getRight() <= plot.getX() + 1.0f && t.box.getCentreY() >= plot.getY() - 1.0f
                && t.box.getCentreY() <= plot.getBottom() + 1.0f && trimmed.isNotEmpty()
                && trimmed.containsOnly ("-0123456789.") && trimmed != "-")
                ++valueLabels;
        }
        EXPECT_TRUE (bandRow);
        EXPECT_GE (valueLabels, 3);

        juce::FileOutputStream out (
            test::figureOutputFolder().getChildFile (juce::String ("layering_sine_") + c.name + ".png"));
        if (out.openedOk())
        {
            out.setPosition (0);
            out.truncate();
            juce::PNGImageFormat().writeImageToStream (image, out);
        }
    }
}
