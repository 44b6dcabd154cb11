// The render routing without a window: the routing rules, the workspace state's routing changes,
// the bus routing dialog's layout, controls and drawing (painted into an image).

#include "WorkspaceTestAssets.h"

#include "audio_doctor/workspace/AudioDoctorPopupLookAndFeel.h"
#include "audio_doctor/workspace/state/AudioDoctorWorkspaceState.h"
#include "audio_doctor/workspace/BusRoutingComponent.h"
#include "audio_doctor/workspace/WorkspacePalette.h"

#include <gtest/gtest.h>

#include <optional>
#include <tuple>

using namespace veldranix::audio_doctor;
using veldranix::audio_doctor::test::makePlainAsset;

namespace
{
// Checks the routing of DRY inputs to plug-in slots on three levels: the rules on a plain
// RenderRouting, the workspace state that drops rendered results when a mode or route changes, and
// the dialog that shows and edits the routing. Routes are a 3 by 3 table of flags, a row per
// plug-in and a column per DRY. Controlled mode works with one flag per row, while in mix a row
// may hold none to three. The dialog tests act on the controls of a harness that records the
// callbacks, then compare the calls, the toggles and, in the last test, drawn pixels.
RenderRouting::Routes rows (std::array<bool, 3> a, std::array<bool, 3> b, std::array<bool, 3> c) { return { a, b, c }; }

/** DRY A and B loaded, and every plug-in slot with a rendered WET, a reference and a record. */
void fillDrysAndRenders (AudioDoctorWorkspaceState& state)
{
    state.sources[dryA] = makePlainAsset ("a");
    state.sources[dryB] = makePlainAsset ("b");
    for (int p = 0; p < 3; ++p)
    {
        state.sources[(size_t) (wetA + p)] = makePlainAsset ("wet");
        state.renderReferences[(size_t) p] = makePlainAsset ("reference");
        state.rendered[(size_t) p] = true;
        // Latency and tail are not zero, so a test can tell a kept value from a reset one.
        state.renderLatencySamples[(size_t) p] = 64;
        state.renderTailSeconds[(size_t) p] = 2.0;
        state.renderedDescriptions[(size_t) p].name = "Verb";
    }
}
} // namespace

//==============================================================================
TEST (RenderRouting, DefaultsQueriesAndLabels)
{
    RenderRouting routing;
    EXPECT_FALSE (routing.mixMode);
    for (int p = 0; p < 3; ++p)
    {
        EXPECT_EQ (routing.getRouteLabel (p), "DRY A");
        EXPECT_EQ (routing.getRoutedInputs (p), std::vector<SourceSlot> { dryA });
    }

    routing.mixMode = true;
    // One row per plug-in and one column per DRY: row A has columns 0 and 2 set, which gives the
    // label DRY A+DRY C.
    routing.routes = rows ({ true, false, true }, { false, false, false }, { false, true, true });
    EXPECT_EQ (routing.getRouteLabel (pluginA), "DRY A+DRY C");
    EXPECT_EQ (routing.getRouteLabel (pluginB), "none");
    EXPECT_EQ (routing.getRouteLabel (pluginC), "DRY B+DRY C");
    EXPECT_EQ (routing.getRoutedInputs (pluginC), (std::vector<SourceSlot> { dryB, dryC }));
    EXPECT_EQ (routing.firstRoutedDry (pluginB), -1);

    // Any slot argument other than 1 and 2 reads row A.
    for (const int other : { -1, 0, 3, 99 })
        EXPECT_EQ (routing.getRouteLabel (other), "DRY A+DRY C") << other;
}

TEST (RenderRouting, SwitchingToControlledKeepsTheFirstRouteOfEachRow)
{
    RenderRouting routing;
    routing.setMixMode (true);
    routing.routes = rows ({ false, true, true }, { false, false, false }, { true, true, true });

    routing.setMixMode (true); // staying in mix changes no route
    EXPECT_EQ (routing.routes, rows ({ false, true, true }, { false, false, false }, { true, true, true }));

    // Row A keeps DRY B, its first flag; the empty row B is given DRY A, so that controlled mode
    // has a route in each row; row C keeps DRY A. The dropped flags are gone from the table.
    routing.setMixMode (false);
    EXPECT_EQ (routing.routes, rows ({ false, true, false }, { true, false, false }, { true, false, false }));
}

