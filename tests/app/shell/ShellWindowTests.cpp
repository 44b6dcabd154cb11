// The desktop window in this process under Xvfb: its size, place and hints, its input shape against the editor's
// hit areas (read back from the X server), the editor's menu over two device types, the settings dialog's pages
// and the title bars of the program's windows, with pictures in build/test-output/shell/.
#include <gtest/gtest.h>

#include "app/AudioDeviceStart.h"
#include "app/AudioDoctorWindow.h"
#include "app/EditorMainMenu.h"
#include "app/AudioLabExportMode.h"
#include "audio_doctor/workspace/AudioDoctorContent.h"
#include "app/DesktopPetWindow.h"
#include "app/MoreSettingsContent.h"
#include "app/state/ProgramSettings.h"
#include "app/StandalonePiboEditor.h"
#include "mascot/HoloPiboComponent.h"
#include "metering/VELDRANIXAudioProcessor.h"
#include "metering/views/MeterCardComponent.h"
#include "platform/WindowInputShape.h"
#include "style/AudioLabFlags.h"
#include "tests/app/AppPictures.h"
#include "tests/app/AppTestFolders.h"
#include "tests/app/FakeAudioDevices.h"
#include "tests/app/MenuItems.h"
#include "tests/app/shell/ShellWindow.h"
#include "tests/common/XProbe.h"
#include "tests/common/PumpUntil.h"

#include <algorithm>

using shelltest::describe;
using shelltest::ShellWindow;
using veldranix::DesktopPetWindow;

namespace
{
/** The top-level component of this process that is a popup menu, or null. */
juce::Component* findPopupMenu()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i))
            if (c->isShowing() && juce::String (typeid (*c).name()).contains ("MenuWindow"))
                return c;
    return nullptr;
}

/** Shows the editor's main menu and returns it once it has stayed open for a moment. The framework closes a
    menu at once when none of the program's windows has the focus; a busy window manager can still be handing
    the focus over (from a window that has just gone) when the menu opens. Such a menu is shown again, a few
    times at most, once the window has the focus back; null when it never stays. */
juce::Component* showMainMenuAndWait (ShellWindow& shell, const std::function<void()>& justShown = {})
{
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        shell.window->toFront (true);
        veldranix::test::pumpUntil (
            [&]
            {
            auto* peer = shell.window->getPeer();
            return peer != nullptr && peer->isFocused();
            },
            3000);
        shell.editor->showMainMenu();
        if (justShown)
            justShown();
        juce::Component* menu = nullptr;
        if (! veldranix::test::pumpUntil ([&] { return (menu = findPopupMenu()) != nullptr && menu->getHeight() > 0; },
                                          5000))
            continue;
        apptest::pump (30);
        if (menu == findPopupMenu())
            return menu;
        juce::PopupMenu::dismissAllActiveMenus();
        veldranix::test::pumpUntil ([] { return findPopupMenu() == nullptr; }, 3000);
    }
    return nullptr;
}

template <typename WindowType>
WindowType* findWindow (const juce::String& name)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* w = dynamic_cast<WindowType*> (desktop.getComponent (i)))
            if (w->getName() == name)
                return w;
    return nullptr;
}
} // namespace

