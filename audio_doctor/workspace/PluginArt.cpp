/*
 * Draws three pictures with vector code at fixed pixel sizes and hands them out through one image
 * cache. The public functions pass a hash, a size and a drawing lambda to cached(), which runs the
 * lambda when the cache holds no picture under that hash. The lambdas build their signal traces by
 * feeding a pulseTrace() path into glowStroke(). Later shapes cover earlier ones, so the order of
 * the drawing calls is part of the result.
 */
#include "audio_doctor/workspace/PluginArt.h"

#include <cmath>

namespace veldranix::audio_doctor
{

namespace
{
    constexpr float pi = juce::MathConstants<float>::pi;

    const juce::Colour cyan (0xFF22D3EEu);
    const juce::Colour amber (0xFFFFD166u);
    const juce::Colour rose (0xFFE6335Fu);

    /** A cached picture: drawn by `draw` once per process, then taken from the image cache. */
    template <typename Draw>
    juce::Image cached (juce::int64 hash, int width, int height, bool opaque, Draw draw)
    {
        // The hash is the whole key: size and opacity are not compared, so each picture needs a
        // hash of its own. JUCE drops a cached image that nothing else holds after a timeout, and
        // the next call then draws it again.
        auto image = juce::ImageCache::getFromHashCode (hash);
        if (image.isValid())
            return image;

        // Clearing makes an ARGB image start fully transparent. An RGB image has no alpha and
        // starts black, so its draw function has to cover the whole area itself.
        image = juce::Image (opaque ? juce::Image::RGB : juce::Image::ARGB, width, height, true);
        {
            juce::Graphics g (image);
            draw (g, (float) width, (float) height);
        }
        juce::ImageCache::addImageToCache (image, hash);
        return image;
    }

    /** A smooth trace through a damped pulse train, across the rectangle. */
    juce::Path pulseTrace (juce::Rectangle<float> r, float cycles, float decay)
    {
        juce::Path path;
        const int steps = 240;
        for (int i = 0; i <= steps; ++i)
        {
            const auto t = (float) i / (float) steps;
            // The exponential peaks in the middle, and the sine term lifts the centre against the
            // ends. At t = 0.5 the product is 1; at t = 0 with a decay of 3 it is exp(-1.5) *
            // 0.35, about 0.08. It does not exceed 1 for a decay of zero or more, so the trace
            // stays inside the rectangle.
            const auto envelope = std::exp (-decay * std::abs (t - 0.5f)) * (0.35f + 0.65f * std::sin (pi * t));
            // Screen y grows downwards, so subtracting makes the first half-wave rise. The trace
            // starts on the centre line and also ends there when cycles is a multiple of 0.5.
            const auto y = r.getCentreY() - 0.5f * r.getHeight() * envelope * std::sin (2.0f * pi * cycles * t);
            const auto x = r.getX() + t * r.getWidth();
            if (i == 0)
                path.startNewSubPath (x, y);
            else
                path.lineTo (x, y);
        }
        return path;
    }

