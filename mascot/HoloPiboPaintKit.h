#pragma once

#include <juce_graphics/juce_graphics.h>

#include <initializer_list>
#include <utility>

/*  Drawing pieces that the mascot painter's files share (HoloPiboPainter.cpp, HoloPiboHeadAndFace.cpp,
    HoloPiboScreens.cpp, HoloPiboVial.cpp, HoloPiboResultCard.cpp). */
namespace holo_pibo_paint
{

/** Strokes one path several times, widest first: (alpha, width) pairs in colour c. */
void strokeStack (juce::Graphics& g, const juce::Path& path, juce::Colour c,
                  std::initializer_list<std::pair<float, float>> layers);

/** A radial glow from colour c at alpha a in the centre to nothing at radius r. */
void glowDisc (juce::Graphics& g, juce::Point<float> centre, float r, juce::Colour c, float a);

/** colour, darkened step by step until bold text in it reads on background (contrast at least 3.5 : 1). */
juce::Colour legibleOn (juce::Colour colour, juce::Colour background);

/** The colour of a character skin: azure for Pibo, lemon for Tobik. */
juce::Colour skinColour (int skin);

} // namespace holo_pibo_paint
