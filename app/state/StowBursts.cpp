/*
 * Simulates and draws short particle explosions held in a fixed array. start fills one entry with
 * random velocities, sizes and colours, tick advances the live entries by one step, and paint
 * reads them without changing anything. Particle positions are offsets from their burst's origin,
 * so moving the origin carries the whole burst along. burstsActive sums up the active flags and
 * lets paint return early, so code that changes those flags must keep it in step.
 */
#include "app/state/StowBursts.h"

#include <cmath>

void StowBursts::start (int index, juce::Point<float> origin, juce::Colour accent, juce::Random& random)
{
    // An index outside the array is ignored; an index whose burst is still live restarts that
    // burst from life 0.
    if (index < 0 || index >= numBursts)
        return;

    constexpr auto pi = juce::MathConstants<float>::pi;
    auto& burst = bursts[(size_t) index];
    burst.active = true;
    burst.life = 0.0f;
    burst.originX = origin.x;
    burst.originY = origin.y;

    const auto hue = accent.getHue(), saturation = accent.getSaturation(), brightness = accent.getBrightness();
    const auto alpha = accent.getFloatAlpha();

    for (int p = 0; p < (int) burst.particles.size(); ++p)
    {
        auto& q = burst.particles[(size_t) p];
        q.x = q.y = 0.0f;
        // The twelve triangles leave 30 degrees apart, each turned by up to 0.25 rad (about 14
        // degrees) either way. That is under half a step, so the ring stays evenly filled and
        // neighbours do not change places.
        const auto angle = (float) p * pi / 6.0f + (random.nextFloat() - 0.5f) * 0.5f;
        const auto speed = 3.0f + 5.0f * random.nextFloat();
        q.vx = speed * std::cos (angle);
        q.vy = speed * std::sin (angle);
        q.rotation = 2.0f * pi * random.nextFloat();
        q.spin = (random.nextFloat() - 0.5f) * 0.3f;
        q.size = 5.0f + 8.0f * random.nextFloat();
        // Brightness varies from 0.7 to 1.3 times the accent's, capped at 1 to stay in range: an
        // accent of 0.9 gives 0.63 to 1.
        const auto b = juce::jmin (brightness * (0.7f + 0.6f * random.nextFloat()), 1.0f);
        q.colour = juce::Colour (hue, saturation, b, alpha).getARGB();
    }

    for (auto& s : burst.sparks)
    {
        s.x = s.y = 0.0f;
        const auto angle = 2.0f * pi * random.nextFloat();
        const auto speed = 5.0f + 7.0f * random.nextFloat();
        s.vx = speed * std::cos (angle);
        s.vy = speed * std::sin (angle);
        s.size = 2.0f + 4.0f * random.nextFloat();
        s.alpha = 1.0f;
    }

    burstsActive = true;
}

bool StowBursts::tick()
{
    bool anyAlive = false;
    for (auto& burst : bursts)
    {
        if (! burst.active)
            continue;

        // After 71 ticks life is about 0.994; the 72nd takes it past 1 and ends the burst, which
        // then no longer counts as alive.
        burst.life += 0.014f;
        if (burst.life >= 1.0f)
        {
            burst.active = false;
            continue;
        }

        for (auto& p : burst.particles)
        {
            // Position moves by the old velocity before that changes. y grows downwards, so adding
            // to vy is gravity, while the factor on vx slows the sideways drift.
            p.x += p.vx;
            p.y += p.vy;
            p.vy += 0.15f;
            p.vx *= 0.985f;
            p.rotation += p.spin;
        }
        for (auto& s : burst.sparks)
        {
            s.x += s.vx;
            s.y += s.vy;
            // Losing 5% of speed per tick limits a spark's flight to about 20 times its starting
            // speed, so 100 to 240 px. Its alpha runs out after about 40 ticks, well before the
            // burst ends.
            s.vx *= 0.95f;
            s.vy *= 0.95f;
            s.alpha = juce::jmax (s.alpha - 0.025f, 0.0f);
        }
        anyAlive = true;
    }

    burstsActive = anyAlive;
    return anyAlive;
}

void StowBursts::stopAll()
{
    for (auto& burst : bursts)
        burst.active = false;
    burstsActive = false;
}

void StowBursts::moveOrigins (float dx, float dy)
{
    for (auto& burst : bursts)
    {
        if (burst.active)
        {
            burst.originX += dx;
            burst.originY += dy;
        }
    }
}

void StowBursts::paint (juce::Graphics& g, const std::array<juce::Colour, numBursts>& accents) const
{
    if (! burstsActive)
        return;

    for (int j = 0; j < numBursts; ++j)
    {
        const auto& burst = bursts[(size_t) j];
        if (! burst.active)
            continue;

        // Fade falls in a straight line with life, from 1 to about 0.2: at life 0.5 it is 0.6.
        const auto fade = juce::jlimit (0.0f, 1.0f, 1.0f - 0.8f * burst.life);
        const auto ox = burst.originX, oy = burst.originY;

        if (fade >= 0.01f)
        {
            for (const auto& p : burst.particles)
            {
                const auto e = p.size / 2.0f;
                juce::Path triangle;
                triangle.addTriangle (-e, -0.6f * e, e, -0.3f * e, 0.0f, e);
                // The triangle is built around (0, 0) and rotated before it is moved; the other
                // order would swing it around the component's corner instead of spinning it in
                // place.
                triangle.applyTransform (juce::AffineTransform::rotation (p.rotation).translated (ox + p.x, oy + p.y));

                const juce::Colour colour (p.colour);
                g.setColour (colour.withAlpha (0.8f * fade));
                g.fillPath (triangle);

                // Moves a channel about 23% of the way to white for the outline: 100 becomes 136,
                // and 255 stays 255.
                const auto lighten = [] (juce::uint8 c)
                { return (juce::uint8) (255 - (int) ((255 - c) * 0.7692308f)); };
                g.setColour (
                    juce::Colour (lighten (colour.getRed()), lighten (colour.getGreen()), lighten (colour.getBlue()))
                        .withAlpha (0.4f * fade));
                g.strokePath (triangle,
                              juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
            }
        }

        for (const auto& s : burst.sparks)
        {
            const auto c = fade * s.alpha;
            if (c < 0.01f)
                continue;
            g.setColour (juce::Colours::white.withAlpha (0.9f * c));
            g.fillEllipse (ox + s.x - s.size / 2.0f, oy + s.y - s.size / 2.0f, s.size, s.size);
            const auto halo = 2.5f * s.size;
            g.setColour (accents[(size_t) j].withAlpha (0.3f * c));
            g.fillEllipse (ox + s.x - halo / 2.0f, oy + s.y - halo / 2.0f, halo, halo);
        }

        // The opening flash lasts 14 ticks. Its radius grows from 60 towards 96 px while its
        // centre alpha falls from 0.5 to 0: at life 0.1 they are 78 px and 0.25. The gradient
        // reaches zero alpha at the radius, so the disc shows no hard edge.
        if (burst.life < 0.2f)
        {
            const auto radius = (3.0f * burst.life + 1.0f) * 60.0f;
            const auto accent = accents[(size_t) j];
            g.setGradientFill (juce::ColourGradient (accent.withAlpha ((0.2f - burst.life) / 0.2f * 0.5f), ox, oy,
                                                     accent.withAlpha (0.0f), ox + radius, oy, true));
            g.fillEllipse (ox - radius, oy - radius, 2.0f * radius, 2.0f * radius);
        }
    }
}
