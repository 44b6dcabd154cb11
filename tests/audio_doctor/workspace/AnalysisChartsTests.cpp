// The workspace's own charts: grid ticks and labels of zoomed views, time extents, and what each chart draws
// (or the message it shows) for the display sources it is given.

#include "audio_doctor/engine/SignalGenerator.h"
#include "audio_doctor/workspace/state/AnalysisAreaLayout.h"
#include "audio_doctor/workspace/AnalysisCharts.h"
#include "audio_doctor/workspace/LightSpectrogramImages.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;

namespace
{
    Asset generated (const char* type, double seconds, double frequencyHz = 1000.0)
    {
        GeneratedSignalSpec spec;
        spec.type = type;
        spec.seconds = seconds;
        spec.frequencyHz = frequencyHz;
        return generateSignal (spec);
    }

    Asset withEnvelope (std::vector<CurvePoint> envelope, double duration)
    {
        Asset a;
        a.peakEnvelope = std::move (envelope);
        a.stats.durationSeconds = duration;
        return a;
    }

    juce::StringArray tickLabels (float lo, float hi)
    {
        AnalysisViewZoom zoom;
        zoom.setFrequencyView (lo, hi);
        juce::StringArray labels;
        for (auto f : AnalysisCharts::frequencyGridTicks (zoom.getFrequencyView()))
            labels.add (AnalysisCharts::frequencyGridLabel (f));
        return labels;
    }

    float shareOf (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
    {
        int n = 0, total = 0;
        for (int y = area.getY(); y < area.getBottom(); y += 2)
            for (int x = area.getX(); x < area.getRight(); x += 2, ++total)
                n += image.getPixelAt (x, y) == colour ? 1 : 0;
        return total > 0 ? (float) n / (float) total : 0.0f;
    }

    /** How many pixels of a region differ clearly from the colour at its top-left corner. */
    int markedPixels (const juce::Image& image, juce::Rectangle<int> area)
    {
        const auto base = image.getPixelAt (area.getX(), area.getY());
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                n += (std::abs ((int) c.getRed() - (int) base.getRed()) + std::abs ((int) c.getGreen() - (int) base.getGreen())
                      + std::abs ((int) c.getBlue() - (int) base.getBlue())) > 60 ? 1 : 0;
            }
        return n;
    }
}

TEST (AnalysisCharts, FrequencyGridOfAZoomedView)
{
    EXPECT_EQ (tickLabels (20.0f, 20000.0f),
               juce::StringArray ({ "20", "50", "100", "200", "500", "1.0k", "2.0k", "5.0k", "10k", "20k" }));
    EXPECT_EQ (tickLabels (200.0f, 2000.0f), juce::StringArray ({ "200", "500", "1.0k", "2.0k" }));
    EXPECT_EQ (tickLabels (3000.0f, 9000.0f), juce::StringArray ({ "5.0k" }));
    EXPECT_EQ (tickLabels (600.0f, 900.0f), juce::StringArray());
}

TEST (AnalysisCharts, TimeGridLabels)
{
    EXPECT_EQ (AnalysisCharts::timeGridLabels (0.0f, 4.0f), juce::StringArray ({ "1.0s", "2.0s", "3.0s" }));
    EXPECT_EQ (AnalysisCharts::timeGridLabels (0.0f, 1.5f), juce::StringArray ({ "0.38s", "0.75s", "1.12s" }));
    EXPECT_EQ (AnalysisCharts::timeGridLabels (1.0f, 7.0f), juce::StringArray ({ "2.0s", "3.0s", "4.0s", "5.0s", "6.0s" }));
    EXPECT_TRUE (AnalysisCharts::timeGridLabels (2.0f, 2.0f).isEmpty());
}

TEST (AnalysisCharts, TimeExtents)
{
    // The last point louder than -78.5 dB, plus 8 %, never beyond the longest source.
    const auto a = withEnvelope ({ { 0.0f, -6.0f }, { 0.5f, -40.0f }, { 1.0f, -79.0f } }, 2.0);
    const auto quiet = withEnvelope ({ { 0.0f, -80.0f }, { 1.0f, -90.0f } }, 1.5);   // the duration counts
    const auto empty = withEnvelope ({}, 3.0);                                         // counts 0

    EXPECT_FLOAT_EQ (AnalysisCharts::getEnvelopeTimeExtent ({ &a, nullptr, nullptr }), 0.54f);
    EXPECT_FLOAT_EQ (AnalysisCharts::getEnvelopeTimeExtent ({ &a, &quiet, nullptr }), 1.62f);
    EXPECT_FLOAT_EQ (AnalysisCharts::getEnvelopeTimeExtent ({ &quiet, nullptr, nullptr }), 1.5f);
    EXPECT_FLOAT_EQ (AnalysisCharts::getEnvelopeTimeExtent ({ &empty, nullptr, nullptr }), 0.001f);
    EXPECT_FLOAT_EQ (AnalysisCharts::getEnvelopeTimeExtent ({ nullptr, nullptr, nullptr }), 0.001f);
    EXPECT_FLOAT_EQ (AnalysisCharts::getLongestDisplayDuration ({ &a, &quiet, &empty }), 3.0f);

    Asset tail;
    tail.stats.durationSeconds = 4.0;
    tail.reverbSpace.valid = true;
    tail.reverbSpace.tailEndSeconds = 2.5f;
    Asset decay;
    decay.stats.durationSeconds = 4.0;
    decay.energyDecay = { { 0.0f, 0.0f }, { 1.0f, -60.0f } };
    EXPECT_FLOAT_EQ (AnalysisCharts::getReverbTimeExtent ({ &tail, nullptr, nullptr }), 2.7f);
    EXPECT_FLOAT_EQ (AnalysisCharts::getReverbTimeExtent ({ &decay, nullptr, nullptr }), 1.08f);
    EXPECT_FLOAT_EQ (AnalysisCharts::getReverbTimeExtent ({ &empty, nullptr, nullptr }), 3.0f);
}

