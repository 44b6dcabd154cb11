/*
 * Draws three vessels whose liquid heights follow the low, mid and high band levels published by
 * the audio processor. Each display tick reads the three decibel values, turns them into fill
 * fractions and eases the stored fills towards them, asking for a repaint when the result has
 * changed. Painting reads only those stored fills, so the movement advances with ticks and not
 * with the number of paints. One layout step divides the area into columns, and the three vessel
 * outlines share a single routine for liquid, glow and rim.
 */
#include "metering/views/Band3Component.h"

#include "metering/DisplayPace.h"

#include "style/ThemeColours.h"
#include "metering/VELDRANIXAudioProcessor.h"
#include "metering/views/MouseHeldTickSkip.h"
#include "metering/views/PublishedValue.h"

#include <cmath>

unsigned int Band3Component::mouseHeldTicks = 0;

// The processor can't be copied and is used on later ticks, so it must outlive this component. The
// destructor undoes the DisplayPace registration made here.
Band3Component::Band3Component (VELDRANIXAudioProcessor& processorToShow) : processor (processorToShow)
{
    setSize (100, 280);
    DisplayPace::getInstance().add (*this);
}

Band3Component::~Band3Component()
{
    DisplayPace::getInstance().remove (*this);
    labelCache.reset();
}

// Maps -60 to 0 dB onto 0 to 1 and clamps outside it, so the processor's -90 dB floor gives an
// empty vessel. The square root lifts quiet levels: -45 dB is 0.25 of the range but fills 0.5, and
// -15 dB gives about 0.87.
float Band3Component::fillForLevel (float levelDb) noexcept
{
    return std::sqrt (juce::jlimit (0.0f, 1.0f, (levelDb + 60.0f) / 60.0f));
}

void Band3Component::timerCallback()
{
    if (skipTickWhileMouseHeld (mouseHeldTicks))
        return;

    const float levels[3] = { readPublished (processor.lowBandDb), readPublished (processor.midBandDb),
                              readPublished (processor.highBandDb) };

    for (int b = 0; b < 3; ++b)
    {
        // Moves a quarter of the remaining distance per tick: from 0 towards 0.8 the fill goes
        // 0.2, 0.35, 0.4625. The speed therefore depends on the tick rate.
        fillLevels[b] += (fillForLevel (levels[b]) - fillLevels[b]) * 0.25f;

        // The easing alone only approaches zero; snapping makes the fill exactly 0, at which
        // fillVessel draws no liquid, and lets the values settle.
        if (fillLevels[b] < 0.005f)
            fillLevels[b] = 0.0f;
    }

    if (paintedValues.changed (fillLevels, 3))
        repaint();
}

void Band3Component::paint (juce::Graphics& g)
{
    if (getWidth() > 0 && getHeight() > 0)
        drawBands (g, getLocalBounds().toFloat());
}

