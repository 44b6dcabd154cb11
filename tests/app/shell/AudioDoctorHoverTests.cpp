// The Audio Doctor window of the program follows the pointer after Render was pressed in a plug-in's window: the
// workspace's controls hover again without a click in it. The pointer is the X server's, moved and clicked through
// its test extension, and the picture of the workspace is read back from the screen.
#include <gtest/gtest.h>

#include "app/AudioDoctorWindow.h"
#include "app/StandalonePiboEditor.h"
#include "audio_doctor/workspace/AudioDoctorContent.h"
#include "audio_doctor/workspace/PluginEditorChromeComponent.h"
#include "audio_doctor/workspace/PluginEditorWindow.h"
#include "platform/WindowEventQueue.h"
#include "tests/app/shell/ScreenPicture.h"
#include "tests/app/shell/ShellWindow.h"
#include "tests/audio_doctor/workspace/WorkspaceTestSources.h"
#include "tests/common/PointerOn.h"
#include "tests/common/PumpUntil.h"
#include "tests/common/XProbe.h"

using shelltest::ShellWindow;
using namespace veldranix::audio_doctor;

namespace
{
/** The program's desktop window with its Audio Doctor open on two sources, ZamComp in slot A and its window shown
    where it opens (over the workspace), as a user has them before pressing Render there. */
struct RenderInPluginWindow
{
    RenderInPluginWindow()
    {
        shell.editor->openAudioDoctorWindow();
        doctor = shell.editor->getAudioDoctorWindow();
        content = doctor != nullptr ? dynamic_cast<AudioDoctorContent*> (doctor->getContentComponent()) : nullptr;
        if (content == nullptr)
            return;
        apptest::pump (400);
        juce::String error;
        if (! veldranix::audio_doctor::test::loadReviewSources (content->getState(), false, error, 30.0))
        {
            ADD_FAILURE() << error;
            return;
        }
        const auto loading = content->loadPluginIntoSlot (0, juce::File ("/usr/lib/vst3/ZamComp.vst3"));
        EXPECT_EQ (loading, "");
        pluginWindow = content->getPluginEditorWindow (0);
        apptest::pump (600);
    }

    bool ready() const { return content != nullptr && pluginWindow != nullptr && pluginWindow->getChrome() != nullptr; }

    template <typename ComponentType>
    ComponentType& workspaceControl (const juce::String& id)
    {
        for (auto* child : content->getChildren())
            if (child->getComponentID() == id)
                if (auto* found = dynamic_cast<ComponentType*> (child))
                    return *found;
        ADD_FAILURE() << "no " << id << " in the workspace";
        static ComponentType none;
        return none;
    }

    /** Render pressed as a hand presses it (the release a moment after the press), and the render's end. */
    bool pressRenderAndWait()
    {
        EXPECT_TRUE (veldranix::test::pointerOn (pluginWindow->getChrome()->getRenderButton()));
        content->getState().rendered[0] = false; // set again when this render has finished
        xprobe::pressButton (1);
        apptest::pump (60);
        xprobe::releaseButton (1);
        return veldranix::test::pumpUntil (
            [this] { return ! content->getRenderer().isBusy() && content->getState().rendered[0]; }, 60000);
    }

    ShellWindow shell;
    juce::DocumentWindow* doctor = nullptr;
    AudioDoctorContent* content = nullptr;
    PluginEditorWindow* pluginWindow = nullptr;
};

/** How light the brightest row of a button's top quarter, above its text, shows on the screen (0..255): the
    outline a hovered button draws there is light, the rows of a button at rest dark. */
float screenOutlineLight (const juce::Component& button)
{
    const auto area = button.getScreenBounds();
    const auto picture = shelltest::screenPicture (area.withHeight (juce::jmax (1, area.getHeight() / 4)));
    float lightest = 0.0f;
    for (int y = 0; y < picture.getHeight(); ++y)
    {
        float sum = 0.0f;
        for (int x = picture.getWidth() / 4; x < picture.getWidth() * 3 / 4; ++x)
            sum += picture.getPixelAt (x, y).getBrightness() * 255.0f;
        lightest = juce::jmax (lightest, sum / (float) juce::jmax (1, picture.getWidth() / 2));
    }
    return lightest;
}

juce::String nameOf (juce::Component* component)
{
    return component != nullptr ? component->getComponentID() : juce::String ("nothing");
}
} // namespace