TEST (DesktopWindow, SizePlaceHintsAndInputShape)
{
    ShellWindow shell;
    ASSERT_NE (shell.editor, nullptr);
    auto& window = *shell.window;
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);

    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (display->userArea.getRight() - 310,
                                                         display->userArea.getBottom() - 390, 280, 360));
    EXPECT_EQ (shell.editor->getBounds(), window.getLocalBounds());
    EXPECT_FALSE (window.isOpaque());
    EXPECT_TRUE (window.isAlwaysOnTop());
    EXPECT_EQ (window.getName(), "VELDRANIX");

    // What the X server holds: on top, on the taskbar as a normal window.
    const auto id = shell.nativeWindow();
    ASSERT_NE (id, 0u);
    const auto states = xprobe::windowStates (id);
    EXPECT_NE (std::find (states.begin(), states.end(), "_NET_WM_STATE_ABOVE"), states.end());
    EXPECT_EQ (std::find (states.begin(), states.end(), "_NET_WM_STATE_SKIP_TASKBAR"), states.end());
    // A normal window; where the window manager knows the framework's frameless type (as openbox does), that
    // type stands instead: a normal window without decorations, still on the taskbar.
    const auto types = xprobe::windowTypes (id);
    ASSERT_FALSE (types.empty());
    EXPECT_TRUE (types.front() == "_NET_WM_WINDOW_TYPE_NORMAL" || types.front() == "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE")
        << types.front();

    // The input shape is the editor's hit areas: the mascot alone ...
    EXPECT_NE (shell.hitAreas(), "");
    EXPECT_EQ (shell.shapeOnTheServer(), shell.hitAreas());
    for (int y = 0; y < window.getHeight(); y += 3)
        for (int x = 0; x < window.getWidth(); x += 3)
            ASSERT_EQ (window.hitTest (x, y), shell.editor->hitTest (x, y)) << x << "," << y;
    shell.shoot ("window_mascot");

    // ... after the intro has unfolded the cards around it (the window grew) ...
    shell.editor->startIntro();
    ASSERT_TRUE (veldranix::test::pumpUntil (
        [&] { return shell.editor->getLayoutState() == EditorLayoutState::aroundMascot; }, 60000));
    apptest::pump (100);
    EXPECT_GT (window.getHeight(), 360);
    EXPECT_EQ (shell.editor->getBounds(), window.getLocalBounds());
    EXPECT_EQ (shell.shapeOnTheServer(), shell.hitAreas());
    EXPECT_EQ (describe (window.getInputAreas()), describe (shell.editor->getHitAreas()));
    shell.shoot ("window_cards");

    // ... and after a card moved.
    auto* card = shell.editor->cardAt (2);
    card->setBounds (card->getBounds().translated (-20, 7));
    apptest::pump (100);
    EXPECT_EQ (shell.shapeOnTheServer(), shell.hitAreas());

    // A close request from the system goes to the application (none here): the window stays.
    window.userTriedToCloseWindow();
    EXPECT_TRUE (window.isShowing());
}

TEST (DesktopWindow, KeepsItsOpeningPlaceUntilTheUserTakesIt)
{
    ShellWindow shell;
    ASSERT_NE (shell.editor, nullptr);
    auto& window = *shell.window;
    const auto place = window.getPosition();
    ASSERT_NE (place, juce::Point<int>());

    // Right after the window appears the framework may read back a place the window manager has not applied yet
    // and send the window there; the window goes back to where it opened, on the server too.
    window.setTopLeftPosition (0, 0);
    ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return window.getPosition() == place; }, 10000))
        << window.getBounds().toString();
    const auto id = shell.nativeWindow();
    ASSERT_TRUE (veldranix::test::pumpUntil (
        [&]
        {
        const auto b = xprobe::describeWindow (id).bounds;
        return b.x == place.x && b.y == place.y;
        },
        10000));

    // Once the user has pressed on the window, its moves are the user's.
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    window.mouseDown (juce::MouseEvent (source, {}, {}, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                        shell.editor, shell.editor, now, {}, now, 1, false));
    window.setTopLeftPosition (place - juce::Point<int> (200, 100));
    apptest::pump (300);
    EXPECT_EQ (window.getPosition(), place - juce::Point<int> (200, 100));
}

