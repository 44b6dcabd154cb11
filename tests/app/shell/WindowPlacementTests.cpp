// The program's own windows under a real window manager (openbox): the desktop window, the settings dialog, the
// Audio Doctor window and the Audio Lab open at their sizes and places as the window manager reports them.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <optional>

#include "app/AudioDoctorWindow.h"
#include "app/AudioDoctorWindowBounds.h"
#include "app/MoreSettingsContent.h"
#include "app/StandalonePiboEditor.h"
#include "tests/app/FakeAudioDevices.h"
#include "tests/app/shell/ShellWindow.h"
#include "tests/common/FrameworkDisplay.h"
#include "tests/common/PumpUntil.h"
#include "tests/common/WindowPlacement.h"
#include "tests/common/XProbe.h"

using shelltest::ShellWindow;

namespace
{
juce::DialogWindow* findDialog (const juce::String& name)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* w = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)))
            if (w->getName() == name && w->isShowing())
                return w;
    return nullptr;
}

/** The size a document window of ours takes around its content: its border and title bar. */
juce::Rectangle<int> aroundContent (juce::ResizableWindow& window, int contentWidth, int contentHeight)
{
    const auto border = window.getContentComponentBorder();
    return { contentWidth + border.getLeftAndRight(), contentHeight + border.getTopAndBottom() };
}
} // namespace

TEST (WindowPlacement, TheTestsRunUnderAWindowManager)
{
    // Every window test executable runs under openbox (tests/common/run-under-openbox).
    EXPECT_EQ (xprobe::windowManagerName(), "Openbox");
}

TEST (WindowPlacement, AWindowKeepsItsSizeWhenItIsReadBackBeforeTheWindowManagerPlacedIt)
{
    // A busy window manager handles a new window late. Until it has, the native window is still the one pixel at the
    // screen's corner it was made as, and the program reads that size (within the window's size limits) from any
    // configure notice it hears meanwhile; the framework sends it on as the window's size at the first paint. Here
    // the window manager is held while each window opens, the window hears of a configure and paints, and then
    // the window manager goes on.
    const char* pidText = std::getenv ("VELDRANIX_WINDOW_MANAGER_PID");
    ASSERT_TRUE (pidText != nullptr && std::atol (pidText) > 0)
        << "tests/common/run-under-openbox names the window manager's process";
    struct HeldWindowManager
    {
        explicit HeldWindowManager (pid_t p) : pid (p) { ::kill (pid, SIGSTOP); }
        ~HeldWindowManager() { goOn(); }
        void goOn()
        {
            if (pid > 0)
                ::kill (pid, SIGCONT);
            pid = 0;
        }
        pid_t pid;
    };
    const auto readBackAndPaint = [] (juce::Component& window)
    {
        xprobe::sendConfigureNotice (veldranix::test::nativeWindowOf (window));
        veldranix::test::handleTheDisplaysEventsNow();
        if (auto* peer = window.getPeer())
            peer->performAnyPendingRepaintsNow();
    };
    const auto area = veldranix::test::toRectangle (xprobe::workArea());

    std::optional<HeldWindowManager> held ((pid_t) std::atol (pidText));
    ShellWindow shell (
        []
        {
        return std::make_unique<juce::StandalonePluginHolder> (
            nullptr, false, juce::String(), nullptr, juce::Array<juce::StandalonePluginHolder::PluginInOuts>(), false);
        },
        [&] (veldranix::DesktopPetWindow& window)
        {
        readBackAndPaint (window);
        held.reset();
    });
    ASSERT_GT (shell.window->getFramesPainted(), 0);
    veldranix::test::expectShownAsAsked (*shell.window, { area.getRight() - 310, area.getBottom() - 390, 280, 360 },
                                         false, "desktop window");

    held.emplace ((pid_t) std::atol (pidText));
    shell.editor->openAudioDoctorWindow();
    auto* doctor = shell.editor->getAudioDoctorWindow();
    ASSERT_NE (doctor, nullptr);
    readBackAndPaint (*doctor);
    held.reset();
    veldranix::test::expectShownAsAsked (*doctor, audioDoctorWindowBoundsInArea (area), true, "Audio Doctor");
    inside (*shell.editor).audioDoctorWindow.reset();
    apptest::pump (100);
}

