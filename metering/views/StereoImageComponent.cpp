/*
 * Turns the processor's published levels and queued stereo samples into a moving picture. Each
 * timer tick eases four levels, keeps the newest pair of sample blocks and works it into a
 * persistent trail image, and a repaint is asked for only when the levels or the trail changed.
 * Painting reads that state without advancing it, so the speed of the motion depends on the ticks
 * and not on how often the window is drawn. The resize step chooses between a layout with the
 * scope and a compact one without it, and both the trail update and the painting follow that
 * choice. Label and scale pictures are cached and dropped on every effective resize.
 */
#include "metering/views/StereoImageComponent.h"

#include "metering/DisplayPace.h"

#include "style/ThemeColours.h"
#include "metering/VELDRANIXAudioProcessor.h"
#include "metering/views/MouseHeldTickSkip.h"
#include "metering/views/PublishedValue.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// One counter shared by all instances, which each tick hands to skipTickWhileMouseHeld.
unsigned int StereoImageComponent::mouseHeldTicks = 0;

namespace
{
/** The square standing on its corner around (cx, cy): top, right, bottom and left corners r away. */
juce::Path diamondPath (float cx, float cy, float r)
{
    // The corners touch |x| + |y| = r, the same bound to which tracePoint limits its points, so a
    // limited point lies exactly on this outline.
    juce::Path diamond;
    diamond.startNewSubPath (cx, cy - r);
    diamond.lineTo (cx + r, cy);
    diamond.lineTo (cx, cy + r);
    diamond.lineTo (cx - r, cy);
    diamond.closeSubPath();
    return diamond;
}

// Measurements shared by the tubes and the dB scale. Both take them from the same bars rectangle,
// which is what keeps the scale's marks level with the liquid.
struct TubeGeometry
{
    float x0 = 0, y0 = 0, innerW = 0, innerH = 0, labelH = 0, tubeAreaH = 0, bottom = 0;
    bool drawable = false;
};

// Splits the bars area into margins, tubes and a label strip below them. For an area 200 high the
// margin is 10, innerH 180, labelH 16.2 and tubeAreaH 163.8, so the tubes end 173.8 below the
// area's top.
TubeGeometry tubeGeometryFor (juce::Rectangle<int> area)
{
    TubeGeometry t;
    const float x = (float) area.getX(), y = (float) area.getY();
    const float w = (float) area.getWidth(), h = (float) area.getHeight();
    const float mx = juce::jmin (w * 0.05f, 10.0f);
    const float my = juce::jmin (h * 0.05f, 15.0f);
    // An area smaller than its margins gives zero here and not a negative size.
    t.innerW = juce::jmax (w - 2.0f * mx, 0.0f);
    t.innerH = juce::jmax (h - 2.0f * my, 0.0f);
    t.x0 = x + mx;
    t.y0 = y + my;
    t.drawable = t.innerH >= 30.0f;
    t.labelH = juce::jlimit (12.0f, 22.0f, t.innerH * 0.09f);
    t.tubeAreaH = t.innerH - t.labelH;
    t.bottom = t.y0 + t.tubeAreaH;
    return t;
}

/** The radius of the trace in a scope image of pw x ph pixels at scale s: the image less its inset and margin. */
float traceRadius (int pw, int ph, float s)
{
    // Repeats in image pixels the radius that paint() works out in component units, with the fixed
    // limits multiplied by s. The two formulas have to change together, or the trace no longer
    // ends at the drawn outline. A 228 x 200 scope at scale 1 has an inset of 6 and a radius of 94
    // - 18.8 = 75.2 in both.
    const float inset = juce::jmin ((float) ph * 0.03f, 8.0f * s);
    return juce::jmax (juce::jmin ((float) ph - 2.0f * inset, (float) pw - 2.0f * inset) / 2.0f
                           - juce::jmin (((float) ph - 2.0f * inset) * 0.1f, 20.0f * s),
                       5.0f * s);
}

/** Moves the pixel at (x, y) toward ink by amount; pixels outside the image are left alone. */
void tintTrailPixel (const juce::Image::BitmapData& pixels, int x, int y, juce::Colour ink, float amount)
{
    // A trace point can round to a place at the image's border, and its glow reaches one pixel
    // further, so the range is tested for each pixel.
    if (x >= 0 && y >= 0 && x < pixels.width && y < pixels.height)
        pixels.setPixelColour (x, y, pixels.getPixelColour (x, y).interpolatedWith (ink, amount));
}

/** Tints the pixels of the straight line from one trace point to the next (Bresenham, both ends included). */
void tintTrailLine (const juce::Image::BitmapData& pixels, juce::Point<int> from, juce::Point<int> to, juce::Colour ink)
{
    int x = from.x, y = from.y;
    const int x1 = to.x, y1 = to.y;
    const int dx = std::abs (x1 - x), sx = x < x1 ? 1 : -1;
    // dy is kept negative, so err = dx + dy weighs both axes in one number. From (0, 0) to (3, 1)
    // err starts at 2 and the loop visits (0, 0), (1, 0), (2, 1) and (3, 1).
    const int dy = -std::abs (y1 - y), sy = y < y1 ? 1 : -1;
    int err = dx + dy;

    // The step count bounds the work for one segment; a line longer than 2000 pixels is cut off
    // there.
    for (int step = 0; step < 2000; ++step)
    {
        // Both ends are tinted, so a point joining two segments gets the ink twice: 0.55 and then
        // 0.55 of the rest, about 0.80 in all.
        tintTrailPixel (pixels, x, y, ink, 0.55f);

        if (x == x1 && y == y1)
            break;

        // Both tests below use this one value, taken before err changes, which is what allows a
        // diagonal step in a single pass.
        const int e2 = 2 * err;

        if (e2 >= dy)
        {
            err += dy;
            x += sx;
        }
        if (e2 <= dx)
        {
            err += dx;
            y += sy;
        }
    }
}

/** Tints the four neighbours of a trace point lightly, so that the trace reads softer than its line. */
void tintTrailGlow (const juce::Image::BitmapData& pixels, juce::Point<int> point, juce::Colour ink)
{
    tintTrailPixel (pixels, point.x - 1, point.y, ink, 0.18f);
    tintTrailPixel (pixels, point.x + 1, point.y, ink, 0.18f);
    tintTrailPixel (pixels, point.x, point.y - 1, ink, 0.18f);
    tintTrailPixel (pixels, point.x, point.y + 1, ink, 0.18f);
}

/** The outline of one level tube: straight sides from top down to a rounded bottom of corner k. */
juce::Path levelTubePath (float tx, float top, float bottom, float tubeW, float k)
{
    const float tubeR = tubeW / 2.0f;
    juce::Path tube;
    tube.startNewSubPath (tx, top);
    tube.lineTo (tx + tubeW, top);
    tube.lineTo (tx + tubeW, bottom - k);
    // The curve spans tubeR across and k down. When k equals tubeR the two corners meet in the
    // middle and the straight piece between them has no length; a short tube has a smaller k and
    // so a flatter bottom.
    tube.cubicTo (tx + tubeW, bottom - 0.45f * k, tx + tubeW - 0.45f * tubeR, bottom, tx + tubeW - tubeR, bottom);
    tube.lineTo (tx + tubeR, bottom);
    tube.cubicTo (tx + 0.45f * tubeR, bottom, tx, bottom - 0.45f * k, tx, bottom - k);
    tube.closeSubPath();
    return tube;
}

/** The liquid of a tube filled to v (0..1) of its height th above bottom, with its bright surface line, and a
        glow around the tube when it is more than a little full. */
void fillLevelTube (juce::Graphics& g, const juce::Path& tube, float tx, float tubeW, float bottom, float th, float v,
                    juce::Colour colour)
{
    if (v > 0.0f)
    {
        // The clip is confined to this block. The glow further down has to spread outside the tube
        // and would be cut off if the clip were still in force.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (tube);
        const float X = th * v;
        g.setColour (colour.withAlpha ((juce::uint8) 0xB8));
        // The rectangle is one unit too large at the sides and the bottom, so that the clip and
        // not the rectangle shapes the liquid's edge. A v of 0.5 in a tube 163.8 high puts the
        // surface 81.9 above the bottom.
        g.fillRect (tx - 1.0f, bottom - X, tubeW + 2.0f, X + 1.0f);

        // The surface line is 1.5 thick, so a column of 2 or less goes without it.
        if (X > 2.0f)
        {
            g.setColour (colour.brighter (0.45f).withAlpha ((juce::uint8) 0x8F));
            g.fillRect (tx - 1.0f, bottom - X, tubeW + 2.0f, 1.5f);
        }
    }

    if (v > 0.05f)
    {
        // The glow grows with the level up to an alpha of 0.12; at v = 0.5 it is 0.06.
        g.setColour (colour.withAlpha (juce::jmin (v * 0.12f, 0.12f)));
        g.strokePath (tube, juce::PathStrokeType (5.0f));
    }
}

/** The tube's glass (a dark outline under a thin white one) and its ticks at -45, -30 (longer) and -15 dB. */
void drawTubeGlassAndTicks (juce::Graphics& g, const juce::Path& tube, float tx, float tubeW, float bottom, float th)
{
    const float tubeR = tubeW / 2.0f;
    g.setColour (ThemeColours::ink.withAlpha ((juce::uint8) 0x8C));
    g.strokePath (tube, juce::PathStrokeType (1.5f));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x59));
    g.strokePath (tube, juce::PathStrokeType (0.8f));

    for (const float db : { -45.0f, -30.0f, -15.0f })
    {
        // Uses the same mapping as the liquid, so a tick marks the true height of its level: -45
        // dB lies at 0.5 of the tube, -30 dB at 0.707 and -15 dB at 0.866.
        const float y = bottom - StereoImageComponent::positionOfLevel (db) * th;
        const bool major = (db == -30.0f);
        const float length = major ? tubeR : 0.3f * tubeW;
        g.setColour (ThemeColours::ink.withAlpha ((juce::uint8) (major ? 0x8A : 0x5C)));
        g.drawLine (tx + tubeW - length, y, tx + tubeW, y, major ? 1.5f : 1.0f);
    }
}
} // namespace