TEST (RenderRouting, RouteTogglesByMode)
{
    struct Case
    {
        bool mix;
        int slot, column;
        // The flag passed in, while applied is the expected return value: whether the call was
        // accepted, not whether it altered a route. The third case is accepted and leaves the
        // table equal to start.
        bool routed;
        bool applied;
        RenderRouting::Routes after;
    };

    // One lit flag per row fits both modes, and each row has a different one, so a change in the
    // wrong row shows.
    const auto start = rows ({ true, false, false }, { false, true, false }, { false, false, true });
    const Case cases[] = {
        // Controlled: a routed flag makes the DRY the row's only route; an unrouted one changes nothing.
        { false, pluginB, 2, true, true,
          rows ({ true, false, false }, { false, false, true }, { false, false, true }) },
        { false, pluginB, 1, false, false, start },
        { false, pluginA, 0, true, true, start },
        // Mix: the flag is stored as given, a row may empty.
        { true, pluginA, 2, true, true, rows ({ true, false, true }, { false, true, false }, { false, false, true }) },
        { true, pluginB, 1, false, true,
          rows ({ true, false, false }, { false, false, false }, { false, false, true }) },
        // A column outside the DRY slots changes nothing in either mode.
        { true, pluginC, 3, true, false, start },
        { false, pluginC, -1, true, false, start },
    };

    for (const auto& c : cases)
    {
        RenderRouting routing;
        routing.mixMode = c.mix;
        routing.routes = start;
        EXPECT_EQ (routing.applyRoute (c.slot, c.column, c.routed), c.applied) << c.slot << " " << c.column;
        EXPECT_EQ (routing.routes, c.after) << c.slot << " " << c.column;
    }
}

TEST (RenderRouting, RouteAllFrom)
{
    RenderRouting routing;
    routing.mixMode = true;
    routing.routes = rows ({ true, true, true }, { false, false, false }, { false, true, false });

    routing.routeAllFrom (dryC);
    EXPECT_EQ (routing.routes, rows ({ false, false, true }, { false, false, true }, { false, false, true }));
    routing.routeAllFrom (wetA); // not a DRY slot: DRY A
    EXPECT_EQ (routing.routes, rows ({ true, false, false }, { true, false, false }, { true, false, false }));
}

//==============================================================================
TEST (RenderRoutingState, ModeChangeForgetsEveryRenderButKeepsLatencyAndTail)
{
    AudioDoctorWorkspaceState state;
    fillDrysAndRenders (state);
    state.routing.mixMode = true;
    state.routing.routes = rows ({ false, true, true }, { false, false, false }, { true, false, false });

    state.setRoutingMode (false);

    EXPECT_EQ (state.routing.routes, rows ({ false, true, false }, { true, false, false }, { true, false, false }));
    EXPECT_NE (state.sources[dryA], nullptr);
    EXPECT_NE (state.sources[dryB], nullptr);
    for (size_t p = 0; p < 3; ++p)
    {
        EXPECT_EQ (state.sources[wetA + p], nullptr);
        EXPECT_EQ (state.renderReferences[p], nullptr);
        EXPECT_FALSE (state.rendered[p]);
        EXPECT_EQ (state.renderLatencySamples[p], 64);
        EXPECT_EQ (state.renderTailSeconds[p], 2.0);
        EXPECT_EQ (state.renderedDescriptions[p].name, "Verb");
    }
}