TEST (WindowPlacement, EveryWindowOfTheDesktopProgramOpensAtItsSizeAndPlace)
{
    ShellWindow shell;
    ASSERT_NE (shell.editor, nullptr);
    const auto area = veldranix::test::toRectangle (xprobe::workArea());

    // The desktop window: 280 x 360, 30 px in from the work area's bottom-right corner, no frame.
    veldranix::test::expectShownAsAsked (*shell.window, { area.getRight() - 310, area.getBottom() - 390, 280, 360 },
                                         false, "desktop window");
    const auto shown = xprobe::describeWindow (veldranix::test::nativeWindowOf (*shell.window));
    EXPECT_EQ (veldranix::test::toRectangle (shown.frame), veldranix::test::toRectangle (shown.bounds))
        << "a frame around the desktop window";

    // After the intro the window grows around the cards and stays where the editor put it.
    shell.editor->startIntro();
    ASSERT_TRUE (veldranix::test::pumpUntil (
        [&] { return shell.editor->getLayoutState() == EditorLayoutState::aroundMascot; }, 60000));
    veldranix::test::expectShownAsAsked (*shell.window, shell.window->getScreenBounds(), false,
                                         "desktop window with its cards");
    const auto editorCentre = shell.window->getScreenBounds().getCentre();

    // The settings dialog: its 620 x 580 page with the paper title bar, centred on the editor.
    juce::AudioDeviceManager manager;
    apptest::useTwoFakeDeviceTypes (manager);
    shell.processor->deviceManager = &manager;
    shell.editor->handleMainMenuResult (900);
    juce::DialogWindow* settings = nullptr;
    ASSERT_TRUE (
        veldranix::test::pumpUntil ([&] { return (settings = findDialog ("VELDRANIX SETTINGS")) != nullptr; }, 3000));
    const auto settingsSize = aroundContent (*settings, 620, 580);
    veldranix::test::expectShownAsAsked (
        *settings, veldranix::test::centredWithin (editorCentre, settingsSize.getWidth(), settingsSize.getHeight()),
        false, "settings");
    settings->exitModalState (0); // the dialog deletes itself
    ASSERT_TRUE (veldranix::test::pumpUntil ([] { return findDialog ("VELDRANIX SETTINGS") == nullptr; }, 3000));
    shell.processor->deviceManager = nullptr;

    // The Audio Lab: its 680 x 520 page in the same kind of dialog.
    shell.editor->openAudioLab();
    juce::DialogWindow* lab = nullptr;
    ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return (lab = findDialog ("AUDIO LAB")) != nullptr; }, 3000));
    const auto labSize = aroundContent (*lab, 680, 520);
    veldranix::test::expectShownAsAsked (
        *lab, veldranix::test::centredWithin (editorCentre, labSize.getWidth(), labSize.getHeight()), false,
        "Audio Lab");
    lab->exitModalState (0);
    ASSERT_TRUE (veldranix::test::pumpUntil ([] { return findDialog ("AUDIO LAB") == nullptr; }, 3000));

    // The Audio Doctor window: centred on the work area, at most 1080 x 820, resizable within its limits.
    shell.editor->openAudioDoctorWindow();
    auto* doctor = shell.editor->getAudioDoctorWindow();
    ASSERT_NE (doctor, nullptr);
    veldranix::test::expectShownAsAsked (*doctor, audioDoctorWindowBoundsInArea (area), true, "Audio Doctor");
    EXPECT_EQ (audioDoctorWindowBoundsInArea (area).getWidth(), 1080);
    inside (*shell.editor).audioDoctorWindow.reset();
    apptest::pump (100);
}
