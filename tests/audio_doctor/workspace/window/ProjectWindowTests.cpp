// The Export button's menu and the status lines of an export, a save and an open, in a real
// window under Xvfb, with screenshots in test-output/workspace for review.

#include "WorkspaceWindowSupport.h"

#include "audio_doctor/engine/SignalGenerator.h"
#include "tests/audio_doctor/workspace/WorkspaceWork.h"
#include "tests/common/PumpUntil.h"
#include "tests/common/ScopedTempFolder.h"
#include "tests/common/ShownFileDialog.h"
#include "tests/common/SmallDisk.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;
using namespace veldranix::audio_doctor::test;

namespace
{
/** The workspace with the open menu drawn where it opened. */
juce::Image withMenu (WorkspaceWindow& w, juce::Component& menu)
{
    // The menu is a window of its own on the desktop, so the workspace's snapshot does not hold
    // it; it is painted over the copy here.
    auto image = w.snapshot();
    juce::Graphics g (image);
    // A null source component means screen coordinates, which turns the menu's screen position
    // into a place inside the workspace's picture.
    const auto at = w.content->getLocalPoint (nullptr, menu.getScreenPosition());
    g.drawImageAt (menu.createComponentSnapshot (menu.getLocalBounds(), true, 1.0f), at.x, at.y);
    return image;
}

using TempFolder = veldranix::test::ScopedTempFolder;
} // namespace

// One pass per theme, each going through the menu, an export, a save and a reopening in turn. Each
// status check relies on the step before it having finished.
TEST (ProjectWindow, ExportMenuAndStatusLinesInBothThemes)
{
    for (int theme : { 1, 2 })
    {
        // A new folder for each pass, so that the second save of "Mix" does not meet the first.
        // Declared before the window, it outlives it.
        TempFolder base;
        WorkspaceWindow w (AudioDoctorContent::defaultWidth, AudioDoctorContent::defaultHeight, base.folder);
        // With no callback set, the export has nothing to call to reveal its files.
        w.content->revealFile = nullptr;
        auto& state = w.content->getState();
        w.find<juce::ComboBox> ("themeBox").setSelectedId (theme, juce::sendNotificationSync);

        GeneratedSignalSpec spec;
        spec.type = "pink_noise";
        spec.seconds = 1.0;
        // The source goes straight into the state, past the workspace's own loading. The buttons
        // therefore have to be refreshed by hand, and the status line keeps its opening text.
        state.sources[dryA] = std::make_unique<Asset> (generateSignal (spec));
        w.content->updateButtonStates();
        WorkspaceWindow::settle (100);

        // The menu: three items drawn by the workspace's popup look and feel.
        auto& exportButton = w.find<juce::TextButton> ("exportButton");
        ASSERT_TRUE (exportButton.isEnabled());
        // triggerClick only posts the click, so the menu does not exist yet when this returns and
        // has to be waited for.
        exportButton.triggerClick();
        auto* menu = waitForMenuWindow (w.window.get());
        ASSERT_NE (menu, nullptr);
        EXPECT_EQ (&menu->getLookAndFeel(), &w.content->getPopupLookAndFeel());
        saveScreenshot (withMenu (w, *menu),
                        theme == 1 ? "workspace_export_menu_dark.png" : "workspace_export_menu_light.png");
        juce::PopupMenu::dismissAllActiveMenus();
        // The menu reports its dismissal through the message loop; without this turn the check
        // below could run before the result arrived.
        WorkspaceWindow::settle (100);
        EXPECT_EQ (w.content->getStatusText(), "Load Dry audio, generate a signal, or choose a VST3 plugin.")
            << "a dismissed menu changes nothing";

        // The labels are read from a newly built menu, since the iterator needs a PopupMenu and
        // not the window that showed one.
        const auto exportMenu = w.content->buildExportMenu();
        juce::PopupMenu::MenuItemIterator items (exportMenu);
        juce::StringArray texts;
        while (items.next())
            if (! items.getItem().isSeparator)
                texts.add (items.getItem().text);
        EXPECT_EQ (texts, juce::StringArray ("Export figure + data", "Save Audio Doctor project...",
                                             "Open Audio Doctor project..."));

        // Item 1: the bundle and its status line.
        w.content->handleExportMenuResult (1);
        // The export goes on as a background task after the handler returns. Its final status can
        // be read only when the task has stopped.
        ASSERT_TRUE (pumpWorkUntil ([&w] { return ! w.content->getTask().isRunning(); }));
        EXPECT_TRUE (w.content->getStatusText().startsWith ("Exported Dark/Light: AUDIODOCTOR_generated_pink_noise"))
            << w.content->getStatusText();
        WorkspaceWindow::settle (100);
        saveScreenshot (w.snapshot(), theme == 1 ? "workspace_exported_dark.png" : "workspace_exported_light.png");

        // A save, and the project opened again with a plug-in bundle this machine lacks.
        veldranix::audio_doctor::test::saveProjectAndWait (*w.content, base.folder.getChildFile ("Mix"));
        EXPECT_EQ (w.content->getStatusText(),
                   "Saved Audio Doctor project: Mix.clz in " + base.folder.getFullPathName());
        // The saved project is a folder named Mix.clz, and project.json inside it is edited to
        // name the plug-in.
        const auto manifest = base.folder.getChildFile ("Mix.clz/project.json");
        auto root = juce::JSON::parse (manifest);
        // The var made from this pointer below takes a counted reference, so the object needs no
        // delete.
        auto* plugin = new juce::DynamicObject();
        // A Windows path, whose backslashes are no separators on Linux. The status line must still
        // show just the last part, "Marrowfield Hall.vst3".
        plugin->setProperty ("fileOrIdentifier", "C:\\Program Files\\Common Files\\VST3\\Marrowfield Hall.vst3");
        root.getDynamicObject()->setProperty ("pluginA", juce::var (plugin));
        manifest.replaceWithText (juce::JSON::toString (root, true));

        // Opened as the window opens it: decoded on the worker, restored on the message thread.
        std::optional<bool> opened;
        juce::String error;
        ASSERT_TRUE (w.content->openProjectInBackground (base.folder.getChildFile ("Mix.clz"),
                                                         [&] (bool ok, const juce::String& why)
                                                         {
            opened = ok;
            error = why;
        }));
        ASSERT_TRUE (pumpWorkUntil ([&opened] { return opened.has_value(); }));
        // A plug-in that cannot be found does not fail the opening: the result is true, and the
        // status line names what is lacking.
        ASSERT_TRUE (*opened) << error;
        EXPECT_EQ (w.content->getStatusText(),
                   "Opened Audio Doctor project: Mix.clz | Plugin A not found: Marrowfield Hall.vst3");
        WorkspaceWindow::settle (100);
        saveScreenshot (w.snapshot(),
                        theme == 1 ? "workspace_project_opened_dark.png" : "workspace_project_opened_light.png");
    }
}

