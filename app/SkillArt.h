#pragma once

#include <juce_graphics/juce_graphics.h>

#include "app/state/SkillID.h"

/** The skill icons and the skill tree's emblem, drawn in code: each icon is a round badge in the skill's colour
    with an ink outline and a glyph (gear, record dot, stowing box, rewind arrows, film strip with a waveform,
    flask, pulse cross), on a transparent background. Icons are 512 x 512 (Audio Lab and Audio Doctor
    1024 x 1024), the emblem 2048 x 2048. Images are kept in the framework's image cache and redrawn when it has
    dropped them. Message thread only. */
class SkillArt
{
public:
    /** The icon of a skill; an invalid image for an id outside 0..6. */
    static juce::Image icon (SkillID skill);
    static juce::Image icon (int skill);

    /** The emblem at the centre of the skill tree. */
    static juce::Image emblem();

    /** The icon's pixel size: 1024 for Audio Lab and Audio Doctor, 512 for the others. */
    static int iconSize (SkillID skill) noexcept;

    /** Draws the icon's vector art into area (any size); the images are this drawn at their size. */
    static void drawIcon (juce::Graphics& g, juce::Rectangle<float> area, SkillID skill);
    static void drawEmblem (juce::Graphics& g, juce::Rectangle<float> area);
};