StereoImageComponent::StereoImageComponent (VELDRANIXAudioProcessor& processorToShow) : processor (processorToShow)
{
    std::memset (leftPoints, 0, sizeof (leftPoints));
    std::memset (rightPoints, 0, sizeof (rightPoints));
    std::memset (poppedLeft, 0, sizeof (poppedLeft));
    std::memset (poppedRight, 0, sizeof (poppedRight));
    // Changing the size runs resized() at once, so the layout exists before the first tick. At 100
    // wide it is the compact one.
    setSize (100, 350);
    // Registration comes last, when the buffers and the layout are ready for timerCallback().
    DisplayPace::getInstance().add (*this);
}

StereoImageComponent::~StereoImageComponent()
{
    // Ends the registration made in the constructor before the pictures that ticks and painting
    // use are let go.
    DisplayPace::getInstance().remove (*this);
    trailImage = {};
    barLabelCache.reset();
    scopeLabelCache.reset();
    scaleCache.reset();
}

float StereoImageComponent::positionOfLevel (float levelDb) noexcept
{
    // The square root gives the quiet end more room than a linear scale: the lowest 15 dB, -60 to
    // -45, fill half of the height. Levels under -60, such as the initial -90, clamp to 0 and
    // those above 0 dB to 1.
    return std::sqrt (juce::jlimit (0.0f, 1.0f, (levelDb + 60.0f) / 60.0f));
}

