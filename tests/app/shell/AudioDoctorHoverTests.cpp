// The Audio Doctor window of the program follows the pointer after Render was pressed in a plug-in's window: the
// workspace's controls hover again without a click in it.
#include <gtest/gtest.h>

#include "app/AudioDoctorWindow.h"
#include "app/StandalonePiboEditor.h"
#include "audio_doctor/workspace/AudioDoctorContent.h"
#include "tests/app/shell/ShellWindow.h"
#include "tests/audio_doctor/workspace/WorkspaceTestSources.h"
#include "tests/common/PumpUntil.h"
#include "tests/common/XProbe.h"

using shelltest::ShellWindow;
using namespace veldranix::audio_doctor;

TEST (AudioDoctorHover, AfterRenderInAPluginWindowTheWorkspaceHoversWithoutAClick)
{
    ShellWindow shell;
    ASSERT_NE (shell.editor, nullptr);
    shell.editor->openAudioDoctorWindow();
    auto* doctor = shell.editor->getAudioDoctorWindow();
    ASSERT_NE (doctor, nullptr);
    auto* content = dynamic_cast<AudioDoctorContent*> (doctor->getContentComponent());
    ASSERT_NE (content, nullptr);
    apptest::pump (400);

    auto& state = content->getState();
    juce::String error;
    ASSERT_TRUE (veldranix::audio_doctor::test::loadReviewSources (state, false, error, 30.0)) << error;
    ASSERT_EQ (content->loadPluginIntoSlot (0, juce::File ("/usr/lib/vst3/ZamComp.vst3")), "");
    auto* editorWindow = content->getPluginEditorWindow (0);
    ASSERT_NE (editorWindow, nullptr);
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
    editorWindow->setTopLeftPosition (screen.getRight() - editorWindow->getWidth() - 10,
                                      screen.getBottom() - editorWindow->getHeight() - 10);
    apptest::pump (600);

    auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    juce::Component* target = nullptr;
    for (auto* child : content->getChildren())
        if (child->getComponentID() == "themeBox")
            target = child;
    ASSERT_NE (target, nullptr);

    for (int attempt = 0; attempt < 4; ++attempt)
    {
        SCOPED_TRACE (attempt);
        const auto onRender = editorWindow->getChrome()->getRenderButton().getScreenBounds().getCentre();
        xprobe::movePointer (onRender.x, onRender.y);
        apptest::pump (200);
        state.rendered[0] = false;
        xprobe::clickButton (1);
        // The pointer goes over the workspace while the render runs, and rests there.
        {
            const auto onTarget = target->getScreenBounds().getCentre();
            apptest::pump (30);
            xprobe::movePointer (onTarget.x - 6, onTarget.y);
        }
        ASSERT_TRUE (
            veldranix::test::pumpUntil ([&] { return ! content->getRenderer().isBusy() && state.rendered[0]; }, 30000));
        apptest::pump (300);

        const auto onTarget = target->getScreenBounds().getCentre();
        xprobe::movePointer (onTarget.x - 3, onTarget.y);
        apptest::pump (100);
        xprobe::movePointer (onTarget.x, onTarget.y);
        apptest::pump (300);
        EXPECT_FALSE (mouse.isDragging());
        EXPECT_EQ (mouse.getComponentUnderMouse(), target)
            << (mouse.getComponentUnderMouse() != nullptr ? mouse.getComponentUnderMouse()->getComponentID()
                                                          : juce::String ("nothing"));
        EXPECT_TRUE (target->isMouseOver (true));
    }
}
