// The desktop window's timers at rest: with nothing moving and no input, the editor's, the mascot's and the meters'
// timers slow to one tick every 200 ms, with the mascot alone and with the eight cards shown; a pointer over the
// window and a tone at the input bring the full 16 ms pace back at once, and with a tone every meter keeps moving.
#include <gtest/gtest.h>

#include "app/AudioDoctorWindow.h"
#include "app/EditorMainMenu.h"
#include "app/MoreSettingsContent.h"
#include "metering/DisplayPace.h"
#include "tests/app/FakeAudioDevices.h"
#include "tests/app/shell/ToneFeed.h"
#include "tests/common/PumpUntil.h"

#include <functional>

using shelltest::framesPaintedOver;
using shelltest::ShellWindow;
using shelltest::ToneFeed;

namespace
{
/** Every timer of the window's components that runs, with its interval, as "name interval" lines. */
juce::StringArray runningTimers (juce::Component& root)
{
    juce::StringArray found;
    std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
    {
        if (auto* timer = dynamic_cast<juce::Timer*> (&c); timer != nullptr && timer->isTimerRunning())
            found.add (juce::String (typeid (c).name()) + " " + juce::String (timer->getTimerInterval()));
        for (auto* child : c.getChildren())
            visit (*child);
    };
    visit (root);
    return found;
}

/** The running timers of the window that tick faster than every ms. */
juce::StringArray fasterThan (juce::Component& root, int ms)
{
    juce::StringArray fast;
    for (const auto& line : runningTimers (root))
        if (line.fromLastOccurrenceOf (" ", false, false).getIntValue() < ms)
            fast.add (line);
    return fast;
}

} // namespace

TEST (DesktopWindow, AtRestItsTimersSlowDownAndWakeForThePointerAndASignal)
{
    ShellWindow shell;
    ASSERT_NE (shell.editor, nullptr);
    ASSERT_NE (shell.processor, nullptr);
    auto& editor = *shell.editor;
    xprobe::movePointer (5, 5);

    // The mascot alone, settled: every timer of the window ticks every 200 ms or slower.
    apptest::pump (3000);
    EXPECT_TRUE (DisplayPace::getInstance().isAtRest());
    EXPECT_GE (runningTimers (*shell.window).size(), 2) << "the editor's and the mascot's";
    EXPECT_EQ (fasterThan (*shell.window, DisplayPace::restIntervalMs).joinIntoString ("; "), "");

    // The pointer over the mascot: the full pace at once.
    const auto head = editor.getScreenBounds().getCentre();
    xprobe::movePointer (head.x - 1, head.y);
    apptest::pump (100);
    xprobe::movePointer (head.x, head.y);
    apptest::pump (50);
    EXPECT_FALSE (DisplayPace::getInstance().isAtRest());
    EXPECT_EQ (editor.getTimerInterval(), DisplayPace::activeIntervalMs);
    xprobe::movePointer (5, 5);

    // The eight cards around the mascot, settled.
    editor.startIntro();
    ASSERT_TRUE (
        veldranix::test::pumpUntil ([&] { return editor.getLayoutState() == EditorLayoutState::aroundMascot; }, 15000));
    apptest::pump (8000);
    EXPECT_TRUE (DisplayPace::getInstance().isAtRest());
    EXPECT_GE (runningTimers (*shell.window).size(), 6) << runningTimers (*shell.window).joinIntoString ("; ");
    EXPECT_EQ (fasterThan (*shell.window, DisplayPace::restIntervalMs).joinIntoString ("; "), "");

    // A tone: within one slow tick every paced timer runs at 16 ms again, and the meters move on every frame.
    {
        ToneFeed tone (*shell.processor);
        apptest::pump (400);
        EXPECT_FALSE (DisplayPace::getInstance().isAtRest());
        for (const auto& line : runningTimers (*shell.window))
            EXPECT_LE (line.fromLastOccurrenceOf (" ", false, false).getIntValue(), DisplayPace::activeIntervalMs)
                << line;
        EXPECT_GE (framesPaintedOver (shell, 2000), 60);
        shell.shoot ("pace_cards_with_tone");

        // Then the input falls silent, as a device's does.
        tone.amplitude = 0.0;
        apptest::pump (3000);
    }

    // The Audio Doctor open and left alone: at rest again; the pointer over it wakes everything at once.
    editor.openAudioDoctorWindow();
    juce::Component* doctor = editor.getAudioDoctorWindow();
    ASSERT_NE (doctor, nullptr);
    xprobe::movePointer (5, 5);
    ASSERT_TRUE (veldranix::test::pumpUntil ([] { return DisplayPace::getInstance().isAtRest(); }, 15000));
    EXPECT_EQ (fasterThan (*shell.window, DisplayPace::restIntervalMs).joinIntoString ("; "), "");
    const auto inside = doctor->getScreenBounds().getCentre();
    xprobe::movePointer (inside.x - 1, inside.y);
    apptest::pump (100);
    xprobe::movePointer (inside.x, inside.y);
    apptest::pump (50);
    EXPECT_FALSE (DisplayPace::getInstance().isAtRest());
}