TEST (RenderRoutingState, AppliedRouteForgetsOnlyThatSlotsRender)
{
    AudioDoctorWorkspaceState state;
    fillDrysAndRenders (state);

    // Controlled: clicking the lit toggle again changes nothing and forgets nothing.
    EXPECT_FALSE (state.applyRouteChange (pluginB, dryA, false));
    EXPECT_NE (state.sources[wetB], nullptr);

    EXPECT_TRUE (state.applyRouteChange (pluginB, dryB, true));
    EXPECT_EQ (state.routing.getRouteLabel (pluginB), "DRY B");
    EXPECT_EQ (state.sources[wetB], nullptr);
    EXPECT_EQ (state.renderReferences[pluginB], nullptr);
    EXPECT_FALSE (state.rendered[pluginB]);
    // Unlike after a mode change, latency and tail go back to zero here; the description stays in
    // both cases.
    EXPECT_EQ (state.renderLatencySamples[pluginB], 0);
    EXPECT_EQ (state.renderTailSeconds[pluginB], 0.0);
    EXPECT_EQ (state.renderedDescriptions[pluginB].name, "Verb");

    for (const auto other : { pluginA, pluginC })
    {
        EXPECT_NE (state.sources[(size_t) wetSlotOf (other)], nullptr);
        EXPECT_TRUE (state.rendered[(size_t) other]);
    }
}

TEST (RenderRoutingState, RoutedInputQueries)
{
    AudioDoctorWorkspaceState state;
    state.sources[dryC] = makePlainAsset ("c");
    state.routing.mixMode = true;
    state.routing.routes = rows ({ true, false, true }, { false, false, false }, { false, false, true });

    // Row A: DRY A (empty) comes first, so its first routed asset is empty although DRY C is loaded.
    EXPECT_TRUE (state.isRoutedSourceLoaded (pluginA));
    // Null here does not mean that no routed input is loaded: the query before looks at the whole
    // row, this one only at its first DRY.
    EXPECT_EQ (state.getFirstRoutedInputAsset (pluginA), nullptr);
    // Row B routes nothing: not loaded, and the first routed asset falls back to DRY A (empty).
    EXPECT_FALSE (state.isRoutedSourceLoaded (pluginB));
    EXPECT_EQ (state.getFirstRoutedInputAsset (pluginB), nullptr);
    EXPECT_EQ (state.getFirstRoutedInputAsset (pluginC), state.sources[dryC].get());

    // A loaded plug-in whose row routes nothing cannot render.
    state.hostedPlugins[pluginB].loaded = true;
    // Slot C is the control: it is loaded like B, and its row leads to the loaded DRY C, so only
    // the routing makes the two differ.
    state.hostedPlugins[pluginC].loaded = true;
    const auto buttons = state.computeButtonStates();
    EXPECT_FALSE (buttons.render[pluginB]);
    EXPECT_TRUE (buttons.render[pluginC]);

    // The fallback now returns an asset though row B still routes nothing, so a non-null result
    // does not prove a route.
    state.sources[dryA] = makePlainAsset ("a");
    EXPECT_EQ (state.getFirstRoutedInputAsset (pluginB), state.sources[dryA].get());
}

