// The editor's main menu over two device types, the input switch (and its return to the previous device when the
// chosen one fails), the settings dialog's pages and what the editor stores from them.
#include <gtest/gtest.h>

#include "app/AudioInputStatus.h"
#include "app/AudioLabExportMode.h"
#include "app/EditorMainMenu.h"
#include "app/MoreSettingsContent.h"
#include "app/state/ProgramSettings.h"
#include "mascot/HoloPiboComponent.h"
#include "tests/app/EditorTestRig.h"
#include "tests/app/FakeAudioDevices.h"
#include "tests/app/MenuItems.h"

#include <algorithm>

using apptest::describe;
using apptest::EditorRig;
using apptest::Item;
using apptest::itemsOf;

TEST (EditorMainMenu, ItemsOverTwoDeviceTypes)
{
    juce::AudioDeviceManager manager;
    apptest::useTwoFakeDeviceTypes (manager);
    ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);

    // Item ids run on from 1 across both device types, so one id stands for a type and an input
    // together: 3 is the first input of the second type. selectInput relies on the same numbering.
    // An input that cannot open is listed like the others.
    EXPECT_EQ (describe (itemsOf (EditorMainMenu::build (&manager))), "[Audio Input]\n"
                                                                      "1 Rack In 1-2 (ticked)\n"
                                                                      "2 Rack In 3-4\n"
                                                                      "3 USB Mic\n"
                                                                      "4 USB Line\n"
                                                                      "5 Broken Interface\n"
                                                                      "---\n"
                                                                      "900 More Settings...\n"
                                                                      "---\n"
                                                                      "999 Quit VELDRANIX");

    // Without a manager a placeholder takes id 1, which is otherwise the first input; it is
    // disabled, so it cannot be chosen.
    EXPECT_EQ (describe (itemsOf (EditorMainMenu::build (nullptr))),
               "[Audio Input]\n1 (No audio device) (disabled)\n---\n900 More Settings...\n---\n999 Quit VELDRANIX");
}

TEST (EditorMainMenu, WhileTheDeviceOpensTheMenuAndTheRecordingSaySo)
{
    // The second argument is a remembered open failure, empty here; the third says that the device
    // is still opening and changes the placeholder's text.
    EXPECT_EQ (describe (itemsOf (EditorMainMenu::build (nullptr, {}, true))),
               "[Audio Input]\n1 The audio device is opening (disabled)\n---\n900 More Settings...\n---\n999 Quit "
               "VELDRANIX");

    // The editor has no device manager until the open has ended.
    EditorRig rig;
    auto& editor = rig.makeEditor();
    editor.setAudioDeviceOpening (true);
    EXPECT_EQ (editor.missingInputReason(), "The audio device is opening.");
    // Without an input the recorder must not start. The user gets one notice instead, which ends
    // with the text of missingInputReason().
    editor.toggleRecording();
    EXPECT_FALSE (rig.processor->recorder.isRecording.load());
    ASSERT_EQ (rig.notices.size(), 1);
    EXPECT_EQ (rig.notices[0],
               "Recording: The recording could not start: there is no audio input. The audio device is opening.");

    // Once the opening has ended without a manager, the reason changes; otherwise the user would
    // be told to wait for a device that never comes.
    editor.setAudioDeviceOpening (false);
    EXPECT_EQ (editor.missingInputReason(), "No audio device is open.");
}

