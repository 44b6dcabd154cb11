// The values a frame is drawn from: a tick with the same values (to 1/65536) asks for no frame.
#include <gtest/gtest.h>

#include "style/PaintedValues.h"

#include <limits>

TEST (PaintedValues, OnlyAChangeBeyondTheResolutionAsksForAFrame)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    struct Step
    {
        std::initializer_list<float> values;
        bool changed;
    };
    PaintedValues values;
    const Step steps[] = {
        { { 1.0f, -90.0f }, true },            // nothing kept yet
        { { 1.0f, -90.0f }, false },           // the same frame
        { { 1.0f + 1.0e-6f, -90.0f }, false }, // a smoothed value still creeping, far below a pixel
        { { 1.0f, -89.99f }, true },           // a change that shows
        { { 1.0f, -89.99f, 0.0f }, true },     // one value more
        { { 1.0f, -89.99f }, true },           // and one fewer again
        { { nan, -89.99f }, true },
        { { nan, -89.99f }, false }, // not a number is the same picture as not a number
        { { inf, -89.99f }, true },
        { { inf, -89.99f }, false },
        { { 1.0e30f, -89.99f }, false }, // beyond anything drawn, like infinity
        { { 0.0f, 0.0f }, true },
        { { 1.0e-30f, -1.0e-20f }, false }, // a value decaying towards zero
    };
    int i = 0;
    for (const auto& step : steps)
        EXPECT_EQ (values.changed (step.values), step.changed) << "step " << i++;

    values.forget();
    EXPECT_TRUE (values.changed ({ 0.0f, 0.0f }));
}