// The settings dialog open and left alone: the program rests as with the mascot alone, and no timer of the dialog
// ticks faster than the rest pace. The Audio page's input level meter, which the framework starts the moment the
// page is made, ticks only while that page shows.
TEST (DesktopWindow, WithTheSettingsDialogOpenItRestsAndTheLevelMeterTicksOnlyOnItsPage)
{
    ShellWindow shell;
    ASSERT_NE (shell.editor, nullptr);
    juce::AudioDeviceManager manager;
    apptest::useTwoFakeDeviceTypes (manager);
    shell.processor->deviceManager = &manager;
    xprobe::movePointer (5, 5);

    shell.editor->handleMainMenuResult (EditorMainMenu::moreSettingsId);
    juce::DocumentWindow* dialog = nullptr;
    ASSERT_TRUE (veldranix::test::pumpUntil (
        [&]
        {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows() && dialog == nullptr; ++i)
            if (auto* w = dynamic_cast<juce::DocumentWindow*> (juce::TopLevelWindow::getTopLevelWindow (i));
                w != nullptr && w->getName() == "VELDRANIX SETTINGS")
                dialog = w;
        return dialog != nullptr;
        },
        5000));
    auto* content = dynamic_cast<MoreSettingsContent*> (dialog->getContentComponent());
    ASSERT_NE (content, nullptr);
    ASSERT_NE (content->audioPage, nullptr);

    // On the General page, settled (the other pages are out of the dialog's tree while they are hidden).
    ASSERT_TRUE (veldranix::test::pumpUntil ([] { return DisplayPace::getInstance().isAtRest(); }, 15000));
    EXPECT_EQ (fasterThan (*dialog, DisplayPace::restIntervalMs).joinIntoString ("; "), "");
    EXPECT_EQ (fasterThan (*content->audioPage, DisplayPace::restIntervalMs).joinIntoString ("; "), "");
    EXPECT_EQ (fasterThan (*shell.window, DisplayPace::restIntervalMs).joinIntoString ("; "), "");

    // The Audio page shows its meter, which ticks; back on the General page it stops again.
    content->tabs->setCurrentTabIndex (1);
    ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return content->audioPage->isShowing(); }, 5000));
    EXPECT_NE (fasterThan (*dialog, DisplayPace::restIntervalMs).joinIntoString ("; "), "");
    content->tabs->setCurrentTabIndex (0);
    ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return ! content->audioPage->isShowing(); }, 5000));
    EXPECT_EQ (fasterThan (*content->audioPage, DisplayPace::restIntervalMs).joinIntoString ("; "), "");

    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    apptest::pump (300);
    shell.processor->deviceManager = nullptr;
}
