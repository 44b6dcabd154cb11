// The workspace shows what changed without waiting for something else to repaint it: a parameter changed in a
// plug-in's editor reaches the metrics panel's list of changed parameters on the screen at once. Screenshots (of
// the screen, which shows only what was painted) in test-output/workspace. A status too long for its line opens
// whole on a click. After Render in a plug-in window the workspace follows the pointer again at once.

#include "ScreenGrab.h"
#include "WorkspaceWindowRig.h"

#include "audio_doctor/workspace/AudioDoctorContent.h"
#include "audio_doctor/workspace/MetricsPanel.h"
#include "platform/WindowOpeningPlace.h"
#include "tests/audio_doctor/workspace/WorkspaceTestSources.h"
#include "tests/common/PointerOn.h"
#include "tests/common/ProgramEventWatch.h"
#include "tests/common/PumpUntil.h"
#include "tests/common/XProbe.h"

#include <gtest/gtest.h>

#include <typeinfo>

using namespace veldranix::audio_doctor;

namespace
{
const juce::File gainBundle (VELDRANIX_TEST_GAIN_VST3);

using veldranix::audio_doctor::test::save;
using veldranix::audio_doctor::test::settle;
using Rig = veldranix::audio_doctor::test::WorkspaceWindowRig;

int differingPixels (const juce::Image& a, const juce::Image& b)
{
    if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds())
        return -1;
    int n = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return n;
}

/** True when the display holds the window where the framework believes it is. */
bool heldByTheDisplay (juce::Component& window)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return false;
    const auto held =
        xprobe::describeWindow ((unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle()).bounds;
    return juce::Rectangle<int> (held.x, held.y, held.w, held.h) == window.getScreenBounds();
}

} // namespace

TEST (WorkspaceSigns, AParameterChangedInThePluginEditorReachesTheMetricsPanelAtOnce)
{
    Rig rig;
    auto& content = *rig.content;
    auto& state = rig.state();
    juce::String error;
    ASSERT_TRUE (veldranix::audio_doctor::test::loadReviewSources (state, false, error)) << error;
    content.repaint();
    settle (300);

    ASSERT_EQ (content.loadPluginIntoSlot (1, gainBundle), "");
    auto* editorWindow = content.getPluginEditorWindow (1);
    ASSERT_NE (editorWindow, nullptr);
    // The editor beside the workspace, so that the screen shows the workspace alone (the editor's own slider
    // moves with the parameter).
    veldranix::platform::releaseOpeningPlace (*editorWindow); // moved as the user would move it
    settle (200);
    const auto beside = juce::Point<int> (rig.window->getScreenBounds().getRight() + 20, 20);
    editorWindow->setTopLeftPosition (beside);
    ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return editorWindow->getScreenPosition() == beside; }, 10000));
    settle (400);
    ASSERT_EQ (MetricsPanel::parameterSummary (state.getPluginFigureInfo (1)), "default/no changed parameter");

    const auto metricsArea = content.getLayout().analysisArea;
    ASSERT_FALSE (editorWindow->getScreenBounds().intersects (content.getScreenBounds()))
        << editorWindow->getScreenBounds().toString() << " over " << content.getScreenBounds().toString();
    juce::Component metricsOnScreen;
    content.addChildComponent (metricsOnScreen);
    metricsOnScreen.setBounds (metricsArea);
    // The screen at rest: two grabs a moment apart show the same.
    auto before = veldranix::test::grabScreenOf (metricsOnScreen);
    ASSERT_TRUE (before.isValid());
    for (int tries = 0; tries < 20; ++tries)
    {
        settle (250);
        const auto again = veldranix::test::grabScreenOf (metricsOnScreen);
        const bool same = differingPixels (before, again) == 0;
        before = again;
        if (same)
            break;
    }

    // The editor moves the parameter as a slider drag does: a gesture around a change told to the host.
    auto* gain = state.hostedPlugins[1].instance->getParameters()[0];
    gain->beginChangeGesture();
    gain->setValueNotifyingHost (0.75f);
    gain->endChangeGesture();
    EXPECT_TRUE (veldranix::test::pumpUntil (
        [&]
        { return MetricsPanel::parameterSummary (state.getPluginFigureInfo (1)) != "default/no changed parameter"; },
        10000));

    // The screen shows it without anything else happening (the panel repaints itself, on a busy machine later).
    auto after = veldranix::test::grabScreenOf (metricsOnScreen);
    veldranix::test::pumpUntil (
        [&]
        {
        after = veldranix::test::grabScreenOf (metricsOnScreen);
        return differingPixels (before, after) > 50;
        },
        10000);
    save (before, "signs_metrics_before_parameter_change.png");
    save (after, "signs_metrics_after_parameter_change.png");
    EXPECT_GT (differingPixels (before, after), 50) << "the metrics on the screen still show the old parameters";
    content.removeChildComponent (&metricsOnScreen);
}