juce::Point<float> StereoImageComponent::tracePoint (float left, float right, float radius) noexcept
{
    float dx = 0.8f * radius * (right - left);
    float dy = -0.8f * radius * (left + right);
    // The sum of the absolute offsets is the measure in which the diamond is a circle, so one
    // comparison covers all four edges.
    const float distance = std::abs (dx) + std::abs (dy);

    if (distance > radius)
    {
        // Both offsets shrink by the same factor, which keeps the direction. With left 1, right 0
        // and radius 100 the point (-80, -80) has distance 160 and is pulled back to (-50, -50).
        dx *= radius / distance;
        dy *= radius / distance;
    }

    return { dx, dy };
}

void StereoImageComponent::timerCallback()
{
    // A skipped tick does nothing at all: the levels hold still, the trail does not fade and the
    // queues are left for a later tick.
    if (skipTickWhileMouseHeld (mouseHeldTicks))
        return;

    // The order left, right, mid, side is the one in which drawLevelTubes assigns letters and
    // colours.
    const float levels[4] = { readPublished (processor.rmsLeftDb), readPublished (processor.rmsRightDb),
                              readPublished (processor.midRmsDb), readPublished (processor.sideRmsDb) };

    // Each tick closes 35 % of the remaining distance, so a tube at -90 with a published level of
    // -20 moves to -65.5 first.
    for (int i = 0; i < 4; ++i)
        displayLevels[i] += (levels[i] - displayLevels[i]) * 0.35f;

    // Cleared on every tick, so that a tick without a new pair counts as one without points and
    // the old samples are not traced again.
    pointCount = 0;

    // Blocks are taken in pairs only: a left block whose right partner is not queued yet waits for the next tick.
    while (processor.stereoLeftFrames.getNumReady() > 0 && processor.stereoRightFrames.getNumReady() > 0)
    {
        if (! processor.stereoLeftFrames.pop (poppedLeft) || ! processor.stereoRightFrames.pop (poppedRight))
            break;

        // Each pair overwrites the one before, which leaves the newest for the trace. The pop
        // buffers hold 2048 values, of which the first blockSize are kept.
        std::memcpy (leftPoints, poppedLeft, sizeof (leftPoints));
        std::memcpy (rightPoints, poppedRight, sizeof (rightPoints));
        pointCount = blockSize;
    }

    // Called in a statement of its own: inside the condition a change of the levels would
    // short-circuit it, and the trail would miss its fade and its new points.
    const bool trailChanged = updateTrail();
    if (paintedLevels.changed (displayLevels, 4) || trailChanged)
        repaint();
}

