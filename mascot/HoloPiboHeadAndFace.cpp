/*
 * Paints the mascot's head, ears, face plate, eyes and prompt panel face from the values held in
 * state. Sizes are multiples of one scale (s or u), and a second factor (m or k) shrinks widths,
 * so the figure narrows towards its centre line and details drop out below a threshold. Tobik's
 * pictures are drawn from halved copies cached in static lists, so preparePictures must have run
 * with valid pictures before drawHead or the nose can show anything. The face plate is a
 * background, and drawFaceFeatures then picks a single look for the eyes.
 */
#include "mascot/HoloPiboPainter.h"

#include "mascot/FacePath.h"
#include "mascot/HoloPiboPaintKit.h"
#include "style/ThemeColours.h"

#include <cmath>

// The head and the face: Tobik's picture or Pibo's sphere and ears, the face plate, the eyes and reactions
// on it, and the prompt panel's face.

namespace
{
/** The same with alpha bytes. */
void strokeStackBytes (juce::Graphics& g, const juce::Path& path, juce::Colour c,
                       std::initializer_list<std::pair<int, float>> layers)
{
    // Layers are stroked in list order, so callers put the widest and faintest first and the thin,
    // nearly opaque line last, on top of its own glow.
    for (auto& [alpha, width] : layers)
    {
        // The cast selects the overload that takes a byte; a plain int would be ambiguous between
        // that one and the float overload, which expects 0 to 1. Values must stay within 0 to 255
        // or they wrap.
        g.setColour (c.withAlpha ((juce::uint8) alpha));
        g.strokePath (path, juce::PathStrokeType (width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}

/** The grey fur over the upper part of Tobik's face: from the top of the covering rectangle down the sides
        to yf + 0.15 s, then up to a soft dip between the inner points x1 and x2 just under the eye line. */
juce::Path makeFaceMaskPath (float cx, float yf, float s, float left, float right, float x1, float x2)
{
    juce::Path mask;
    mask.startNewSubPath (left, yf - 1.2f * s);
    mask.lineTo (right, yf - 1.2f * s);
    mask.lineTo (right, yf + 0.15f * s);
    // The second and third arguments of each curve are its end point, the first two only a control
    // point that the curve bends towards. With x1 and x2 placed evenly around cx, the middle dip
    // therefore peaks at yf - 0.085 s, not at its control height of yf - 0.22 s.
    mask.quadraticTo ((x2 + right) / 2.0f, yf - 0.1f * s, x2, yf + 0.05f * s);
    mask.quadraticTo (cx, yf - 0.22f * s, x1, yf + 0.05f * s);
    mask.quadraticTo ((x1 + left) / 2.0f, yf - 0.1f * s, left, yf + 0.15f * s);
    mask.closeSubPath();
    return mask;
}

/** Halves an image with a 2 x 2 box filter (premultiplied ARGB), for clean small drawings of big pictures. */
juce::Image halve (const juce::Image& source)
{
    // An odd last row or column is dropped: a width of 5 gives 2, which reads columns 0 to 3. The
    // lower bound of 1 keeps a one pixel side from becoming zero.
    const int w = std::max (1, source.getWidth() / 2), h = std::max (1, source.getHeight() / 2);
    juce::Image out (juce::Image::ARGB, w, h, true);
    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData dst (out, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            int sum[4] = { 0, 0, 0, 0 };
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i)
                {
                    // The source must already be ARGB for this cast to hold, which makeLevels
                    // ensures by converting first. The clamp matters for a side of one pixel,
                    // where the same pixel is read twice.
                    const auto* p = reinterpret_cast<const juce::PixelARGB*> (in.getPixelPointer (
                        std::min (2 * x + i, source.getWidth() - 1), std::min (2 * y + j, source.getHeight() - 1)));
                    // Premultiplied channels can be averaged directly, without weighting by alpha.
                    // One opaque white pixel among three clear ones gives (255 + 2) / 4 = 64 in
                    // all four channels: white at a quarter coverage, with no dark fringe.
                    sum[0] += p->getAlpha();
                    sum[1] += p->getRed();
                    sum[2] += p->getGreen();
                    sum[3] += p->getBlue();
                }
            auto* q = reinterpret_cast<juce::PixelARGB*> (dst.getPixelPointer (x, y));
            q->setARGB ((juce::uint8) ((sum[0] + 2) / 4), (juce::uint8) ((sum[1] + 2) / 4),
                        (juce::uint8) ((sum[2] + 2) / 4), (juce::uint8) ((sum[3] + 2) / 4));
        }

    return out;
}

/** Draws image into the integer rectangle from the smallest halving that is still at least as big, so that a
        2048 px picture shown at 200 px is filtered rather than sampled. */
void drawFiltered (juce::Graphics& g, const std::vector<juce::Image>& levels, int x, int y, int w, int h)
{
    // An empty list means that no valid picture was prepared, and a size of zero arises when a
    // small drawing is truncated to whole pixels. Both draw nothing.
    if (levels.empty() || w <= 0 || h <= 0)
        return;

    // Only widths are compared. For 2048, 1024, 512, 256, 128 and a target of 200, the walk stops
    // at 256 because 128 would have to be enlarged. A target wider than the full picture stays at
    // level 0 and is scaled up.
    size_t level = 0;
    while (level + 1 < levels.size() && levels[level + 1].getWidth() >= w)
        ++level;

    const auto& image = levels[level];
    // drawImage uses the opacity of the current colour, so a translucent colour left from earlier
    // painting would otherwise fade the picture.
    g.setOpacity (1.0f);
    g.drawImage (image, x, y, w, h, 0, 0, image.getWidth(), image.getHeight());
}

// Builds the chain from full size downwards, the order drawFiltered relies on. An invalid image
// gives an empty list. Halving stops once the width is 32 or less, so a 2048 px picture yields
// seven levels, from 2048 to 32.
std::vector<juce::Image> makeLevels (const juce::Image& image)
{
    std::vector<juce::Image> levels;
    if (! image.isValid())
        return levels;
    levels.push_back (image.convertedToFormat (juce::Image::ARGB));
    while (levels.back().getWidth() > 32)
        levels.push_back (halve (levels.back()));
    return levels;
}

// The list lives in a function static, so every painter shares one set of levels and the halving
// is not repeated per instance or per frame.
std::vector<juce::Image>& spriteLevels()
{
    static std::vector<juce::Image> levels;
    return levels;
}

std::vector<juce::Image>& noseLevels()
{
    static std::vector<juce::Image> levels;
    return levels;
}
} // namespace

using holo_pibo_paint::glowDisc;
using holo_pibo_paint::legibleOn;
using holo_pibo_paint::skinColour;
using holo_pibo_paint::strokeStack;

//==============================================================================
void HoloPiboPainter::preparePictures (const juce::Image& sprite, const juce::Image& nose)
{
    // The first valid picture wins: once a list is filled, later calls leave it alone, even with
    // another picture. An invalid picture leaves its list empty, so a later call can still fill
    // it.
    if (spriteLevels().empty())
        spriteLevels() = makeLevels (sprite);
    if (noseLevels().empty())
        noseLevels() = makeLevels (nose);
}

//==============================================================================
void HoloPiboPainter::drawHead (juce::Graphics& g, float cx, float cy, float s, float m) const
{
    if (state.characterSkin == HoloPiboState::tobik)
    {
        // The picture is squeezed in width only and its top sits 1.62 s above cy, which puts its
        // centre 0.38 s below cy. Under a tenth of the full width it is left out.
        if (m >= 0.1f && spriteImage.isValid())
            drawFiltered (g, spriteLevels(), (int) (cx - 2.0f * s * m), (int) (cy - 1.62f * s), (int) (4.0f * s * m),
                          (int) (4.0f * s));
        return;
    }

    // Horizontal measures use gg and vertical ones s, so the sphere becomes a narrow ellipse of
    // constant height as m falls.
    const float gg = s * m;
    juce::ColourGradient body (juce::Colour (0xFFFFFFFFu), cx - 0.35f * gg, cy - 0.4f * s, juce::Colour (0xFFC0C4CEu),
                               cx + 0.55f * gg, cy + 0.6f * s, true);
    body.addColour (0.45, juce::Colour (0xFFF0F1F5u));
    body.addColour (0.8, juce::Colour (0xFFD5D8E0u));
    g.setGradientFill (body);
    g.fillEllipse (cx - gg, cy - s, 2.0f * gg, 2.0f * s);
    g.setColour (juce::Colour (0xFFB8BCC8u));
    g.drawEllipse (cx - gg, cy - s, 2.0f * gg, 2.0f * s, 1.5f);

    // A soft highlight at the upper left and a faint shade at the lower right give the sphere
    // depth; both are dropped once it is half its width or narrower.
    if (m > 0.5f)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 166), cx - 0.3f * gg,
                                                 cy - 0.4f * s, juce::Colours::white.withAlpha ((juce::uint8) 0),
                                                 cx + 0.05f * gg, cy - 0.05f * s, true));
        g.fillEllipse (cx - 0.6f * gg, cy - 0.7f * s, 0.7f * gg, 0.5f * s);

        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 0), cx, cy,
                                                 juce::Colour (0xFFDDE0EAu).withAlpha ((juce::uint8) 89),
                                                 cx + 0.7f * gg, cy + 0.6f * s, true));
        g.fillEllipse (cx + 0.15f * gg, cy + 0.2f * s, 0.7f * gg, 0.55f * s);
    }
}

