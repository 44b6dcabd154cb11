/*
 * Draws the vial in one of two states, chosen by state.burstActive. drawVial works out the vial's
 * frame from the given centre and the unit u, then either hands it to drawWholeVial or draws the
 * broken lower part itself and leaves the flying pieces to drawVialPieces. The methods are const
 * and take angles, liquid level, burst progress and particles from state as they find them. The
 * vial's outline scales with u, while stroke widths and the liquid's inset are fixed.
 */
#include "mascot/HoloPiboPainter.h"

#include "mascot/HoloPiboPaintKit.h"
#include "style/ThemeColours.h"

// The vial beside the head: whole, tilted and swaying with its liquid, or burst into shards and sparks.

namespace
{
const juce::Colour alarmRed (0xFFFF0055u);
} // namespace

using holo_pibo_paint::glowDisc;
using holo_pibo_paint::skinColour;

//==============================================================================
void HoloPiboPainter::drawVial (juce::Graphics& g, float cx, float cy, float u) const
{
    const auto kc = skinColour (state.characterSkin);
    const float vx = cx + 1.7f * u, vy = cy - 0.1f * u;
    const float e = 0.28f * u, hv = 1.1f * u;
    const float yt = vy - hv / 2.0f, yb = vy + hv / 2.0f;
    const float ys = yt + 0.07f * u;
    const float xl = vx - e / 2.0f, xr = vx + e / 2.0f;
    // The straight sides end here and the bottom curve begins. The curve's control points lie on
    // yb, but such a cubic goes only three quarters of the way to them: with u = 100, yc is 18.2
    // above yb and the glass bottoms out 4.55 above yb.
    const float yc = yb - 0.65f * e;

    // Filled by position, and drawWholeVial unpacks it by position too, so the order of the fields
    // has to agree in both places.
    const VialShape shape { vx, vy, e, hv, yt, yb, ys, xl, xr, yc };
    if (! state.burstActive)
    {
        drawWholeVial (g, shape, u);
        return;
    }

    const float p = state.burstProgress;
    const float fade = juce::jlimit (0.0f, 1.0f, 1.0f - 0.3f * p);
    const float yk = ys + 0.55f * (yb - ys);

    juce::Path broken;
    broken.startNewSubPath (xl, yc);
    broken.cubicTo (xl, yb, xr, yb, xr, yc);
    broken.lineTo (xr, yk + 0.05f * hv);
    broken.lineTo (vx + 0.15f * e, yk + 0.15f * hv);
    broken.lineTo (vx + 0.05f * e, yk - 0.02f * hv);
    broken.lineTo (vx - 0.1f * e, yk + 0.12f * hv);
    broken.lineTo (xl, yk + 0.08f * hv);
    broken.closeSubPath();
    g.setColour (juce::Colours::white.withAlpha (0.3f * fade));
    g.fillPath (broken);
    g.setColour (ThemeColours::silver.withAlpha (0.7f * fade));
    g.strokePath (broken, juce::PathStrokeType (1.5f));
    g.setColour (alarmRed.withAlpha (0.4f * fade));
    g.strokePath (broken, juce::PathStrokeType (3.0f));

    g.setColour (ThemeColours::silver.withAlpha (0.5f * fade));
    g.fillRoundedRectangle (vx - 0.65f * e, yt, 1.3f * e, 0.07f * u, 2.0f);

    drawVialPieces (g, vx, vy, u, p, kc);
}