TEST (EditorMainMenu, TicksTheInputInUseNotTheOpenDevicesName)
{
    // The system's device carries its output's name ("default"), which is also the name of an input.
    juce::AudioDeviceManager manager;
    manager.addAudioDeviceType (std::make_unique<apptest::FakeAudioDeviceType> (
        "ALSA", juce::StringArray { "default", "USB Mic" }, juce::StringArray { "default" }));
    // The last argument is false, so that the manager does not fall back to a default device by
    // itself.
    manager.initialise (2, 2, nullptr, false);
    auto setup = manager.getAudioDeviceSetup();
    setup.inputDeviceName = "USB Mic";
    setup.outputDeviceName = "default";
    // With this flag the manager enables as many input channels as initialise() asked for, here
    // two. Changing the device name alone does not choose channels.
    setup.useDefaultInputChannels = true;
    ASSERT_EQ (manager.setAudioDeviceSetup (setup, true), "");
    // This is the condition the test depends on: the open device's name equals item 1, while the
    // input in use is item 2. A tick taken from the device's name would land on the wrong item.
    ASSERT_EQ (manager.getCurrentAudioDevice()->getName(), "default");

    EXPECT_EQ (describe (itemsOf (EditorMainMenu::build (&manager))),
               "[Audio Input]\n1 default\n2 USB Mic (ticked)\n---\n900 More Settings...\n---\n999 Quit VELDRANIX");

    // Switched through the menu, the tick follows the input.
    EXPECT_EQ (EditorMainMenu::selectInput (manager, 1), "");
    EXPECT_EQ (describe (itemsOf (EditorMainMenu::build (&manager))),
               "[Audio Input]\n1 default (ticked)\n2 USB Mic\n---\n900 More Settings...\n---\n999 Quit VELDRANIX");

    // Two types with the same input name: only the one of the current type is ticked.
    juce::AudioDeviceManager two;
    apptest::useTwoFakeDeviceTypes (two);
    // The added type repeats the name of the input in use, so a comparison by name alone would
    // tick two items.
    two.addAudioDeviceType (
        std::make_unique<apptest::FakeAudioDeviceType> ("Other Rack", juce::StringArray { "Rack In 1-2" }));
    const auto items = itemsOf (EditorMainMenu::build (&two));
    EXPECT_EQ (std::count_if (items.begin(), items.end(), [] (const Item& i) { return i.ticked; }), 1);
}

TEST (EditorMainMenu, SaysWhyThereIsNoInput)
{
    // No input device on the machine (an output alone opens).
    {
        juce::AudioDeviceManager manager;
        manager.addAudioDeviceType (std::make_unique<apptest::FakeAudioDeviceType> ("ALSA", juce::StringArray {},
                                                                                    juce::StringArray { "Speakers" }));
        manager.initialise (2, 2, nullptr, false);
        // The explaining lines have ids of their own from 801, away from the input ids, and are
        // disabled. With no input to list, id 1 is not used at all.
        EXPECT_EQ (describe (itemsOf (EditorMainMenu::build (&manager))),
                   "[Audio Input]\n801 No audio input device found (disabled)\n802 Connect a microphone or an audio "
                   "interface. (disabled)\n---\n900 More Settings...\n---\n999 Quit VELDRANIX");
    }

    // The only input fails to open: no device is open, and the input and its own error (as the user's choice
    // returned it) head the list; the input is still offered.
    {
        juce::AudioDeviceManager manager;
        manager.addAudioDeviceType (
            std::make_unique<apptest::FakeAudioDeviceType> ("USB Audio", juce::StringArray { "Broken Interface" }));
        manager.initialise (2, 0, nullptr, true);
        ASSERT_EQ (manager.getCurrentAudioDevice(), nullptr);
        // Without a remembered failure the menu can only say that no device is open; it does not
        // know why.
        EXPECT_EQ (describe (itemsOf (EditorMainMenu::build (&manager))),
                   "[Audio Input]\n801 No audio device is open (disabled)\n1 Broken Interface\n---\n900 More "
                   "Settings...\n---\n999 Quit VELDRANIX");
        // The input is chosen inside the initialiser, so the error text that selectInput returns
        // goes straight into the failure record, next to the name of the input it belongs to.
        const AudioInputStatus::OpenFailure failure { "Broken Interface",
                                                      EditorMainMenu::selectInput (manager, 1),
                                                      {} };
        EXPECT_EQ (failure.error, "The device Broken Interface is not connected.");
        EXPECT_EQ (describe (itemsOf (EditorMainMenu::build (&manager, failure))),
                   "[Audio Input]\n"
                   "801 The audio input \"Broken Interface\" failed to open (disabled)\n"
                   "802 The device Broken Interface is not connected. (disabled)\n"
                   "1 Broken Interface\n---\n900 More Settings...\n---\n999 Quit VELDRANIX");
    }

    // A device open without an input: its output alone was chosen.
    {
        juce::AudioDeviceManager manager;
        manager.addAudioDeviceType (std::make_unique<apptest::FakeAudioDeviceType> ("ALSA", juce::StringArray { "Mic" },
                                                                                    juce::StringArray { "Speakers" }));
        // Zero inputs are asked for, and the setup below leaves the input name empty, which for
        // the manager means no input. The output then opens alone.
        manager.initialise (0, 2, nullptr, false);
        auto setup = manager.getAudioDeviceSetup();
        setup.inputDeviceName = {};
        setup.outputDeviceName = "Speakers";
        manager.setAudioDeviceSetup (setup, true);
        ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);
        // "Mic" is listed but not ticked, because an open device does not mean that an input is in
        // use.
        EXPECT_EQ (describe (itemsOf (EditorMainMenu::build (&manager))),
                   "[Audio Input]\n801 \"Speakers\" is open without an input (disabled)\n1 Mic\n---\n900 More "
                   "Settings...\n---\n999 Quit VELDRANIX");
    }
}