void HoloPiboPainter::drawPiboEars (juce::Graphics& g, float cx, float cy, float s, float m) const
{
    if (state.characterSkin != HoloPiboState::pibo || m < 0.3f)
        return;

    constexpr float f = 0.95f;
    for (int side = -1; side <= 1; side += 2)
    {
        const float x = cx + (float) side * 0.72f * s * m;
        const float y = cy - s - 0.18f * s + state.slowBob;

        juce::Graphics::ScopedSaveState save (g);
        // The angle is 15 degrees about the ear's own centre, with its sign taken from side, so
        // both ears lean outwards. The saved state ends with each pass, which keeps the first
        // ear's rotation from reaching the second.
        g.addTransform (juce::AffineTransform::rotation ((float) side * 0.2617994f, x, y));

        const float bw = 0.22f * s * m * f, bh = 0.32f * s * f;
        g.setColour (juce::Colour (0xFFE0E5ECu));
        g.fillRoundedRectangle (x - bw / 2.0f, y - bh / 2.0f, bw, bh, 0.45f * bw);
        g.setColour (ThemeColours::silver);
        g.drawRoundedRectangle (x - bw / 2.0f, y - bh / 2.0f, bw, bh, 0.45f * bw, 1.5f);

        const float tw = 0.13f * s * m * f, th = 0.6f * s * f;
        // The tip starts 0.3 bh above the ear's centre, still inside the block whose top is at 0.5
        // bh, so no gap opens between the two.
        const float y0 = y - 0.3f * bh;
        juce::Path tip;
        tip.startNewSubPath (x - tw / 2.0f, y0);
        tip.cubicTo (x - 0.55f * tw, y0 - 0.4f * th, x - 0.2f * tw, y0 - 0.75f * th, x, y0 - th);
        tip.cubicTo (x + 0.2f * tw, y0 - 0.75f * th, x + 0.55f * tw, y0 - 0.4f * th, x + tw / 2.0f, y0);
        tip.closeSubPath();

        const juce::PathStrokeType thick (8.0f * f), medium (4.0f * f), thin (1.2f);
        g.setColour (juce::Colour (0x1A00E5FFu));
        g.strokePath (tip, thick);
        g.setColour (juce::Colour (0x4000E5FFu));
        g.strokePath (tip, medium);
        g.setGradientFill (
            juce::ColourGradient (juce::Colour (0xD900E5FFu), x, y0, juce::Colour (0x4C00E5FFu), x, y0 - th, false));
        g.fillPath (tip);
        g.setColour (juce::Colour (0xB200E5FFu));
        g.strokePath (tip, thin);
    }
}

