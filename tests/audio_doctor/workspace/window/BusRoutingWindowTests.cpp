// The bus routing dialog opened from a real workspace window (run under Xvfb): its window, the
// workspace's handling of the dialog's changes, a dialog that follows routing changes made
// elsewhere, and screenshots of both modes in both themes in test-output/workspace.

#include "WorkspaceWindowRig.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;

namespace
{
// The folder need not exist beforehand: screenshot() creates it before writing.
const juce::File outputFolder = juce::File (VELDRANIX_TEST_OUTPUT_DIR).getChildFile ("workspace");

using veldranix::audio_doctor::test::settle;

// Two channels of 4800 zero samples, enough for a slot to count as filled. The clear() matters
// because setSize() by itself doesn't promise zeroed samples.
std::unique_ptr<Asset> quietAsset (const juce::String& name)
{
    auto asset = std::make_unique<Asset>();
    asset->name = name;
    asset->buffer.setSize (2, 4800);
    asset->buffer.clear();
    return asset;
}

/** A workspace in a desktop window with DRY A and DRY B loaded. */
struct RoutingWindowHarness : veldranix::audio_doctor::test::WorkspaceWindowRig
{
    // The assets go straight into the state, past the workspace's file loading, so
    // updateButtonStates() has to be called by hand for the buttons to reflect the filled slots.
    RoutingWindowHarness()
    {
        content->getState().sources[dryA] = quietAsset ("kick");
        content->getState().sources[dryB] = quietAsset ("snare");
        content->updateButtonStates();
        settle();
    }

    // Searches the direct children by component ID. It returns a reference, so a missing button
    // throws, which gtest reports as a failed test.
    juce::TextButton& busButton()
    {
        for (auto* child : content->getChildren())
            if (child->getComponentID() == "busButton")
                return *dynamic_cast<juce::TextButton*> (child);
        throw std::runtime_error ("no Bus button");
    }

    // Looks the window up afresh on each call, because showing the dialog again replaces it. Don't
    // keep the returned reference across a reopen or a close.
    BusRoutingComponent& dialog()
    {
        auto* w = content->getBusRoutingWindow();
        if (w == nullptr)
            throw std::runtime_error ("no bus routing window");
        return w->getRoutingComponent();
    }

    // Row is the plugin, column the DRY source. triggerClick() only posts the click to the message
    // queue, so the routing changes during the settle, not before it.
    void clickToggle (int row, int column)
    {
        dialog().getRouteToggle (row, column).triggerClick();
        settle (40);
    }

    // Id 1 is the dark theme and 2 the light one. The synchronous notification applies the choice
    // before the settle, which leaves time for repainting.
    void setTheme (int id)
    {
        for (auto* child : content->getChildren())
            if (child->getComponentID() == "themeBox")
                dynamic_cast<juce::ComboBox*> (child)->setSelectedId (id, juce::sendNotificationSync);
        settle (40);
    }

    // Draws the dialog component itself at scale 1, so the image has its 960 x 560 size and no
    // native title bar. A failed ASSERT here marks the test failed but only leaves this helper;
    // the calling test goes on.
    void screenshot (const juce::String& name)
    {
        auto& component = dialog();
        const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
        outputFolder.createDirectory();
        const auto file = outputFolder.getChildFile (name);
        // FileOutputStream appends to an existing file, so a PNG from an earlier run has to go
        // first.
        file.deleteFile();
        juce::FileOutputStream stream (file);
        ASSERT_TRUE (stream.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, stream));
    }
};

using Routes = RenderRouting::Routes;
} // namespace