TEST (SettingsDialog, TheAudioPageSaysWhyThereIsNoInputUntilOneOpens)
{
    juce::AudioDeviceManager manager;
    manager.addAudioDeviceType (std::make_unique<apptest::FakeAudioDeviceType> (
        "USB Audio", juce::StringArray { "Broken Interface", "USB Mic" }));
    manager.initialise (2, 0, nullptr, false); // the first input is the broken one: nothing opens
    ASSERT_EQ (manager.getCurrentAudioDevice(), nullptr);

    EditorRig rig;
    auto& editor = rig.makeEditor();
    // The processor is only lent the manager, which the test owns.
    rig.processor->deviceManager = &manager;
    editor.handleMainMenuResult (1); // the user chooses the broken input in the menu: it is told, and remembered
    ASSERT_EQ (rig.notices.size(), 1);
    // The content is made after the failed choice, so its audio page can start with the failure
    // the editor remembered.
    auto content = editor.makeSettingsContent();
    ASSERT_NE (content->audioPage, nullptr);
    content->setBounds (0, 0, 620, 580);
    // Index 1 is the Audio page only because the processor has a manager; without one that page is
    // left out and Skills moves to index 1.
    content->tabs->setCurrentTabIndex (1);
    EXPECT_EQ (content->audioPage->getNotice(),
               "The audio input \"Broken Interface\" failed to open: The device Broken Interface is not connected.");
    EXPECT_FALSE (content->audioPage->getNoticeBounds().isEmpty());
    // The notice takes its space from the top of the page, so the selector has to begin at or
    // below its lower edge. Once the notice has gone, the selector is back at 0.
    EXPECT_GE (content->audioSelector->getY(), content->audioPage->getNoticeBounds().getBottom());

    // Another input opens (as the page's own selector would open it): the notice goes.
    auto setup = manager.getAudioDeviceSetup();
    setup.inputDeviceName = "USB Mic";
    setup.useDefaultInputChannels = true;
    ASSERT_EQ (manager.setAudioDeviceSetup (setup, true), "");
    // The page hears of the new device through the message loop, so the test has to pump messages,
    // for at most three seconds, before the notice can clear.
    EXPECT_TRUE (EditorRig::pumpUntil ([&] { return content->audioPage->getNotice().isEmpty(); }, 3000));
    EXPECT_EQ (content->audioSelector->getY(), 0);
    // The dialog content, which shows this manager, goes before the processor's pointer is
    // cleared.
    content.reset();
    rig.processor->deviceManager = nullptr;
}

