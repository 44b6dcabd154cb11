/*
 * Draws a wave-shaped cable with a glowing window that slides along it to a smoothed correlation,
 * above a strip with the printed value. A setCorrelation call moves displayedCorrelation a step
 * towards its input and, if the picture would differ, renders the value text into valueCache and
 * asks for a repaint. paint splits the component into meter and strip, and drawMeter turns its
 * area into a Geometry that the drawing steps share. What depends on size and display scale alone
 * comes from cached images, while the window and the centre line are drawn afresh in each paint.
 */
#include "metering/views/PhaseCorrelationComponent.h"

#include "style/ColourContrast.h"
#include "style/ReadoutText.h"
#include "style/ThemeColours.h"

#include <cmath>

namespace
{
/** Each colour component moved 3/13 of the way to 255, truncated; alpha kept. */
juce::Colour lighterGlow (juce::Colour c)
{
    // Shrinks the distance to 255 to 10/13 of itself: 125 is 130 away, which becomes 100, so the
    // result is 155. 255 stays 255 and the byte cannot overflow.
    auto lift = [] (juce::uint8 v) { return (juce::uint8) (int) (255.0f - (255.0f - (float) v) * 10.0f / 13.0f); };
    return juce::Colour (lift (c.getRed()), lift (c.getGreen()), lift (c.getBlue()), c.getAlpha());
}
} // namespace

PhaseCorrelationComponent::PhaseCorrelationComponent() { setSize (100, 180); }

juce::String PhaseCorrelationComponent::formatValue (float correlation)
{
    return veldranix::readoutNumber (correlation, 2);
}

int PhaseCorrelationComponent::valueStripHeight (int componentHeight) noexcept
{
    // 18 px up to a height of 120, 27 px at 180. setCorrelation and paint both use this, so the
    // value picture is made as high as the strip it goes into.
    return juce::jlimit (18, 35, (int) (0.15f * (float) componentHeight));
}

void PhaseCorrelationComponent::setCorrelation (float correlation)
{
    // A value that is not a number would stay in the smoothed value for good: read it as no correlation.
    if (! std::isfinite (correlation))
        correlation = 0.0f;

    // Covers a tenth of the remaining distance per call: a jump from 0 to 1 shows 0.1, 0.19, 0.271
    // and so on. The speed therefore depends on how often the owner calls. The input is not
    // limited here; indicatorX expects -1 to 1.
    displayedCorrelation += (correlation - displayedCorrelation) * 0.1f;

    const int w = getWidth(), h = getHeight();

    // The same value at the same size: neither the value's picture nor the meter changes.
    if (! paintedValues.changed ({ displayedCorrelation, (float) w, (float) h,
                                   (float) juce::Component::getApproximateScaleFactorForComponent (this) }))
        return;

    if (w > 0 && h > 0)
    {
        const int valueH = valueStripHeight (h);
        // Must stay the same formula as in drawValueArea, which fits this picture into its own
        // rectangle: with different margins the digits would be stretched. A width of 100 gives
        // the minimum margin of 10 and a picture 80 px wide.
        const int margin = (int) juce::jlimit (10.0f, 40.0f, 0.08f * (float) w);
        const int valueW = w - 2 * margin;

        if (valueW > 10 && valueH > 5)
        {
            const float s = (float) juce::Component::getApproximateScaleFactorForComponent (this);

            valueCache.redraw (valueW, valueH, s,
                               [this, valueW, valueH] (juce::Graphics& g)
                               {
                g.setFont (juce::Font (juce::jlimit (11.0f, 19.0f, 0.7f * (float) valueH), juce::Font::bold));
                g.setColour (ThemeColours::ink);
                g.drawText (formatValue (displayedCorrelation), juce::Rectangle<int> (0, 0, valueW, valueH),
                            juce::Justification::centred, false);
            });
        }
    }

    repaint();
}

void PhaseCorrelationComponent::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();

    if (w <= 0 || h < 30)
        return;

    const int valueH = juce::jmin (h, valueStripHeight (h));
    drawMeter (g, juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) (h - valueH)));
    drawValueArea (g, juce::Rectangle<int> (0, h - valueH, w, valueH));
}