void StereoImageComponent::resized()
{
    const int W = getWidth();
    const int H = getHeight();

    if (W < 1 || H < 1)
        return;

    const int scaleW = juce::jmin (W, scaleWidth);
    scaleArea = { 0, 0, scaleW, H };
    const int rest = W - scaleW;

    int gap = juce::jlimit (5, 15, (int) ((float) rest * 0.03f));
    // The same margin and label arithmetic as in tubeGeometryFor, so tubeHeight is the height the
    // tubes will get; a change there belongs here too.
    const float h1 = (float) H - 2.0f * juce::jmin ((float) H * 0.05f, 15.0f);
    const float tubeHeight = h1 - juce::jlimit (12.0f, 22.0f, h1 * 0.09f);
    // The side of the largest square scope that fits once the gap and 40 % of the rest are set
    // aside for the tubes.
    const int candidate = juce::jmin (H, rest - gap - (int) ((float) rest * 0.4f));

    // The scope is shown only if it can be at least as tall as the tubes and the component is at
    // least 250 wide. At 400 x 200 the rest is 365, the gap 10 and the candidate 200 against tubes
    // of 163, so it is shown.
    if (candidate < (int) tubeHeight || rest + scaleWidth < 250)
    {
        barsArea = { scaleW, 0, rest, H };
        scopeArea = {};
        compactLayout = true;
        trailImage = {};
    }
    else
    {
        // At 400 x 200 the bars take 127 of the remaining 365, and the scope gets 228 starting at
        // x = 172.
        const int barsWidth = juce::jmin (juce::jmax (juce::jmin (rest / 2, 120), (int) ((float) rest * 0.35f)), rest);
        barsArea = { scaleWidth, 0, barsWidth, H };
        // Limits the gap to what the bars leave over, so that the scope's width cannot go below
        // zero.
        gap = juce::jmin (gap, rest - barsWidth);
        scopeArea = { scaleWidth + barsWidth + gap, 0, rest - barsWidth - gap, H };

        if (compactLayout)
            trailImage = {};

        compactLayout = false;
    }

    // The cached pictures also depend on values that are not passed as their size, such as the
    // bars rectangle behind the dB scale, so a new layout drops them all.
    barLabelCache.reset();
    scopeLabelCache.reset();
    scaleCache.reset();
}

