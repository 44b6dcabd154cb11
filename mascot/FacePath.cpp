/*
 * Builds the face outline by sampling a squashed ellipse at 200 equal angles and reshaping each
 * height before it is plotted.
 */
#include "mascot/FacePath.h"

#include <cmath>

juce::Path makeFacePath (float cx, float cy, float s, float m)
{
    juce::Path path;

    const float top = 0.8713f * 0.6448f * s;
    const float bottom = 0.8713f * 0.48f * s;

    for (int i = 0; i <= 200; ++i)
    {
        const float theta = juce::MathConstants<float>::twoPi * (float) i / 200.0f;
        const float x = cx + std::cos (theta) * (0.8094f * s * m);
        const float r = std::sin (theta);
        // At the very top t is 0.6448 s, past top at about 0.5618 s, so it folds back to about
        // 0.4788 s.
        float t = r >= 0.0f ? r * 0.6448f * s : r * 0.48f * s;

        // Past the flattening lines the curve folds back inside: a soft dip at the middle of both edges.
        if (t > top)
            t = 2.0f * top - t;
        else if (t < -bottom)
            t = -2.0f * bottom - t;

        // Pushes the lower edge outwards by up to 0.045 s; the factor -r fades this to nothing at
        // the sides.
        if (r < 0.0f)
            t -= (0.5f * std::cos (2.0f * 3.14159f * std::cos (theta)) + 0.5f) * (0.045f * s) * (-r);

        const float y = cy - t;
        if (i == 0)
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);
    }

    path.closeSubPath();
    return path;
}