TEST (ProjectWindow, AFreshWindowOpensAProjectFromTheExportMenu)
{
    TempFolder base;
    WorkspaceWindow w (AudioDoctorContent::defaultWidth, AudioDoctorContent::defaultHeight, base.folder);
    WorkspaceWindow::settle (100);

    // Nothing loaded: the Export button still opens its menu, in which only the opening applies.
    auto& exportButton = w.find<juce::TextButton> ("exportButton");
    ASSERT_TRUE (exportButton.isEnabled());
    const auto exportMenu = w.content->buildExportMenu();
    juce::PopupMenu::MenuItemIterator items (exportMenu);
    juce::StringArray enabled;
    // Disabled items are left out along with separators, so the list holds what a user could
    // choose.
    while (items.next())
        if (! items.getItem().isSeparator && items.getItem().isEnabled)
            enabled.add (items.getItem().text);
    EXPECT_EQ (enabled, juce::StringArray ("Open Audio Doctor project..."));

    exportButton.triggerClick();
    auto* menu = waitForMenuWindow (w.window.get());
    ASSERT_NE (menu, nullptr);
    WorkspaceWindow::settle (100);
    saveScreenshot (withMenu (w, *menu), "workspace_export_menu_fresh.png");

    // The keyboard passes over the disabled items: the first step lands on the opening, Return chooses it.
    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // The predicate below stores the dialog it finds here, so the pointer is set once the wait
    // succeeds.
    juce::FileChooserDialogBox* box = nullptr;
    ASSERT_TRUE (veldranix::test::pumpUntil (
        [&] { return (box = veldranix::test::shownOnDesktop<juce::FileChooserDialogBox>()) != nullptr; }, 10000));
    EXPECT_EQ (box->getName(), "Open Audio Doctor Project");
    // Zero is the result of a cancelled dialog. The box goes away later, through the message loop,
    // hence the second wait.
    box->exitModalState (0);
    ASSERT_TRUE (veldranix::test::pumpUntil (
        [] { return veldranix::test::shownOnDesktop<juce::FileChooserDialogBox>() == nullptr; }, 10000));
    EXPECT_EQ (w.content->getStatusText(), "Load Dry audio, generate a signal, or choose a VST3 plugin.");
}

TEST (ProjectWindow, AnExportOnAFullDiskSaysSoInTheStatusLine)
{
    veldranix::test::SmallDisk disk (16 * 1024 * 1024);
    // Where the small disk cannot be mounted the test is skipped with the reason, not failed.
    if (! disk.isMounted())
        GTEST_SKIP() << disk.getReason();

    WorkspaceWindow w (AudioDoctorContent::defaultWidth, AudioDoctorContent::defaultHeight, disk.getFolder());
    juce::File revealed;
    w.content->revealFile = [&revealed] (const juce::File& file) { revealed = file; };
    GeneratedSignalSpec spec;
    spec.type = "pink_noise";
    spec.seconds = 1.0;
    w.content->getState().sources[dryA] = std::make_unique<Asset> (generateSignal (spec));
    w.content->updateButtonStates();
    WorkspaceWindow::settle (100);

    // Filled only now, after the window and the source are set up. The 65536 bytes (64 KiB) left
    // are too few for the first picture, the dark PNG.
    ASSERT_TRUE (disk.leaveFree (65536));
    w.content->handleExportMenuResult (1);
    ASSERT_TRUE (pumpWorkUntil ([&w] { return ! w.content->getTask().isRunning(); }));
    const auto status = w.content->getStatusText();
    // The reason comes first, so that the status line shows it even when the path is cut.
    EXPECT_TRUE (status.startsWith ("Dark PNG export failed: No space left on device. Could not write file: "
                                    + disk.getFolder().getFullPathName()))
        << status;
    EXPECT_TRUE (status.endsWith ("_Dark.png")) << status;
    // Still the default, empty File: a failed export must not call revealFile.
    EXPECT_EQ (revealed, juce::File());
    // The search is recursive and for files only, so a partly written picture at any depth fails
    // the test while an empty folder does not.
    EXPECT_TRUE (
        disk.getFolder().getChildFile ("AudioDoctor_Exports").findChildFiles (juce::File::findFiles, true).isEmpty());
    WorkspaceWindow::settle (100);
    saveScreenshot (w.snapshot(), "workspace_export_full_disk.png");
}