bool StereoImageComponent::updateTrail()
{
    if (compactLayout || scopeArea.isEmpty() || scopeArea.getWidth() < 2 || scopeArea.getHeight() < 2)
        return false;

    // The trail is kept in physical pixels, so a component 228 wide has an image 456 wide at scale
    // 2.
    const float s = getApproximateScaleFactorForComponent (this);
    const int pw = juce::jmax (1, juce::roundToInt ((float) scopeArea.getWidth() * s));
    const int ph = juce::jmax (1, juce::roundToInt ((float) scopeArea.getHeight() * s));

    // A different size or scale starts a new, black trail; the old picture is not resampled.
    if (trailImage.isNull() || trailImage.getWidth() != pw || trailImage.getHeight() != ph
        || std::abs (s - trailScale) > 0.01f)
    {
        trailImage = juce::Image (juce::Image::ARGB, pw, ph, true, juce::SoftwareImageType());
        trailImage.clear (trailImage.getBounds(), juce::Colours::black);
        trailScale = s;
        ticksWithoutPoints = 0;
    }

    // Each fade takes at least one step off every channel above black, so a trace without new points is black
    // after fadedOutTicks: fading it further changes no pixel, and the picture stands still.
    if (pointCount > 2)
        ticksWithoutPoints = 0;
    else if (++ticksWithoutPoints > fadedOutTicks)
        return false;

    const float rad = traceRadius (pw, ph, s);
    const float centreX = (float) pw / 2.0f;
    const float centreY = (float) ph / 2.0f;

    // the old trace fades a little toward black every tick
    {
        // The graphics context lives only in this block, so its drawing is finished before the
        // pixels are opened directly below.
        juce::Graphics g (trailImage);
        // Black at alpha 15 of 255, which takes about 6 % off the trace per tick.
        g.setColour (juce::Colour (0x0F000000));
        g.fillAll();
    }

    // The fade alone already changed the picture, so a repaint is due even without new points.
    if (pointCount <= 2)
        return true;

    juce::Point<int> points[blockSize / 4 + 1];
    int numPoints = 0;

    // Every fourth sample is enough for the trace: 512 samples give 128 points, and the array's
    // size bounds the loop as well.
    for (int k = 0; k < pointCount && numPoints < (int) (sizeof (points) / sizeof (points[0])); k += 4)
    {
        const auto offset = tracePoint (leftPoints[k], rightPoints[k], rad);
        points[numPoints++] = { juce::roundToInt (centreX + offset.x), juce::roundToInt (centreY + offset.y) };
    }

    const juce::Colour red (ThemeColours::red);
    const juce::Image::BitmapData pixels (trailImage, juce::Image::BitmapData::readWrite);

    for (int i = 1; i < numPoints; ++i)
        tintTrailLine (pixels, points[i - 1], points[i], red);

    // A second pass, so that the glow lies over the finished lines and a later segment does not
    // cover it.
    for (int i = 0; i < numPoints; ++i)
        tintTrailGlow (pixels, points[i], red);
    return true;
}

