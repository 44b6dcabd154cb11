// The routing rule that the workspace, projects and jobs share: a plug-in slot with no routed DRY
// renders DRY A, and controlled routing keeps only the first routed DRY.

#include "audio_doctor/engine/RenderRouting.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;

TEST (RenderRoutingRule, NoneMeansDryAAndControlledKeepsTheFirst)
{
    using Slots = std::vector<SourceSlot>;
    const struct
    {
        Slots routed;
        bool mix;
        Slots expected;
    } cases[] = {
        { {}, false, { dryA } },
        { {}, true, { dryA } },
        { { dryC }, false, { dryC } },
        { { dryC, dryA }, false, { dryC } },
        { { dryC, dryA }, true, { dryC, dryA } },
        { { dryB, dryA, dryC }, true, { dryB, dryA, dryC } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (RenderRouting::ruledInputs (c.routed, c.mix), c.expected)
            << c.routed.size() << " routed, " << (c.mix ? "mix" : "controlled");
}

TEST (RenderRoutingRule, RowsSetFromSlots)
{
    RenderRouting routing;
    routing.setRoutedInputs (1, { dryC, wetA, dryA, dryC });
    EXPECT_EQ (routing.routes[1], (std::array<bool, 3> { true, false, true }));
    EXPECT_EQ (routing.getRoutedInputs (1), (std::vector<SourceSlot> { dryA, dryC }));

    routing.setRoutedInputs (7, {}); // any other slot argument is row A
    EXPECT_EQ (routing.routes[0], (std::array<bool, 3> { false, false, false }));
    EXPECT_EQ (routing.getRouteLabel (0), "none");

    // Controlled mode puts every row under the rule: one DRY each, DRY A for the empty one.
    routing.setMixMode (false);
    EXPECT_EQ (routing.routes[0], (std::array<bool, 3> { true, false, false }));
    EXPECT_EQ (routing.routes[1], (std::array<bool, 3> { true, false, false }));
    EXPECT_EQ (routing.routes[2], (std::array<bool, 3> { true, false, false }));
}
