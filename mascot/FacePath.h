#pragma once

#include <juce_graphics/juce_graphics.h>

/** The outline of the mascot's face: a wide rounded shape centred on (cx, cy) with half width 0.8094 s m, a soft
    dip in the middle of its top and bottom edges and small scallops along the lower half. 201 points, closed.
    s is the figure's unit length, m its horizontal scale. */
juce::Path makeFacePath (float cx, float cy, float s, float m);
