// The workspace in a real desktop window (run under Xvfb): control bounds and states, the theme
// switch and its window property, popup menus in both themes, and screenshots for review in
// test-output/workspace.

#include "audio_doctor/engine/SignalGenerator.h"
#include "audio_doctor/workspace/WorkspacePalette.h"
#include "tests/audio_doctor/workspace/window/WorkspaceWindowSupport.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;
using namespace veldranix::audio_doctor::test;

namespace
{

/** The share of pixels in a region whose brightness is on the expected side of 0.5. */
float shareOfBrightness (const juce::Image& image, juce::Rectangle<int> area, bool light)
{
    // Sampling every third pixel both ways keeps the count cheap: a 9 x 6 area gives 3 x 2 = 6
    // samples. The area has to lie inside the image for the share to mean anything.
    int matching = 0, total = 0;
    for (int y = area.getY(); y < area.getBottom(); y += 3)
        for (int x = area.getX(); x < area.getRight(); x += 3)
        {
            ++total;
            // The comparison is strict, so a brightness of exactly 0.5 counts as dark.
            matching += ((image.getPixelAt (x, y).getBrightness() > 0.5f) == light) ? 1 : 0;
        }
    // An empty area gives 0 instead of a division by zero, so the callers' lower bounds fail on a
    // layout that has collapsed.
    return total > 0 ? (float) matching / (float) total : 0.0f;
}

// Id 1 is the dark theme and id 2 the light one. The synchronous notification runs the box's
// handlers before the call returns; the message loop then runs for a moment so that posted
// repaints happen too.
void selectTheme (WorkspaceWindow& w, int id)
{
    w.find<juce::ComboBox> ("themeBox").setSelectedId (id, juce::sendNotificationSync);
    WorkspaceWindow::settle (100);
}
} // namespace

TEST (WorkspaceWindow, ControlsAtTheDefaultSize)
{
    WorkspaceWindow w;
    // The bounds below hold for this content size alone, so a window that did not reach it ends
    // the test here instead of failing on each control.
    ASSERT_EQ (w.content->getWidth(), 1080);
    ASSERT_EQ (w.content->getHeight(), 820);

    EXPECT_EQ (w.find<juce::TextButton> ("loadDryButton").getBounds(), juce::Rectangle<int> (16, 16, 78, 36));
    // The three slots are 160 wide with gaps of 10: 194 + 160 + 10 = 364, and 364 + 160 + 10 =
    // 534.
    EXPECT_EQ (w.find<juce::Component> ("insertSlotA").getBounds(), juce::Rectangle<int> (194, 16, 160, 36));
    EXPECT_EQ (w.find<juce::Component> ("insertSlotB").getBounds(), juce::Rectangle<int> (364, 16, 160, 36));
    EXPECT_EQ (w.find<juce::Component> ("insertSlotC").getBounds(), juce::Rectangle<int> (534, 16, 160, 36));
    EXPECT_EQ (w.find<juce::Label> ("statusLabel").getBounds(), juce::Rectangle<int> (26, 98, 586, 28));

    // The plug-in buttons never show; the tiles act in their place.
    for (auto id : { "pluginButtonA", "showButtonB", "renderButtonC" })
    {
        // The buttons still exist as children of the content, since find throws for a missing one;
        // they are hidden and given empty bounds.
        EXPECT_FALSE (w.find<juce::TextButton> (id).isVisible()) << id;
        EXPECT_TRUE (w.find<juce::TextButton> (id).getBounds().isEmpty()) << id;
    }

    // Buttons whose actions are not in this build are not offered; Export is, for opening a project.
    for (auto id : { "resetButton", "editButton", "busButton" })
        EXPECT_FALSE (w.find<juce::TextButton> (id).isEnabled()) << id;
    EXPECT_TRUE (w.find<juce::TextButton> ("exportButton").isEnabled());

    EXPECT_EQ (w.content->getStatusText(), "Load Dry audio, generate a signal, or choose a VST3 plugin.");
    EXPECT_EQ (w.find<juce::Label> ("pluginsLabel").getText(), "Plugins: none");
    // The time stamp is passed in and closes the name unchanged, so the expected text does not
    // depend on the clock. With no source loaded the name carries NoDry.
    EXPECT_EQ (w.content->getExportBaseName ("20261214_120000"), "AUDIODOCTOR_NoDry_SpectrumOverlay_20261214_120000");
}