void HoloPiboPainter::drawWholeVial (juce::Graphics& g, const VialShape& shape, float u) const
{
    const auto [vx, vy, e, hv, yt, yb, ys, xl, xr, yc] = shape;
    // Turns about the foot of the vial, so the top swings while the bottom stays put. Glass,
    // liquid and cap all take this same transform; a part left out would come away from the others
    // as the vial tilts.
    const auto tf = juce::AffineTransform::rotation (state.tiltAngle + state.swayAngle, vx, yb);

    juce::Path body;
    body.startNewSubPath (xl, ys);
    body.lineTo (xl, yc);
    body.cubicTo (xl, yb, xr, yb, xr, yc);
    body.lineTo (xr, ys);
    body.closeSubPath();
    body.applyTransform (tf);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 56));
    g.fillPath (body);
    g.setColour (ThemeColours::silver.withAlpha ((juce::uint8) 166));
    g.strokePath (body, juce::PathStrokeType (1.3f));

    if (state.overlayLevel > 0.01f)
    {
        const float lh = state.overlayLevel * 0.6f * hv;
        const float ys2 = yb - lh;
        // The slosh shrinks with the level. The two ends of the surface move in opposite
        // directions, and so do its two control points, which bends it into an S; at 0 it is flat.
        const float v = state.overlayLevel * state.swayBounce;
        const float xl2 = xl + 1.5f, xr2 = xr - 1.5f;
        juce::Path liquid;
        liquid.startNewSubPath (xl2, ys2 + 0.4f * v);
        liquid.cubicTo (xl2 + 0.3f * e, ys2 - v, xr2 - 0.3f * e, ys2 + v, xr2, ys2 - 0.4f * v);
        liquid.lineTo (xr2, yc);
        liquid.cubicTo (xr2, yb - 1.5f, xl2, yb - 1.5f, xl2, yc);
        liquid.closeSubPath();
        liquid.applyTransform (tf);

        const auto pink = ThemeColours::hotPink.colour();
        g.setGradientFill (juce::ColourGradient (pink.withAlpha ((juce::uint8) 230), vx, ys2,
                                                 pink.darker (0.4f).withAlpha ((juce::uint8) 242), vx, yb, false));
        g.fillPath (liquid);
    }

    juce::Path cap;
    cap.addRoundedRectangle (vx - 0.65f * e, yt, 1.3f * e, 0.07f * u, 2.0f);
    cap.applyTransform (tf);
    g.setColour (ThemeColours::silver);
    g.fillPath (cap);
}

void HoloPiboPainter::drawVialPieces (juce::Graphics& g, float vx, float vy, float u, float p, juce::Colour kc) const
{
    const float debrisAlpha = juce::jlimit (0.0f, 1.0f, 1.0f - 0.8f * p);
    if (debrisAlpha >= 0.01f)
        for (auto& d : state.debris)
        {
            juce::Path shard;
            shard.addTriangle (-0.5f * d.size, -0.3f * d.size, 0.5f * d.size, -0.15f * d.size, 0.0f, 0.5f * d.size);
            // The triangle is built around the origin, so it has to be rotated before it is moved:
            // the other way round it would circle the origin instead of spinning in place.
            shard.applyTransform (juce::AffineTransform::rotation (d.rotation).translated (vx + d.x, vy + d.y));
            g.setColour (juce::Colours::white.withAlpha (0.7f * debrisAlpha));
            g.fillPath (shard);
            g.setColour (kc.withAlpha (0.5f * debrisAlpha));
            g.strokePath (shard, juce::PathStrokeType (1.5f));
            g.setColour (kc.withAlpha (0.15f * debrisAlpha));
            g.strokePath (shard, juce::PathStrokeType (4.0f));
        }

    const float sparkAlpha = juce::jlimit (0.0f, 1.0f, 1.0f - 0.7f * p);
    if (sparkAlpha >= 0.01f)
        for (auto& sp : state.sparks)
        {
            const float r = (1.0f - 0.3f * p) * sp.size;
            const float x = vx + sp.x, y = vy + sp.y;
            g.setColour (alarmRed.withAlpha (0.2f * sparkAlpha));
            g.fillEllipse (x - 1.5f * r, y - 1.5f * r, 3.0f * r, 3.0f * r);
            g.setColour (alarmRed.withAlpha (0.85f * sparkAlpha));
            g.fillEllipse (x - 0.5f * r, y - 0.5f * r, r, r);
            g.setColour (juce::Colours::white.withAlpha (0.4f * sparkAlpha));
            g.fillEllipse (x - 0.15f * r, y - 0.25f * r, 0.3f * r, 0.25f * r);
        }

    // A flash over the first 30 % of the burst: it widens from 0.6 u towards 0.96 u while its
    // strength falls from 0.6 to 0. At p = 0.15 that gives 0.78 u and 0.3.
    if (p < 0.3f)
        glowDisc (g, { vx, vy }, (1.0f + 2.0f * p) * 0.6f * u, alarmRed, (0.3f - p) / 0.3f * 0.6f);
}
