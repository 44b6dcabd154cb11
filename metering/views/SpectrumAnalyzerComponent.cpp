#include "metering/views/SpectrumAnalyzerComponent.h"

#include "style/ThemeColours.h"
#include "metering/VELDRANIXAudioProcessor.h"
#include "metering/views/MouseHeldTickSkip.h"

#include <cmath>
#include <cstring>

unsigned int SpectrumAnalyzerComponent::mouseHeldTicks = 0;

namespace
{
    const float log20 = std::log10 (20.0f);
    const float logSpan = std::log10 (20000.0f) - std::log10 (20.0f);
}

SpectrumAnalyzerComponent::SpectrumAnalyzerComponent (VELDRANIXAudioProcessor& processorToShow)
    : processor (processorToShow)
{
    std::memset (poppedFrame, 0, sizeof (poppedFrame));
    std::memset (newestFrame, 0, sizeof (newestFrame));
    std::memset (displayFrame, 0, sizeof (displayFrame));
    setSize (100, 200);
    startTimer (16);
}

SpectrumAnalyzerComponent::~SpectrumAnalyzerComponent()
{
    stopTimer();
    gridImage.reset();
    binX.clear();
    binX.shrink_to_fit();
}

float SpectrumAnalyzerComponent::xOf (float f, float plotX, float plotWidth) noexcept
{
    return plotX + (std::log10 (f) - log20) / logSpan * plotWidth;
}

float SpectrumAnalyzerComponent::yOf (float db, float plotY, float plotHeight) noexcept
{
    return (plotY + plotHeight) - 0.8f * plotHeight * (db + 100.0f) / 106.0f;
}

float SpectrumAnalyzerComponent::levelOfMagnitude (float magnitude) noexcept
{
    const float m = magnitude / fftSize;

    if (! (m > 0.0f))
        return -100.0f;

    return juce::jmax (20.0f * std::log10 (m), -100.0f);
}

float SpectrumAnalyzerComponent::currentSampleRate() const noexcept
{
    return (float) processor.getSampleRate();
}

void SpectrumAnalyzerComponent::timerCallback()
{
    if (skipTickWhileMouseHeld (mouseHeldTicks))
        return;

    bool popped = false;

    while (processor.spectrumFrames.pop (poppedFrame))
    {
        std::memcpy (newestFrame, poppedFrame, sizeof (newestFrame));
        popped = true;
    }

    if (popped)
        hasData = true;

    for (int i = 0; i < frameSize; ++i)
        displayFrame[i] += (newestFrame[i] - displayFrame[i]) * 0.35f;

    repaint();
}

void SpectrumAnalyzerComponent::resized()
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();

    if (w <= 0.0f || h <= 0.0f)
        return;

    const float fs = currentSampleRate();
    binX.resize ((size_t) frameSize);

    for (int i = 0; i < frameSize; ++i)
        binX[(size_t) i] = xOf ((float) i * fs / fftSize, 0.0f, w);
}

void SpectrumAnalyzerComponent::paint (juce::Graphics& g)
{
    const float W = (float) getWidth();
    const float H = (float) getHeight();

    if (W <= 0.0f || H <= 0.0f)
        return;

    g.setColour (ThemeColours::ink);
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, W, H), 2.0f);

    const juce::Rectangle<float> plot (0.0f, 0.0f, W, H);

    if (hasData)
        drawCurve (g, plot);

    drawGridOverlay (g, plot);
}