TEST (AnalysisCharts, EachChartDrawsItsDataOrItsMessage)
{
    const auto sine = generated ("sine", 1.0);
    const auto noise = generated ("pink_noise", 0.5);
    Asset wet = noise;
    wet.groupDelay = { { 100.0f, 10.0f }, { 1000.0f, 20.0f }, { 10000.0f, 30.0f } };

    struct Case
    {
        AnalysisView view;
        std::array<const Asset*, 3> assets;
        bool expectMessage;
    };
    const Case cases[] = {
        { AnalysisView::spectrum,    { &sine, &noise, nullptr }, false },
        { AnalysisView::envelope,    { &sine, nullptr, &noise }, false },
        { AnalysisView::groupDelay,  { &sine, &noise, nullptr }, true },    // no curve at position 2 or 3
        { AnalysisView::groupDelay,  { &sine, &wet, nullptr }, false },
        { AnalysisView::spectrogram, { nullptr, &noise, nullptr }, true },  // position 1 empty
        { AnalysisView::spectrogram, { &sine, &noise, &noise }, false },
        { AnalysisView::reverbSpace, { &sine, &noise, nullptr }, false },
        { AnalysisView::dynamics,    { nullptr, &noise, nullptr }, true },
        { AnalysisView::dynamics,    { &sine, &noise, nullptr }, false },
    };

    LightSpectrogramImages lightImages;
    for (bool light : { false, true })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String ((int) c.view) + (light ? " light" : " dark"));
            AnalysisChartInputs inputs;
            inputs.assets = c.assets;
            inputs.labels = { juce::String ("DRY A"), juce::String ("WET A"), juce::String ("WET B") };
            inputs.theme = light ? WorkspaceTheme::light : WorkspaceTheme::dark;

            const auto layout = AnalysisAreaLayout::compute ({ 0.0f, 0.0f, 1052.0f, 600.0f }, c.view);
            juce::Image image (juce::Image::ARGB, 1052, 600, true);
            {
                juce::Graphics g (image);
                AnalysisCharts (inputs, &lightImages).paintChart (g, c.view, layout.plot);
            }

            // The message panel is a near-black fill over the whole plot in both themes; on the light theme's
            // pale plot it stands out.
            if (light)
            {
                EXPECT_EQ (shareOf (image, layout.plot.toNearestInt(), juce::Colour (0xFF0A0D13u)) > 0.8f, c.expectMessage);
            }
            EXPECT_GT (markedPixels (image, layout.plot.toNearestInt().reduced (4)), 200);
        }

    // Spectrogram panels are coloured once per image (and in the light theme per tint), not on every paint:
    // three images in each theme.
    EXPECT_EQ (lightImages.size(), 6);
}

TEST (AnalysisCharts, ASpectrogramIsColouredOnceForRepaintsWithTheAnalysisPixels)
{
    // An analysis image colours its pixels each time it is read; the workspace keeps one coloured copy.
    const auto noise = generated ("pink_noise", 0.5);
    const auto& analysed = noise.spectrograms[0];
    ASSERT_TRUE (analysed.isValid());

    LightSpectrogramImages images;
    const auto first = images.coloured (analysed);
    const auto again = images.coloured (analysed);
    EXPECT_EQ (first.getPixelData(), again.getPixelData());
    EXPECT_NE (first.getPixelData(), analysed.getPixelData());
    EXPECT_EQ (images.size(), 1);

    ASSERT_EQ (first.getBounds(), analysed.getBounds());
    const juce::Image::BitmapData a (analysed, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (first, juce::Image::BitmapData::readOnly);
    int different = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            different += a.getPixelColour (x, y) != b.getPixelColour (x, y) ? 1 : 0;
    EXPECT_EQ (different, 0);
}

TEST (AnalysisCharts, SpectrumPointsOutsideAZoomedViewAreLeftOut)
{
    Asset lowOnly;
    lowOnly.spectrum = { { 20.0f, -10.0f }, { 50.0f, -10.0f }, { 90.0f, -10.0f } };
    lowOnly.stats.durationSeconds = 1.0;

    AnalysisChartInputs inputs;
    inputs.assets = { &lowOnly, nullptr, nullptr };
    inputs.labels = { juce::String ("DRY A"), {}, {} };
    inputs.zoom.setFrequencyView (200.0f, 2000.0f);

    const juce::Rectangle<float> plot (62.0f, 10.0f, 600.0f, 300.0f);
    juce::Image image (juce::Image::ARGB, 700, 360, true);
    {
        juce::Graphics g (image);
        AnalysisCharts (inputs).paintSpectrumChart (g, plot);
    }
    // Nothing of the curve is clamped onto the left edge at the -10 dB line (y = 10 + 300 / 9).
    const auto y = (int) (10.0f + 300.0f * 10.0f / 90.0f);
    for (int x = 64; x < 80; ++x)
        EXPECT_NE (image.getPixelAt (x, y).getRed(), WorkspacePalette::dark().seriesColours[0].getRed()) << x;
}