void HoloPiboPainter::drawFacePlate (juce::Graphics& g, float cx, float cy, float s, float m) const
{
    const auto k = skinColour (state.characterSkin);

    if (state.characterSkin == HoloPiboState::pibo)
    {
        const juce::Rectangle<float> visor (cx - 0.85f * s * m, cy - 0.8f * s, 1.7f * s * m, 1.4f * s);
        g.setColour (ThemeColours::night);
        g.fillEllipse (visor);
        g.setColour (k.withAlpha ((juce::uint8) 20));
        g.drawEllipse (visor, 8.0f);
        g.setColour (k.withAlpha ((juce::uint8) 76));
        g.drawEllipse (visor, 3.5f);
        g.setColour (k.withAlpha ((juce::uint8) 217));
        g.drawEllipse (visor, 1.5f);
        return;
    }

    // The same offset is used for Tobik's eye line in drawFaceFeatures and for his outline in
    // drawPanelFace; the three must change together to keep the face aligned.
    const float yf = cy - 0.06f * s;
    const float left = cx - 0.8094f * s * m, right = cx + 0.8094f * s * m;
    const float a = state.noseToggleAmount;
    const auto outline = makeFacePath (cx, yf, s, m);
    // Deliberately larger than the face on both sides, since the clip to the outline gives the
    // fills their shape.
    const juce::Rectangle<float> cover (left - s, yf - 1.2f * s, right - left + 2.0f * s, 2.4f * s);

    {
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (outline);

        // The pale face and the metal one cross-fade by a. At a = 0.5 the pale fill has alpha 0.5,
        // the fur 0.325, and the metal is laid over them at 0.5. Beyond 0.99 only the metal is
        // painted, below 0.01 only the pale face.
        if (a <= 0.99f)
        {
            g.setColour (juce::Colour (0xFFFFFEFAu).withAlpha (a < 0.01f ? 1.0f : 1.0f - a));
            g.fillRect (cover);

            // The inner points move from 0.32 to 0.15 of the scaled width as soon as the fade
            // begins, so the dip in the fur is narrower throughout the transition than at rest.
            const float x1 = a < 0.01f ? cx - 0.32f * s * m : cx - 0.15f * s * m;
            const float x2 = a < 0.01f ? cx + 0.32f * s * m : cx + 0.15f * s * m;
            g.setColour (juce::Colour (0xFFCCCCCCu).withAlpha (a < 0.01f ? 0.65f : 0.65f * (1.0f - a)));
            g.fillPath (makeFaceMaskPath (cx, yf, s, left, right, x1, x2));
        }

        if (a >= 0.01f)
        {
            const float alpha = a > 0.99f ? 1.0f : a;
            juce::ColourGradient metal (juce::Colour (0xFFF6F6F8u).withAlpha (alpha), cx, yf - 1.2f * s,
                                        juce::Colour (0xFFD8D8DEu).withAlpha (alpha), cx, yf + 1.2f * s, false);
            metal.addColour (0.35, juce::Colour (0xFFECECF0u).withAlpha (alpha));
            g.setGradientFill (metal);
            g.fillRect (cover);
        }
    }

    // Stroked after the clip has been released; inside it the outer half of the glow would be cut
    // off.
    strokeStack (g, outline, k, { { 0.08f, 8.0f }, { 0.3f, 3.5f }, { 0.85f, 1.5f } });
}

