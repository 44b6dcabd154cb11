// The Audio Doctor's dialogs under a real window manager (openbox): generate, edit, bus routing, the plug-in
// chooser, the plug-in load confirmation and the plug-in editor open at their sizes and places as the window
// manager reports them, whole and inside the work area, with size limits that allow their size.

#include "WorkspaceWindowRig.h"

#include "audio_doctor/engine/SignalGenerator.h"
#include "audio_doctor/workspace/AudioDoctorContent.h"
#include "tests/common/PumpUntil.h"
#include "tests/common/WindowPlacement.h"
#include "tests/common/XProbe.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;

namespace
{
using veldranix::audio_doctor::test::settle;

const juce::File gainBundle (VELDRANIX_TEST_GAIN_VST3);

/** Where a window of that size goes when the program centres it on the screen (the main display's work area). */
juce::Rectangle<int> centredOnScreen (int width, int height)
{
    const auto area = veldranix::test::toRectangle (xprobe::workArea());
    return veldranix::test::centredWithin (area.getCentre(), width, height);
}

juce::Rectangle<int> aroundContent (juce::ResizableWindow& window, int contentWidth, int contentHeight)
{
    const auto border = window.getContentComponentBorder();
    return { contentWidth + border.getLeftAndRight(), contentHeight + border.getTopAndBottom() };
}
} // namespace

TEST (DialogPlacement, EveryAudioDoctorDialogOpensAtItsSizeAndPlace)
{
    veldranix::audio_doctor::test::WorkspaceWindowRig rig;
    auto& content = *rig.content;
    ASSERT_EQ (xprobe::windowManagerName(), "Openbox");

    // Generate: 760 x 760, centred, not resizable (the window manager must not be told a smaller fixed size).
    content.openGenerateWindow();
    ASSERT_NE (content.getGenerateWindow(), nullptr);
    veldranix::test::expectShownAsAsked (*content.getGenerateWindow(), centredOnScreen (760, 760), false, "generate");
    content.getGenerateWindow()->closeButtonPressed();
    ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return content.getGenerateWindow() == nullptr; }, 3000));

    // Edit: 900 x 420, centred, resizable.
    GeneratedSignalSpec spec;
    spec.type = "sine";
    spec.seconds = 1.0;
    content.generateIntoSlot (dryA, spec);
    settle();
    content.openEditWindow (dryA);
    ASSERT_NE (content.getEditWindow(), nullptr);
    veldranix::test::expectShownAsAsked (*content.getEditWindow(), centredOnScreen (900, 420), true, "edit");
    content.getEditWindow()->closeButtonPressed();
    ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return content.getEditWindow() == nullptr; }, 3000));

    // Bus routing: 960 x 560, centred, resizable.
    content.showBusRoutingWindow();
    ASSERT_NE (content.getBusRoutingWindow(), nullptr);
    veldranix::test::expectShownAsAsked (*content.getBusRoutingWindow(), centredOnScreen (960, 560), true,
                                         "bus routing");
    content.getBusRoutingWindow()->closeButtonPressed();
    settle();

    // The plug-in chooser covers the workspace inside the Audio Doctor window.
    content.choosePlugin (0);
    auto* chooser = content.getPluginChooser();
    ASSERT_NE (chooser, nullptr);
    EXPECT_TRUE (chooser->isShowing());
    EXPECT_EQ (chooser->getBounds(), content.getLocalBounds());
    const auto doctorOnScreen = xprobe::describeWindow (veldranix::test::nativeWindowOf (*rig.window));
    EXPECT_TRUE (veldranix::test::toRectangle (doctorOnScreen.bounds).contains (chooser->getScreenBounds()))
        << chooser->getScreenBounds().toString() << " in "
        << veldranix::test::toRectangle (doctorOnScreen.bounds).toString();

    // The load confirmation: 640 x 360 without a title bar, centred, not resizable.
    content.onPluginBundleChosen (0, gainBundle);
    auto* confirm = content.getLoadConfirmWindow();
    ASSERT_NE (confirm, nullptr);
    const auto confirmSize = aroundContent (*confirm, 640, 360);
    veldranix::test::expectShownAsAsked (*confirm, centredOnScreen (confirmSize.getWidth(), confirmSize.getHeight()),
                                         false, "plug-in load confirmation");

    // The plug-in editor: the plug-in's editor and the gain and Render bar, centred, resizable.
    confirm->getConfirmContent()->getLoadButton().onClick();
    ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return content.getPluginEditorWindow (0) != nullptr; }, 10000));
    auto* editorWindow = content.getPluginEditorWindow (0);
    auto* chromeContent = editorWindow->getContentComponent();
    ASSERT_NE (chromeContent, nullptr);
    veldranix::test::expectShownAsAsked (
        *editorWindow, centredOnScreen (chromeContent->getWidth(), chromeContent->getHeight()), true, "plug-in editor");
    content.closePluginEditorWindow (0);
    settle();
}
