/*
 * Draws a needle dial from -30 to +3 with a coloured trail behind the needle. Static functions
 * turn levels into a needle position from 0 to 1, ease it and derive the dial's geometry from its
 * size. Painting computes that geometry, draws the cached marks and labels with fresh arcs, and
 * puts the needle on top. Each drawn needle also enters its angle into a ring of twelve, so
 * painting advances the trail, and the test for a resting trail reads the same ring.
 */
#include "metering/views/VUMeterComponent.h"

#include "style/ThemeColours.h"

#include <cmath>
#include <vector>

namespace
{
const juce::Colour needleColour { 0xFFFF0000u };
const juce::Colour trailGreen { 0xFF00D084u };
const juce::Colour trailAmber { 0xFFF5A623u };
const juce::Colour trailViolet { 0xFFB44DFFu };

constexpr float twoPi = juce::MathConstants<float>::twoPi;
constexpr float pi = juce::MathConstants<float>::pi;

struct ScaleSizes
{
    float majorLen, labelledLen, mediumLen, minorLen;
    float majorThick, labelledThick, mediumThick, minorThick;
    float labelFontH, labelGap, arcThick;
};

ScaleSizes scaleSizesFor (float r) noexcept
{
    // The values are in the order of the fields, on which this initialisation relies. At r = 100
    // the marks are 20, 10, 6.5 and 4 long, the font is 10 high and the arc 4 thick.
    return { juce::jlimit (15.0f, 30.0f, 0.2f * r),  juce::jlimit (8.0f, 15.0f, 0.1f * r),
             juce::jlimit (5.0f, 10.0f, 0.065f * r), juce::jlimit (3.0f, 7.0f, 0.04f * r),
             juce::jlimit (2.5f, 4.0f, 0.03f * r),   juce::jlimit (2.0f, 4.0f, 0.025f * r),
             juce::jlimit (1.2f, 2.5f, 0.015f * r),  juce::jlimit (0.8f, 1.5f, 0.01f * r),
             juce::jlimit (9.0f, 14.0f, 0.1f * r),   juce::jlimit (5.0f, 10.0f, 0.07f * r),
             juce::jlimit (3.0f, 6.0f, 0.04f * r) };
}
} // namespace

VUMeterComponent::VUMeterComponent() { setSize (100, 220); }

float VUMeterComponent::targetForRms (float rmsLeftDb, float rmsRightDb) noexcept
{
    // The louder channel drives the needle. The offset of 18 makes -18 dB read 0 on the dial, at
    // 30/33 = 0.909 of the sweep; -48 dB and below rest at 0, and -15 dB and above reach 1.
    return juce::jlimit (0.0f, 1.0f, (juce::jmax (rmsLeftDb, rmsRightDb) + 18.0f + 30.0f) / 33.0f);
}

float VUMeterComponent::stepNeedle (float current, float target) noexcept
{
    // Covers 5.4 % of the remaining distance per call. From 0 toward 1 it gives 0.054, then 0.105,
    // and after 50 calls about 6 % is left, so the needle's speed depends on how often this is
    // called.
    return current + (target - current) * 0.054f;
}

float VUMeterComponent::sanitiseNeedle (float p) noexcept
{
    // Tested before the limit, because a NaN fails both of its comparisons and would come through
    // unchanged.
    if (! std::isfinite (p))
        return 0.0f;

    return juce::jlimit (0.0f, 1.0f, p);
}

juce::Colour VUMeterComponent::trailColourForValue (float v) noexcept
{
    // A boundary belongs to the colour above it: -16 is amber and -8 violet.
    if (v < -16.0f)
        return trailGreen;

    if (v < -8.0f)
        return trailAmber;

    return trailViolet;
}

juce::Point<float> VUMeterComponent::Geometry::pointAt (float r, float angle) const noexcept
{
    // Angle 0 points straight up and positive angles turn to the right, as in JUCE's centred arcs,
    // so marks, arcs and trail can share their angles.
    return { cx + r * std::sin (angle), pivotY - r * std::cos (angle) };
}