// The drawing's size and scale follow the height, the track follows the width. An area of 100 by
// 153 gives a size of 107.1, a scale of about 1.34 and a track from x 10 to 90.
PhaseCorrelationComponent::Geometry PhaseCorrelationComponent::computeGeometry (juce::Rectangle<float> area) noexcept
{
    Geometry geo;
    geo.cx = area.getX() + area.getWidth() / 2.0f;
    geo.cy = area.getY() + area.getHeight() / 2.0f;
    geo.size = juce::jlimit (30.0f, 120.0f, 0.7f * area.getHeight());
    const float s = geo.size / 80.0f;
    geo.scale = s;

    geo.trackW = 0.8f * area.getWidth();
    geo.waveCycles = geo.trackW < 200.0f ? 6 : 8;
    geo.left = geo.cx - geo.trackW / 2.0f;
    geo.right = geo.cx + geo.trackW / 2.0f;
    // As size is 80 * s, this is 0.275 * size, so the wave keeps its proportion: 22 px for a size
    // of 80.
    geo.amp = geo.size / 2.0f - 18.0f * s;

    const float padX = juce::jlimit (4.0f, 10.0f, 6.0f * s);
    // At any scale this is more than half the cable's widest stroke, so the crests stay inside the
    // housing.
    const float padY = juce::jlimit (6.0f, 14.0f, 10.0f * s);
    geo.box = { geo.left - padX, geo.cy - geo.amp - padY, geo.trackW + 2.0f * padX, 2.0f * geo.amp + 2.0f * padY };
    geo.corner = juce::jlimit (6.0f, 16.0f, 10.0f * s);

    const float postW = juce::jlimit (8.0f, 20.0f, 14.0f * s);
    geo.postLen = juce::jlimit (10.0f, 28.0f, 20.0f * s);
    // The posts are centred 22% of the track in from its ends: for a track from 10 to 90, at 27.6
    // and 72.4. x1 and x2 are the sides of the first, x3 and x4 those of the second.
    geo.x1 = geo.left + 0.22f * geo.trackW - postW / 2.0f;
    geo.x2 = geo.left + 0.22f * geo.trackW + postW / 2.0f;
    geo.x3 = geo.right - 0.22f * geo.trackW - postW / 2.0f;
    geo.x4 = geo.right - 0.22f * geo.trackW + postW / 2.0f;
    return geo;
}

void PhaseCorrelationComponent::drawMeter (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto geo = computeGeometry (area);
    // Set before the drawing calls below, because drawCable, drawIndicator and drawCentreLine read
    // drawScale, not geo.scale.
    drawScale = geo.scale;
    waveCycles = geo.waveCycles;

    // Housing and cable: static for a size and display scale, so drawn once into an image. It covers the whole
    // component, because the posts below the housing may reach into the value strip of a low meter.
    const int areaW = getWidth(), areaH = getHeight();
    const float s = (float) juce::Component::getApproximateScaleFactorForComponent (this);

    if (areaW > 0 && areaH > 0)
    {
        // The meter area starts at the component's origin, so the coordinates in geo hold inside
        // the image unchanged.
        const auto& cableImage = cableCache.get (areaW, areaH, s,
                                                 [this, &geo] (juce::Graphics& cg)
                                                 {
            drawHousing (cg, geo);
            drawCable (cg, makeWavePath (geo));
        });

        g.setOpacity (1.0f); // images take the current colour's opacity
        g.drawImage (cableImage, juce::Rectangle<float> (0.0f, 0.0f, (float) areaW, (float) areaH));
    }

    // Both go over the cached cable, the window first, so that the dashed line at 0 stays visible
    // when the window passes it.
    drawIndicator (g, geo, area.getHeight());
    drawCentreLine (g, geo);
}

void PhaseCorrelationComponent::drawHousing (juce::Graphics& g, const Geometry& geo) const
{
    const auto& b = geo.box;

    // From the outside in: a faint green rim 3 px outside the box, the ink outline, then a white
    // edge 1 px inside. The jmax calls keep a tiny box from getting a negative width or height.
    g.setColour (ThemeColours::green.withAlpha ((juce::uint8) 20));
    g.drawRoundedRectangle (juce::Rectangle<float> (b.getX() - 3.0f, b.getY() - 3.0f,
                                                    juce::jmax (b.getWidth() + 6.0f, 0.0f),
                                                    juce::jmax (b.getHeight() + 6.0f, 0.0f)),
                            geo.corner + 2.0f, 4.0f);

    g.setColour (ThemeColours::ink.withAlpha ((juce::uint8) 51));
    g.drawRoundedRectangle (b, geo.corner, 1.5f);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 38));
    g.drawRoundedRectangle (juce::Rectangle<float> (b.getX() + 1.0f, b.getY() + 1.0f,
                                                    juce::jmax (b.getWidth() - 2.0f, 0.0f),
                                                    juce::jmax (b.getHeight() - 2.0f, 0.0f)),
                            geo.corner - 0.5f, 0.8f);

    const float top = b.getY(), bottom = b.getBottom();
    g.setColour (ThemeColours::ink.withAlpha ((juce::uint8) 51));
    g.drawLine (geo.x1, top, geo.x1, top - geo.postLen, 1.5f);
    g.drawLine (geo.x2, top, geo.x2, top - geo.postLen, 1.5f);
    g.drawLine (geo.x3, bottom, geo.x3, bottom + geo.postLen, 1.5f);
    g.drawLine (geo.x4, bottom, geo.x4, bottom + geo.postLen, 1.5f);

    g.setColour (ThemeColours::green.withAlpha ((juce::uint8) 15));
    // Just the outer side of each post glows: x1 is the leftmost and x4 the rightmost, and the 1
    // px shift moves the line into the post.
    g.drawLine (geo.x1 + 1.0f, top, geo.x1 + 1.0f, top - geo.postLen, 3.0f);
    g.drawLine (geo.x4 - 1.0f, bottom, geo.x4 - 1.0f, bottom + geo.postLen, 3.0f);
}

