#include "metering/views/SpectrumAnalyzerComponent.h"

#include "metering/DisplayPace.h"

#include "style/ColourContrast.h"
#include "style/ThemeColours.h"
#include "metering/VELDRANIXAudioProcessor.h"
#include "metering/views/MouseHeldTickSkip.h"

#include <cmath>
#include <cstring>

unsigned int SpectrumAnalyzerComponent::mouseHeldTicks = 0;

namespace
{
struct Highlight
{
    float frequency;
    juce::uint32 argb;
};
/** The frequencies whose lines and labels are highlighted, in their colours. */
const Highlight highlights[] = { { 100.0f, 0xFF00D084 }, { 1000.0f, 0xFFF5A623 }, { 10000.0f, 0xFFFF6600 } };

/** The highlighted band at frequency f, or null. */
const Highlight* highlightOf (float f)
{
    for (const auto& candidate : highlights)
        if (std::abs (f - candidate.frequency) < 1.0f)
            return &candidate;

    return nullptr;
}

const float log20 = std::log10 (20.0f);
const float logSpan = std::log10 (20000.0f) - std::log10 (20.0f);
} // namespace

SpectrumAnalyzerComponent::SpectrumAnalyzerComponent (VELDRANIXAudioProcessor& processorToShow)
    : processor (processorToShow)
{
    std::memset (poppedFrame, 0, sizeof (poppedFrame));
    std::memset (newestFrame, 0, sizeof (newestFrame));
    std::memset (displayFrame, 0, sizeof (displayFrame));
    setSize (100, 200);
    DisplayPace::getInstance().add (*this);
}

SpectrumAnalyzerComponent::~SpectrumAnalyzerComponent()
{
    DisplayPace::getInstance().remove (*this);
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
    // The processor's Hann window sums to the transform size, so a sine of amplitude A gives A * size / 2 in its
    // bin: twice the magnitude over the size is the sine's amplitude, and its level in dBFS.
    const float m = 2.0f * magnitude / fftSize;

    if (! (m > 0.0f))
        return -100.0f;

    return juce::jmax (20.0f * std::log10 (m), -100.0f);
}

SpectrumAnalyzerComponent::BinPeak SpectrumAnalyzerComponent::peakOfBin (const float* magnitudes, int numBins,
                                                                         int bin) noexcept
{
    const float centre = magnitudes[bin];

    if (bin < 1 || bin + 1 >= numBins || ! (centre > 0.0f))
        return { centre, 0.0f };

    const float left = magnitudes[bin - 1], right = magnitudes[bin + 1];

    // A sine d bins from a bin centre (0 <= d <= 1/2) gives its louder neighbour the ratio a = (1 + d) / (2 - d)
    // through the Hann window, so d = (2a - 1) / (a + 1); the bin itself holds sinc (d) / (1 - d^2) of the peak.
    // Its other neighbour holds at most half the bin: a bin without that shape is no tone's peak and is read as
    // it is.
    if (left > centre || right > centre || juce::jmin (left, right) > 0.55f * centre)
        return { centre, 0.0f };

    const float ratio = juce::jmax (left, right) / centre;
    const float d = juce::jlimit (0.0f, 0.5f, (2.0f * ratio - 1.0f) / (ratio + 1.0f));
    float response = 1.0f;

    if (d > 1.0e-6f)
    {
        const float pd = juce::MathConstants<float>::pi * d;
        response = std::sin (pd) / pd / (1.0f - d * d);
    }

    return { centre / response, left > right ? -d : d };
}

float SpectrumAnalyzerComponent::currentSampleRate() const noexcept { return (float) processor.getSampleRate(); }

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

    // A curve that has come to rest (or no spectrum yet) is not drawn again.
    const bool dataChanged = paintedData.changed ({ hasData ? 1.0f : 0.0f });
    if (paintedFrame.changed (displayFrame, frameSize) || dataChanged)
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
    // eighth bin alone would let a pure tone that falls between the sampled bins vanish from the curve. A
    // strongest bin that is a peak of the spectrum is read where the tone lies between it and its louder
    // neighbour, at the tone's level.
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
        {
            const auto peak = peakOfBin (displayFrame, numBins, strongest);
            const auto px = peak.offsetBins == 0.0f
                                ? binX[(size_t) strongest]
                                : x + xOf (((float) strongest + peak.offsetBins) * fs / fftSize, 0.0f, w);
            curve.lineTo (px, yOf (levelOfMagnitude (peak.magnitude), y, h));
        }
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
    renderGridLines (g, iw, ih);
    renderGridLabels (g, iw, ih);
}