    // Fakes a glow with three wide, faint strokes under the solid one, widest first so that the
    // stronger layers land on top. For a width of 2 they are 15.2, 10.8 and 6.4 wide with alpha
    // 0.08, 0.16 and 0.24. withAlpha replaces the alpha, so a translucent colour affects just the
    // final stroke.
    void glowStroke (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float width)
    {
        for (int layer = 3; layer >= 1; --layer)
        {
            g.setColour (colour.withAlpha (0.08f * (float) (4 - layer)));
            g.strokePath (path, juce::PathStrokeType (width * (1.0f + 2.2f * (float) layer),
                                                      juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
        g.setColour (colour);
        g.strokePath (path, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    /** One rack module: a panel with screws, a display window and a row of knobs. */
    void drawModule (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour accent, float seed)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF1A2431u), r.getX(), r.getY(),
                                                 juce::Colour (0xFF0C121Au), r.getX(), r.getBottom(), false));
        g.fillRoundedRectangle (r, 10.0f);
        g.setColour (juce::Colours::white.withAlpha (0.08f));
        g.drawRoundedRectangle (r.reduced (0.5f), 10.0f, 1.2f);
        g.setColour (accent.withAlpha (0.85f));
        g.fillRoundedRectangle (r.withWidth (6.0f).reduced (0.0f, 10.0f), 3.0f);

        for (auto corner :
             { r.getTopLeft().translated (16.0f, 14.0f), r.getTopRight().translated (-16.0f, 14.0f),
               r.getBottomLeft().translated (16.0f, -14.0f), r.getBottomRight().translated (-16.0f, -14.0f) })
        {
            g.setColour (juce::Colour (0xFF2B3644u));
            g.fillEllipse (juce::Rectangle<float> (9.0f, 9.0f).withCentre (corner));
            g.setColour (juce::Colour (0xFF0A0F15u));
            g.drawLine (corner.x - 3.0f, corner.y, corner.x + 3.0f, corner.y, 1.4f);
        }

        // The window spans 8 to 94 percent of the width and 16 to 52 percent of the height:
        // withTrimmedTop moves the top first, then withHeight measures from there. The knob row
        // below starts at 68 percent, so the two do not overlap.
        const auto display = r.reduced (r.getWidth() * 0.06f, 0.0f)
                                 .withTrimmedTop (r.getHeight() * 0.16f)
                                 .withHeight (r.getHeight() * 0.36f)
                                 .withTrimmedLeft (r.getWidth() * 0.02f);
        g.setColour (juce::Colour (0xFF04080Cu));
        g.fillRoundedRectangle (display, 6.0f);
        g.setColour (accent.withAlpha (0.18f));
        for (int line = 1; line < 4; ++line)
        {
            const auto y = display.getY() + display.getHeight() * (float) line / 4.0f;
            g.drawHorizontalLine ((int) y, display.getX() + 6.0f, display.getRight() - 6.0f);
        }
        // The inset of 8 pixels leaves room for the glow: the widest stroke is 7.6 times the width
        // of 2, so it reaches 7.6 pixels beyond the path.
        glowStroke (g, pulseTrace (display.reduced (10.0f, 8.0f), 3.0f + seed, 2.5f + seed), accent, 2.0f);

        const int knobs = 4;
        const auto knobRow =
            r.withTrimmedTop (r.getHeight() * 0.60f).reduced (r.getWidth() * 0.08f, r.getHeight() * 0.08f);
        for (int k = 0; k < knobs; ++k)
        {
            const auto size = juce::jmin (knobRow.getHeight(), knobRow.getWidth() / (float) knobs * 0.62f);
            const auto centre = juce::Point<float> (
                knobRow.getX() + knobRow.getWidth() * ((float) k + 0.5f) / (float) knobs, knobRow.getCentreY());
            const auto knob = juce::Rectangle<float> (size, size).withCentre (centre);
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF3A4656u), knob.getX(), knob.getY(),
                                                     juce::Colour (0xFF111820u), knob.getRight(), knob.getBottom(),
                                                     false));
            g.fillEllipse (knob);
            juce::Path arc;
            // fmod wraps the setting into 0 to 1, which maps to -2.4 to 2.4 radians, clockwise
            // from the top. With seed 0, knob 0 gets 0.23 and points to -1.30; knob 3 gets 1.16,
            // wraps to 0.16 and points to -1.63.
            const auto angle = -2.4f + 4.8f * std::fmod (0.23f + 0.31f * (float) k + seed * 0.17f, 1.0f);
            arc.addCentredArc (centre.x, centre.y, size * 0.62f, size * 0.62f, 0.0f, -2.4f, angle, true);
            g.setColour (accent.withAlpha (0.9f));
            g.strokePath (arc,
                          juce::PathStrokeType (2.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            g.setColour (juce::Colours::white.withAlpha (0.85f));
            g.drawLine (juce::Line<float> (centre, centre.getPointOnCircumference (size * 0.36f, angle)), 2.2f);
        }
    }
} // namespace

juce::Image PluginArt::badge()
{
    return cached (0x56454c4442414447, 256, 256, false,
                   [] (juce::Graphics& g, float w, float h)
                   {
        const auto r = juce::Rectangle<float> (w, h).reduced (w * 0.06f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF14202Cu), r.getX(), r.getY(),
                                                 juce::Colour (0xFF070B10u), r.getRight(), r.getBottom(), false));
        g.fillRoundedRectangle (r, w * 0.2f);
        g.setColour (cyan.withAlpha (0.7f));
        g.drawRoundedRectangle (r.reduced (2.0f), w * 0.19f, w * 0.025f);

        // The module: a small rack panel with a jack on each side.
        const auto module = r.reduced (r.getWidth() * 0.2f, r.getHeight() * 0.26f);
        g.setColour (juce::Colour (0xFF22303Fu));
        g.fillRoundedRectangle (module, w * 0.05f);
        g.setColour (amber);
        for (auto x : { module.getX(), module.getRight() })
            g.fillRoundedRectangle (
                juce::Rectangle<float> (w * 0.11f, h * 0.09f).withCentre ({ x, module.getCentreY() }), w * 0.02f);
        g.setColour (juce::Colour (0xFFF5EFE6u));
        // The pins meet the amber plates exactly: a plate reaches 0.055 of the width beyond the
        // module's edge, and a pin centred 0.09 out and 0.07 long starts at 0.055. It ends at
        // 0.125, inside the 0.176 that the badge body leaves on each side.
        for (auto x : { module.getX() - w * 0.09f, module.getRight() + w * 0.09f })
            g.fillRect (juce::Rectangle<float> (w * 0.07f, h * 0.035f).withCentre ({ x, module.getCentreY() }));

        glowStroke (g, pulseTrace (module.reduced (module.getWidth() * 0.1f, module.getHeight() * 0.18f), 2.5f, 3.0f),
                    cyan, w * 0.022f);
    });
}

