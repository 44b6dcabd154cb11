/*
 * Draws the skill badges and the emblem as vector art and keeps the rendered images in the image
 * cache. A request looks its key up first; on a miss it draws into a new transparent image, stores
 * that and returns it. The glyphs are laid out in a unit square from 0 to 1, which drawIcon() maps
 * to the target with one transform, passing the square's side along as unit. Stroke widths are
 * applied after that transform, so they have to be multiplied by unit to grow with the icon.
 */
#include "app/SkillArt.h"

#include "app/state/SkillInfo.h"
#include "style/ThemeColours.h"

#include <cmath>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

// Picks the glyph colour that stands out from the badge: a mid grey has a perceived brightness of
// about 0.5 and gets white, a white badge has 1.0 and gets ink.
juce::Colour glyphColourOn (juce::Colour badge)
{
    return badge.getPerceivedBrightness() > 0.62f ? ThemeColours::ink.colour() : juce::Colours::white;
}

/** Fills a path in the glyph colour with an ink rim, in unit coordinates scaled by t. */
void fillGlyph (juce::Graphics& g, const juce::Path& unitPath, const juce::AffineTransform& t, juce::Colour glyph,
                float unit)
{
    auto p = unitPath;
    p.applyTransform (t);
    g.setColour (glyph);
    g.fillPath (p);
    g.setColour (ThemeColours::ink.withAlpha ((juce::uint8) 200));
    // The rim is centred on the outline, so half of it lies outside the shape: at 512 px it is
    // about 6 px wide, 3 on each side.
    g.strokePath (p, juce::PathStrokeType (0.012f * unit, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void strokeGlyph (juce::Graphics& g, const juce::Path& unitPath, const juce::AffineTransform& t, juce::Colour glyph,
                  float width, float unit)
{
    auto p = unitPath;
    p.applyTransform (t);
    g.setColour (ThemeColours::ink.withAlpha ((juce::uint8) 200));
    g.strokePath (
        p, juce::PathStrokeType ((width + 0.024f) * unit, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (glyph);
    g.strokePath (p, juce::PathStrokeType (width * unit, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// Walks once round the centre in 32 steps, four to a tooth, starting at the top. Steps 1 and 2 of
// each four lie on the outer radius and steps 0 and 3 on the inner one, so straight lines between
// them form the teeth and the gaps.
juce::Path gearPath()
{
    juce::Path gear;
    const int teeth = 8;
    const float outer = 0.30f, inner = 0.23f;
    for (int i = 0; i < teeth * 4; ++i)
    {
        const auto a = (float) i / (float) (teeth * 4) * 2.0f * pi - pi / 2.0f;
        const auto r = ((i % 4) == 1 || (i % 4) == 2) ? outer : inner;
        const juce::Point<float> pt { 0.5f + r * std::cos (a), 0.5f + r * std::sin (a) };
        if (i == 0)
            gear.startNewSubPath (pt);
        else
            gear.lineTo (pt);
    }
    gear.closeSubPath();
    gear.addEllipse (0.5f - 0.09f, 0.5f - 0.09f, 0.18f, 0.18f);
    // Even-odd filling makes the ellipse a hole whichever way its outline runs.
    gear.setUsingNonZeroWinding (false);
    return gear;
}

/** A ring around a dot. */
void drawRecordGlyph (juce::Graphics& g, const juce::AffineTransform& t, juce::Colour glyph, float unit)
{
    juce::Path ring;
    ring.addEllipse (0.24f, 0.24f, 0.52f, 0.52f);
    strokeGlyph (g, ring, t, glyph, 0.045f, unit);
    juce::Path dot;
    // The dot's radius of 0.155 stays well inside the ring, whose centre line has radius 0.26, so
    // the badge shows between them even with both rims.
    dot.addEllipse (0.345f, 0.345f, 0.31f, 0.31f);
    fillGlyph (g, dot, t, glyph, unit);
}

/** An open box with an arrow dropping into it. */
void drawStowGlyph (juce::Graphics& g, const juce::AffineTransform& t, juce::Colour glyph, float unit)
{
    juce::Path box;
    box.startNewSubPath (0.25f, 0.50f);
    box.lineTo (0.25f, 0.74f);
    box.lineTo (0.75f, 0.74f);
    box.lineTo (0.75f, 0.50f);
    strokeGlyph (g, box, t, glyph, 0.05f, unit);
    juce::Path lid;
    // Two separate pieces leave the opening from 0.36 to 0.64 through which the arrow falls.
    lid.startNewSubPath (0.20f, 0.50f);
    lid.lineTo (0.36f, 0.50f);
    lid.startNewSubPath (0.64f, 0.50f);
    lid.lineTo (0.80f, 0.50f);
    strokeGlyph (g, lid, t, glyph, 0.05f, unit);
    juce::Path arrow;
    arrow.startNewSubPath (0.5f, 0.22f);
    arrow.lineTo (0.5f, 0.58f);
    strokeGlyph (g, arrow, t, glyph, 0.055f, unit);
    juce::Path head;
    // Drawn after the shaft to cover its end: the shaft stops at 0.58, inside the head, which
    // reaches from 0.52 to 0.66.
    head.addTriangle (0.38f, 0.52f, 0.62f, 0.52f, 0.5f, 0.66f);
    fillGlyph (g, head, t, glyph, unit);
}

/** A circular arrow around two rewind triangles. */
void drawRewindGlyph (juce::Graphics& g, const juce::AffineTransform& t, juce::Colour glyph, float unit)
{
    juce::Path arc;
    // Arc angles run clockwise from the top, in radians: from -63 to 225 degrees, a sweep of 288
    // that leaves a gap of 72 at the upper left.
    arc.addCentredArc (0.5f, 0.5f, 0.29f, 0.29f, 0.0f, -0.35f * pi, 1.25f * pi, true);
    strokeGlyph (g, arc, t, glyph, 0.045f, unit);
    const auto a = -0.35f * pi;
    // With angles counted from the top, x takes the sine and y the negative cosine. The start of
    // the arc comes out at about (0.24, 0.37), and the arrowhead is built around that point; a
    // change of the arc's start angle or radius has to be made here too.
    const juce::Point<float> tip { 0.5f + 0.29f * std::sin (a), 0.5f - 0.29f * std::cos (a) };
    juce::Path head;
    head.addTriangle (tip.x - 0.09f, tip.y - 0.07f, tip.x + 0.06f, tip.y - 0.10f, tip.x + 0.01f, tip.y + 0.07f);
    fillGlyph (g, head, t, glyph, unit);
    juce::Path tri;
    // Both triangles point left, and the tip of the second touches the base of the first at x =
    // 0.50.
    tri.addTriangle (0.50f, 0.38f, 0.50f, 0.62f, 0.34f, 0.50f);
    tri.addTriangle (0.66f, 0.38f, 0.66f, 0.62f, 0.50f, 0.50f);
    fillGlyph (g, tri, t, glyph, unit);
}

/** A film frame with sprocket holes and a waveform leaving it. */
void drawVideoExtractGlyph (juce::Graphics& g, const juce::AffineTransform& t, juce::Colour glyph, juce::Colour badge,
                            float unit)
{
    juce::Path frame;
    frame.addRoundedRectangle (0.22f, 0.28f, 0.56f, 0.44f, 0.05f);
    fillGlyph (g, frame, t, glyph, unit);
    // The holes are painted over the frame in a darker badge colour, not cut out of it, so the
    // frame has to be filled first.
    g.setColour (badge.darker (0.3f));
    for (int i = 0; i < 5; ++i)
    {
        for (float y : { 0.31f, 0.65f })
        {
            juce::Path hole;
            hole.addRoundedRectangle (0.26f + 0.105f * (float) i, y, 0.05f, 0.04f, 0.01f);
            hole.applyTransform (t);
            g.fillPath (hole);
        }
    }
    juce::Path wave;
    for (int i = 0; i <= 40; ++i)
    {
        const auto x = 0.27f + 0.46f * (float) i / 40.0f;
        // The envelope brings the wave down to the middle line at both ends. Its height of at most
        // 0.09 keeps the line's centre between 0.41 and 0.59, clear of the hole rows, which end at
        // 0.35 and begin again at 0.65.
        const auto env = juce::jmax (0.0f, std::sin (pi * (float) i / 40.0f));
        const auto y = 0.5f + 0.09f * env * std::sin ((float) i * 0.95f);
        if (i == 0)
            wave.startNewSubPath (x, y);
        else
            wave.lineTo (x, y);
    }
    wave.applyTransform (t);
    g.setColour (badge.darker (0.5f));
    g.strokePath (wave,
                  juce::PathStrokeType (0.025f * unit, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

/** A flask with liquid and rising bubbles. */
void drawAudioLabGlyph (juce::Graphics& g, const juce::AffineTransform& t, juce::Colour glyph, juce::Colour badge,
                        float unit)
{
    juce::Path flask;
    flask.startNewSubPath (0.43f, 0.20f);
    flask.lineTo (0.57f, 0.20f);
    flask.lineTo (0.57f, 0.40f);
    flask.lineTo (0.76f, 0.72f);
    flask.quadraticTo (0.79f, 0.79f, 0.71f, 0.79f);
    flask.lineTo (0.29f, 0.79f);
    flask.quadraticTo (0.21f, 0.79f, 0.24f, 0.72f);
    flask.lineTo (0.43f, 0.40f);
    flask.closeSubPath();
    fillGlyph (g, flask, t, glyph, unit);

    juce::Path liquid;
    liquid.startNewSubPath (0.34f, 0.58f);
    liquid.quadraticTo (0.50f, 0.54f, 0.66f, 0.58f);
    liquid.lineTo (0.73f, 0.71f);
    liquid.quadraticTo (0.75f, 0.76f, 0.70f, 0.76f);
    liquid.lineTo (0.30f, 0.76f);
    liquid.quadraticTo (0.25f, 0.76f, 0.27f, 0.71f);
    liquid.closeSubPath();
    liquid.applyTransform (t);
    // Filled in the badge's own colour and without a rim, the liquid looks like a window in the
    // flask.
    g.setColour (badge);
    g.fillPath (liquid);

    g.setColour (glyph);
    // Two bubbles lie in the liquid and two above the flask's mouth at 0.20. They are in the glyph
    // colour, which has to be set again after the liquid.
    for (auto b :
         { juce::Rectangle<float> (0.45f, 0.62f, 0.05f, 0.05f), juce::Rectangle<float> (0.55f, 0.67f, 0.035f, 0.035f),
           juce::Rectangle<float> (0.60f, 0.10f, 0.05f, 0.05f), juce::Rectangle<float> (0.66f, 0.18f, 0.03f, 0.03f) })
    {
        juce::Path bubble;
        bubble.addEllipse (b);
        bubble.applyTransform (t);
        g.fillPath (bubble);
    }
}

/** A medical cross with a pulse line running through it. */
void drawAudioDoctorGlyph (juce::Graphics& g, const juce::AffineTransform& t, juce::Colour glyph, juce::Colour badge,
                           float unit)
{
    juce::Path cross;
    cross.addRoundedRectangle (0.41f, 0.22f, 0.18f, 0.56f, 0.04f);
    cross.addRoundedRectangle (0.22f, 0.41f, 0.56f, 0.18f, 0.04f);
    juce::Path merged;
    merged.addPath (cross);
    // Non-zero winding keeps the square where the two bars cross filled; even-odd would leave a
    // hole there. The cross has no rim, because stroking this path would draw both bars' outlines
    // through the middle.
    merged.setUsingNonZeroWinding (true);
    auto filled = merged;
    filled.applyTransform (t);
    g.setColour (glyph);
    g.fillPath (filled);

    juce::Path pulse;
    // The line runs from 0.16 to 0.84, past the arms of the cross at 0.22 and 0.78, so its ends
    // lie on the badge.
    pulse.startNewSubPath (0.16f, 0.52f);
    pulse.lineTo (0.36f, 0.52f);
    pulse.lineTo (0.42f, 0.40f);
    pulse.lineTo (0.50f, 0.66f);
    pulse.lineTo (0.57f, 0.33f);
    pulse.lineTo (0.63f, 0.52f);
    pulse.lineTo (0.84f, 0.52f);
    pulse.applyTransform (t);
    g.setColour (badge.darker (0.35f));
    g.strokePath (pulse,
                  juce::PathStrokeType (0.035f * unit, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
}

// Draws the one glyph that belongs to the skill. The badge colour goes only to the glyphs that
// paint details over their own shape. There is no default case: a value without a case leaves the
// badge bare, and a new skill needs its case here.
void drawGlyph (juce::Graphics& g, SkillID skill, const juce::AffineTransform& t, juce::Colour glyph,
                juce::Colour badge, float unit)
{
    switch (skill)
    {
        case SkillID::settings:
            fillGlyph (g, gearPath(), t, glyph, unit);
            break;

        case SkillID::record:
            drawRecordGlyph (g, t, glyph, unit);
            break;

        case SkillID::stow:
            drawStowGlyph (g, t, glyph, unit);
            break;

        case SkillID::rewind:
            drawRewindGlyph (g, t, glyph, unit);
            break;

        case SkillID::videoExtract:
            drawVideoExtractGlyph (g, t, glyph, badge, unit);
            break;

        case SkillID::audioLab:
            drawAudioLabGlyph (g, t, glyph, badge, unit);
            break;

        case SkillID::audioDoctor:
            drawAudioDoctorGlyph (g, t, glyph, badge, unit);
            break;
    }
}
} // namespace

int SkillArt::iconSize (SkillID skill) noexcept
{
    return (skill == SkillID::audioLab || skill == SkillID::audioDoctor) ? 1024 : 512;
}

void SkillArt::drawIcon (juce::Graphics& g, juce::Rectangle<float> area, SkillID skill)
{
    const auto unit = juce::jmin (area.getWidth(), area.getHeight());
    const auto square = area.withSizeKeepingCentre (unit, unit);
    // The scale comes first and the offset second. In an area of 200 x 100 at the origin, unit is
    // 100 and the square starts at x = 50, so the point (0.5, 0.5) goes to (50, 50) and then to
    // (100, 50). The other order would scale the offset as well.
    const auto t = juce::AffineTransform::scale (unit).translated (square.getX(), square.getY());
    const auto colour = skillInfo (skill).colour;

    // Soft shadow, badge with a top light, ink rim and an inner highlight ring.
    const auto badge = square.reduced (unit * 0.06f);
    g.setColour (juce::Colours::black.withAlpha (0.18f));
    g.fillEllipse (badge.translated (unit * 0.015f, unit * 0.03f));
    g.setGradientFill (juce::ColourGradient (colour.brighter (0.35f), badge.getCentreX(), badge.getY(),
                                             colour.darker (0.25f), badge.getCentreX(), badge.getBottom(), false));
    g.fillEllipse (badge);
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    g.drawEllipse (badge.reduced (unit * 0.05f), unit * 0.012f);
    g.setColour (ThemeColours::ink);
    // The line is 0.03 wide and its centre is moved in by half of that, so its outer edge meets
    // the badge's edge.
    g.drawEllipse (badge.reduced (unit * 0.015f), unit * 0.03f);

    drawGlyph (g, skill, t, glyphColourOn (colour), colour, unit);
}

void SkillArt::drawEmblem (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto unit = juce::jmin (area.getWidth(), area.getHeight());
    const auto sq = area.withSizeKeepingCentre (unit, unit);
    const auto c = sq.getCentre();
    // Gives the square around a circle of radius r about the centre, with r as a fraction of the
    // emblem's side.
    const auto at = [&] (float r)
    { return juce::Rectangle<float> (c.x - r * unit, c.y - r * unit, 2 * r * unit, 2 * r * unit); };

    // Outer plate with a paper face and a fine ink rim.
    g.setColour (juce::Colours::black.withAlpha (0.12f));
    g.fillEllipse (at (0.47f).translated (unit * 0.006f, unit * 0.012f));
    g.setColour (ThemeColours::paper);
    g.fillEllipse (at (0.47f));
    g.setColour (ThemeColours::ink);
    g.drawEllipse (at (0.465f), unit * 0.01f);

    // The seven skill colours as a segmented ring, Settings at the top.
    for (int i = 0; i < numSkills; ++i)
    {
        const auto span = 2.0f * pi / (float) numSkills;
        // Each segment gives up 0.035 radians at both ends, so neighbours are 0.07 apart, about 4
        // degrees. The first starts just right of the top and the others follow clockwise.
        const auto start = (float) i * span + 0.035f;
        const auto end = (float) (i + 1) * span - 0.035f;
        juce::Path seg;
        seg.addCentredArc (c.x, c.y, 0.40f * unit, 0.40f * unit, 0.0f, start, end, true);
        g.setColour (ThemeColours::ink);
        // The butt ends keep the gaps open: rounded ends would add half the stroke's width at each
        // end, which is more than the 0.035 radians left free there.
        g.strokePath (seg,
                      juce::PathStrokeType (0.075f * unit, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
        g.setColour (skillInfo (i).colour);
        g.strokePath (seg,
                      juce::PathStrokeType (0.055f * unit, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    }

    // Tick marks like a meter scale inside the ring.
    g.setColour (ThemeColours::ink.withAlpha ((juce::uint8) 150));
    // With seven skills, 56 ticks are eight to a segment, so the longer and thicker ones, every
    // eighth, line up with the gaps in the ring: tick 8 is at 8/56 = 1/7 of the circle. A
    // different number of skills needs a different number of ticks.
    for (int i = 0; i < 56; ++i)
    {
        const auto a = (float) i / 56.0f * 2.0f * pi;
        const auto r0 = (i % 8 == 0 ? 0.30f : 0.325f) * unit, r1 = 0.345f * unit;
        g.drawLine (c.x + r0 * std::sin (a), c.y - r0 * std::cos (a), c.x + r1 * std::sin (a), c.y - r1 * std::cos (a),
                    unit * (i % 8 == 0 ? 0.008f : 0.004f));
    }

    // Dark core with a stereo waveform in the accent colours.
    g.setGradientFill (juce::ColourGradient (ThemeColours::slate, c.x, c.y - 0.27f * unit, ThemeColours::night, c.x,
                                             c.y + 0.27f * unit, false));
    g.fillEllipse (at (0.27f));
    g.setColour (ThemeColours::ink);
    g.drawEllipse (at (0.27f), unit * 0.012f);

    for (int channel = 0; channel < 2; ++channel)
    {
        juce::Path wave;
        for (int i = 0; i <= 120; ++i)
        {
            const auto u = (float) i / 120.0f;
            const auto x = c.x + (u - 0.5f) * 0.40f * unit;
            // Rounding can make the sine at u = 1 slightly negative, and a negative base with the
            // exponent 1.5 gives NaN, which would spoil the path. The clamp to 0 prevents that.
            const auto env = std::pow (juce::jmax (0.0f, std::sin (pi * u)), 1.5f);
            const auto phase = (float) channel * 0.9f;
            // The two weights add up to 1, so the wave stays within 0.11 of the middle. With its
            // half width of 0.20 it fits in the core's radius of 0.27. The second channel is
            // shifted in phase so that the two lines can be told apart.
            const auto y =
                c.y
                + 0.11f * unit * env
                      * (0.8f * std::sin (u * 6.0f * pi + phase) + 0.2f * std::sin (u * 15.0f * pi + 2.0f * phase));
            if (i == 0)
                wave.startNewSubPath (x, y);
            else
                wave.lineTo (x, y);
        }
        g.setColour ((channel == 0 ? ThemeColours::green : ThemeColours::hotPink).withAlpha ((juce::uint8) 60));
        // A wide translucent stroke under the thin solid one makes a glow: about 61 and 18 px at
        // 2048 px.
        g.strokePath (wave,
                      juce::PathStrokeType (0.03f * unit, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (channel == 0 ? ThemeColours::green : ThemeColours::hotPink);
        g.strokePath (
            wave, juce::PathStrokeType (0.009f * unit, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // A small lemon star at the top of the core.
    juce::Path star;
    // The star's top point is 0.19 + 0.042 = 0.232 above the centre, still inside the core.
    star.addStar ({ c.x, c.y - 0.19f * unit }, 5, 0.018f * unit, 0.042f * unit);
    g.setColour (ThemeColours::lemon);
    g.fillPath (star);
    g.setColour (ThemeColours::ink);
    g.strokePath (star, juce::PathStrokeType (0.005f * unit));
}

// The id is checked before the cast, so an unknown number gives an invalid image and callers have
// to test for it.
juce::Image SkillArt::icon (int skill)
{
    if (! isKnownSkill (skill))
        return {};
    return icon (static_cast<SkillID> (skill));
}

juce::Image SkillArt::icon (SkillID skill)
{
    // The base ends in a zero byte, so the ids 0 to 6 give neighbouring keys that cannot meet each
    // other or the emblem's key.
    const auto hash = (juce::int64) 0x56454c4449434f00LL + (juce::int64) skill;
    auto image = juce::ImageCache::getFromHashCode (hash);
    // Copies of an image share their pixels: drawing into the returned image would change the
    // cached icon for everyone.
    if (image.isValid())
        return image;

    const auto size = iconSize (skill);
    image = juce::Image (juce::Image::ARGB, size, size, true);
    {
        // The inner scope ends the Graphics object, and with it the drawing, before the image is
        // cached and returned.
        juce::Graphics g (image);
        drawIcon (g, { 0.0f, 0.0f, (float) size, (float) size }, skill);
    }
    juce::ImageCache::addImageToCache (image, hash);
    return image;
}

juce::Image SkillArt::emblem()
{
    // This key has to differ from every icon's key, as all of them share one cache.
    const auto hash = (juce::int64) 0x56454c44454d4200LL;
    auto image = juce::ImageCache::getFromHashCode (hash);
    if (image.isValid())
        return image;

    // At four bytes a pixel this takes 16 MiB, against 1 MiB for an icon of 512 px.
    image = juce::Image (juce::Image::ARGB, 2048, 2048, true);
    {
        juce::Graphics g (image);
        drawEmblem (g, { 0.0f, 0.0f, 2048.0f, 2048.0f });
    }
    juce::ImageCache::addImageToCache (image, hash);
    return image;
}