void Band3Component::drawBands (juce::Graphics& g, juce::Rectangle<float> bounds)
{
    // At the initial 100 x 280 size the margins are 16.8 and 6, leaving 246.4 x 88. The label band
    // is then capped at 28, the gap raised to 8, and each column is 24 wide and 218.4 high.
    const float marginY = juce::jmin (bounds.getHeight() * 0.06f, 25.0f);
    const float marginX = juce::jmin (bounds.getWidth() * 0.06f, 20.0f);
    const float innerH = juce::jmax (bounds.getHeight() - 2.0f * marginY, 0.0f);
    const float innerW = juce::jmax (bounds.getWidth() - 2.0f * marginX, 0.0f);
    const float top = bounds.getY() + marginY;
    const float left = bounds.getX() + marginX;

    if (innerH < 30.0f || innerW < 60.0f)
        return;

    const float labelH = juce::jlimit (16.0f, 28.0f, innerH * 0.12f);
    const float vesselH = innerH - labelH;
    const float gap = juce::jlimit (8.0f, 20.0f, innerW * 0.04f);
    const float columnW = (innerW - 2.0f * gap) / 3.0f;

    auto column = [&] (int k)
    { return juce::Rectangle<float> (left + (float) k * (columnW + gap), top, columnW, vesselH); };

    drawLowVessel (g, column (0), fillLevels[0]);
    drawMidVessel (g, column (1), fillLevels[1]);
    drawHighVessel (g, column (2), fillLevels[2]);

    const int cacheW = (int) innerW;
    const int cacheH = (int) (labelH * 1.6f + 4.0f);

    // The label font follows the vessel height, which can change while the label band stays clamped,
    // so the inner height is part of the cache key as well.
    if (labelCacheInnerHeight != (int) innerH)
    {
        labelCacheInnerHeight = (int) innerH;
        labelCache.reset();
    }

    // The drawing lambda captures this call's locals by reference, so it must not be kept and run
    // later.
    const auto& labels = labelCache.get (cacheW, cacheH, getApproximateScaleFactorForComponent (this),
                                         [&] (juce::Graphics& lg)
                                         {
        const float fontH = juce::jlimit (10.0f, 15.0f, vesselH * 0.07f);
        lg.setFont (juce::Font (fontH, juce::Font::bold));
        lg.setColour (ThemeColours::ink);
        const char* names[3] = { "LOW", "MID", "HIGH" };

        for (int k = 0; k < 3; ++k)
            lg.drawText (names[k], (int) ((float) k * (columnW + gap)), 2, (int) columnW, (int) (fontH * 1.6f),
                         juce::Justification::centred, false);
    });

    g.setOpacity (1.0f); // an image is composited at the alpha of the current colour
    // The destination is in component units and the source in the image's own pixels, so an image
    // rendered for another display scale still fits the label strip.
    g.drawImage (labels, (int) left, (int) (top + vesselH), cacheW, cacheH, 0, 0, labels.getWidth(),
                 labels.getHeight());
}

void Band3Component::drawLowVessel (juce::Graphics& g, juce::Rectangle<float> col, float level)
{
    const float D = 0.9f * col.getHeight();
    const float C = 0.8f * col.getWidth();
    const float cx = col.getCentreX();
    const float bottom = col.getBottom();

    // The outline runs clockwise from the left lip: a neck 0.28 C wide opens into a bulb that
    // reaches the full width C at 0.29 D above the bottom.
    juce::Path p;
    p.startNewSubPath (cx - 0.196f * C, bottom - D);
    p.lineTo (cx + 0.196f * C, bottom - D);
    p.lineTo (cx + 0.14f * C, bottom - 0.94f * D);
    p.lineTo (cx + 0.14f * C, bottom - 0.66f * D);
    p.cubicTo (cx + 0.19f * C, bottom - 0.636f * D, cx + 0.5f * C, bottom - 0.5365f * D, cx + 0.5f * C,
               bottom - 0.29f * D);
    p.cubicTo (cx + 0.5f * C, bottom - 0.1305f * D, cx + 0.275f * C, bottom, cx, bottom);
    p.cubicTo (cx - 0.275f * C, bottom, cx - 0.5f * C, bottom - 0.1305f * D, cx - 0.5f * C, bottom - 0.29f * D);
    p.cubicTo (cx - 0.5f * C, bottom - 0.5365f * D, cx - 0.19f * C, bottom - 0.636f * D, cx - 0.14f * C,
               bottom - 0.66f * D);
    p.lineTo (cx - 0.14f * C, bottom - 0.94f * D);
    p.lineTo (cx - 0.196f * C, bottom - D);
    p.closeSubPath();

    fillVessel (g, p, { cx - 0.5f * C, bottom - D, C, D }, level, ThemeColours::red);
}

void Band3Component::drawMidVessel (juce::Graphics& g, juce::Rectangle<float> col, float level)
{
    const float c = 0.38f * col.getWidth();
    const float a = col.getX() + col.getWidth() / 2.0f - c / 2.0f;
    const float d = 0.08f * c;
    const float e = 0.9f * col.getHeight();
    const float bottom = col.getBottom();
    const float b = bottom - e;
    const float k = juce::jmin (d, 3.0f);

    juce::Path p;
    p.startNewSubPath (a - d, b);
    p.lineTo (a + c + d, b);
    p.lineTo (a + c, b + 0.15f * c);
    p.lineTo (a + c, bottom - k);
    p.quadraticTo (a + c, bottom, a + c - k, bottom);
    p.lineTo (a + k, bottom);
    p.quadraticTo (a, bottom, a, bottom - k);
    p.lineTo (a, b + 0.15f * c);
    p.closeSubPath();

    // The liquid box leaves out the lip, which extends d beyond each wall.
    fillVessel (g, p, { a, b, c, e }, level, ThemeColours::yellow);

    g.setColour (ThemeColours::ink.withAlpha ((juce::uint8) 0x29));

    for (int i = 1; i <= 9; ++i)
    {
        // Marks stand at tenths of the fill height, not at even decibel steps: the longer middle
        // one, at 0.5, corresponds to -45 dB. They are drawn after the liquid to stay visible over
        // it.
        const float y = b + (1.0f - (float) i / 10.0f) * e;
        const bool major = (i == 5);
        const float f = major ? 0.45f : 0.25f;
        g.drawLine (a + c - f * c, y, a + c, y, major ? 1.0f : 0.6f);
    }
}