VUMeterComponent::Geometry VUMeterComponent::computeGeometry (float w, float h) noexcept
{
    Geometry geo;
    geo.width = w;
    geo.height = h;
    geo.labelH = juce::jlimit (14.0f, 35.0f, 0.1f * h);
    geo.padBottom = juce::jlimit (3.0f, 12.0f, 0.03f * h);
    geo.padTop = juce::jlimit (5.0f, 15.0f, 0.05f * h);
    geo.cx = w / 2.0f;
    geo.pivotY = h - geo.padBottom - geo.labelH;
    // At least 9 even when the paddings use up the height, which keeps the sizes derived from it
    // positive.
    geo.availH = 0.9f * juce::jmax (geo.pivotY - geo.padTop, 10.0f);
    geo.halfW = juce::jmax (w / 2.0f - 15.0f, 10.0f);
    // Picks the angle at which an arc as tall as availH just reaches the sides, held between about
    // 51 and 79 degrees. The ratio stops at 0.99 because asin has no value above 1.
    geo.halfAngle = juce::jlimit (twoPi / 7.0f, 0.44f * pi,
                                  std::asin (juce::jlimit (0.0f, 0.99f, geo.halfW / juce::jmax (geo.availH, 1.0f))));
    // Whichever of width and height runs out first sets the radius. At 100 x 220 the angle is at
    // its lower limit, so the width decides: 35 / 0.782 is about 44.8.
    geo.radius = juce::jmax (juce::jmin (geo.halfW / std::sin (geo.halfAngle), geo.availH), 15.0f);
    geo.start = -geo.halfAngle;
    geo.end = geo.halfAngle;
    return geo;
}

void VUMeterComponent::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();

    if (w <= 0.0f || h <= 0.0f || h < 20.0f)
        return;

    const auto geo = computeGeometry (w, h);
    const float s = (float) juce::Component::getApproximateScaleFactorForComponent (this);

    // The geometry follows from width and height alone, so size and scale are enough to tell when
    // this picture must be drawn again.
    const auto& dialImage = dialCache.get (getWidth(), getHeight(), s,
                                           [this, &geo, w] (juce::Graphics& ig)
                                           {
        drawScale (ig, geo);

        ig.setColour (ThemeColours::ink);
        ig.setFont (juce::Font (juce::jlimit (12.0f, 32.0f, 0.8f * geo.labelH), juce::Font::bold));
        ig.drawText ("VU", juce::Rectangle<int> (0, (int) (geo.pivotY + 2.0f), (int) w, (int) geo.labelH),
                     juce::Justification::centred, false);
    });

    // The angle of 0 on the dial, 30 of the 33 steps from its left end, where the arc turns from
    // ink to red.
    const float zeroAngle = geo.start + 30.0f / 33.0f * (geo.end - geo.start);
    drawArc (g, geo, geo.start, zeroAngle, ThemeColours::ink);
    drawArc (g, geo, zeroAngle, geo.end, ThemeColours::red);

    g.setOpacity (1.0f); // images take the current colour's opacity
    g.drawImage (dialImage, juce::Rectangle<float> (0.0f, 0.0f, (float) (int) w, (float) (int) h));

    drawNeedle (g, geo);
}

void VUMeterComponent::drawArc (juce::Graphics& g, const Geometry& geo, float from, float to, juce::Colour colour) const
{
    juce::Path arc;
    arc.addCentredArc (geo.cx, geo.pivotY, geo.radius, geo.radius, 0.0f, from, to, true);
    g.setColour (colour);
    // Butt ends stop exactly at their angles, so the two arcs meet at 0 without one running into
    // the other.
    g.strokePath (arc, juce::PathStrokeType (scaleSizesFor (geo.radius).arcThick, juce::PathStrokeType::mitered,
                                             juce::PathStrokeType::butt));
}