TEST (BusRoutingWindow, OpensFromTheBusButtonAndAppliesTheDialogsChanges)
{
    RoutingWindowHarness h;
    auto& bus = h.busButton();
    ASSERT_TRUE (bus.isEnabled());

    bus.triggerClick();
    settle();
    auto* window = h.content->getBusRoutingWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "AUDIO DOCTOR BUS ROUTING");
    EXPECT_TRUE (window->isOnDesktop());
    EXPECT_TRUE (window->isUsingNativeTitleBar());
    EXPECT_EQ (h.dialog().getWidth(), 960);
    EXPECT_EQ (h.dialog().getHeight(), 560);

    // A rendered WET B that a route change must forget.
    auto& state = h.content->getState();
    state.sources[wetB] = quietAsset ("rendered");
    state.rendered[pluginB] = true;

    h.clickToggle (pluginB, dryA); // the lit toggle of a controlled row: nothing happens
    EXPECT_NE (state.sources[wetB], nullptr);

    // In Controlled mode a row holds one source, so lighting DRY B puts out DRY A. The changed
    // route also drops the rendered WET B and its flag.
    h.clickToggle (pluginB, dryB);
    EXPECT_EQ (h.content->getStatusText(), "Render B route -> DRY B");
    EXPECT_EQ (state.sources[wetB], nullptr);
    EXPECT_FALSE (state.rendered[pluginB]);
    h.screenshot ("bus_routing_controlled_dark.png");

    h.dialog().getModeBox().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_TRUE (state.routing.mixMode);
    EXPECT_EQ (h.content->getStatusText(), "Bus routing mode: Mix. Multiple DRY sources are summed before rendering.");

    h.clickToggle (pluginB, dryA);
    EXPECT_EQ (h.content->getStatusText(), "Render B route -> DRY A+DRY B");
    // Row C starts on DRY A. In Mix mode the clicks toggle separately: DRY C makes it A+C, then
    // DRY A is switched off, leaving C.
    h.clickToggle (pluginC, dryC);
    h.clickToggle (pluginC, dryA);
    EXPECT_EQ (h.content->getStatusText(), "Render C route -> DRY C");
    // Mix mode lets a row lose its last source, giving "none".
    h.clickToggle (pluginA, dryA);
    EXPECT_EQ (h.content->getStatusText(), "Render A route -> none");
    EXPECT_EQ (state.routing.routes,
               (Routes { { { false, false, false }, { true, true, false }, { false, false, true } } }));
    h.screenshot ("bus_routing_mix_dark.png");

    // The box index counts from 0 and the status text from 1, so box 1 is "Display 2".
    h.dialog().getDisplayBox (1).setSelectedId (6, juce::sendNotificationSync);
    EXPECT_EQ (h.content->getStatusText(), "Display 2 -> WET C");
    EXPECT_EQ (state.displaySlots[1], wetC);

    h.dialog().getModeBox().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (h.content->getStatusText(), "Bus routing mode: Controlled. Each WET renders one DRY source.");
    // Going back to Controlled leaves one source per row: the empty row A gets DRY A, row B goes
    // from A+B to DRY A, and row C keeps DRY C.
    EXPECT_EQ (state.routing.routes,
               (Routes { { { true, false, false }, { true, false, false }, { false, false, true } } }));
}

TEST (BusRoutingWindow, FollowsTheWorkspaceAndClosesOnItsCloseButton)
{
    RoutingWindowHarness h;
    h.content->showBusRoutingWindow();
    settle();

    // Changes made elsewhere (a DRY loaded, a project opened, the theme) show in the open dialog.
    h.content->routeAllPluginsFrom (dryB);
    // Checked without a settle: the open dialog must already be updated when routeAllPluginsFrom()
    // returns.
    EXPECT_TRUE (h.dialog().getRouteToggle (pluginC, dryB).getToggleState());
    EXPECT_FALSE (h.dialog().getRouteToggle (pluginC, dryA).getToggleState());

    h.content->setRoutingMode (true);
    EXPECT_EQ (h.dialog().getModeBox().getSelectedId(), 2);

    h.setTheme (2);
    // Compares addresses: the dialog must refer to the shared light palette itself, not a copy.
    EXPECT_EQ (&h.dialog().getPalette(), &WorkspacePalette::light());
    // All rows are on DRY B in Mix mode here, so these clicks make row A A+B and row C B+C. Both
    // are queued and handled in the one settle below.
    h.dialog().getRouteToggle (pluginA, dryA).triggerClick();
    h.dialog().getRouteToggle (pluginC, dryC).triggerClick();
    settle (60);
    h.dialog().repaint();
    settle (60);
    h.screenshot ("bus_routing_mix_light.png");

    h.content->setRoutingMode (false);
    settle (60);
    h.screenshot ("bus_routing_controlled_light.png");
    // The dialog holds its own routing, which must still match the state after the mixed rows were
    // reduced to one source.
    EXPECT_EQ (h.dialog().getRouting(), h.content->getState().routing);

    // Opening again replaces the dialog; the close button deletes it.
    h.content->showBusRoutingWindow();
    settle();
    // Fetched after the reopening, since a pointer to the earlier window would no longer be valid.
    // It must not be used again once the close button is pressed.
    auto* window = h.content->getBusRoutingWindow();
    ASSERT_NE (window, nullptr);
    window->closeButtonPressed();
    settle();
    EXPECT_EQ (h.content->getBusRoutingWindow(), nullptr);
}