TEST (WorkspaceSigns, AStatusThatDoesNotFitOpensWholeOnAClick)
{
    Rig rig;
    auto& content = *rig.content;
    auto& status = rig.find<StatusLine> ("statusLabel");
    const juce::String text (
        "Render A was not started: Plugin A reported latency 1e+12 samples, which is outside 0 .. 144000, "
        "and tail 1e+308 s, which is outside 0 .. 8 s; the plug-in's report cannot be used to align "
        "its output with DRY A, so nothing was rendered. Choose another plug-in or check its settings.");
    content.setStatusText (text);
    EXPECT_TRUE (veldranix::test::pumpUntil ([&] { return ! status.isShownWhole() && status.isShowing(); }, 10000));
    EXPECT_EQ (status.getText(), text);
    save (status.createComponentSnapshot (status.getLocalBounds(), true, 1.0f), "signs_status_cut.png");

    // A click on the line, with the real pointer, once the line knows the pointer is over it (on a busy machine
    // the move reaches the window a while after it was made).
    EXPECT_TRUE (veldranix::test::pointerOn (status));
    xprobe::clickButton (1);
    juce::AlertWindow* shown = nullptr;
    ASSERT_TRUE (veldranix::test::pumpUntil (
        [&]
        {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* w = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
                if (w->isShowing())
                    shown = w;
        return shown != nullptr;
        },
        20000));
    EXPECT_EQ (shown->getName(), "Status");
    settle (200);
    save (shown->createComponentSnapshot (shown->getLocalBounds(), true, 1.0f), "signs_status_whole.png");
    shown->exitModalState (0);
    veldranix::test::pumpUntil ([&] { return ! shown->isCurrentlyModal(); }, 10000);

    // A text that fits takes no click: a press there still reaches the workspace below.
    content.setStatusText ("Display 2 -> WET A");
    EXPECT_TRUE (veldranix::test::pumpUntil ([&] { return status.isShownWhole(); }, 10000));
    bool takesClicks = true, childrenTakeClicks = true;
    status.getInterceptsMouseClicks (takesClicks, childrenTakeClicks);
    EXPECT_FALSE (takesClicks);
}