//==============================================================================
void HoloPiboPainter::drawFaceFeatures (juce::Graphics& g, float cx, float cy, float u, float k) const
{
    if (k < 0.3f)
        return;

    const bool isPibo = state.characterSkin == HoloPiboState::pibo;
    const auto primary = isPibo ? ThemeColours::azure.colour() : ThemeColours::orangeAlt.colour();
    const float spacing = 0.3f * u * k;
    const float y0 = isPibo ? cy - 0.1f * u : cy - 0.06f * u;
    const float eyeW = 0.13f * u * k;
    // Eye height follows brightness, clamped to 0.2 to 1, and runs from 0.08 u to 0.5 u. A
    // brightness of 0.6 gives 0.08 u + 0.42 u * 0.5 = 0.29 u.
    const float eyeH = 0.08f * u + 0.42f * u * (juce::jlimit (0.2f, 1.0f, state.brightness) - 0.2f) / 0.8f;
    const std::array<float, 2> eyeX { cx - spacing, cx + spacing };
    const bool alt = ! isPibo && state.noseToggleAmount > 0.5f;
    // Pibo's eyes always glow, Tobik's only past the middle of his nose toggle. Without the glow
    // every reaction below is skipped and Tobik keeps his dot eyes.
    const bool glowing = isPibo || alt;
    const auto t = (float) state.hiResMilliseconds();

    // From here the order is the priority: each branch returns, so rewind hides video, which hides
    // dizzy, then the closed panel, then the click. The plain glowing eyes come last.
    if (state.rewindReaction && glowing)
    {
        if (isPibo)
            drawPiboRewindScreen (g, cx, y0, u, k);
        else
            drawTobikRewindScreen (g, cx, y0, u, k);
        return;
    }

    if (state.videoBusy && glowing)
    {
        drawVideoScreen (g, cx, y0, u, k);
        return;
    }

    if (state.dizzy && glowing)
    {
        drawDizzyEyes (g, eyeX, y0, u, primary, t);
        return;
    }

    if (state.panelClosedReaction && glowing)
    {
        drawPanelClosedEyes (g, eyeX, y0, spacing, eyeH);
        return;
    }

    if (state.clickReaction && glowing)
    {
        for (int i = 0; i < 2; ++i)
        {
            const float ex = eyeX[(size_t) i];
            glowDisc (g, { ex, y0 }, 1.2f * eyeH, primary, 0.3f);
            juce::Path caret;
            caret.startNewSubPath (ex - 0.375f * spacing, y0 + 0.7f * eyeH);
            caret.lineTo (ex, y0 - 0.7f * eyeH);
            caret.lineTo (ex + 0.375f * spacing, y0 + 0.7f * eyeH);
            strokeStack (g, caret, primary, { { 0.1f, 7.0f }, { 0.3f, 4.0f }, { 0.7f, 2.5f } });
        }
        return;
    }

    if (glowing)
    {
        for (int i = 0; i < 2; ++i)
        {
            // The pupil offsets shift the whole eye here and in Tobik's dot eyes, while the
            // reaction eyes drawn in this file stay centred.
            const auto c = juce::Point<float> (eyeX[(size_t) i], y0) + state.pupilOffsets[(size_t) i];
            g.setColour (primary.withAlpha (0.7f));
            g.fillRoundedRectangle (c.x - eyeW / 2.0f, c.y - eyeH / 2.0f, eyeW, eyeH, 0.4f * eyeW);
            g.setColour (juce::Colours::white.withAlpha (0.35f));
            g.fillRoundedRectangle (c.x - 0.225f * eyeW, c.y - eyeH / 2.0f + 0.08f * eyeH, 0.45f * eyeW, 0.1f * eyeH,
                                    0.135f * eyeW);
        }
        return;
    }

    // Tobik's own look: dot eyes with a catch-light, then the nose picture.
    drawTobikEyesAndNose (g, eyeX, cx, y0, u, k, spacing);
}