TEST (WorkspaceWindow, ViewControlsFollowTheView)
{
    WorkspaceWindow w;
    auto& view = w.find<juce::ComboBox> ("viewBox");
    auto& angle = w.find<juce::ComboBox> ("angleBox");
    auto& slider = w.find<juce::Slider> ("timeSlider");
    auto& projection = w.find<juce::TextButton> ("projectionButton");
    auto& stems = w.find<juce::ComboBox> ("stemBox1");

    // One row gives a view and which of the view-dependent controls it shows.
    struct Case
    {
        AnalysisView view;
        bool angleShown, sliderShown, projectionShown, stemsShown;
    };
    // The Spectrogram row expects the projection button without the angle box, which holds while
    // the 2.5D toggle is off. The toggle is therefore switched on after this loop.
    const Case cases[] = {
        { AnalysisView::spectrum, false, false, false, false },
        { AnalysisView::spectrogram, false, false, true, false },
        { AnalysisView::spatialImage, true, true, false, false },
        { AnalysisView::layerFitFusion, true, false, false, true },
        { AnalysisView::dynamics, false, false, false, false },
    };
    for (const auto& c : cases)
    {
        // The enum's values serve as the box's item ids. The synchronous notification brings the
        // controls up to date before the checks, with no run of the message loop.
        view.setSelectedId ((int) c.view, juce::sendNotificationSync);
        SCOPED_TRACE ((int) c.view);
        EXPECT_EQ (angle.isVisible(), c.angleShown);
        EXPECT_EQ (slider.isVisible(), c.sliderShown);
        EXPECT_EQ (projection.isVisible(), c.projectionShown);
        EXPECT_EQ (stems.isVisible(), c.stemsShown);
        if (c.stemsShown)
        {
            // Bounds are compared just for a view that shows the stem boxes; stemBox1 is the first
            // entry, index 0, of the layout's list.
            EXPECT_EQ (stems.getBounds(), w.content->getLayout().stemBoxes[0]);
        }
    }

    // The 2.5D toggle makes the Spectrogram a terrain view with the angle and Flip Time controls.
    view.setSelectedId ((int) AnalysisView::spectrogram, juce::sendNotificationSync);
    // triggerClick posts the click instead of running it, so the message loop has to run before
    // the state is read.
    projection.triggerClick();
    WorkspaceWindow::settle (50);
    EXPECT_TRUE (w.content->getState().terrainProjectionEnabled);
    EXPECT_TRUE (projection.getToggleState());
    EXPECT_TRUE (angle.isVisible());
    EXPECT_TRUE (w.find<juce::TextButton> ("flipTimeButton").isVisible());
    EXPECT_EQ (w.content->getViewToken(), "SpectrogramABC2_5D");

    angle.setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (w.content->getState().terrainCamera, sideHigh);
}