juce::Path PhaseCorrelationComponent::makeWavePath (const Geometry& geo, float fromX, float toX) const
{
    const float tail = juce::jlimit (12.0f, 40.0f, 30.0f * geo.scale);
    // 40 segments per cycle, so the curve is equally smooth with 6 cycles (240 segments) and with
    // 8 (320).
    const int n = geo.waveCycles * 40;

    juce::Path p;
    // The whole wave has n + 4 points: the outer end of each tail, the left end of the track and n
    // + 1 samples.
    p.preallocateSpace ((n + 4) * 3);

    bool started = false;
    juce::Point<float> previous;
    bool havePrevious = false;

    // Adds the point when the segment from the previous point reaches into [fromX, toX] (or the point itself
    // lies in it); a part of the wave outside the range is left out.
    auto add = [&] (juce::Point<float> pt)
    {
        // Testing the segment rather than its end point also keeps the pieces that enter and leave
        // the range, so the cut wave reaches both edges. x never decreases along the wave, so the
        // kept segments are consecutive and one subpath is enough.
        const bool reaches = havePrevious
                                 ? (juce::jmax (previous.x, pt.x) >= fromX && juce::jmin (previous.x, pt.x) <= toX)
                                 : (pt.x >= fromX && pt.x <= toX);

        if (reaches)
        {
            if (! started)
            {
                p.startNewSubPath (havePrevious ? previous : pt);
                started = true;
            }

            if (havePrevious)
                p.lineTo (pt);
        }

        // Remembered for left-out points too, since the first kept segment starts at the point
        // before it, which may lie outside the range.
        previous = pt;
        havePrevious = true;
    };

    add ({ geo.left - tail, geo.cy });
    add ({ geo.left, geo.cy });

    for (int i = 0; i <= n; ++i)
    {
        const float t = (float) i / (float) n;
        // A whole number of cycles brings the sine back to the centre height at both ends, where
        // the straight tails join without a step.
        add ({ geo.left + t * geo.trackW,
               geo.cy + std::sin (juce::MathConstants<float>::twoPi * (float) geo.waveCycles * t) * geo.amp });
    }

    add ({ geo.right + tail, geo.cy });
    return p;
}

void PhaseCorrelationComponent::drawCable (juce::Graphics& g, const juce::Path& wave) const
{
    const float s = drawScale;
    const float core = juce::jlimit (3.0f, 8.0f, 7.0f * s);
    auto stroke = [] (float thickness)
    { return juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::butt); };

    // Widest first, as each later stroke covers the middle of the one before. At a scale of 1 the
    // ink is 12 px and the white core 7 px, which leaves 2.5 px of ink on each side.
    g.setColour (ThemeColours::ink.withAlpha ((juce::uint8) 56));
    g.strokePath (wave, stroke (juce::jlimit (6.0f, 14.0f, 12.0f * s)));
    g.setColour (juce::Colours::white);
    g.strokePath (wave, stroke (core));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 76));
    g.strokePath (wave, stroke (0.4f * core));
}