TEST (DesktopWindow, TheMenuListsTheInputsOfEveryDeviceType)
{
    ShellWindow shell;
    juce::AudioDeviceManager manager;
    apptest::useTwoFakeDeviceTypes (manager);
    shell.processor->deviceManager = &manager;

    juce::Component* menu = showMainMenuAndWait (
        shell, [&] { EXPECT_EQ (inside (*shell.editor).ring.ringState, SkillRingState::ringClosing); });
    ASSERT_NE (menu, nullptr);

    // Under the first slot of the ring.
    const auto head = SkillRingState::headCircle (inside (*shell.editor).mascot->getBounds().toFloat());
    const auto anchor = shell.editor->localPointToGlobal (
        juce::Point<int> ((int) (head.cx - 62.0f), (int) (head.cy + 1.5f * head.r + 60.0f)));
    // Below the anchor, or above it where the screen ends below.
    const auto menuBounds = menu->getScreenBounds();
    EXPECT_TRUE (std::abs (menuBounds.getY() - anchor.y) <= 6 || std::abs (menuBounds.getBottom() - anchor.y) <= 6)
        << menuBounds.toString() << " anchor " << anchor.toString();
    EXPECT_LE (std::abs (menuBounds.getX() - anchor.x), 220);

    const auto picture = menu->createComponentSnapshot (menu->getLocalBounds(), true, 1.0f);
    EXPECT_TRUE (apptest::savePicture (picture, "shell", "menu"));
    EXPECT_GT (menu->getHeight(), 8 * 18); // header, five inputs, two more items

    juce::PopupMenu::dismissAllActiveMenus();
    apptest::pump (100);
}