void HoloPiboPainter::drawDizzyEyes (juce::Graphics& g, const std::array<float, 2>& eyeX, float y0, float u,
                                     juce::Colour primary, float t) const
{
    const float r = 0.22f * u;
    for (int i = 0; i < 2; ++i)
    {
        const float ex = eyeX[(size_t) i];
        glowDisc (g, { ex, y0 }, 1.5f * r, primary, 76.0f / 255.0f);

        juce::Path spiral;
        bool first = true;
        // The limit is 6 pi, three full turns, and rho grows evenly with the angle from 0 at the
        // centre to r at the end.
        for (float theta = 0.0f; theta <= 18.849556f; theta += 0.15f)
        {
            const float rho = r * theta / 18.849556f;
            const float x = ex + rho * std::cos (theta), y = y0 + rho * std::sin (theta);
            if (first)
                spiral.startNewSubPath (x, y);
            else
                spiral.lineTo (x, y);
            first = false;
        }

        juce::Graphics::ScopedSaveState save (g);
        // The eyes spin in opposite directions, one turn for about 419 units of t. The state is
        // saved per eye because each rotates around its own centre.
        g.addTransform (juce::AffineTransform::rotation ((i == 0 ? 0.015f : -0.015f) * t, ex, y0));
        strokeStackBytes (g, spiral, primary, { { 26, 6.0f }, { 89, 3.0f }, { 230, 1.5f } });
    }
}

void HoloPiboPainter::drawPanelClosedEyes (juce::Graphics& g, const std::array<float, 2>& eyeX, float y0, float spacing,
                                           float eyeH) const
{
    const auto pink = ThemeColours::hotPink.colour();
    for (int i = 0; i < 2; ++i)
    {
        const float ex = eyeX[(size_t) i];
        glowDisc (g, { ex, y0 }, 0.7f * eyeH, pink, 0.25f);
        const float hh = 0.2f * spacing, v = 0.49f * eyeH;
        // The left chevron points right and the right one left, so the pair reads as eyes squeezed
        // shut towards the nose.
        const float dir = i == 0 ? 1.0f : -1.0f;
        juce::Path chevron;
        chevron.startNewSubPath (ex - dir * hh, y0 - v);
        chevron.lineTo (ex + dir * hh, y0);
        chevron.lineTo (ex - dir * hh, y0 + v);
        strokeStack (g, chevron, pink, { { 0.08f, 5.0f }, { 0.25f, 2.5f }, { 0.9f, 1.2f } });
    }
}