TEST (WorkspaceWindow, ThemeSwitchSetsTheWindowProperty)
{
    WorkspaceWindow w;
    const juce::Identifier property ("audioDoctorLightTheme");
    auto& top = *w.content->getTopLevelComponent();
    ASSERT_EQ (&top, w.window.get());

    // A property that was not set reads as a void value, which converts to false, so this holds
    // whether it is absent or false.
    EXPECT_FALSE ((bool) top.getProperties()[property]);
    // The palettes are compared by address: shown() refers to one of the two shared palettes, not
    // to a copy.
    EXPECT_EQ (&WorkspacePalette::shown(), &WorkspacePalette::dark());

    selectTheme (w, 2);
    EXPECT_TRUE ((bool) top.getProperties()[property]);
    EXPECT_EQ (&WorkspacePalette::shown(), &WorkspacePalette::light());
    const auto light = w.snapshot();
    EXPECT_GT (shareOfBrightness (light, w.content->getLayout().analysisArea, true), 0.9f);

    // Painting with the theme unchanged leaves the property as it is (an equal value is not set again).
    top.getProperties().set (property, 1);
    w.content->repaint();
    WorkspaceWindow::settle (100);
    (void) w.snapshot();
    // The integer 1 set above equals true but has another type. Had a paint written its own bool
    // over it, the type would have changed, so an int here proves that nothing was written.
    EXPECT_TRUE (top.getProperties()[property].isInt());

    selectTheme (w, 1);
    // A real theme change does write the property, which turns the int back into a bool.
    EXPECT_TRUE (top.getProperties()[property].isBool());
    EXPECT_FALSE ((bool) top.getProperties()[property]);
    EXPECT_EQ (&WorkspacePalette::shown(), &WorkspacePalette::dark());
    const auto dark = w.snapshot();
    EXPECT_GT (shareOfBrightness (dark, w.content->getLayout().analysisArea, false), 0.9f);
}

TEST (WorkspaceWindow, Screenshots)
{
    struct Shot
    {
        int width, height, theme;
        const char* name;
    };
    // 980 x 650 is the window's smallest size; its title bar takes the rest of it.
    const Shot shots[] = {
        { 1080, 820, 1, "workspace_empty_dark_1080x820.png" },
        { 1080, 820, 2, "workspace_empty_light_1080x820.png" },
        { 980, 624, 1, "workspace_empty_dark_minimum.png" },
        { 980, 624, 2, "workspace_empty_light_minimum.png" },
    };

    for (const auto& shot : shots)
    {
        // The size is that of the content, without the title bar: 650 - 624 = 26 pixels of height
        // go to the bar. Each shot gets a new window, so no theme or size carries over within it.
        WorkspaceWindow w (shot.width, shot.height);
        selectTheme (w, shot.theme);
        // Hidden children are skipped because some, such as the plug-in buttons, have empty bounds
        // on purpose.
        for (auto* child : w.content->getChildren())
            if (child->isVisible())
            {
                EXPECT_GT (child->getWidth(), 0) << child->getComponentID() << " " << shot.name;
                EXPECT_GT (child->getHeight(), 0) << child->getComponentID() << " " << shot.name;
            }
        saveScreenshot (w.snapshot(), shot.name);
    }
}

TEST (WorkspaceWindow, PopupMenusInBothThemes)
{
    for (int theme : { 1, 2 })
    {
        WorkspaceWindow w;
        selectTheme (w, theme);
        w.find<juce::ComboBox> ("viewBox").setSelectedId ((int) AnalysisView::layerFitFusion,
                                                          juce::sendNotificationSync);

        // a toggle switched on before the menu opens: a click while it is open may close it
        w.find<juce::TextButton> ("flipTimeButton").triggerClick();
        // The click is posted, so it has to be handled before the menu opens; handled later, it
        // could close the menu.
        WorkspaceWindow::settle (50);

        // The view selector, open: its items drawn by the workspace's popup look and feel.
        auto& box = w.find<juce::ComboBox> ("viewBox");
        box.showPopup();

        // The wait takes the first showing desktop window other than the workspace's, so no
        // further window may be open here. The message loop can delete the menu at a later point,
        // and the safe pointer then becomes null instead of dangling.
        juce::Component::SafePointer<juce::Component> menu (waitForMenuWindow (w.window.get()));
        ASSERT_NE (menu.getComponent(), nullptr);
        EXPECT_EQ (&menu->getLookAndFeel(), &w.content->getPopupLookAndFeel());

        // The workspace with the menu drawn where it opened.
        auto image = w.snapshot();
        {
            juce::Graphics g (image);
            const auto menuImage = menu->createComponentSnapshot (menu->getLocalBounds(), true, 1.0f);
            // A null source means screen coordinates: with the content's corner at (40, 70) on the
            // screen, a menu at (300, 170) is drawn at (260, 100).
            const auto at = w.content->getLocalPoint (nullptr, menu->getScreenPosition());
            g.drawImageAt (menuImage, at.x, at.y);
        }
        saveScreenshot (image, theme == 1 ? "workspace_popup_dark.png" : "workspace_popup_light.png");

        const auto menuImage = menu->createComponentSnapshot (menu->getLocalBounds(), true, 1.0f);
        // The outer 6 pixels are left out so that the menu's edge does not count.
        EXPECT_GT (shareOfBrightness (menuImage, menuImage.getBounds().reduced (6), theme == 2), 0.7f);

        // The menu has to be gone before the next round, whose search for a showing window could
        // otherwise find this one.
        juce::PopupMenu::dismissAllActiveMenus();
        WorkspaceWindow::settle (100);
    }
}