void SpectrumAnalyzerComponent::drawCurve (juce::Graphics& g, juce::Rectangle<float> plot)
{
    if (binX.empty())
        return;

    const float x = plot.getX(), y = plot.getY(), w = plot.getWidth(), h = plot.getHeight();
    const float fs = currentSampleRate();

    juce::Path curve;
    curve.preallocateSpace (3 * 260);
    curve.startNewSubPath (x, y + h);

    // One point per group of eight bins (i = 1, 9, 17, ...), drawn at the group's strongest bin. Taking every
    // eighth bin alone would let a pure tone that falls between the sampled bins vanish from the curve.
    const int numBins = juce::jmin (frameSize, (int) binX.size());

    for (int i = 1; i < numBins; i += 8)
    {
        int strongest = -1;

        for (int k = i; k < i + 8 && k < numBins; ++k)
        {
            const float f = (float) k * fs / fftSize;

            if (f < 20.0f || f > 20000.0f)
                continue;

            if (strongest < 0 || displayFrame[k] > displayFrame[strongest])
                strongest = k;
        }

        if (strongest >= 0)
            curve.lineTo (binX[(size_t) strongest], yOf (levelOfMagnitude (displayFrame[strongest]), y, h));
    }

    juce::Path fill (curve);
    fill.lineTo (x + w, y + h);
    fill.closeSubPath();

    g.setGradientFill (juce::ColourGradient (ThemeColours::red.withAlpha ((juce::uint8) 102), x + w / 2.0f, y,
                                             ThemeColours::red.withAlpha ((juce::uint8) 0), x + w / 2.0f, y + h,
                                             false));
    g.fillPath (fill);

    g.setColour (ThemeColours::red);
    g.strokePath (curve, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void SpectrumAnalyzerComponent::drawGridOverlay (juce::Graphics& g, juce::Rectangle<float> plot)
{
    const int iw = (int) plot.getWidth();
    const int ih = (int) plot.getHeight();

    if (iw < 4 || ih < 4)
        return;

    const auto& grid = gridImage.get (iw, ih, getApproximateScaleFactorForComponent (this),
                                      [&] (juce::Graphics& gg) { renderGridOverlay (gg, iw, ih); });

    g.setOpacity (1.0f); // an image is composited at the alpha of the current colour
    g.drawImage (grid, (int) plot.getX(), (int) plot.getY(), iw, ih, 0, 0, grid.getWidth(), grid.getHeight());
}

void SpectrumAnalyzerComponent::renderGridOverlay (juce::Graphics& g, int iw, int ih)
{
    g.setFont (juce::Font (9.0f));

    for (int db = -90; db <= 0; db += 10)
    {
        const float yy = yOf ((float) db, 0.0f, (float) ih);

        if (yy < 0.0f || yy > (float) ih)
            continue;

        g.setColour (ThemeColours::ink.withAlpha ((juce::uint8) 41));

        if (iw > 0)
            g.fillRect (0, (int) yy, iw, 1);

        g.setColour (ThemeColours::mutedText);
        g.drawText (juce::String (db), 2, (int) (yy - 6.0f), 28, 12, juce::Justification::centredLeft, false);
    }

    g.setFont (juce::Font (10.0f));

    struct Highlight { float frequency; juce::uint32 argb; };
    const Highlight highlights[] = { { 100.0f, 0xFF00D084 }, { 1000.0f, 0xFFF5A623 }, { 10000.0f, 0xFFFF6600 } };
    const float frequencies[] = { 20.0f, 50.0f, 100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f, 20000.0f };

    for (const float f : frequencies)
    {
        const float xx = xOf (f, 0.0f, (float) iw);
        const Highlight* highlight = nullptr;

        for (const auto& candidate : highlights)
            if (std::abs (f - candidate.frequency) < 1.0f)
                highlight = &candidate;

        juce::Colour labelColour = ThemeColours::mutedText;

        if (highlight != nullptr)
        {
            const juce::Colour c (highlight->argb);
            g.setColour (c.withAlpha ((juce::uint8) 15));
            g.fillRect (xx - 4.0f, 0.0f, 8.0f, (float) ih);
            g.setColour (c.withAlpha ((juce::uint8) 38));
            g.fillRect (xx - 1.5f, 0.0f, 3.0f, (float) ih);
            g.setColour (c.withAlpha ((juce::uint8) 128));

            if (ih > 0)
                g.fillRect ((int) xx, 0, 1, ih);

            labelColour = c.withAlpha ((juce::uint8) 230);
        }
        else
        {
            g.setColour (ThemeColours::ink.withAlpha ((juce::uint8) 46));

            if (ih > 0)
                g.fillRect ((int) xx, 0, 1, ih);
        }

        const juce::String label = f >= 1000.0f ? juce::String ((int) (f / 1000.0f)) + "k" : juce::String ((int) f);
        int lx = (int) (xx - 15.0f);
        lx = lx < 0 ? 0 : juce::jmin (lx, iw - 30);

        g.setColour (labelColour);
        g.drawText (label, lx, ih - 20, 30, 16, juce::Justification::centred, false);
    }
}