juce::Image PluginArt::watermark()
{
    return cached (0x56454c4457415452, 512, 512, false,
                   [] (juce::Graphics& g, float w, float h)
                   {
        const auto centre = juce::Point<float> (w * 0.5f, h * 0.46f);
        const auto radius = w * 0.34f;

        // The stethoscope: a ring open at the bottom, two ear tubes and a chest piece.
        juce::Path ring;
        ring.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, pi * 0.82f, pi * 2.0f + pi * 0.18f, true);
        // A mid-tone ink, so that the faint watermark shows on the dark and the light panel alike.
        g.setColour (juce::Colour (0xFF7D8CA3u));
        g.strokePath (ring,
                      juce::PathStrokeType (w * 0.035f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        for (auto side : { -1.0f, 1.0f })
        {
            const auto top = centre.getPointOnCircumference (radius, side * pi * 0.18f);
            g.fillEllipse (juce::Rectangle<float> (w * 0.07f, w * 0.07f)
                               .withCentre (top.translated (side * w * 0.02f, -w * 0.03f)));
        }
        const auto bottom = centre.translated (0.0f, radius * 0.96f);
        juce::Path tube;
        // Starts at the same angle as the ring's arc, so that the tube and the ring join without a
        // gap.
        tube.startNewSubPath (centre.getPointOnCircumference (radius, pi * 0.82f));
        tube.quadraticTo (bottom.translated (-radius * 0.1f, radius * 0.1f), bottom.translated (0.0f, radius * 0.32f));
        g.strokePath (tube,
                      juce::PathStrokeType (w * 0.03f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        const auto chest =
            juce::Rectangle<float> (w * 0.16f, w * 0.16f).withCentre (bottom.translated (0.0f, radius * 0.4f));
        g.fillEllipse (chest);
        g.setColour (cyan);
        g.fillEllipse (chest.reduced (w * 0.03f));

        // The pulse inside the ring.
        const auto trace = juce::Rectangle<float> (radius * 1.5f, radius * 0.9f).withCentre (centre);
        // Two whole cycles bring the trace back to the centre line at its right end, where the
        // amber dot is placed.
        glowStroke (g, pulseTrace (trace, 2.0f, 6.0f), cyan, w * 0.018f);
        g.setColour (amber);
        g.fillEllipse (juce::Rectangle<float> (w * 0.03f, w * 0.03f)
                           .withCentre (trace.getCentre().translated (trace.getWidth() * 0.5f, 0.0f)));
    });
}

juce::Image PluginArt::loadBackdrop()
{
    return cached (0x56454c444241434b, 1320, 1046, true,
                   [] (juce::Graphics& g, float w, float h)
                   {
        g.setGradientFill (
            juce::ColourGradient (juce::Colour (0xFF061821u), 0.0f, 0.0f, juce::Colour (0xFF0B0E1Cu), w, h, false));
        g.fillAll();

        // Soft studio lights.
        const struct
        {
            // x and y are fractions of the width and height, but r is a fraction of the width on
            // both axes, which keeps the lights round. The first is centred near (211, 188) with a
            // radius of about 554 pixels.
            float x, y, r;
            juce::Colour c;
        } lights[] = {
            { 0.16f, 0.18f, 0.42f, cyan },
            { 0.86f, 0.12f, 0.36f, rose },
            { 0.72f, 0.88f, 0.5f, amber },
            { 0.08f, 0.9f, 0.3f, cyan },
        };
        for (const auto& light : lights)
        {
            // Fades to the same colour at zero alpha, and the gradient ends exactly at the
            // ellipse's radius, so the light has no visible rim.
            juce::ColourGradient glow (light.c.withAlpha (0.32f), light.x * w, light.y * h, light.c.withAlpha (0.0f),
                                       light.x * w + light.r * w, light.y * h, true);
            g.setGradientFill (glow);
            g.fillEllipse (juce::Rectangle<float> (2.0f * light.r * w, 2.0f * light.r * w)
                               .withCentre ({ light.x * w, light.y * h }));
        }

        // A faint measuring grid.
        g.setColour (juce::Colours::white.withAlpha (0.045f));
        for (float x = 0.0f; x < w; x += 66.0f)
            g.drawVerticalLine ((int) x, 0.0f, h);
        for (float y = 0.0f; y < h; y += 66.0f)
            g.drawHorizontalLine ((int) y, 0.0f, w);

        // The rack: three modules in the slot colours, the middle one lit.
        const juce::Colour accents[] = { amber, rose, cyan };
        // Centres at 0.2, 0.5 and 0.8 of the width with modules 0.26 wide leave gaps of 0.04,
        // about 53 pixels. The middle module sits 0.06 of the height, about 63 pixels, above its
        // neighbours.
        for (int i = 0; i < 3; ++i)
        {
            const auto module =
                juce::Rectangle<float> (w * 0.26f, h * 0.34f)
                    .withCentre ({ w * (0.2f + 0.3f * (float) i), h * 0.5f + (i == 1 ? -h * 0.04f : h * 0.02f) });
            drawModule (g, module, accents[i], (float) i * 0.7f);
        }

        // The signal entering the rack and leaving it.
        glowStroke (g, pulseTrace ({ 0.0f, h * 0.78f, w, h * 0.12f }, 9.0f, 1.2f), cyan.withAlpha (0.9f), 3.0f);

        // Bokeh.
        juce::Random random (20260214);
        // The fixed seed makes a redraw repeat the same dots. They share one sequence of numbers,
        // so adding or removing a random call changes the dots after it.
        for (int i = 0; i < 36; ++i)
        {
            const auto size = 6.0f + 26.0f * random.nextFloat();
            const auto colour = accents[random.nextInt (3)].withAlpha (0.05f + 0.12f * random.nextFloat());
            g.setColour (colour);
            g.fillEllipse (random.nextFloat() * w,
                           random.nextFloat() * h * 0.3f + (random.nextBool() ? 0.0f : h * 0.72f), size, size);
        }
    });
}

} // namespace veldranix::audio_doctor