void Band3Component::drawHighVessel (juce::Graphics& g, juce::Rectangle<float> col, float level)
{
    const float D = 0.88f * col.getHeight();
    const float cx = col.getCentreX();
    const float bottom = col.getBottom();
    const float top = bottom - D;
    const float n = 0.12f * col.getWidth();
    const float B = 0.45f * col.getWidth();
    const float yn = top + 0.35f * D;
    const float j = juce::jmin (0.08f * B, 5.0f);
    // The control point lies a quarter of the way down but only 15% of the way out, so the walls
    // leave the neck steeply and flare near the base.
    const float ys = yn + 0.25f * (bottom - yn);
    const float q = 0.15f * (B - n);

    juce::Path p;
    p.startNewSubPath (cx - n, top);
    p.lineTo (cx + n, top);
    p.lineTo (cx + n, yn);
    p.quadraticTo (cx + n + q, ys, cx + B, bottom - j);
    p.quadraticTo (cx + B, bottom, cx + B - j, bottom);
    p.lineTo (cx - B + j, bottom);
    p.quadraticTo (cx - B, bottom, cx - B, bottom - j);
    p.quadraticTo (cx - n - q, ys, cx - n, yn);
    p.lineTo (cx - n, top);
    p.closeSubPath();

    fillVessel (g, p, { cx - B, top, 2.0f * B, D }, level, ThemeColours::emerald);
}

// Level is a fraction of the liquid box's height, not of the vessel's volume. The box must span
// the vessel from top to bottom for 1 to look full.
void Band3Component::fillVessel (juce::Graphics& g, const juce::Path& vessel, juce::Rectangle<float> liquid,
                                 float level, juce::Colour colour)
{
    if (level > 0.0f)
    {
        // The clip shapes a plain rectangle into the vessel. It has to end with this block, or the
        // strokes below would lose their outer half.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (vessel);

        const float f = liquid.getHeight() * juce::jmin (level, 1.0f);
        const float surfaceY = liquid.getY() + liquid.getHeight() - f;

        // The cast picks the 0 to 255 alpha overload: 0xB8 is 184 of 255, about 72% opaque.
        g.setColour (colour.withAlpha ((juce::uint8) 0xB8));
        // The rectangle is slightly oversized so that no gap shows at the walls or the bottom; the
        // clip trims the excess.
        g.fillRect (liquid.getX() - 2.0f, surfaceY, liquid.getWidth() + 4.0f, f + 1.0f);

        // The surface highlight is 2 units high, so it is left out when the liquid is barely
        // deeper than that.
        if (f > 3.0f)
        {
            g.setColour (colour.brighter (0.45f).withAlpha ((juce::uint8) 0x8F));
            g.fillRect (liquid.getX() - 2.0f, surfaceY, liquid.getWidth() + 4.0f, 2.0f);
        }
    }

    if (level > 0.05f)
    {
        g.setColour (colour.withAlpha (juce::jlimit (0.0f, 0.12f, 0.12f * level)));
        g.strokePath (vessel, juce::PathStrokeType (5.0f));
    }

    g.setColour (ThemeColours::ink.withAlpha ((juce::uint8) 0x33));
    g.strokePath (vessel, juce::PathStrokeType (1.5f));
    // The narrower light stroke lies on the dark one, leaving about 0.35 of dark rim on either
    // side.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x33));
    g.strokePath (vessel, juce::PathStrokeType (0.8f));
}