void PhaseCorrelationComponent::drawIndicator (juce::Graphics& g, const Geometry& geo, float meterHeight) const
{
    const float s = drawScale;
    // -1 lands on the left end of the track, 0 on its middle; 0.5 is three quarters along, x 70 on
    // a track from 10 to 90.
    const float px = geo.indicatorX (displayedCorrelation);
    const float win = juce::jlimit (20.0f, 60.0f, 40.0f * s);
    const float core = juce::jlimit (3.0f, 8.0f, 7.0f * s);

    // Only the part of the wave under the window is visible: stroke just that part (with a margin wider than
    // the stroke, so the cut ends fall outside the clip).
    const float margin = core + 8.0f;
    const auto wave = makeWavePath (geo, px - win / 2.0f - margin, px + win / 2.0f + margin);

    // Restores the clip on return; otherwise drawCentreLine would be cut to the window as well.
    // The clip's height keeps the glow out of the value strip.
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion ((int) (px - win / 2.0f), 0, (int) win, (int) meterHeight);

    const juce::Colour c =
        displayedCorrelation > 0.0f ? juce::Colour (ThemeColours::green) : juce::Colour (ThemeColours::red);

    auto windowGradient = [&] (juce::Colour colour)
    {
        // Clear at both window edges and full in the middle, so the glow fades out where the clip
        // cuts it instead of ending in a hard edge.
        juce::ColourGradient grad (colour.withAlpha ((juce::uint8) 0), px - win / 2.0f, geo.cy,
                                   colour.withAlpha ((juce::uint8) 0), px + win / 2.0f, geo.cy, false);
        grad.addColour (0.5, colour);
        return grad;
    };

    g.setGradientFill (windowGradient (c));
    g.strokePath (wave, juce::PathStrokeType (core + 4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));

    g.setGradientFill (windowGradient (lighterGlow (c)));
    g.strokePath (wave, juce::PathStrokeType (core, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
}

void PhaseCorrelationComponent::drawCentreLine (juce::Graphics& g, const Geometry& geo) const
{
    const float s = drawScale;
    const float ext = juce::jlimit (8.0f, 20.0f, 18.0f * s);
    const float dash = juce::jlimit (4.0f, 8.0f, 6.0f * s);
    const float th = juce::jlimit (1.5f, 3.0f, 2.5f * s);

    juce::Path line;
    line.startNewSubPath (geo.cx, geo.cy - geo.size / 2.0f - ext);
    line.lineTo (geo.cx, geo.cy + geo.size / 2.0f + ext);

    const juce::PathStrokeType stroke (th, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    const float dashes[] = { dash, dash };
    juce::Path dashed;
    stroke.createDashedStroke (dashed, line, dashes, 2);

    g.setColour (ThemeColours::ink.withAlpha ((juce::uint8) 56));
    g.strokePath (dashed, stroke);
}

void PhaseCorrelationComponent::drawValueArea (juce::Graphics& g, juce::Rectangle<int> area)
{
    const int margin = (int) juce::jlimit (10.0f, 40.0f, 0.08f * (float) area.getWidth());
    const int iw = juce::jmax (area.getWidth() - 2 * margin, 0);
    const int ih = juce::jmax (area.getHeight(), 0);
    const int ax = area.getX() + margin;

    // A component less than 30 px wide leaves under 10 px between the margins; then neither labels
    // nor value are drawn.
    if (iw < 10 || ih < 5)
        return;

    const float s = (float) juce::Component::getApproximateScaleFactorForComponent (this);

    const auto& labelsImage = labelsCache.get (iw, ih, s,
                                               [iw, ih] (juce::Graphics& lg)
                                               {
        const juce::Font font (juce::jlimit (9.0f, 14.0f, 0.5f * (float) ih), juce::Font::bold);
        lg.setFont (font);

        // Each label box is a fifth of the width (30 to 80 px), widened to its text where the text is wider, so
        // that "+1.0" is never cut to "+1." in a narrow card.
        const int lw = juce::jlimit (30, 80, (int) (0.2f * (float) iw));
        // In a strip 80 px wide a fifth is 16, so the minimum of 30 applies. The outer jmin keeps
        // the box inside the image.
        const int minusW = juce::jmin (iw, juce::jmax (lw, (int) std::ceil (font.getStringWidthFloat ("-1.0"))));
        const int plusW = juce::jmin (iw, juce::jmax (lw, (int) std::ceil (font.getStringWidthFloat ("+1.0"))));
        lg.setColour (ThemeColours::red);
        lg.drawText ("-1.0", juce::Rectangle<int> (0, 0, minusW, ih), juce::Justification::centredLeft, false);
        lg.setColour (veldranix::withContrastAgainst (ThemeColours::green, ThemeColours::white,
                                                      3.0f)); // a green that reads on white
        lg.drawText ("+1.0", juce::Rectangle<int> (iw - plusW, 0, plusW, ih), juce::Justification::centredRight, false);
    });

    const juce::Rectangle<float> dest ((float) ax, (float) area.getY(), (float) iw, (float) ih);
    g.setOpacity (1.0f); // images take the current colour's opacity
    g.drawImage (labelsImage, dest);

    // There is no picture until setCorrelation has run at a sufficient size. It shares the labels'
    // rectangle, so the centred value sits between them.
    if (const auto& valueImage = valueCache.getImage(); valueImage.isValid())
        g.drawImage (valueImage, dest);
}