//==============================================================================
TEST (BusRoutingLayout, DefaultSize)
{
    const auto l = BusRoutingLayout::compute (960, 560);
    using R = juce::Rectangle<int>;

    // The columns span 34 to 926, so 34 px stay free at each side of 960. The left one ends at 34
    // + 280 = 314 and the right one starts 28 px later at 342. Both end at 88 + 442 = 530, 30 px
    // above the bottom.
    EXPECT_EQ (l.leftColumn, R (34, 88, 280, 442));
    EXPECT_EQ (l.rightColumn, R (342, 88, 584, 442));
    EXPECT_EQ (l.modeCaption, R (34, 122, 280, 22));
    EXPECT_EQ (l.modeBox, R (38, 148, 272, 32));
    EXPECT_EQ (l.displayLabels[0], R (34, 200, 92, 54));
    // Centred on its label: (54 - 40) / 2 = 7 px below the label's top. The next row starts 64 px
    // lower, 54 for the label and 10 for the gap.
    EXPECT_EQ (l.displayBoxes[0], R (130, 207, 180, 40));
    EXPECT_EQ (l.displayLabels[1], R (34, 264, 92, 54));
    EXPECT_EQ (l.displayLabels[2], R (34, 328, 92, 54));

    EXPECT_EQ (l.dryLabels[0], R (350, 122, 132, 24));
    EXPECT_EQ (l.dryLabels[2], R (614, 122, 132, 24));
    // A node sits in the middle of its 132 px column: 350 + (132 - 28) / 2 = 402. Columns follow
    // at steps of 132.
    EXPECT_EQ (l.dryNodes[0], R (402, 151, 28, 28));
    EXPECT_EQ (l.dryNodes[1], R (534, 151, 28, 28));
    EXPECT_EQ (l.toggles[0][0], R (401, 214, 30, 30));
    // Row 1, column 2: x = 350 + 2 * 132 + (132 - 30) / 2 = 665, and y = 214 + 90 = 304, rows
    // being 90 px apart.
    EXPECT_EQ (l.toggles[1][2], R (665, 304, 30, 30));
    EXPECT_EQ (l.wetNodes[0], R (755, 215, 28, 28));
    EXPECT_EQ (l.wetLabels[0], R (784, 190, 126, 78));
    EXPECT_EQ (l.wetNodes[2], R (755, 395, 28, 28));
}

TEST (BusRoutingLayout, NarrowAndTinyDialogsKeepValidRectangles)
{
    // 400 px wide: the right column is only its 16 px inner margin wide; everything is placed
    // from zero widths.
    const auto narrow = BusRoutingLayout::compute (400, 560);
    // The right column still starts at 342 and ends 34 px before the edge: 366 - 342 = 24. Less 16
    // px of margin this leaves 8, which the first label takes whole.
    EXPECT_EQ (narrow.rightColumn.getWidth(), 24);
    EXPECT_EQ (narrow.dryLabels[0].getWidth(), 8);
    EXPECT_EQ (narrow.dryLabels[1].getWidth(), 0);
    EXPECT_EQ (narrow.dryLabels[2].getWidth(), 0);
    EXPECT_EQ (narrow.wetLabels[0].getWidth(), 0);
    EXPECT_EQ (narrow.wetNodes[0].getWidth(), 28);

    // The sizes run out in different ways: 0 by 0 has no room at all, 50 by 30 is smaller than the
    // margins, and 960 by 90 has full width but ends 2 px below the columns' top at 88.
    for (const auto& size : { std::pair<int, int> { 400, 560 }, { 0, 0 }, { 50, 30 }, { 960, 90 } })
    {
        const auto l = BusRoutingLayout::compute (size.first, size.second);
        for (const auto& r : { l.leftColumn, l.rightColumn, l.modeCaption, l.modeBox, l.displayBoxes[2], l.dryLabels[2],
                               l.wetLabels[2] })
        {
            EXPECT_GE (r.getWidth(), 0);
            EXPECT_GE (r.getHeight(), 0);
        }
    }
}

//==============================================================================
namespace
{
// Owns a dialog and records what its callbacks report, in call order. The callbacks hold a pointer
// to this object, so it must stay at one address while the dialog lives.
struct DialogHarness
{
    // Declared before the dialog and so destroyed after it: a JUCE look and feel must outlive the
    // components that use it.
    AudioDoctorPopupLookAndFeel lookAndFeel;
    std::unique_ptr<BusRoutingComponent> dialog;
    std::vector<std::tuple<int, int, bool>> routeCalls;
    std::vector<bool> modeCalls;
    std::vector<std::pair<int, SourceSlot>> displayCalls;

    static const WorkspacePalette& paletteOf (bool light)
    {
        return light ? WorkspacePalette::light() : WorkspacePalette::dark();
    }

    DialogHarness (const RenderRouting& routing, std::array<SourceSlot, 3> display = { dryA, wetA, wetB },
                   bool light = false)
    {
        dialog = std::make_unique<BusRoutingComponent> (display, routing, paletteOf (light), &lookAndFeel);
        dialog->onRouteChanged = [this] (PluginSlot p, int d, bool r) { routeCalls.emplace_back ((int) p, d, r); };
        dialog->onModeChanged = [this] (bool mix) { modeCalls.push_back (mix); };
        dialog->onDisplaySlotChanged = [this] (int i, SourceSlot s) { displayCalls.emplace_back (i, s); };
        dialog->setSize (960, 560);
    }