void SpectrumAnalyzerComponent::renderGridLines (juce::Graphics& g, int iw, int ih)
{
    const float frequencies[] = { 20.0f, 50.0f, 100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f, 20000.0f };

    // the grid: decibel lines, frequency lines and the highlighted bands
    for (int db = -90; db <= 0; db += 10)
    {
        const float yy = yOf ((float) db, 0.0f, (float) ih);

        if (yy >= 0.0f && yy <= (float) ih && iw > 0)
        {
            g.setColour (ThemeColours::ink.withAlpha ((juce::uint8) 41));
            g.fillRect (0, (int) yy, iw, 1);
        }
    }

    for (const float f : frequencies)
    {
        const float xx = xOf (f, 0.0f, (float) iw);

        if (const auto* highlight = highlightOf (f))
        {
            const juce::Colour c (highlight->argb);
            g.setColour (c.withAlpha ((juce::uint8) 15));
            g.fillRect (xx - 4.0f, 0.0f, 8.0f, (float) ih);
            g.setColour (c.withAlpha ((juce::uint8) 38));
            g.fillRect (xx - 1.5f, 0.0f, 3.0f, (float) ih);
            g.setColour (c.withAlpha ((juce::uint8) 128));
        }
        else
        {
            g.setColour (ThemeColours::ink.withAlpha ((juce::uint8) 46));
        }

        if (ih > 0)
            g.fillRect ((int) xx, 0, 1, ih);
    }
}

void SpectrumAnalyzerComponent::renderGridLabels (juce::Graphics& g, int iw, int ih)
{
    // The labels, each on a plate of the card's white so the curve under it does not run through its digits; a
    // label that would print over one already placed is left out (its line stays). The highlighted frequencies and
    // the ends of the axis come first.
    const juce::Font font (10.0f);
    const auto plate = juce::Colours::white.withAlpha (0.85f);
    std::vector<juce::Rectangle<float>> placed;

    const auto place = [&] (const juce::String& text, juce::Rectangle<float> box, juce::Colour colour)
    {
        const auto inside = juce::Rectangle<float> (0.0f, 0.0f, (float) iw, (float) ih).reduced (1.0f);

        if (! inside.contains (box))
            return;

        for (const auto& other : placed)
            if (other.expanded (2.0f, 0.0f).intersects (box))
                return;

        placed.push_back (box);
        g.setColour (plate);
        g.fillRoundedRectangle (box, 2.0f);
        g.setColour (colour);
        g.setFont (font);
        g.drawText (text, box, juce::Justification::centred, false);
    };

    for (const float f : { 100.0f, 1000.0f, 10000.0f, 20.0f, 500.0f, 5000.0f, 50.0f, 200.0f, 2000.0f, 20000.0f })
    {
        const auto* highlight = highlightOf (f);
        const auto colour = highlight != nullptr ? veldranix::withContrastAgainst (juce::Colour (highlight->argb),
                                                                                   juce::Colours::white, 3.2f)
                                                 : juce::Colour (ThemeColours::mutedText);
        const juce::String label = f >= 1000.0f ? juce::String ((int) (f / 1000.0f)) + "k" : juce::String ((int) f);
        const auto width = font.getStringWidthFloat (label) + 4.0f;
        const float xx = xOf (f, 0.0f, (float) iw);
        const auto x = juce::jlimit (2.0f, juce::jmax (2.0f, (float) iw - 2.0f - width), xx - width / 2.0f);
        place (label, { x, (float) ih - 16.0f, width, 13.0f }, colour);
    }

    // The levels are dBFS: the 0 line says so where the plot is wide enough for it.
    for (int db = 0; db >= -90; db -= 10)
    {
        const float yy = yOf ((float) db, 0.0f, (float) ih);
        const auto placedBefore = placed.size();

        for (const auto& label :
             db == 0 ? juce::StringArray { "0 dBFS", "0" } : juce::StringArray { juce::String (db) })
        {
            place (label, { 2.0f, yy - 6.5f, font.getStringWidthFloat (label) + 4.0f, 13.0f }, ThemeColours::mutedText);

            if (placed.size() > placedBefore)
                break;
        }
    }
}