void StereoImageComponent::paint (juce::Graphics& g)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    drawLevelTubes (g, barsArea);

    if (! compactLayout && scopeArea.getWidth() > 0 && scopeArea.getHeight() > 0)
    {
        const float x = (float) scopeArea.getX(), y = (float) scopeArea.getY();
        const float w = (float) scopeArea.getWidth(), h = (float) scopeArea.getHeight();
        const float m = juce::jmin (h * 0.03f, 8.0f);
        const float iw = juce::jmax (w - 2.0f * m, 0.0f);
        const float ih = juce::jmax (h - 2.0f * m, 0.0f);
        const float cx = x + m + iw / 2.0f;
        const float cy = y + m + ih / 2.0f;
        // The counterpart of traceRadius in component units; see there for why the two must agree.
        const float r = juce::jmax (juce::jmin (iw, ih) / 2.0f - juce::jmin (ih * 0.1f, 20.0f), 5.0f);

        const auto diamond = diamondPath (cx, cy, r);

        // Painted even without a trail image, so the scope is dark before its first tick.
        g.setColour (juce::Colours::black);
        g.fillPath (diamond);

        if (trailImage.isValid())
        {
            juce::Graphics::ScopedSaveState saved (g);
            // The trail is a rectangle with black corners, which the clip keeps off the card
            // around the diamond.
            g.reduceClipRegion (diamond);
            g.setOpacity (1.0f); // an image is composited at the alpha of the current colour
            g.drawImage (trailImage, scopeArea.getX(), scopeArea.getY(), scopeArea.getWidth(), scopeArea.getHeight(), 0,
                         0, trailImage.getWidth(), trailImage.getHeight());
        }

        drawScopeOverlay (g, cx, cy, r);
    }

    drawDbScale (g, scaleArea, barsArea);
}

void StereoImageComponent::drawScopeOverlay (juce::Graphics& g, float cx, float cy, float r)
{
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x8C));
    g.strokePath (diamondPath (cx, cy, r), juce::PathStrokeType (1.5f));

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x4C));
    g.strokePath (diamondPath (cx, cy, r / 2.0f), juce::PathStrokeType (1.0f));

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x66));
    g.drawLine (cx, cy - r, cx, cy + r, 1.0f);
    g.drawLine (cx - r, cy, cx + r, cy, 1.0f);

    // Leaves 32 on each side of the diamond for labels in boxes of 30 by 16.
    const int a = (int) (2.0f * r + 64.0f);

    if (a <= 3)
        return;

    const auto& labels = scopeLabelCache.get (a, a, getApproximateScaleFactorForComponent (this),
                                              [&] (juce::Graphics& lg)
                                              {
        // the labels stand outside the dark diamond, on the card, so they are drawn in ink
        const float q = (float) a / 2.0f;
        lg.setColour (ThemeColours::mutedText);
        lg.setFont (juce::Font (juce::jlimit (10.0f, 12.0f, r * 0.1f), juce::Font::bold));

        auto label = [&] (const char* text, float x, float y, juce::Justification justification)
        { lg.drawFittedText (text, (int) x, (int) y, 30, 16, justification, 1); };

        label ("M", q - 15.0f, q - r - 18.0f, juce::Justification::centredBottom);
        label ("-M", q - 15.0f, q + r + 2.0f, juce::Justification::centredTop);
        label ("L", q - r - 33.0f, q - 8.0f, juce::Justification::centredRight);
        label ("R", q + r + 3.0f, q - 8.0f, juce::Justification::centredLeft);
    });

    g.setOpacity (1.0f);
    g.drawImage (labels, (int) (cx - (float) a / 2.0f), (int) (cy - (float) a / 2.0f), a, a, 0, 0, labels.getWidth(),
                 labels.getHeight());
}