TEST (DesktopWindow, TheMenuAndTheSettingsPageSayWhyThereIsNoInput)
{
    // The program's start on fake devices: no input device at all; a saved input that fails while the default
    // one opens; a saved input that fails with nothing else to open. Long names and errors take several lines.
    const juce::String broken ("Broken Interface USB Audio CODEC Multichannel");
    struct Case
    {
        const char* name;
        juce::StringArray inputs, outputs;
        juce::String savedInput;
        juce::String menu, notice;
    };
    const Case cases[] = {
        { "no_input",
          {},
          { "Speakers" },
          {},
          "[Audio Input]\n801 No audio input device found (disabled)\n802 Connect a microphone or an audio interface. "
          "(disabled)\n---\n900 More Settings...\n---\n999 Quit VELDRANIX",
          "No audio input device found: Connect a microphone or an audio interface." },
        { "input_failed",
          { "USB Mic", broken },
          {},
          broken,
          "[Audio Input]\n"
          "801 The audio input \"Broken Interface USB Audio CODEC (disabled)\n"
          "801 Multichannel\" failed to open; \"USB Mic\" is in use (disabled)\n"
          "802 The device Broken Interface USB Audio CODEC Multichannel is (disabled)\n"
          "802 not connected. (disabled)\n"
          "1 USB Mic (ticked)\n2 Broken Interface USB Audio CODEC Multichannel\n---\n900 More Settings...\n---\n999 "
          "Quit VELDRANIX",
          "The audio input \"Broken Interface USB Audio CODEC Multichannel\" failed to open; \"USB Mic\" is in use: "
          "The device Broken Interface USB Audio CODEC Multichannel is not connected." },
        { "input_failed_none_open",
          { broken },
          {},
          broken,
          "[Audio Input]\n"
          "801 The audio input \"Broken Interface USB Audio CODEC (disabled)\n"
          "801 Multichannel\" failed to open (disabled)\n"
          "802 The device Broken Interface USB Audio CODEC Multichannel is (disabled)\n"
          "802 not connected. (disabled)\n"
          "1 Broken Interface USB Audio CODEC Multichannel\n---\n900 More Settings...\n---\n999 Quit VELDRANIX",
          "The audio input \"Broken Interface USB Audio CODEC Multichannel\" failed to open: "
          "The device Broken Interface USB Audio CODEC Multichannel is not connected." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::PropertySet userSettings;
        if (c.savedInput.isNotEmpty())
            userSettings.setValue ("audioSetup", apptest::savedSetup ("USB Audio", c.savedInput).get());

        // As the program starts: a holder that opens no device, then the device opened once.
        AudioInputStatus::OpenFailure failure;
        ShellWindow shell (
            [&]
            {
            auto holder = AudioDeviceStart::makeHolder (&userSettings);
            apptest::useOnlyFakeType (holder->deviceManager, c.inputs, c.outputs);
            holder->getMuteInputValue().setValue (false);
            if (auto* processor = dynamic_cast<VELDRANIXAudioProcessor*> (holder->processor.get()))
                processor->deviceManager = &holder->deviceManager;
            failure = AudioDeviceStart::openDevice (*holder);
            return holder;
        });
        ASSERT_NE (shell.editor, nullptr);
        ASSERT_NE (shell.processor->deviceManager, nullptr);
        shell.editor->setAudioDeviceFailure (failure);
        // No alert at start-up: nothing modal.
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
        EXPECT_EQ (
            apptest::describe (apptest::itemsOf (EditorMainMenu::build (shell.processor->deviceManager, failure))),
            c.menu);

        // The menu as shown: every line of the explanation whole.
        auto* menu = showMainMenuAndWait (shell);
        ASSERT_NE (menu, nullptr);
        const auto menuFont = menu->getLookAndFeel().getPopupMenuFont();
        for (const auto& line : juce::StringArray::fromLines (c.menu))
        {
            if (line.startsWith ("80"))
            {
                EXPECT_LT (
                    menuFont.getStringWidth (
                        line.fromFirstOccurrenceOf (" ", false, false).upToLastOccurrenceOf (" (", false, false)),
                    menu->getWidth() - 20)
                    << line;
            }
        }
        EXPECT_TRUE (apptest::savePicture (menu->createComponentSnapshot (menu->getLocalBounds(), true, 1.0f), "shell",
                                           juce::String ("menu_") + c.name));
        juce::PopupMenu::dismissAllActiveMenus();
        ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return findPopupMenu() == nullptr; }, 5000));

        // The settings page: the same words above the device selector, every line within the page.
        shell.editor->handleMainMenuResult (EditorMainMenu::moreSettingsId);
        juce::DialogWindow* dialog = nullptr;
        ASSERT_TRUE (veldranix::test::pumpUntil (
            [&] { return (dialog = findWindow<juce::DialogWindow> ("VELDRANIX SETTINGS")) != nullptr; }, 5000));
        auto* content = dynamic_cast<MoreSettingsContent*> (dialog->getContentComponent());
        ASSERT_NE (content, nullptr);
        ASSERT_NE (content->audioPage, nullptr);
        content->tabs->setCurrentTabIndex (1);
        ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return content->audioPage->isShowing(); }, 5000));
        auto& page = *content->audioPage;
        EXPECT_EQ (page.getNotice(), c.notice);
        EXPECT_EQ (page.getNoticeLines().joinIntoString (" "), c.notice);
        const auto noticeBounds = page.getNoticeBounds();
        EXPECT_TRUE (page.getLocalBounds().contains (noticeBounds)) << noticeBounds.toString();
        EXPECT_GE (content->audioSelector->getY(), noticeBounds.getBottom());
        const juce::Font noticeFont (juce::Font::getDefaultMonospacedFontName(), 12.5f, juce::Font::bold);
        for (const auto& line : page.getNoticeLines())
            EXPECT_LE (noticeFont.getStringWidthFloat (line), (float) noticeBounds.getWidth()) << line;
        EXPECT_GE (noticeBounds.getHeight(), page.getNoticeLines().size() * (int) std::ceil (noticeFont.getHeight()));
        apptest::pump (100);
        EXPECT_TRUE (apptest::savePicture (dialog->createComponentSnapshot (dialog->getLocalBounds(), true, 1.0f),
                                           "shell", juce::String ("settings_audio_") + c.name));
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        ASSERT_TRUE (veldranix::test::pumpUntil (
            [] { return findWindow<juce::DialogWindow> ("VELDRANIX SETTINGS") == nullptr; }, 5000));
    }
}