TEST (WorkspaceSigns, AfterRenderInThePluginWindowTheWorkspaceHoversWithoutAClick)
{
    Rig rig;
    // The program watches the display connection's queue as it runs. The framework's calls that wait for an answer
    // of the display (a paint of a box that asks where the pointer is, the check for a picture the display has
    // taken) read the events that arrived meanwhile into the X library's own queue, where the message loop, which
    // looks only at the connection, does not see them: a pointer move read that way would wait there until some
    // other event arrives, on a workspace at rest for ever. On a busy machine the workspace's paints after a
    // render now and then meet the pointer's moves that way.
    veldranix::test::ProgramEventWatch watch;
    auto& content = *rig.content;
    auto& state = rig.state();
    juce::String error;
    ASSERT_TRUE (veldranix::audio_doctor::test::loadReviewSources (state, false, error)) << error;
    ASSERT_EQ (content.loadPluginIntoSlot (0, gainBundle), "");
    auto* editorWindow = content.getPluginEditorWindow (0);
    ASSERT_NE (editorWindow, nullptr);
    // The editor in the screen's corner, away from the workspace, moved as the user would move it (a move made
    // while the window still keeps its opening place is undone), and held there by the display. (Where the window
    // manager puts its frame, not the window, at the place asked for, the window lands a title bar lower.)
    veldranix::platform::releaseOpeningPlace (*editorWindow);
    settle (200);
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
    const juce::Point<int> corner (screen.getRight() - editorWindow->getWidth() - 10,
                                   screen.getBottom() - editorWindow->getHeight() - 40);
    editorWindow->setTopLeftPosition (corner);
    ASSERT_TRUE (veldranix::test::pumpUntil (
        [&]
        {
        return heldByTheDisplay (*editorWindow) && heldByTheDisplay (*rig.window)
               && ! editorWindow->getScreenBounds().intersects (rig.window->getScreenBounds());
        },
        10000))
        << "editor at " << editorWindow->getScreenBounds().toString() << ", asked " << corner.toString()
        << ", workspace at " << rig.window->getScreenBounds().toString();
    settle (300);

    auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    // A control of the workspace that the pointer can rest on: the theme box.
    auto& target = rig.find<juce::Component> ("themeBox");

    for (int attempt = 0; attempt < 4; ++attempt)
    {
        SCOPED_TRACE (attempt);
        auto& render = editorWindow->getChrome()->getRenderButton();
        state.rendered[0] = false; // set again when this render has finished
        // On a loaded machine a click now and then never reaches the window (the window manager's click-to-focus
        // grab): another is tried when no render has started. A render that started sets its slot busy.
        const auto clickRender = [&]
        {
            EXPECT_TRUE (veldranix::test::pointerOn (render));
            xprobe::clickButton (1);
            return veldranix::test::pumpUntil ([&] { return content.getRenderer().isBusy() || state.rendered[0]; },
                                               10000);
        };
        ASSERT_TRUE (clickRender() || clickRender() || clickRender());
        ASSERT_TRUE (
            veldranix::test::pumpUntil ([&] { return ! content.getRenderer().isBusy() && state.rendered[0]; }, 60000));

        // The pointer moves over the workspace, where the workspace's window stands on the display: the component
        // under it is the workspace's, no button is held.
        ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return heldByTheDisplay (*rig.window); }, 10000))
            << "the workspace at " << rig.window->getScreenBounds().toString() << " is elsewhere on the display";
        // Each move is read off the display with the answer to a question of the message thread, as a paint at that
        // moment reads it: the worst case, every time.
        const auto onTarget = target.getScreenBounds().getCentre();
        const auto moveReadByAnAnswer = [] (int x, int y)
        {
            xprobe::movePointer (x, y);
            xprobe::waitForServer();
            juce::Desktop::getMousePosition();
        };
        moveReadByAnAnswer (onTarget.x - 3, onTarget.y);
        settle (100);
        moveReadByAnAnswer (onTarget.x, onTarget.y);
        EXPECT_TRUE (veldranix::test::pumpUntil ([&] { return mouse.getComponentUnderMouse() == &target; }, 10000));
        EXPECT_FALSE (mouse.isDragging());
        EXPECT_FALSE (mouse.getCurrentModifiers().isAnyMouseButtonDown());
        const auto* under = mouse.getComponentUnderMouse();
        EXPECT_EQ (under, &target) << (under != nullptr ? juce::String (typeid (*under).name()) + " \""
                                                              + under->getName() + "\" (" + under->getComponentID()
                                                              + ") at " + under->getScreenBounds().toString() + " in "
                                                              + under->getTopLevelComponent()->getName()
                                                        : juce::String ("nothing"))
                                   << "; the target at " << target.getScreenBounds().toString()
                                   << " under the pointer at " << mouse.getScreenPosition().toString() << "; editor at "
                                   << editorWindow->getScreenBounds().toString();
        EXPECT_TRUE (target.isMouseOver (true));
    }
}