void VUMeterComponent::drawScale (juce::Graphics& g, const Geometry& geo) const
{
    const float r = geo.radius;
    const auto sizes = scaleSizesFor (r);

    auto mark = [&] (float v, float length, float thickness)
    {
        // Marks start on the arc and run inward, so marks of different lengths share their outer
        // ends.
        const float a = geo.angleForValue (v);
        const auto outer = geo.pointAt (r, a);
        const auto inner = geo.pointAt (r - length, a);
        g.drawLine (outer.x, outer.y, inner.x, inner.y, thickness);
    };

    // Labels are placed majors first; a label that would print over one already placed is left out (its
    // mark stays), so the crowded +1 .. +3 end of a small dial shows what fits.
    std::vector<juce::Rectangle<float>> placed;

    auto label = [&] (float v, float labelRadius, const juce::String& text)
    {
        const auto p = geo.pointAt (labelRadius, geo.angleForValue (v));
        // Measured in the font set at the time of the call, so the label font has to be set before
        // the first label.
        const auto width = g.getCurrentFont().getStringWidthFloat (text) + 2.0f;
        const auto dial = g.getClipBounds().toFloat();

        // centred on its mark, moved inside the dial when the mark is near its edge (a "-30" keeps its minus)
        const juce::Rectangle<float> box (juce::jlimit (dial.getX() + 1.0f,
                                                        juce::jmax (dial.getX() + 1.0f, dial.getRight() - width - 1.0f),
                                                        p.x - width / 2.0f),
                                          p.y - 6.0f, width, 12.0f);

        for (const auto& other : placed)
            if (other.intersects (box))
                return;

        placed.push_back (box);
        g.drawText (text, box.withSizeKeepingCentre (width, 16.0f), juce::Justification::centred, false);
    };

    // 1. Minor marks, every dB
    for (int v = -30; v <= 3; ++v)
    {
        // The faint marks come first, so the longer ones drawn later at the same values cover
        // them.
        g.setColour ((v > 0 ? ThemeColours::red : ThemeColours::ink).withAlpha ((juce::uint8) 64));
        mark ((float) v, sizes.minorLen, sizes.minorThick);
    }

    // 2. Medium marks
    g.setColour (ThemeColours::ink.withAlpha ((juce::uint8) 115));

    for (int v : { -25, -15, -9 })
        mark ((float) v, sizes.mediumLen, sizes.mediumThick);

    g.setFont (juce::Font (sizes.labelFontH, juce::Font::bold));

    // 3. Major marks and their labels
    g.setColour (ThemeColours::ink);

    for (int v : { -30, -20, -10, 0 })
    {
        // The mark at 0 is a tenth longer and its label moves inward with it: at r = 100 it is 22
        // long with the label at radius 71.
        const float length = v == 0 ? sizes.majorLen * 1.1f : sizes.majorLen;
        mark ((float) v, length, sizes.majorThick);
        label ((float) v, r - length - sizes.labelGap, juce::String (v));
    }

    // 4. Labelled marks, their labels where there is room
    for (int v : { -5, -3, -1, 3, 1, 2 })
    {
        g.setColour (v > 0 ? ThemeColours::red : ThemeColours::ink);
        mark ((float) v, sizes.labelledLen, sizes.labelledThick);
        // +3 precedes +1 and +2 in the list, so the end of the scale gets its label first when
        // room is short.
        label ((float) v, r - sizes.labelledLen - sizes.labelGap, (v > 0 ? "+" : "") + juce::String (v));
    }
}

bool VUMeterComponent::isTrailAtRest() const noexcept
{
    // As drawNeedle finds the trail it draws.
    const int count = trailFilled ? 12 : (trailWriteIndex > 2 ? trailWriteIndex : 0);
    if (count == 0)
        return true;

    float minA = trailAngles[0], maxA = trailAngles[0];
    for (int k = 1; k < count; ++k)
    {
        minA = juce::jmin (minA, trailAngles[k]);
        maxA = juce::jmax (maxA, trailAngles[k]);
    }
    // The same limit as in drawNeedle, so the trail is at rest exactly when its recorded angles
    // are too close together to be drawn.
    return maxA - minA <= 0.003f;
}