TEST (WorkspaceWindow, FigureViewsWithSources)
{
    WorkspaceWindow w;
    auto& state = w.content->getState();

    GeneratedSignalSpec dry;
    dry.type = "pink_noise";
    dry.seconds = 1.0;
    GeneratedSignalSpec wet;
    wet.type = "impulse";
    wet.seconds = 1.0;
    state.sources[dryA] = std::make_unique<Asset> (generateSignal (dry));
    state.sources[wetA] = std::make_unique<Asset> (generateSignal (wet));
    // The sources were put straight into the state, so the controls have to be told to follow it.
    w.content->updateButtonStates();

    // The rules allow Edit, Bus, Export and Reset now, and each has its action.
    EXPECT_TRUE (state.computeButtonStates().exportBundle);
    for (auto id : { "editButton", "exportButton", "resetButton", "busButton" })
        EXPECT_TRUE (w.find<juce::TextButton> (id).isEnabled()) << id;

    struct Shot
    {
        AnalysisView view;
        int figure, theme;
        const char* name;
    };
    const Shot shots[] = {
        { AnalysisView::spatialImage, 1, 1, "workspace_spatial_image_dark.png" },
        { AnalysisView::layerFitFusion, 5, 2, "workspace_layer_fit_crystal_light.png" },
        { AnalysisView::envelope, 1, 2, "workspace_envelope_header_light.png" },
    };
    // The playhead runs over the longest display asset; the label pads the seconds to six characters.
    auto& slider = w.find<juce::Slider> ("timeSlider");
    // The spatial image is a view that shows the time slider. Both sources last 1 second, hence
    // the maximum of 1.0.
    w.find<juce::ComboBox> ("viewBox").setSelectedId ((int) AnalysisView::spatialImage, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (slider.getMaximum(), 1.0);
    // The number 0.00 has four characters, so two spaces of padding follow the one after the word.
    EXPECT_EQ (w.find<juce::Label> ("timeLabel").getText(), "Time   0.00 s");
    slider.setValue (0.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (state.spatialTimePositionSeconds, 0.5f);
    EXPECT_EQ (w.find<juce::Label> ("timeLabel").getText(), "Time   0.50 s");
    // The playhead goes back to the start so that the screenshots below are drawn from there.
    slider.setValue (0.0, juce::sendNotificationSync);

    for (const auto& shot : shots)
    {
        selectTheme (w, shot.theme);
        w.find<juce::ComboBox> ("viewBox").setSelectedId ((int) shot.view, juce::sendNotificationSync);
        w.find<juce::ComboBox> ("figureBox").setSelectedId (shot.figure, juce::sendNotificationSync);
        // Of the three shots, the envelope is the one whose view draws no figure in the analysis
        // area, though a figure is selected for it as well.
        EXPECT_EQ (state.drawsFigureInAnalysisArea(), shot.view != AnalysisView::envelope);
        saveScreenshot (w.snapshot(), shot.name);
    }
}