    /** What a mouse click on the toggle does: its state flips, then its click handler runs. */
    void click (int row, int column)
    {
        auto& toggle = dialog->getRouteToggle (row, column);
        // Without a notification, because sending one would run onClick here and again below. The
        // handler must find the new state, so the flip comes first.
        toggle.setToggleState (! toggle.getToggleState(), juce::dontSendNotification);
        toggle.onClick();
    }

    std::array<std::array<bool, 3>, 3> toggleStates()
    {
        std::array<std::array<bool, 3>, 3> states {};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                states[(size_t) r][(size_t) c] = dialog->getRouteToggle (r, c).getToggleState();
        return states;
    }
};
} // namespace

TEST (BusRoutingComponent, ShowsTheRoutingItWasGiven)
{
    RenderRouting routing;
    routing.mixMode = true;
    routing.routes = rows ({ true, true, false }, { false, false, false }, { false, false, true });
    DialogHarness h (routing, { dryB, wetC, (SourceSlot) 9 });

    // Id 2 is mix and id 1 is controlled; ids start at 1 since JUCE uses 0 for no selection.
    EXPECT_EQ (h.dialog->getModeBox().getSelectedId(), 2);
    EXPECT_EQ (h.dialog->getDisplayBox (0).getText(), "DRY B");
    EXPECT_EQ (h.dialog->getDisplayBox (1).getText(), "WET C");
    EXPECT_EQ (h.dialog->getDisplayBox (2).getText(), "DRY A"); // a value outside the slots shows DRY A
    EXPECT_EQ (h.toggleStates(), routing.routes);
    EXPECT_TRUE (h.routeCalls.empty() && h.modeCalls.empty() && h.displayCalls.empty());
}

TEST (BusRoutingComponent, ControlledRowsKeepOneLitToggle)
{
    DialogHarness h ({});

    // Clicking the one lit toggle: it stays on and nothing is reported.
    h.click (pluginB, dryA);
    // The click had switched it off already, so the dialog's handler has to light it again.
    EXPECT_TRUE (h.dialog->getRouteToggle (pluginB, dryA).getToggleState());
    EXPECT_TRUE (h.routeCalls.empty());

    // Another toggle of the row: it lights, the other goes off, the change is reported as routed.
    h.click (pluginB, dryC);
    EXPECT_EQ (h.toggleStates(), rows ({ true, false, false }, { false, false, true }, { true, false, false }));
    // One call and not two: that DRY A went off is left for the receiver to conclude from
    // controlled mode.
    ASSERT_EQ (h.routeCalls.size(), 1u);
    EXPECT_EQ (h.routeCalls[0], std::make_tuple ((int) pluginB, (int) dryC, true));
}

TEST (BusRoutingComponent, MixTogglesAndModeSwitch)
{
    RenderRouting routing;
    routing.mixMode = true;
    DialogHarness h (routing);

    h.click (pluginA, dryA); // row A emptied
    h.click (pluginC, dryB);
    h.click (pluginC, dryC);
    EXPECT_EQ (h.routeCalls,
               (std::vector<std::tuple<int, int, bool>> { { 0, 0, false }, { 2, 1, true }, { 2, 2, true } }));
    EXPECT_EQ (h.dialog->getRouting().routes,
               rows ({ false, false, false }, { true, false, false }, { true, true, true }));

    // Back to controlled: rows keep their first route (an empty row takes DRY A), the toggles follow.
    h.dialog->getModeBox().setSelectedId (1, juce::sendNotificationSync);
    // Only the mode is reported, not the reduced rows; a receiver with its own routing gets the
    // same rows through the first-route rule, as setRoutingMode does.
    EXPECT_EQ (h.modeCalls, std::vector<bool> { false });
    EXPECT_EQ (h.toggleStates(), rows ({ true, false, false }, { true, false, false }, { true, false, false }));
}

