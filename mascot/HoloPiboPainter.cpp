/*
 * Paints one frame of the mascot back to front, so that later calls cover earlier ones where they
 * overlap. Positions and sizes come from the frame given to paint; the skin, the flags for drag,
 * panel and burst, and the particles are read from the state. The constructor keeps references to
 * the state and both pictures, so these must outlive the painter. The free functions are the
 * stroke, glow and colour helpers shared with the other painter files.
 */
#include "mascot/HoloPiboPainter.h"

#include "mascot/HoloPiboPaintKit.h"
#include "style/ColourContrast.h"
#include "style/ThemeColours.h"

#include <cmath>

// The painter's frame: what is painted in which order, the nose burst on top, and the drawing pieces its
// files share. The head and face, the screens, the vial and the result card are drawn in files of their own.

namespace holo_pibo_paint
{
void strokeStack (juce::Graphics& g, const juce::Path& path, juce::Colour c,
                  std::initializer_list<std::pair<float, float>> layers)
{
    for (auto& [alpha, width] : layers)
    {
        g.setColour (c.withAlpha (alpha));
        g.strokePath (path, juce::PathStrokeType (width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}

void glowDisc (juce::Graphics& g, juce::Point<float> centre, float r, juce::Colour c, float a)
{
    if (r <= 0.0f)
        return;
    // In a radial gradient the second point only sets the radius, here r to the right. The rim
    // keeps colour c at alpha 0, so the hue does not shift on the way out.
    g.setGradientFill (
        juce::ColourGradient (c.withAlpha (a), centre, c.withAlpha (0.0f), { centre.x + r, centre.y }, true));
    g.fillEllipse (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r);
}

// Forty steps are the limit, so the loop also ends on a background too dark for darkening to raise
// the contrast.
juce::Colour legibleOn (juce::Colour colour, juce::Colour background)
{
    // Darker in small steps (the skin colour keeps its look on a light card) until it reads.
    for (int i = 0; i < 40 && veldranix::contrastRatio (colour, background) < 3.5f; ++i)
        colour = colour.darker (0.08f);
    return colour;
}

juce::Colour skinColour (int skin)
{
    return skin == HoloPiboState::pibo ? ThemeColours::azure.colour() : ThemeColours::lemon.colour();
}
} // namespace holo_pibo_paint

using holo_pibo_paint::glowDisc;
using holo_pibo_paint::skinColour;
using holo_pibo_paint::strokeStack;

//==============================================================================
HoloPiboPainter::HoloPiboPainter (const HoloPiboState& s, const juce::Image& sprite, const juce::Image& nose,
                                  bool recordingNow, bool chinese)
    : state (s), spriteImage (sprite), noseImage (nose), recording (recordingNow), cardLabelsInChinese (chinese)
{
}

//==============================================================================
void HoloPiboPainter::paint (juce::Graphics& g, const HoloPiboState::Frame& f) const
{
    const float s = f.s, cx = f.cx, cy = f.cy, m = f.m;
    const auto k = skinColour (state.characterSkin);

    // The fade runs over 0.7 * s but the ellipse is 0.65 * s high, so about 3 of the 46 alpha
    // steps remain at its lower edge.
    g.setGradientFill (juce::ColourGradient (k.withAlpha ((juce::uint8) 46), cx, cy + 1.08f * s,
                                             k.withAlpha ((juce::uint8) 0), cx, cy + 1.78f * s, false));
    g.fillEllipse (cx - 0.8f * s, cy + 1.08f * s, 1.6f * s, 0.65f * s);

    g.setColour (juce::Colour (0x18000000u));
    g.fillEllipse (cx - 0.8f * s, cy + 1.15f * s, 1.6f * s, 0.24f * s);

    drawPiboEars (g, cx, cy, s, m);
    drawHead (g, cx, cy, s, m);

    if (f.showFigure)
    {
        drawFacePlate (g, cx, cy, s, m);
        if (recording)
            drawRecordingFigure (g, cx, cy, s, m);
        else
            drawFaceFeatures (g, cx, cy, s, m);
    }
    else
    {
        drawPanelFace (g, cx, cy, s, m);
    }

    if (state.fileDragHover)
    {
        g.setColour (k.withAlpha ((juce::uint8) 64));
        g.drawEllipse (cx - m * s - 4.0f, cy - s - 4.0f, 2.0f * m * s + 8.0f, 2.0f * s + 8.0f, 3.0f);
    }

    if (state.panelState == 3)
    {
        // Four rings, a quarter of a cycle apart, grow from 0.4 * s to 2.9 * s and fade out. With
        // phase 0.5, ring 3 gets x = 1.25 mod 1 = 0.25, so radius 1.025 * s and alpha 0.26.
        for (int i = 0; i < 4; ++i)
        {
            const float x = std::fmod (0.25f * (float) i + state.spinnerPhase, 1.0f);
            const float r = 2.5f * s * x + 0.4f * s;
            g.setColour (k.withAlpha (0.35f * (1.0f - x)));
            g.drawEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r, 2.0f);
        }
    }

    drawVial (g, cx, cy, s);

    if (f.cardShown)
        drawResultCard (g, f.cardArea, cx);

    if (state.noseBurst)
        drawNoseBurst (g);
}

void HoloPiboPainter::drawNoseBurst (juce::Graphics& g) const
{
    const auto kc = skinColour (state.characterSkin);
    const float q = state.noseBurstProgress;
    // Squared falloff: at q = 0.5 a quarter of the light is left, and the glow has radius 35 and
    // alpha 0.175.
    const float e2 = (1.0f - q) * (1.0f - q);
    const auto centre = state.noseArea.getCentre();

    glowDisc (g, centre, 15.0f + 40.0f * q, kc, 0.7f * e2);

    for (auto& p : state.noseParticles)
    {
        const float l = e2 * p.alpha;
        if (l < 0.01f)
            continue;

        // Bolts reach full length at a third of the burst and only fade after that.
        const float growth = std::min (3.0f * q, 1.0f);
        const float tx = p.startX + (p.x - p.startX) * growth, ty = p.startY + (p.y - p.startY) * growth;
        // The two bends lie on opposite sides of the straight line: p1 is off by drift, p2 by 0.5
        // - 0.6 = -0.1 of it, since it inherits half of p1's shift.
        const juce::Point<float> p1 ((p.startX + tx) / 2.0f + p.drift, (p.startY + ty) / 2.0f);
        const juce::Point<float> p2 ((p1.x + tx) / 2.0f - 0.6f * p.drift, (p1.y + ty) / 2.0f);

        juce::Path bolt;
        bolt.startNewSubPath (p.startX, p.startY);
        bolt.lineTo (p1);
        bolt.lineTo (p2);
        bolt.lineTo (tx, ty);
        strokeStack (g, bolt, kc, { { 0.08f * l, 6.0f }, { 0.3f * l, 3.0f } });
        strokeStack (g, bolt, juce::Colours::white, { { 0.9f * l, 1.2f } });
    }
}