TEST (DesktopWindow, SettingsPagesAndTitleBars)
{
    ShellWindow shell;
    juce::AudioDeviceManager manager;
    apptest::useTwoFakeDeviceTypes (manager);
    shell.processor->deviceManager = &manager;
    shell.processor->rewindSeconds = 45; // as stored by an older version
    audioLabExportMode = 0;

    shell.editor->handleMainMenuResult (900);
    juce::DialogWindow* dialog = nullptr;
    ASSERT_TRUE (veldranix::test::pumpUntil (
        [&] { return (dialog = findWindow<juce::DialogWindow> ("VELDRANIX SETTINGS")) != nullptr; }, 3000));
    auto* content = dynamic_cast<MoreSettingsContent*> (dialog->getContentComponent());
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (content->getWidth(), 620);
    EXPECT_EQ (content->getHeight(), 580);
    EXPECT_FALSE (dialog->isResizable());
    EXPECT_FALSE (dialog->isUsingNativeTitleBar());

    EXPECT_EQ (content->general->rewindBox.getSelectedId(), 0);
    EXPECT_EQ (content->general->rewindBox.getText(), "");
    EXPECT_EQ (content->general->exportBox.getText(), "Export Both");

    const char* pages[] = { "settings_general", "settings_audio", "settings_skills" };
    for (int i = 0; i < 3; ++i)
    {
        content->tabs->setCurrentTabIndex (i);
        apptest::pump (200);
        EXPECT_TRUE (apptest::savePicture (dialog->createComponentSnapshot (dialog->getLocalBounds(), true, 1.0f),
                                           "shell", pages[i]));
    }

    // The paper title bar's close button: a square of the bar's height less 8, 6 px in from the right.
    if (auto* close = dialog->getCloseButton())
    {
        const auto bar = dialog->getTitleBarArea();
        EXPECT_EQ (close->getWidth(), bar.getHeight() - 8);
        EXPECT_EQ (close->getRight(), bar.getRight() - 6);
    }
    EXPECT_EQ (dialog->getMinimiseButton(), nullptr);

    // Quit closes the dialog with the rest.
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    apptest::pump (200);
    EXPECT_EQ (findWindow<juce::DialogWindow> ("VELDRANIX SETTINGS"), nullptr);
    audioLabExportMode = 1;

    // The Audio Doctor window's title bar in both themes (a missing property is the dark one).
    shell.editor->openAudioDoctorWindow();
    auto* doctor = shell.editor->getAudioDoctorWindow();
    ASSERT_NE (doctor, nullptr);
    apptest::pump (300);
    auto* workspace = dynamic_cast<veldranix::audio_doctor::AudioDoctorContent*> (doctor->getContentComponent());
    ASSERT_NE (workspace, nullptr);
    EXPECT_FALSE ((bool) doctor->getProperties()["audioDoctorLightTheme"]);
    for (bool light : { false, true })
    {
        // The workspace's own theme choice sets the window's property.
        workspace->getState().themeId = light ? 2 : 1;
        workspace->applyTheme();
        EXPECT_EQ ((bool) doctor->getProperties()["audioDoctorLightTheme"], light);
        doctor->repaint();
        apptest::pump (200);
        const auto snapshot = doctor->createComponentSnapshot (doctor->getLocalBounds(), true, 1.0f);
        // On a desk-like backdrop: the window's corners are transparent.
        juce::Image picture (juce::Image::ARGB, snapshot.getWidth(), snapshot.getHeight(), true);
        {
            juce::Graphics g (picture);
            g.fillAll (juce::Colour (0xFF6F7F8F));
            g.drawImageAt (snapshot, 0, 0);
        }
        EXPECT_TRUE (
            apptest::savePicture (picture, "shell", light ? "workspace_window_light" : "workspace_window_dark"));
        EXPECT_TRUE (apptest::savePicture (picture.getClippedImage ({ 0, 0, picture.getWidth(), 90 }), "shell",
                                           light ? "workspace_title_light" : "workspace_title_dark"));
        const auto titleColour = snapshot.getPixelAt (40, 10);
        EXPECT_EQ (titleColour, juce::Colour (light ? 0xFFF2F4F7 : 0xFF05070B)) << titleColour.toString();
        // Outside the rounded corner nothing is painted (a display without a compositor shows no transparency,
        // and there the window is opaque).
        if (juce::Desktop::canUseSemiTransparentWindows())
        {
            EXPECT_EQ (snapshot.getPixelAt (0, 0).getAlpha(), 0);
        }
    }
}