TEST (AudioDoctorHover, AfterRenderInAPluginWindowTheWorkspaceHoversWithoutAClick)
{
    RenderInPluginWindow rig;
    ASSERT_TRUE (rig.ready());
    // Out of the way of the pointer's path, in the screen's corner.
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
    rig.pluginWindow->setTopLeftPosition (screen.getRight() - rig.pluginWindow->getWidth() - 10,
                                          screen.getBottom() - rig.pluginWindow->getHeight() - 10);
    apptest::pump (600);

    auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    auto& target = rig.workspaceControl<juce::ComboBox> ("themeBox");

    for (int attempt = 0; attempt < 4; ++attempt)
    {
        SCOPED_TRACE (attempt);
        rig.content->getState().rendered[0] = false;
        // On a loaded machine a click now and then never reaches the window (the window manager's click-to-focus
        // grab): another is tried when no render has started. A render that started sets its slot busy.
        const auto clickRender = [&]
        {
            EXPECT_TRUE (veldranix::test::pointerOn (rig.pluginWindow->getChrome()->getRenderButton()));
            xprobe::clickButton (1);
            return veldranix::test::pumpUntil (
                [&] { return rig.content->getRenderer().isBusy() || rig.content->getState().rendered[0]; }, 10000);
        };
        ASSERT_TRUE (clickRender() || clickRender() || clickRender());
        // The pointer goes over the workspace while the render runs, and rests there.
        {
            const auto onTarget = target.getScreenBounds().getCentre();
            apptest::pump (30);
            xprobe::movePointer (onTarget.x - 6, onTarget.y);
        }
        ASSERT_TRUE (veldranix::test::pumpUntil (
            [&] { return ! rig.content->getRenderer().isBusy() && rig.content->getState().rendered[0]; }, 60000));

        const auto onTarget = target.getScreenBounds().getCentre();
        xprobe::movePointer (onTarget.x - 3, onTarget.y);
        apptest::pump (100);
        xprobe::movePointer (onTarget.x, onTarget.y);
        EXPECT_TRUE (veldranix::test::pumpUntil ([&] { return mouse.getComponentUnderMouse() == &target; }, 10000))
            << nameOf (mouse.getComponentUnderMouse());
        EXPECT_FALSE (mouse.isDragging());
        EXPECT_TRUE (target.isMouseOver (true));
    }
}

// The program's timers ask the X server things on the message thread (the mascot asks where the pointer is at each
// of its ticks): a pointer move the server sends meanwhile is read off the connection with the answer and waits in
// the X library's queue, where the message loop, which looks only at the connection, does not see it. Right after a
// render in a plug-in's window this befell the move onto the workspace, which then showed no hover until a click
// brought new events. The program's watch of that queue, started as the program starts it, hands them over.
TEST (AudioDoctorHover, APointerMoveReadWithAnAnswerOfTheServerReachesTheWorkspaceAfterRender)
{
    RenderInPluginWindow rig;
    ASSERT_TRUE (rig.ready());
    struct Watch
    {
        Watch() { started = veldranix::platform::WindowEventQueue::start (error); }
        ~Watch() { veldranix::platform::WindowEventQueue::stop(); }
        juce::String error;
        bool started = false;
    } watch;
    ASSERT_TRUE (watch.started) << watch.error;

    // Nothing else draws: the desktop window's frames would bring new events that hand the waiting ones over by
    // chance, as any event does.
    rig.shell.window->setVisible (false);
    apptest::pump (300);

    auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    juce::TextButton* targets[] = { &rig.workspaceControl<juce::TextButton> ("exportButton"),
                                    &rig.workspaceControl<juce::TextButton> ("busButton") };

    for (int attempt = 0; attempt < 4; ++attempt)
    {
        SCOPED_TRACE (attempt);
        ASSERT_TRUE (rig.pressRenderAndWait());
        apptest::pump (300);

        auto& target = *targets[attempt % 2];
        ASSERT_FALSE (target.isOver());
        // One move from the plug-in's window onto the button (as a pointer warp makes it), then a question of the
        // message thread to the server before its loop looks at the connection again.
        const auto onTarget = target.getScreenBounds().getCentre();
        xprobe::movePointer (onTarget.x, onTarget.y);
        xprobe::waitForServer();
        EXPECT_EQ (juce::Desktop::getMousePosition(), onTarget);

        // No click and no further move: the button shows the pointer over it.
        EXPECT_TRUE (veldranix::test::pumpUntil ([&] { return target.isOver(); }, 1000))
            << "under the pointer: " << nameOf (mouse.getComponentUnderMouse());
        EXPECT_FALSE (mouse.isDragging());

        // And the screen shows it: the hovered button's outline, none on the other (the last attempt's target). A
        // busy display puts the repaint on screen when it gets to it, so the screen is watched until it does.
        const auto& other = *targets[(attempt + 1) % 2];
        EXPECT_TRUE (veldranix::test::pumpUntil (
            [&] { return screenOutlineLight (target) > screenOutlineLight (other) + 60.0f; }, 10000))
            << "outline light on screen: hovered " << screenOutlineLight (target) << ", other "
            << screenOutlineLight (other);
        const auto row = target.getScreenBounds().withX (rig.doctor->getScreenX()).withWidth (rig.doctor->getWidth());
        const auto picture = shelltest::screenPicture (row.expanded (0, 5));
        EXPECT_TRUE (apptest::savePicture (picture, "shell", "workspace_hover_after_render_" + juce::String (attempt)));
    }
}