TEST (EditorMainMenu, ChoosingAnInputSwitchesItsTypeAndAFailureRestoresThePreviousDevice)
{
    juce::AudioDeviceManager manager;
    apptest::useTwoFakeDeviceTypes (manager);

    // Item 4: the second type's second name. The type switches with it.
    EXPECT_EQ (EditorMainMenu::selectInput (manager, 4), "");
    EXPECT_EQ (manager.getCurrentAudioDeviceType(), "USB Audio");
    ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (manager.getAudioDeviceSetup().inputDeviceName, "USB Line");
    // A device name in the setup is not enough: with no input channel enabled the device would be
    // open and deliver nothing.
    EXPECT_FALSE (manager.getAudioDeviceSetup().inputChannels.isZero());

    // Item 2: back to the first type.
    EXPECT_EQ (EditorMainMenu::selectInput (manager, 2), "");
    EXPECT_EQ (manager.getCurrentAudioDeviceType(), "Studio Rack");
    EXPECT_EQ (manager.getAudioDeviceSetup().inputDeviceName, "Rack In 3-4");

    // Item 5 cannot open: the framework's error comes back and the previous device plays on.
    const auto error = EditorMainMenu::selectInput (manager, 5);
    // selectInput returns an empty string on success and the error text on failure. The checks
    // below show that a failed switch also has to restore the earlier type and device, not just
    // report.
    EXPECT_TRUE (error.contains ("Broken Interface is not connected")) << error;
    EXPECT_EQ (manager.getCurrentAudioDeviceType(), "Studio Rack");
    ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (manager.getCurrentAudioDevice()->getName(), "Rack In 3-4");

    // Ids beyond the list (and 0) change nothing.
    for (int id : { 0, 6, 900 })
    {
        EXPECT_EQ (EditorMainMenu::selectInput (manager, id), "");
        EXPECT_EQ (manager.getAudioDeviceSetup().inputDeviceName, "Rack In 3-4");
    }
}

TEST (EditorMainMenu, TheEditorTellsAFailedSwitch)
{
    EditorRig rig;
    auto& editor = rig.makeEditor();
    juce::AudioDeviceManager manager;
    apptest::useTwoFakeDeviceTypes (manager);
    rig.processor->deviceManager = &manager;

    // A switch that works makes no notice; the user hears only of failures.
    editor.handleMainMenuResult (3);
    EXPECT_EQ (manager.getAudioDeviceSetup().inputDeviceName, "USB Mic");
    EXPECT_TRUE (rig.notices.isEmpty());

    // The notice carries the framework's error, and the input chosen just before, "USB Mic", is
    // the one that has to come back.
    editor.handleMainMenuResult (5);
    ASSERT_EQ (rig.notices.size(), 1);
    EXPECT_TRUE (rig.notices[0].startsWith ("Audio Input: ")) << rig.notices[0];
    EXPECT_TRUE (rig.notices[0].contains ("not connected"));
    EXPECT_EQ (manager.getCurrentAudioDevice()->getName(), "USB Mic");

    // A popup menu returns 0 when it is dismissed without a choice, so 0 must neither switch the
    // input nor make another notice.
    editor.handleMainMenuResult (0);
    EXPECT_EQ (rig.notices.size(), 1);
    // The manager is declared after the rig and is therefore destroyed first. Without this line
    // the processor would keep a pointer to a dead object while the rig is taken down.
    rig.processor->deviceManager = nullptr;
}

// An input whose device opens without its input channels (the system's device does so for a capture device that
// another program holds) is told at once, as a failure, and the previous input plays on.
TEST (EditorMainMenu, AnInputThatOpensWithoutItsChannelsIsToldAtOnce)
{
    EditorRig rig;
    auto& editor = rig.makeEditor();
    juce::AudioDeviceManager manager;
    apptest::useOnlyFakeType (manager, { "USB Mic", "Deaf Input" });
    manager.initialise (2, 0, nullptr, false);
    rig.processor->deviceManager = &manager;
    // Makes sure the first input really is in use, as the last check would otherwise not prove
    // that it was restored.
    ASSERT_EQ (AudioInputStatus::inputInUse (manager), "USB Mic");

    // Item 2 is "Deaf Input". Its device does open, so success has to be judged by the input
    // channels and not only by an error from opening.
    editor.handleMainMenuResult (2);
    ASSERT_EQ (rig.notices.size(), 1);
    EXPECT_EQ (rig.notices[0], "Audio Input: The input could not be switched; the previous device stays open. The "
                               "audio input \"Deaf Input\" opened without any input channel (another program may be "
                               "using it, or it records nothing).");
    EXPECT_EQ (AudioInputStatus::inputInUse (manager), "USB Mic");
    rig.processor->deviceManager = nullptr;
}