void VUMeterComponent::drawNeedle (juce::Graphics& g, const Geometry& geo)
{
    const float p = sanitiseNeedle (needle);
    const float a = geo.angleForPosition (p);
    const float rn = 0.9f * geo.radius;

    // One angle is recorded per paint and not per unit of time. After the needle stops, up to
    // twelve more paints are needed before the old angles are overwritten and the trail is gone.
    trailAngles[trailWriteIndex] = a;
    trailWriteIndex = (trailWriteIndex + 1) % 12;

    if (trailWriteIndex == 0)
        trailFilled = true;

    int count = 0;

    // Until the ring is full only the entries before the write index hold angles, and fewer than
    // three make no trail.
    if (trailFilled)
        count = 12;
    else if (trailWriteIndex > 2)
        count = trailWriteIndex;

    if (count > 0)
    {
        float minA = a, maxA = a;

        for (int k = 0; k < count; ++k)
        {
            minA = juce::jmin (minA, trailAngles[k]);
            maxA = juce::jmax (maxA, trailAngles[k]);
        }

        if (maxA - minA > 0.003f)
        {
            const float rIn = 0.68f * rn, rOut = 1.02f * rn;
            float from = maxA, to = minA;

            // from becomes the extreme nearer to the needle and to the far one, whichever way the
            // needle moves.
            if (std::abs (a - maxA) > std::abs (a - minA))
            {
                from = minA;
                to = maxA;
            }

            // Leaves the first 15 % next to the needle free. With angles from 0.2 to 0.6 and the
            // needle at 0.6, the trail runs from 0.54 back to 0.2.
            const float tailStart = from + (to - from) * 0.15f;
            const float sweep = to - tailStart;

            if (std::abs (sweep) > 0.002f)
            {
                const juce::PathStrokeType stroke (6.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

                for (int k = 0; k < 14; ++k)
                {
                    const float a0 = tailStart + sweep * (float) k / 14.0f;
                    const float a1 = tailStart + sweep * (float) (k + 1) / 14.0f;
                    // Taken at the middle of each of the 14 slices and squared below, so the fade
                    // falls from 0.93 beside the needle to almost 0 at the tail.
                    const float f = 1.0f - (float) (2 * k + 1) / 28.0f;
                    const float fade = f * f;
                    // Turns the slice's middle angle back into a dial value, so the colour belongs
                    // to the place on the scale and not to the needle's present level. Halfway
                    // through the sweep this is -13.5, which is amber.
                    const float vMid = ((a0 + a1) / 2.0f - geo.start) * 33.0f / (geo.end - geo.start) - 30.0f;
                    const auto colour = trailColourForValue (vMid);

                    juce::Path sector;
                    sector.addCentredArc (geo.cx, geo.pivotY, rOut, rOut, 0.0f, a0, a1, true);
                    const auto innerEnd = geo.pointAt (rIn, a1);
                    sector.lineTo (innerEnd);
                    // Runs backwards from a1 to a0 and continues the open outline, so that closing
                    // it yields a ring segment.
                    sector.addCentredArc (geo.cx, geo.pivotY, rIn, rIn, 0.0f, a1, a0, false);
                    sector.closeSubPath();

                    g.setColour (colour.withAlpha (fade * 0.12f));
                    g.strokePath (sector, stroke);
                    g.setColour (colour.withAlpha (fade * 0.55f));
                    g.fillPath (sector);
                }
            }
        }
    }

    juce::Graphics::ScopedSaveState state (g);
    // The needle is drawn upright and turned about the pivot; the saved state takes the rotation
    // back afterwards.
    g.addTransform (juce::AffineTransform::rotation (a, geo.cx, geo.pivotY));
    juce::Path line;
    line.startNewSubPath (geo.cx, geo.pivotY);
    line.lineTo (geo.cx, geo.pivotY - rn);
    g.setColour (needleColour);
    g.strokePath (line, juce::PathStrokeType (3.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