void HoloPiboPainter::drawTobikEyesAndNose (juce::Graphics& g, const std::array<float, 2>& eyeX, float cx, float y0,
                                            float u, float k, float spacing) const
{
    const float r = 0.1f * u * k;
    for (int i = 0; i < 2; ++i)
    {
        const auto c = juce::Point<float> (eyeX[(size_t) i], y0) + state.pupilOffsets[(size_t) i];
        g.setColour (juce::Colour (0xFF111111u));
        g.fillEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r);
        const float cr = 0.32f * r;
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 242));
        // The catch-light sits up and to the left. Its far edge is about 0.75 r from the eye's
        // centre, so it stays within the dark disc and moves with it.
        g.fillEllipse (c.x - 0.28f * r - cr, c.y - 0.33f * r - cr, 2.0f * cr, 2.0f * cr);
    }

    if (noseImage.isValid())
    {
        const float noseW = 0.715f * spacing;
        // The height comes from the picture's proportions. As spacing already contains k, the nose
        // shrinks in both directions when the face narrows, unlike the head picture.
        const float noseH = noseW * (float) noseImage.getHeight() / (float) noseImage.getWidth();
        drawFiltered (g, noseLevels(), (int) (cx - noseW / 2.0f), (int) (y0 - 0.02f * u), (int) noseW, (int) noseH);
    }
}

//==============================================================================
void HoloPiboPainter::drawPanelFace (juce::Graphics& g, float cx, float cy, float u, float k) const
{
    if (k < 0.2f)
        return;

    const auto kc = skinColour (state.characterSkin);
    const bool active = state.panelState == 2 || state.panelState == 3;
    // Swings between 0.3 and 1, so the sign and glow dim but never vanish, and the alphas
    // multiplied by it stay below 1.
    const float pulse = 0.35f * std::sin (state.phase) + 0.65f;

    // On Tobik's pale face a lemon plus would vanish: the sign itself takes the deepened skin colour.
    const auto signColour =
        state.characterSkin == HoloPiboState::pibo ? kc : legibleOn (kc, juce::Colour (0xFFFFFEFAu));

    auto drawPlus = [&] (float px, float py, float halfLength)
    {
        const float th = 0.04f * u * k;
        // Both bars go into one path so that the translucent fill covers their crossing once; two
        // separate fills would leave a denser square in the middle.
        juce::Path bars;
        bars.addRoundedRectangle (px - halfLength, py - th / 2.0f, 2.0f * halfLength, th, 0.3f * th);
        bars.addRoundedRectangle (px - th / 2.0f, py - halfLength, th, 2.0f * halfLength, 0.3f * th);
        strokeStack (g, bars, kc, { { 0.15f * pulse, 6.0f * k } });
        strokeStack (g, bars, kc, { { 0.4f * pulse, 3.0f * k } });
        g.setColour (signColour.withAlpha (0.95f * pulse));
        g.fillPath (bars);
    };

    if (state.characterSkin == HoloPiboState::pibo)
    {
        g.setColour (juce::Colour (0xFF1A1A28u));
        g.fillEllipse (cx - 0.85f * u * k, cy - 0.85f * u, 1.7f * u * k, 1.7f * u);
        if (active)
        {
            juce::Path ring;
            const float r = 0.55f * u * k;
            ring.addEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
            strokeStack (g, ring, kc,
                         { { 0.12f * pulse, 8.0f * k }, { 0.35f * pulse, 4.0f * k }, { 0.9f * pulse, 1.5f * k } });
            // The arm is 0.55 of the ring's radius, about 0.3 u k, which leaves clear space
            // between the plus and the ring.
            drawPlus (cx, cy, 0.55f * 0.55f * u * k);
        }
        return;
    }

    const float yf = cy - 0.06f * u;
    const auto outline = makeFacePath (cx, yf, u, k);
    const float hw = 0.8094f * u * k;
    {
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (outline);
        g.setColour (juce::Colour (0xFFFFFEFAu));
        g.fillRect (cx - hw - u, yf - 1.2f * u, 2.0f * hw + 2.0f * u, 2.4f * u);

        g.setColour (juce::Colour (0xFFCCCCCCu).withAlpha ((juce::uint8) 166));
        // These are the resting proportions and fur opacity of drawFacePlate (166 / 255 is about
        // 0.65), so the panel's face matches Tobik's face before any nose toggle.
        g.fillPath (makeFaceMaskPath (cx, yf, u, cx - hw, cx + hw, cx - 0.32f * u * k, cx + 0.32f * u * k));
    }

    // When the panel is inactive the pale face is left without outline or plus.
    if (active)
    {
        strokeStack (g, outline, kc,
                     { { 0.12f * pulse, 8.0f * k }, { 0.35f * pulse, 4.0f * k }, { 0.9f * pulse, 1.5f * k } });
        drawPlus (cx, yf, 0.35f * u * k);
    }
}