TEST (SettingsDialog, PagesShowTheValuesTheyAreGiven)
{
    struct Case
    {
        int rewind;
        int mode;
        int character;
        int rewindId;
        juce::String rewindText;
        juce::String exportText;
        juce::String characterText;
    };
    // The rewind box uses seconds as item ids. Zero and negative values show the 60 second
    // default, but 45, which is positive and not offered, selects nothing: id 0 and an empty text.
    // Export modes 0 and -1 show "Export Both", and 7 shows the RoomTone entry. Character 1 is
    // Pibo; 2 and the unknown 5 both show Tobik.
    const Case cases[] = {
        { 45, 0, 2, 0, "", "Export Both", "Tobik" },
        { 0, 7, 1, 60, "1 minute", "Export RoomTone Only", "Pibo" },
        { 300, 2, 5, 300, "5 minutes", "Export Clean Only", "Tobik" },
        { -3, -1, 1, 60, "1 minute", "Export Both", "Pibo" },
    };
    for (const auto& c : cases)
    {
        int reports = 0;
        GeneralSettingsComponent page (c.character, juce::File::getSpecialLocation (juce::File::tempDirectory),
                                       c.rewind, c.mode, nullptr);
        page.onRewindChanged = [&reports] (int) { ++reports; };
        EXPECT_EQ (page.rewindBox.getSelectedId(), c.rewindId) << c.rewind;
        EXPECT_EQ (page.rewindBox.getText(), c.rewindText);
        EXPECT_EQ (page.exportBox.getText(), c.exportText) << c.mode;
        EXPECT_EQ (page.characterBox.getText(), c.characterText);
        EXPECT_EQ (reports, 0);
    }

    // With and without a device manager.
    juce::AudioDeviceManager manager;
    apptest::useTwoFakeDeviceTypes (manager);
    MoreSettingsContent withAudio (&manager, defaultSkillLoadout, 2, {}, 60, 1, nullptr);
    EXPECT_EQ (withAudio.tabs->getTabNames(), (juce::StringArray { "General", "Audio", "Skills" }));
    // Without a manager there is neither an Audio tab nor a selector, so code that uses
    // audioSelector must expect null.
    MoreSettingsContent withoutAudio (nullptr, defaultSkillLoadout, 2, {}, 60, 1, nullptr);
    EXPECT_EQ (withoutAudio.tabs->getTabNames(), (juce::StringArray { "General", "Skills" }));
    EXPECT_EQ (withoutAudio.audioSelector, nullptr);
}

TEST (SettingsDialog, GeneralPageLayout)
{
    GeneralSettingsComponent page (2, juce::File::getSpecialLocation (juce::File::tempDirectory), 60, 1, nullptr);
    // The bounds below hold for this page size. Labels start at 38 and are 150 wide, so the
    // controls begin at 188. Row 0 ends at 102 + 52 = 154 and row 1 starts 8 lower, at 162.
    // Controls are centred in their row: the character box at 109 + 19 = 128, which is also 102 +
    // 26; the folder buttons at 178 + 20 = 198, which is also 162 + 36.
    page.setSize (620, 546);
    // An assert, because the indexed reads below would run past the end of a shorter list.
    ASSERT_EQ (page.rowLabels.size(), 4u);
    EXPECT_EQ (page.rowLabels[0].text, "Character");
    EXPECT_EQ (page.rowLabels[0].bounds, juce::Rectangle<int> (38, 102, 150, 52));
    EXPECT_EQ (page.characterBox.getBounds(), juce::Rectangle<int> (188, 109, 398, 38));
    EXPECT_EQ (page.rowLabels[1].bounds, juce::Rectangle<int> (38, 162, 150, 72));
    EXPECT_EQ (page.chooseButton.getBounds(), juce::Rectangle<int> (410, 178, 96, 40));
    EXPECT_EQ (page.revealButton.getBounds(), juce::Rectangle<int> (510, 178, 74, 40));
    EXPECT_EQ (page.folderLabel.getBounds(), juce::Rectangle<int> (188, 174, 220, 48));
    EXPECT_EQ (page.rowLabels[2].text, "Rewind Duration");
    EXPECT_EQ (page.rowLabels[3].text, "Audio Lab Export");
    EXPECT_EQ (page.exportBox.getBounds(), juce::Rectangle<int> (188, 309, 398, 38));

    // A cancelled chooser or a path that is not a folder changes nothing.
    int reports = 0;
    page.onRecordingFolderChanged = [&reports] (const juce::File&) { ++reports; };
    const auto before = page.folderLabel.getText();
    page.onFolderChosen ({});
    page.onFolderChosen (juce::File ("/nonexistent/veldranix"));
    // The chosen path is checked before the label or the callback is touched, so both stay as they
    // were.
    EXPECT_EQ (page.folderLabel.getText(), before);
    EXPECT_EQ (reports, 0);
}

