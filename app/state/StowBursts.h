#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

/** The particle bursts that carry stowed cards into the mascot: one burst per card, twelve tumbling triangles and
    eight sparks each, living about 72 editor ticks (life + 0.014 per tick). No window: the editor starts them,
    ticks them on its timer and paints them. */
class StowBursts
{
public:
    static constexpr int numBursts = 8;

    struct BurstParticle
    {
        float x = 0, y = 0, vx = 0, vy = 0, rotation = 0, spin = 0, size = 8;
        juce::uint32 colour = 0;
    };

    struct BurstSpark
    {
        float x = 0, y = 0, vx = 0, vy = 0, size = 3, alpha = 1;
    };

    struct StowBurst
    {
        bool active = false;
        float life = 0.0f;
        float originX = 0, originY = 0;
        std::array<BurstParticle, 12> particles {};
        std::array<BurstSpark, 8> sparks {};
    };

    std::array<StowBurst, numBursts> bursts {};
    bool burstsActive = false;

    /** Starts burst i at origin in the card's accent colour, drawing its randomness from random. */
    void start (int index, juce::Point<float> origin, juce::Colour accent, juce::Random& random);

    /** One editor tick. True when at least one burst still lives afterwards. */
    bool tick();

    /** Every burst ends at once. */
    void stopAll();

    /** Moves the origins of the live bursts (the window grew around them). */
    void moveOrigins (float dx, float dy);

    /** Paints every live burst; accentOf gives burst j's card colour. */
    void paint (juce::Graphics& g, const std::array<juce::Colour, numBursts>& accents) const;
};
