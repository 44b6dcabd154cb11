// The RT60 estimate and the decay it names as its source: one rule for the analysis, the JSON
// sections and the figures' metric strips.

#include "audio_doctor/engine/ReverbSpaceMetrics.h"

#include <gtest/gtest.h>

#include <string>

using namespace veldranix::audio_doctor;

TEST (ReverbSpaceMetrics, Rt60ComesFromRt30ElseRt20)
{
    const struct
    {
        float rt20, rt30, rt60;
        const char* from;
    } cases[] = {
        { 0.4f, 0.5f, 1.0f, "RT30" }, { 0.4f, 0.0f, 1.2f, "RT20" }, { 0.0f, 0.7f, 1.4f, "RT30" },
        { 0.0f, 0.0f, 0.0f, "" },     { -1.0f, -1.0f, 0.0f, "" },
    };
    for (const auto& c : cases)
    {
        ReverbSpaceMetrics r;
        r.rt20Seconds = c.rt20;
        r.rt30Seconds = c.rt30;
        EXPECT_FLOAT_EQ (estimatedRt60Seconds (r), c.rt60) << c.rt20 << " " << c.rt30;
        EXPECT_EQ (std::string (rt60DerivedFrom (r)), c.from) << c.rt20 << " " << c.rt30;
    }
}