TEST (SettingsDialog, TheEditorAppliesAndStoresEachChange)
{
    EditorRig rig;
    auto& editor = rig.makeEditor();
    auto content = editor.makeSettingsContent();
    auto& general = *content->general;

    // The synchronous notification runs the box's handler inside this call, so the results can be
    // checked at once, without pumping messages. The item id is the export mode itself.
    general.exportBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (audioLabExportMode, 3);
    EXPECT_EQ (getSetting ("audioLabExportMode", ""), "3");
    // The callback is called directly to hand the editor values the box does not offer. 7 leaves
    // the stored "3" alone, while -1 is turned into mode 1, which is also stored.
    general.onExportModeChanged (7);
    EXPECT_EQ (getSetting ("audioLabExportMode", ""), "3");
    general.onExportModeChanged (-1);
    EXPECT_EQ (audioLabExportMode, 1);
    EXPECT_EQ (getSetting ("audioLabExportMode", ""), "1");

    general.rewindBox.setSelectedId (120, juce::sendNotificationSync);
    EXPECT_EQ (rig.processor->rewindSeconds, 120);
    EXPECT_EQ (getSetting ("rewindSeconds", ""), "120");
    // Zero is ignored here, although a page that is given 0 shows it as one minute.
    general.onRewindChanged (0);
    EXPECT_EQ (rig.processor->rewindSeconds, 120);

    // Three codings meet here. Pibo is item 1, skin 1 and the stored text "Pibo"; Tobik is item 2,
    // skin 0 and the stored text "Tobik". The item id must therefore not be passed on as the skin.
    general.characterBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (inside (editor).mascot->characterSkin, 1);
    EXPECT_EQ (getSetting ("characterSkin", ""), "Pibo");
    general.characterBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (inside (editor).mascot->characterSkin, 0);
    EXPECT_EQ (getSetting ("characterSkin", ""), "Tobik");

    const auto folder = rig.folders.root.getChildFile ("Takes");
    ASSERT_TRUE (folder.createDirectory());
    // This path goes through the page's own check first and reaches the editor only because the
    // folder was created above.
    general.onFolderChosen (folder);
    EXPECT_EQ (getSetting ("recordingDirectory", ""), folder.getFullPathName());
    // Calling the callback goes round the page's check, so this shows that the editor itself also
    // refuses a folder that does not exist and keeps the stored one.
    general.onRecordingFolderChanged (rig.folders.root.getChildFile ("missing"));
    EXPECT_EQ (getSetting ("recordingDirectory", ""), folder.getFullPathName());

    SkillLoadout changed = defaultSkillLoadout;
    std::swap (changed[1], changed[2]);
    content->skillTree->onLoadoutChanged (changed);
    EXPECT_EQ (inside (editor).skillLoadout, changed);
    // Loading it again proves that the new order was stored and not only set in the running
    // editor.
    EXPECT_EQ (loadSkillLoadout(), changed);

    // Once the editor is gone the dialog's reports change nothing.
    rig.editor.reset();
    general.onExportModeChanged (2);
    EXPECT_EQ (audioLabExportMode, 1);
    // The mode is a global that outlasts this test. It is set back even if the check above fails,
    // since EXPECT does not end the test, so later tests start from 1.
    audioLabExportMode = 1;
}