void StereoImageComponent::drawLevelTubes (juce::Graphics& g, juce::Rectangle<int> area)
{
    const auto t = tubeGeometryFor (area);

    if (t.innerH < 30.0f || t.innerW < 40.0f)
        return;

    // With an inner width of 114.3 the gap is 4, a column 25.6 and a tube 16.6 wide, centred in
    // its column.
    const float gap = juce::jlimit (4.0f, 12.0f, t.innerW * 0.03f);
    const float columnW = (t.innerW - 3.0f * gap) / 4.0f;
    const float tubeW = juce::jmin (24.0f, columnW * 0.65f);
    const float tubeR = tubeW / 2.0f;

    const int labelW = (int) t.innerW;
    const int labelCacheH = (int) (t.labelH + 2.0f);

    // The font size follows the inner height, which the cache is not given, so a change of it
    // drops the picture here.
    if (barLabelInnerHeight != (int) t.innerH)
    {
        barLabelInnerHeight = (int) t.innerH;
        barLabelCache.reset();
    }

    const auto& labels = barLabelCache.get (labelW, labelCacheH, getApproximateScaleFactorForComponent (this),
                                            [&] (juce::Graphics& lg)
                                            {
        lg.setColour (ThemeColours::ink);
        lg.setFont (juce::Font (juce::jlimit (10.0f, 12.0f, t.labelH * 0.55f), juce::Font::bold));
        const char* names[4] = { "L", "R", "M", "S" };

        for (int i = 0; i < 4; ++i)
            lg.drawText (names[i], (int) ((float) i * (columnW + gap)), 0, (int) columnW, (int) t.labelH,
                         juce::Justification::centred, false);
    });

    g.setOpacity (1.0f);
    g.drawImage (labels, (int) t.x0, (int) (t.y0 + t.tubeAreaH + 1.0f), labelW, labelCacheH, 0, 0, labels.getWidth(),
                 labels.getHeight());

    const juce::Colour colours[4] = { ThemeColours::red, ThemeColours::red, ThemeColours::yellow,
                                      ThemeColours::emerald };
    const float bottom = t.bottom;
    const float th = t.tubeAreaH;

    for (int i = 0; i < 4; ++i)
    {
        float v = positionOfLevel (displayLevels[i]);

        // Treats the last 0.0015 dB above -60 as empty, so no sliver of liquid remains at the
        // bottom.
        if (v < 0.005f)
            v = 0.0f;

        const float tx = t.x0 + (float) i * (columnW + gap) + (columnW - tubeW) / 2.0f;
        const float k = juce::jmin (th / 2.0f, tubeR);
        const auto tube = levelTubePath (tx, t.y0, bottom, tubeW, k);

        fillLevelTube (g, tube, tx, tubeW, bottom, th, v, colours[i]);
        drawTubeGlassAndTicks (g, tube, tx, tubeW, bottom, th);
    }
}

void StereoImageComponent::drawDbScale (juce::Graphics& g, juce::Rectangle<int> scale, juce::Rectangle<int> bars)
{
    const int cw0 = scale.getWidth();
    const int ch0 = scale.getHeight();

    if (cw0 <= 3 || ch0 <= 19)
        return;

    const auto& image = scaleCache.get (cw0, ch0, getApproximateScaleFactorForComponent (this),
                                        [&] (juce::Graphics& sg)
                                        {
        const auto t = tubeGeometryFor (bars);

        if (! t.drawable)
            return;

        // The picture has its own origin at the scale's top, so the component's offset is taken
        // off before the height is used.
        const float bottom = (t.y0 - (float) scale.getY()) + t.tubeAreaH;
        sg.setColour (juce::Colours::black);
        sg.setFont (juce::Font (9.0f, juce::Font::bold));

        for (const int db : { -6, -12, -18, -24, -30, -40, -50, -60 })
        {
            const float y = bottom - positionOfLevel ((float) db) * t.tubeAreaH;
            sg.drawLine ((float) cw0 - 6.0f, y, (float) cw0, y, 1.5f);
            // The number is centred on its mark and ends where the mark begins, 6 from the right
            // edge.
            sg.drawText (juce::String (db), 0, (int) (y - 6.0f), cw0 - 6, 12, juce::Justification::centredRight, false);
        }
    });

    g.setOpacity (1.0f);
    g.drawImage (image, scale.getX(), scale.getY(), cw0, ch0, 0, 0, image.getWidth(), image.getHeight());
}
