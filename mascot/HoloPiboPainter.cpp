#include "mascot/HoloPiboPainter.h"

#include "mascot/FacePath.h"
#include "style/FontFallback.h"
#include "style/ReadoutText.h"
#include "style/ThemeColours.h"

#include <cmath>

namespace
{
const juce::Colour cardColour (0xFFF5F7FAu);
const juce::Colour alarmRed (0xFFFF0055u);

/** Strokes one path several times, widest first: (alpha, width) pairs in colour c. */
void strokeStack (juce::Graphics& g, const juce::Path& path, juce::Colour c,
                  std::initializer_list<std::pair<float, float>> layers)
{
    for (auto& [alpha, width] : layers)
    {
        g.setColour (c.withAlpha (alpha));
        g.strokePath (path, juce::PathStrokeType (width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}

/** The same with alpha bytes. */
void strokeStackBytes (juce::Graphics& g, const juce::Path& path, juce::Colour c,
                       std::initializer_list<std::pair<int, float>> layers)
{
    for (auto& [alpha, width] : layers)
    {
        g.setColour (c.withAlpha ((juce::uint8) alpha));
        g.strokePath (path, juce::PathStrokeType (width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}

/** A radial glow from colour c at alpha a in the centre to nothing at radius r. */
void glowDisc (juce::Graphics& g, juce::Point<float> centre, float r, juce::Colour c, float a)
{
    if (r <= 0.0f)
        return;
    g.setGradientFill (
        juce::ColourGradient (c.withAlpha (a), centre, c.withAlpha (0.0f), { centre.x + r, centre.y }, true));
    g.fillEllipse (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r);
}

double relativeLuminance (juce::Colour c)
{
    auto channel = [] (juce::uint8 v)
    {
        const double x = v / 255.0;
        return x <= 0.03928 ? x / 12.92 : std::pow ((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel (c.getRed()) + 0.7152 * channel (c.getGreen()) + 0.0722 * channel (c.getBlue());
}

/** colour, darkened step by step until bold text in it reads on background (contrast at least 3.5 : 1). */
/** The card's bold type at this height, with the CJK face where the text needs it. */
juce::Font cardFont (float height, const juce::String& text)
{
    return fontWithCjkFallback (juce::Font (height, juce::Font::bold), text);
}

juce::Colour legibleOn (juce::Colour colour, juce::Colour background)
{
    const double lb = relativeLuminance (background);
    for (int i = 0; i < 40; ++i)
    {
        const double lc = relativeLuminance (colour);
        if ((std::max (lb, lc) + 0.05) / (std::min (lb, lc) + 0.05) >= 3.5)
            break;
        colour = colour.darker (0.08f);
    }
    return colour;
}

/** The grey fur over the upper part of Tobik's face: from the top of the covering rectangle down the sides
        to yf + 0.15 s, then up to a soft dip between the inner points x1 and x2 just under the eye line. */
juce::Path makeFaceMaskPath (float cx, float yf, float s, float left, float right, float x1, float x2)
{
    juce::Path mask;
    mask.startNewSubPath (left, yf - 1.2f * s);
    mask.lineTo (right, yf - 1.2f * s);
    mask.lineTo (right, yf + 0.15f * s);
    mask.quadraticTo ((x2 + right) / 2.0f, yf - 0.1f * s, x2, yf + 0.05f * s);
    mask.quadraticTo (cx, yf - 0.22f * s, x1, yf + 0.05f * s);
    mask.quadraticTo ((x1 + left) / 2.0f, yf - 0.1f * s, left, yf + 0.15f * s);
    mask.closeSubPath();
    return mask;
}

juce::Colour skinColour (int skin)
{
    return skin == HoloPiboState::pibo ? ThemeColours::azure.colour() : ThemeColours::lemon.colour();
}

/** Halves an image with a 2 x 2 box filter (premultiplied ARGB), for clean small drawings of big pictures. */
juce::Image halve (const juce::Image& source)
{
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
                    const auto* p = reinterpret_cast<const juce::PixelARGB*> (in.getPixelPointer (
                        std::min (2 * x + i, source.getWidth() - 1), std::min (2 * y + j, source.getHeight() - 1)));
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
    if (levels.empty() || w <= 0 || h <= 0)
        return;

    size_t level = 0;
    while (level + 1 < levels.size() && levels[level + 1].getWidth() >= w)
        ++level;

    const auto& image = levels[level];
    g.setOpacity (1.0f);
    g.drawImage (image, x, y, w, h, 0, 0, image.getWidth(), image.getHeight());
}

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

/** The recording screen inside the face: its edges as the figure computes them. */
struct RecordingScreen
{
    float left, top, width, bottom, height;
};

/** The screen's paper: a light gradient under a fine red grid of 4 px. */
void drawRecordingPaper (juce::Graphics& g, const RecordingScreen& r)
{
    juce::ColourGradient background (juce::Colour (0xF2F2F2F5u), r.left, r.top, juce::Colour (0xF2D5D5DCu), r.left,
                                     r.bottom, false);
    background.addColour (0.35, juce::Colour (0xF2E8E8ECu));
    g.setGradientFill (background);
    g.fillRect (r.left, r.top, r.width, r.height);

    g.setColour (juce::Colour (0x1AE82030u));
    for (float x = r.left; x <= r.left + r.width; x += 4.0f)
        g.fillRect (x, r.top, 0.5f, r.height);
    for (float y = r.top; y <= r.bottom; y += 4.0f)
        g.fillRect (r.left, y, r.width, 0.5f);
}

/** One bar of the recorded level at x: a column of 3 px cells up from the baseline y0 (solid red, a few dark ones,
    the top quarter fainter), and now and then a stray cell above it. The bar's seed keeps its look frame to frame. */
void drawRecordingBar (juce::Graphics& g, const HoloPiboState::WaveformBar& bar, float x, float y0, int cellsMax)
{
    const int n = std::max (0, (int) ((float) cellsMax * bar.level));

    for (int j = 0; j < n; ++j)
    {
        juce::Random random ((juce::int64) j * 7919 + bar.seed);
        const float r1 = random.nextFloat(), r2 = random.nextFloat();
        const juce::Rectangle<float> cell (x, y0 - 4.0f * (float) (j + 1), 3.0f, 3.0f);
        const bool rounded = r2 < 0.35f;

        if ((float) j / (float) n <= 0.75f)
        {
            if (r1 >= 0.12f)
            {
                g.setColour (juce::Colour (0xD9E82030u));
                g.fillRect (cell);
                continue;
            }
            g.setColour (juce::Colour (0xD90A0A14u));
        }
        else
        {
            const float a = random.nextFloat() > 0.5f ? 0.5f : 0.3f;
            g.setColour (r1 >= 0.12f ? juce::Colour (0xFFE82030u).withAlpha (a)
                                     : juce::Colour (0xFF0A0A14u).withAlpha (0.9f * a));
        }

        if (rounded)
            g.fillRoundedRectangle (cell, 0.8f);
        else
            g.fillRect (cell);
    }

    juce::Random above ((juce::int64) bar.seed + 99991);
    if (above.nextFloat() < 0.12f)
    {
        const int gap = above.nextInt (4);
        g.setColour (above.nextFloat() >= 0.25f ? juce::Colour (0x33E82030u) : juce::Colour (0x4C0A0A14u));
        g.fillRoundedRectangle (x, y0 - 4.0f * (float) (n + 2 + gap), 3.0f, 3.0f, 0.8f);
    }
}

/** The scan line running down the screen and the blinking record dot at its top left, at time t (ms). */
void drawRecordingScanAndDot (juce::Graphics& g, const RecordingScreen& r, float t)
{
    const float ys = std::fmod (0.06f * t, r.height + 8.0f) + r.top - 4.0f;
    g.setColour (juce::Colour (0x14E82030u));
    g.fillRect (r.left, ys, r.width, 2.0f);
    g.setColour (juce::Colour (0x0A0A0A14u));
    g.fillRect (r.left, ys + 2.0f, r.width, 1.0f);

    g.setColour (juce::Colour (0xFFFF0030u).withAlpha (0.5f * std::sin (0.008f * t) + 0.5f));
    g.fillEllipse (r.left + 8.0f, r.top + 8.0f, 4.0f, 4.0f);
}
} // namespace

//==============================================================================
HoloPiboPainter::HoloPiboPainter (const HoloPiboState& s, const juce::Image& sprite, const juce::Image& nose,
                                  bool recordingNow, bool chinese)
    : state (s), spriteImage (sprite), noseImage (nose), recording (recordingNow), cardLabelsInChinese (chinese)
{
}

void HoloPiboPainter::preparePictures (const juce::Image& sprite, const juce::Image& nose)
{
    if (spriteLevels().empty())
        spriteLevels() = makeLevels (sprite);
    if (noseLevels().empty())
        noseLevels() = makeLevels (nose);
}

//==============================================================================
juce::String HoloPiboPainter::formatCardValue (float value, const juce::String& unit)
{
    if (value <= -99.0f)
        return juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x93\xe2\x88\x9e ")) + unit;

    return veldranix::readoutNumber (value, 1) + " " + unit;
}

juce::String HoloPiboPainter::cardNote (const FileLoudnessResult& r, bool chinese)
{
    if (! r.readable)
        return chinese ? juce::String (juce::CharPointer_UTF8 (
                   "\xe6\x97\xa0\xe6\xb3\x95\xe8\xaf\xbb\xe5\x8f\x96\xe6\xad\xa4\xe6\x96\x87\xe4\xbb\xb6"))
                       : juce::String ("Could not read this file.");

    if (r.truncated)
    {
        const int minutes = (int) std::lround (FileLoudnessResult::maxSeconds / 60.0);
        return chinese
                   ? juce::String (juce::CharPointer_UTF8 ("\xe4\xbb\x85\xe6\xb5\x8b\xe5\x89\x8d "))
                         + juce::String (minutes) + juce::String (juce::CharPointer_UTF8 (" \xe5\x88\x86\xe9\x92\x9f"))
                   : "first " + juce::String (minutes) + " min";
    }

    return {};
}

bool HoloPiboPainter::cardShowsCentre (const FileLoudnessResult& r) noexcept
{
    return r.channelCount > 5 && r.centreChannelLufs > -99.0f;
}

juce::String HoloPiboPainter::channelBadgeText (const FileLoudnessResult& r)
{
    return r.channelCount > 2 ? juce::String (r.channelCount) + "ch" : juce::String();
}

//==============================================================================
void HoloPiboPainter::paint (juce::Graphics& g, const HoloPiboState::Frame& f) const
{
    const float s = f.s, cx = f.cx, cy = f.cy, m = f.m;
    const auto k = skinColour (state.characterSkin);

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

void HoloPiboPainter::drawHead (juce::Graphics& g, float cx, float cy, float s, float m) const
{
    if (state.characterSkin == HoloPiboState::tobik)
    {
        if (m >= 0.1f && spriteImage.isValid())
            drawFiltered (g, spriteLevels(), (int) (cx - 2.0f * s * m), (int) (cy - 1.62f * s), (int) (4.0f * s * m),
                          (int) (4.0f * s));
        return;
    }

    const float gg = s * m;
    juce::ColourGradient body (juce::Colour (0xFFFFFFFFu), cx - 0.35f * gg, cy - 0.4f * s, juce::Colour (0xFFC0C4CEu),
                               cx + 0.55f * gg, cy + 0.6f * s, true);
    body.addColour (0.45, juce::Colour (0xFFF0F1F5u));
    body.addColour (0.8, juce::Colour (0xFFD5D8E0u));
    g.setGradientFill (body);
    g.fillEllipse (cx - gg, cy - s, 2.0f * gg, 2.0f * s);
    g.setColour (juce::Colour (0xFFB8BCC8u));
    g.drawEllipse (cx - gg, cy - s, 2.0f * gg, 2.0f * s, 1.5f);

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
        g.addTransform (juce::AffineTransform::rotation ((float) side * 0.2617994f, x, y));

        const float bw = 0.22f * s * m * f, bh = 0.32f * s * f;
        g.setColour (juce::Colour (0xFFE0E5ECu));
        g.fillRoundedRectangle (x - bw / 2.0f, y - bh / 2.0f, bw, bh, 0.45f * bw);
        g.setColour (ThemeColours::silver);
        g.drawRoundedRectangle (x - bw / 2.0f, y - bh / 2.0f, bw, bh, 0.45f * bw, 1.5f);

        const float tw = 0.13f * s * m * f, th = 0.6f * s * f;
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

    const float yf = cy - 0.06f * s;
    const float left = cx - 0.8094f * s * m, right = cx + 0.8094f * s * m;
    const float a = state.noseToggleAmount;
    const auto outline = makeFacePath (cx, yf, s, m);
    const juce::Rectangle<float> cover (left - s, yf - 1.2f * s, right - left + 2.0f * s, 2.4f * s);

    {
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (outline);

        if (a <= 0.99f)
        {
            g.setColour (juce::Colour (0xFFFFFEFAu).withAlpha (a < 0.01f ? 1.0f : 1.0f - a));
            g.fillRect (cover);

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

    strokeStack (g, outline, k, { { 0.08f, 8.0f }, { 0.3f, 3.5f }, { 0.85f, 1.5f } });
}

void HoloPiboPainter::drawRecordingFigure (juce::Graphics& g, float cx, float cy, float s, float m) const
{
    if (m < 0.3f)
        return;

    const float yf = cy - 0.06f * s;
    const float hw = 0.8094f * s * m;
    const float left = cx - hw, width = 2.0f * hw;
    const float top = yf - 0.8713f * 0.6448f * s, bottom = yf + 0.8713f * 0.48f * s;
    const float height = bottom - top;
    const auto t = (float) state.hiResMilliseconds();

    juce::Graphics::ScopedSaveState save (g);
    g.reduceClipRegion (makeFacePath (cx, yf, s, m));

    const RecordingScreen screen { left, top, width, bottom, height };
    drawRecordingPaper (g, screen);

    const float y0 = bottom - 0.08f * height - 12.0f;
    g.setColour (juce::Colour (0x59E82030u));
    g.fillRect (left, y0 - 0.5f, width, 1.0f);

    const int columns = (int) (width / 4.0f);
    const int cellsMax = (int) (0.7f * height / 4.0f);
    const int bars = (int) state.recordingWaveform.size();

    // the newest bar at the right edge, older ones to its left
    for (int col = 0; col < columns && col < bars; ++col)
        drawRecordingBar (g, state.recordingWaveform[(size_t) (bars - 1 - col)],
                          left + width - 4.0f * (float) (col + 1), y0, cellsMax);

    drawRecordingScanAndDot (g, screen, t);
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
    const float eyeH = 0.08f * u + 0.42f * u * (juce::jlimit (0.2f, 1.0f, state.brightness) - 0.2f) / 0.8f;
    const std::array<float, 2> eyeX { cx - spacing, cx + spacing };
    const bool alt = ! isPibo && state.noseToggleAmount > 0.5f;
    const bool glowing = isPibo || alt;
    const auto t = (float) state.hiResMilliseconds();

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
        g.addTransform (juce::AffineTransform::rotation ((i == 0 ? 0.015f : -0.015f) * t, ex, y0));
        strokeStackBytes (g, spiral, primary, { { 26, 6.0f }, { 89, 3.0f }, { 230, 1.5f } });
    }
}

void HoloPiboPainter::drawPanelClosedEyes (juce::Graphics& g, const std::array<float, 2>& eyeX, float y0,
                                           float spacing, float eyeH) const
{
    const auto pink = ThemeColours::hotPink.colour();
    for (int i = 0; i < 2; ++i)
    {
        const float ex = eyeX[(size_t) i];
        glowDisc (g, { ex, y0 }, 0.7f * eyeH, pink, 0.25f);
        const float hh = 0.2f * spacing, v = 0.49f * eyeH;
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
        g.fillEllipse (c.x - 0.28f * r - cr, c.y - 0.33f * r - cr, 2.0f * cr, 2.0f * cr);
    }

    if (noseImage.isValid())
    {
        const float noseW = 0.715f * spacing;
        const float noseH = noseW * (float) noseImage.getHeight() / (float) noseImage.getWidth();
        drawFiltered (g, noseLevels(), (int) (cx - noseW / 2.0f), (int) (y0 - 0.02f * u), (int) noseW, (int) noseH);
    }
}

void HoloPiboPainter::drawTobikRewindScreen (juce::Graphics& g, float cx, float y0, float u, float k) const
{
    drawScreen (g, ScreenKind::tobikRewind, cx, y0, u, k);
}

void HoloPiboPainter::drawPiboRewindScreen (juce::Graphics& g, float cx, float y0, float u, float k) const
{
    drawScreen (g, ScreenKind::piboRewind, cx, y0, u, k);
}

void HoloPiboPainter::drawVideoScreen (juce::Graphics& g, float cx, float y0, float u, float k) const
{
    drawScreen (g, ScreenKind::video, cx, y0, u, k);
}

void HoloPiboPainter::drawScreen (juce::Graphics& g, ScreenKind kind, float cx, float y0, float u, float k) const
{
    if (k < 0.3f)
        return;

    const bool pibos = kind == ScreenKind::piboRewind;
    const bool video = kind == ScreenKind::video;

    float left, right, top, bottom;
    if (pibos)
    {
        left = cx - 0.85f * u * k;
        right = cx + 0.85f * u * k;
        top = y0 - 0.7f * u;
        bottom = y0 + 0.7f * u;
    }
    else
    {
        left = cx - 0.8094f * u * k;
        right = cx + 0.8094f * u * k;
        top = y0 - 0.6448f * 0.8713f * u;
        bottom = y0 + 0.48f * 0.8713f * u;
    }

    const float wd = right - left, ht = bottom - top;
    const juce::Colour q (kind == ScreenKind::tobikRewind ? 0xFF1A3AE8u : pibos ? 0xFF00FFFFu : 0xFFD2911Eu);
    const juce::Colour sc (kind == ScreenKind::tobikRewind ? 0xFF9944FFu : 0xFFFF2A3Au);
    const juce::Colour grid = kind == ScreenKind::tobikRewind ? q.withAlpha ((juce::uint8) 20)
                                                              : juce::Colours::white.withAlpha ((juce::uint8) 15);
    const auto baselineAlpha = (juce::uint8) (kind == ScreenKind::tobikRewind ? 76 : 64);
    const auto plainAlpha = (juce::uint8) (kind == ScreenKind::tobikRewind ? 217 : 204);
    const auto t = (float) state.hiResMilliseconds();

    juce::Graphics::ScopedSaveState save (g);
    if (pibos)
    {
        juce::Path ellipse;
        ellipse.addEllipse (left, top, wd, ht);
        g.reduceClipRegion (ellipse);
    }
    else
    {
        g.reduceClipRegion (makeFacePath (cx, y0, u, k));
    }

    g.setColour (grid);
    for (float x = left; x <= right; x += 4.0f)
        g.fillRect (x, top, 0.5f, ht);
    for (float y = top; y <= bottom; y += 4.0f)
        g.fillRect (left, y, wd, 0.5f);

    const float b = bottom - 0.08f * ht - 12.0f;
    g.setColour (q.withAlpha (baselineAlpha));
    g.fillRect (left, b - 0.5f, wd, 1.0f);

    const int capacity = (int) (ht * 0.7f * 0.25f);
    const int columns = (int) (0.25f * wd);
    const auto& bars = video ? state.videoWaveform : state.rewindWaveform;
    const int n = (int) bars.size();

    if (n > 0 && columns > 0)
        drawScreenBars (g, video, bars, right, b, capacity, columns, q, sc, plainAlpha);

    const float y =
        video ? top - 4.0f + std::fmod (0.06f * t, ht + 8.0f) : bottom - std::fmod (0.08f * t, ht + 8.0f) + 4.0f;
    const auto scanQ = (juce::uint8) (kind == ScreenKind::tobikRewind ? 26 : 20);
    const auto scanS = (juce::uint8) (kind == ScreenKind::tobikRewind ? 10 : 8);
    g.setColour (q.withAlpha (scanQ));
    g.fillRect (left, y, wd, 2.0f);
    g.setColour (sc.withAlpha (scanS));
    g.fillRect (left, y + 2.0f, wd, 1.0f);

    drawScreenIcon (g, video, left, top, q, t);
}

void HoloPiboPainter::drawScreenBars (juce::Graphics& g, bool video, const std::vector<HoloPiboState::WaveformBar>& bars,
                                      float right, float b, int capacity, int columns, juce::Colour q, juce::Colour sc,
                                      juce::uint8 plainAlpha) const
{
    const int n = (int) bars.size();
    auto drawBlock = [&g] (juce::Rectangle<float> r, bool outlined)
    {
        if (outlined)
            g.drawRect (r, 0.8f);
        else
            g.fillRect (r);
    };

    const float progress = juce::jlimit (0.0f, 1.0f, 1.0f - (float) state.rewindReactionTicks / 90.0f);
    const int start = n - (int) ((float) n * progress * 3.0f) - 1;

    for (int i = 0; i < columns; ++i)
    {
        int index;
        if (video)
        {
            index = n - 1 - i;
            if (index < 0)
                break;
        }
        else
        {
            index = ((start - i) % n + n) % n;
        }

        const auto& bar = bars[(size_t) index];
        const float x = right - 4.0f * (float) (i + 1);
        const int blocks = (int) ((float) capacity * bar.level);
        if (blocks <= 0)
            continue;

        const float nPrime = blocks < 2 ? 1.0f : (float) blocks;
        for (int j = 0; j < blocks; ++j)
        {
            juce::Random random ((juce::int64) (juce::uint32) ((juce::uint32) bar.seed + 7919u * (juce::uint32) j));
            const float r1 = random.nextFloat(), r2 = random.nextFloat();
            const bool accent = r1 < 0.12f, outlined = r2 < 0.35f;
            const juce::Rectangle<float> rect (x, b - 4.0f * (float) (j + 1), 3.0f, 3.0f);

            if ((float) j / nPrime > 0.75f)
            {
                const float a = random.nextFloat() > 0.5f ? 0.5f : 0.3f;
                g.setColour (accent ? sc.withAlpha (0.8f * a) : q.withAlpha (a));
                drawBlock (rect, outlined);
            }
            else if (accent)
            {
                g.setColour (sc.withAlpha ((juce::uint8) 191));
                drawBlock (rect, outlined);
            }
            else
            {
                g.setColour (q.withAlpha (plainAlpha));
                g.fillRect (rect);
            }
        }

        juce::Random cap ((juce::int64) (juce::uint32) ((juce::uint32) bar.seed + 99991u));
        if (cap.nextFloat() < 0.12f)
        {
            const int gap = cap.nextInt (4);
            const float a3 = cap.nextFloat();
            g.setColour (a3 < 0.25f ? sc.withAlpha ((juce::uint8) 51) : q.withAlpha ((juce::uint8) 38));
            g.drawRect (juce::Rectangle<float> (x, b - 4.0f * (float) (gap + blocks + 2), 3.0f, 3.0f), 0.8f);
        }
    }
}

void HoloPiboPainter::drawScreenIcon (juce::Graphics& g, bool video, float left, float top, juce::Colour q, float t)
{
    const float x0 = left + 18.0f, y1 = top + 12.0f;
    const float blink = video ? 0.01f * t : 0.012f * t;
    g.setColour (q.withAlpha ((0.5f + 0.5f * std::sin (blink)) * 0.9f));
    if (video)
    {
        g.fillRect (x0, y1, 2.0f, 6.0f);
        g.fillRect (x0 + 4.0f, y1, 2.0f, 6.0f);
        g.fillRect (x0 + 8.0f, y1, 2.0f, 6.0f);
        g.fillRect (x0, y1 + 2.0f, 10.0f, 2.0f);
    }
    else
    {
        for (float x : { x0, x0 + 4.95f })
        {
            juce::Path arrow;
            arrow.addTriangle (x + 4.5f, y1, x + 4.5f, y1 + 5.5f, x, y1 + 2.75f);
            g.fillPath (arrow);
        }
    }
}

//==============================================================================
void HoloPiboPainter::drawPanelFace (juce::Graphics& g, float cx, float cy, float u, float k) const
{
    if (k < 0.2f)
        return;

    const auto kc = skinColour (state.characterSkin);
    const bool active = state.panelState == 2 || state.panelState == 3;
    const float pulse = 0.35f * std::sin (state.phase) + 0.65f;

    // On Tobik's pale face a lemon plus would vanish: the sign itself takes the deepened skin colour.
    const auto signColour =
        state.characterSkin == HoloPiboState::pibo ? kc : legibleOn (kc, juce::Colour (0xFFFFFEFAu));

    auto drawPlus = [&] (float px, float py, float halfLength)
    {
        const float th = 0.04f * u * k;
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
        g.fillPath (makeFaceMaskPath (cx, yf, u, cx - hw, cx + hw, cx - 0.32f * u * k, cx + 0.32f * u * k));
    }

    if (active)
    {
        strokeStack (g, outline, kc,
                     { { 0.12f * pulse, 8.0f * k }, { 0.35f * pulse, 4.0f * k }, { 0.9f * pulse, 1.5f * k } });
        drawPlus (cx, yf, 0.35f * u * k);
    }
}

void HoloPiboPainter::drawVial (juce::Graphics& g, float cx, float cy, float u) const
{
    const auto kc = skinColour (state.characterSkin);
    const float vx = cx + 1.7f * u, vy = cy - 0.1f * u;
    const float e = 0.28f * u, hv = 1.1f * u;
    const float yt = vy - hv / 2.0f, yb = vy + hv / 2.0f;
    const float ys = yt + 0.07f * u;
    const float xl = vx - e / 2.0f, xr = vx + e / 2.0f;
    const float yc = yb - 0.65f * e;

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

    if (p < 0.3f)
        glowDisc (g, { vx, vy }, (1.0f + 2.0f * p) * 0.6f * u, alarmRed, (0.3f - p) / 0.3f * 0.6f);
}

void HoloPiboPainter::drawResultCard (juce::Graphics& g, juce::Rectangle<float> area, float pointerX) const
{
    const float a = state.cardOpacity;
    if (a <= 0.01f)
        return;

    const auto kc = skinColour (state.characterSkin);
    const auto ink = legibleOn (kc, cardColour); // the skin colour as text: lemon on the pale card needs depth
    const auto fillAlpha = (juce::uint8) std::min (255, juce::roundToInt (255.0f * a));
    const float alpha = (float) fillAlpha / 255.0f;
    const auto body = drawResultCardFrame (g, area, pointerX, kc, fillAlpha, a);

    const float x0 = body.getX() + 10.0f;
    float y0 = body.getY() + 6.0f;
    const float iw = std::max (0.0f, body.getWidth() - 20.0f);
    float ih = std::max (0.0f, body.getHeight() - 12.0f);
    const bool chinese = cardLabelsInChinese;

    const auto note = cardNote (state.result, chinese);

    if (! state.result.readable)
    {
        drawUnreadableResult (g, { x0, y0, iw, ih }, note, alpha);
        return;
    }

    const auto badge = channelBadgeText (state.result);
    if (badge.isNotEmpty())
    {
        // The values start under the badge, so that the first row never runs into it.
        const float below = drawChannelBadge (g, badge, body, y0, ih, kc, ink, alpha);
        y0 += below;
        ih = std::max (0.0f, ih - below);
    }

    if (note.isNotEmpty() && ih > 0.0f)
    {
        const float noteHeight = juce::jlimit (10.0f, 13.0f, 0.1f * ih);
        ih = std::max (0.0f, ih - noteHeight - 2.0f);
        g.setFont (cardFont (noteHeight, note));
        g.setColour (ThemeColours::mutedText.withAlpha (alpha));
        g.drawText (note, juce::Rectangle<float> (x0, y0 + ih, iw, noteHeight + 2.0f).toNearestInt(),
                    juce::Justification::centredRight, true);
    }

    drawResultCells (g, { x0, y0, iw, ih }, ink, alpha);
}

juce::Rectangle<float> HoloPiboPainter::drawResultCardFrame (juce::Graphics& g, juce::Rectangle<float> area,
                                                             float pointerX, juce::Colour kc, juce::uint8 fillAlpha,
                                                             float a) const
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    juce::Path pointer;
    pointer.addTriangle (pointerX - 12.0f, y + 14.0f, pointerX + 12.0f, y + 14.0f, pointerX, y);
    const juce::Rectangle<float> body (x + 4.0f, y + 14.0f, std::max (0.0f, w - 8.0f), std::max (0.0f, h - 14.0f));

    g.setColour (cardColour.withAlpha (fillAlpha));
    g.fillPath (pointer);
    g.fillRoundedRectangle (body, 8.0f);

    g.setColour (kc.withAlpha (0.5f * a));
    g.drawRoundedRectangle (body, 8.0f, 1.5f);
    g.strokePath (pointer, juce::PathStrokeType (1.5f));
    return body;
}

void HoloPiboPainter::drawUnreadableResult (juce::Graphics& g, juce::Rectangle<float> inner, const juce::String& note,
                                            float alpha) const
{
    const float x0 = inner.getX(), y0 = inner.getY(), iw = inner.getWidth(), ih = inner.getHeight();
    const bool chinese = cardLabelsInChinese;

    // Nothing was measured: the card says so, in the card's language and, smaller, in the other one; below,
    // why (the reader's own words), in as many lines as it takes.
    const auto other = cardNote (state.result, ! chinese);
    const float fs = juce::jlimit (11.0f, 16.0f, 0.16f * ih);
    const float lineH = fs + 6.0f;
    const float otherH = fs * 0.85f + 4.0f;
    const float reasonSize = 11.0f;
    const int reasonLines = state.result.problem.isEmpty()
                                ? 0
                                : juce::jlimit (0, 4, (int) ((ih - lineH - otherH - 4.0f) / (reasonSize + 2.0f)));
    const float reasonH = (float) reasonLines * (reasonSize + 2.0f);
    const float top =
        y0 + std::max (0.0f, (ih - lineH - otherH - (reasonLines > 0 ? reasonH + 4.0f : 0.0f)) / 2.0f);
    g.setFont (cardFont (fs, note));
    g.setColour (ThemeColours::ink.withAlpha (0.9f * alpha));
    g.drawText (note, juce::Rectangle<float> (x0, top, iw, lineH).toNearestInt(), juce::Justification::centred,
                true);
    g.setFont (cardFont (std::max (11.0f, 0.85f * fs), other));
    g.setColour (ThemeColours::mutedText.withAlpha (alpha));
    g.drawText (other, juce::Rectangle<float> (x0, top + lineH, iw, otherH).toNearestInt(),
                juce::Justification::centred, true);
    if (reasonLines > 0)
    {
        g.setFont (juce::Font (reasonSize));
        g.setColour (ThemeColours::ink.withAlpha (0.8f * alpha));
        g.drawFittedText (state.result.problem,
                          juce::Rectangle<float> (x0, top + lineH + otherH + 4.0f, iw, reasonH).toNearestInt(),
                          juce::Justification::centredTop, reasonLines, 1.0f);
    }
}

float HoloPiboPainter::drawChannelBadge (juce::Graphics& g, const juce::String& badge, juce::Rectangle<float> body,
                                         float y0, float ih, juce::Colour kc, juce::Colour ink, float alpha) const
{
    const float fb = juce::jlimit (9.0f, 13.0f, 0.1f * ih);
    const auto font = juce::Font (fb, juce::Font::bold);
    const float bw = (float) font.getStringWidthFloat (badge) + 10.0f;
    const juce::Rectangle<float> r (body.getRight() - bw - 6.0f, body.getY() + 4.0f, bw, fb + 4.0f);
    g.setColour (kc.withAlpha (0.2f * alpha));
    g.fillRoundedRectangle (r, 4.0f);
    g.setColour (ink.withAlpha (0.9f * alpha));
    g.setFont (font);
    g.drawText (badge, r.toNearestInt(), juce::Justification::centred, false);

    return r.getBottom() + 2.0f - y0;
}

void HoloPiboPainter::drawResultCells (juce::Graphics& g, juce::Rectangle<float> inner, juce::Colour ink,
                                       float alpha) const
{
    const float x0 = inner.getX(), y0 = inner.getY(), iw = inner.getWidth(), ih = inner.getHeight();
    const bool chinese = cardLabelsInChinese;

    struct Cell
    {
        const char* chineseLabel;
        const char* englishLabel;
        float value;
        const char* unit;
        bool centre;
    };
    const Cell cells[] = {
        { "\xe5\xb3\xb0\xe5\x80\xbc", "Peak", state.result.peakDbfs, "dBFS", false },
        { "\xe7\x9e\xac\xe6\x97\xb6\xe6\x9c\x80\xe5\xa4\xa7", "Mom. max", state.result.maxMomentaryLufs, "LUFS",
          false },
        { "\xe7\x9f\xad\xe6\x9c\x9f\xe6\x9c\x80\xe5\xa4\xa7", "Short max", state.result.maxShortTermLufs, "LUFS",
          false },
        { "\xe5\xb9\xb3\xe5\x9d\x87\xe5\x93\x8d\xe5\xba\xa6", "Integrated", state.result.integratedLufs, "LUFS",
          false },
        { "\xe4\xb8\xad\xe5\xa3\xb0\xe9\x81\x93", "Centre", state.result.centreChannelLufs, "LUFS", true },
    };

    const bool withCentre = cardShowsCentre (state.result);
    const int rows = withCentre ? 3 : 2;
    const int cellCount = withCentre ? 5 : 4;
    const float cw = iw / 2.0f, ch = ih / (float) rows;
    const float fs = juce::jlimit (12.0f, 24.0f, 0.38f * ch);
    const float cellW = std::max (0.0f, cw - 6.0f), cellH = std::max (0.0f, ch - 6.0f);
    constexpr float gap = 4.0f;

    auto labelText = [&] (int i)
    {
        return chinese ? juce::String (juce::CharPointer_UTF8 (cells[i].chineseLabel))
                       : juce::String (cells[i].englishLabel);
    };

    juce::StringArray labels, values;
    for (int i = 0; i < cellCount; ++i)
    {
        labels.add (labelText (i));
        values.add (formatCardValue (cells[i].value, cells[i].unit));
    }
    const auto [labelFs, valueFs, labelPerPx] = cellFontSizes (labels, values, fs, cellW, gap);

    const float neededLabel = labelPerPx * labelFs + 2.0f;
    auto labelWidth = [&] (int i)
    { return std::min (cellW, std::max (neededLabel, fs == valueFs ? cellW * (i == 4 ? 0.35f : 0.42f) : 0.0f)); };

    for (int i = 0; i < cellCount; ++i)
    {
        const auto& cell = cells[i];
        const int col = i % 2, row = i / 2;
        const float cx0 = x0 + (float) col * cw + 3.0f, cy0 = y0 + (float) row * ch + 3.0f;
        const float lw = labelWidth (i);

        const auto label = labelText (i);
        g.setFont (cardFont (labelFs, label));
        g.setColour (legibleOn (ThemeColours::mutedText, cardColour).withAlpha (alpha));
        g.drawText (label, juce::Rectangle<float> (cx0, cy0, lw, cellH).toNearestInt(),
                    juce::Justification::centredLeft, false);

        const auto value = formatCardValue (cell.value, cell.unit);
        g.setFont (cardFont (valueFs, value));
        g.setColour ((cell.centre ? legibleOn (ThemeColours::hotPink, cardColour) : ink).withAlpha (alpha));
        g.drawText (
            value,
            juce::Rectangle<float> (cx0 + lw + gap, cy0, std::max (0.0f, cellW - lw - gap), cellH).toNearestInt(),
            juce::Justification::centredLeft, false);
    }
}

HoloPiboPainter::CellFontSizes HoloPiboPainter::cellFontSizes (const juce::StringArray& labels,
                                                              const juce::StringArray& values, float fs, float cellW,
                                                              float gap)
{
    // Sizes: values first (the rules' size when it fits), labels at 0.8 of the value size but never under the
    // size where CJK glyphs stop being legible; when a row is too narrow, both shrink together (widths grow
    // linearly with the font size) so that label and value sit side by side, unsqueezed and apart.
    constexpr float minLabelFs = 12.0f;
    float labelPerPx = 0.0f, valuePerPx = 0.0f;
    for (int i = 0; i < labels.size(); ++i)
    {
        const auto label = labels[i], value = values[i];
        labelPerPx = std::max (labelPerPx, cardFont (100.0f, label).getStringWidthFloat (label) / 100.0f);
        valuePerPx = std::max (valuePerPx, cardFont (100.0f, value).getStringWidthFloat (value) / 100.0f);
    }

    float valueFs = fs;
    float labelFs = std::max (0.8f * fs, minLabelFs);
    const float room = cellW - gap - 2.0f;
    if (labelPerPx * labelFs + valuePerPx * valueFs > room && valuePerPx > 0.0f)
    {
        valueFs = room / (0.8f * labelPerPx + valuePerPx);
        labelFs = 0.8f * valueFs;
        if (labelFs < minLabelFs)
        {
            labelFs = minLabelFs;
            valueFs = (room - labelPerPx * labelFs) / valuePerPx;
        }
        if (valueFs < 0.9f * labelFs) // far too narrow: keep the values at least as large as the labels
        {
            labelFs = valueFs = room / (labelPerPx + valuePerPx);
        }
    }
    valueFs = std::max (valueFs, 6.0f);
    labelFs = std::max (labelFs, 6.0f);

    return { labelFs, valueFs, labelPerPx };
}

void HoloPiboPainter::drawNoseBurst (juce::Graphics& g) const
{
    const auto kc = skinColour (state.characterSkin);
    const float q = state.noseBurstProgress;
    const float e2 = (1.0f - q) * (1.0f - q);
    const auto centre = state.noseArea.getCentre();

    glowDisc (g, centre, 15.0f + 40.0f * q, kc, 0.7f * e2);

    for (auto& p : state.noseParticles)
    {
        const float l = e2 * p.alpha;
        if (l < 0.01f)
            continue;

        const float growth = std::min (3.0f * q, 1.0f);
        const float tx = p.startX + (p.x - p.startX) * growth, ty = p.startY + (p.y - p.startY) * growth;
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