TEST (BusRoutingComponent, DisplayChoicesAndStateFromTheWorkspace)
{
    DialogHarness h ({});

    // Item 1 is DRY A and item 6 is WET C. The synchronous notification runs the handler before
    // the call returns, so the record is complete at once.
    h.dialog->getDisplayBox (1).setSelectedId (6, juce::sendNotificationSync);
    h.dialog->getDisplayBox (2).setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (h.displayCalls, (std::vector<std::pair<int, SourceSlot>> { { 1, wetC }, { 2, dryA } }));

    // The workspace hands its routing back (a project opened, a DRY loaded): shown without callbacks.
    RenderRouting current;
    current.mixMode = true;
    current.routes = rows ({ false, true, true }, { false, false, false }, { true, false, false });
    // Empties the records of the choices above, so the last check sees only what showState causes.
    h.routeCalls.clear();
    h.modeCalls.clear();
    h.displayCalls.clear();
    h.dialog->showState ({ dryC, dryB, dryA }, current, WorkspacePalette::light());

    EXPECT_EQ (h.toggleStates(), current.routes);
    EXPECT_EQ (h.dialog->getModeBox().getSelectedId(), 2);
    EXPECT_EQ (h.dialog->getDisplayBox (0).getText(), "DRY C");
    // Compares addresses: the dialog refers to the shared palette and holds no copy.
    EXPECT_EQ (&h.dialog->getPalette(), &WorkspacePalette::light());
    EXPECT_TRUE (h.routeCalls.empty() && h.modeCalls.empty() && h.displayCalls.empty());
}

TEST (BusRoutingComponent, RoutesAreDrawnInTheBlendedNodeColours)
{
    for (const bool light : { false, true })
    {
        RenderRouting routing;
        routing.mixMode = true;
        // A single route, so no other line can cross the sampled points.
        routing.routes = rows ({ false, false, false }, { false, false, false }, { false, false, true });
        DialogHarness h (routing, { dryA, wetA, wetB }, light);

        // Scale 1 makes one image pixel equal one layout unit, so the layout's rectangles can be
        // used as pixel positions.
        const auto image = h.dialog->createComponentSnapshot (h.dialog->getLocalBounds(), true, 1.0f);
        const auto& l = h.dialog->getLayout();

        // Halfway between DRY C and WET C, off the toggles: the line's colour over the panel.
        const auto from = l.dryNodes[2].getCentre().toFloat();
        const auto to = l.wetNodes[2].getCentre().toFloat();
        // With the default layout this is halfway between (680, 165) and (769, 409), about (724,
        // 287): right of the toggles, whose third column ends at 695.
        const auto mid = from + (to - from) * 0.5f;
        const auto pixel = image.getPixelAt (juce::roundToInt (mid.x), juce::roundToInt (mid.y));
        const auto expected =
            BusRoutingComponent::nodeColour (dryC, DialogHarness::paletteOf (light))
                .interpolatedWith (BusRoutingComponent::nodeColour (wetC, DialogHarness::paletteOf (light)), 0.45f);
        EXPECT_NEAR (pixel.getRed(), expected.getRed(), 40) << light;
        EXPECT_NEAR (pixel.getGreen(), expected.getGreen(), 40) << light;
        EXPECT_NEAR (pixel.getBlue(), expected.getBlue(), 40) << light;

        // An unrouted pair draws no line: halfway between DRY A and WET A is panel.
        const auto a = l.dryNodes[0].getCentre().toFloat()
                       + (l.wetNodes[0].getCentre() - l.dryNodes[0].getCentre()).toFloat() * 0.3f;
        // About (522, 184): below DRY B's node, which ends at 179, and above the first toggle row
        // at 214.
        const auto empty = image.getPixelAt (juce::roundToInt (a.x), juce::roundToInt (a.y));
        EXPECT_NEAR (empty.getBrightness(), light ? 1.0f : 0.05f, 0.08f) << light;
    }
}
