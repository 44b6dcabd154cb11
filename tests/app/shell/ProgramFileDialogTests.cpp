// The desktop program's own file dialogs (the video to extract, the recording folder) are the program's: cream, in
// its look, their button saying what it does.
#include <gtest/gtest.h>

#include "app/GeneralSettingsComponent.h"
#include "app/StandalonePiboEditor.h"
#include "style/ThemeColours.h"
#include "tests/app/shell/ShellWindow.h"
#include "tests/common/PumpUntil.h"
#include "tests/common/ShownFileDialog.h"

using shelltest::ShellWindow;
using veldranix::test::shownFileDialog;

namespace
{

// Searches depth first: each child is tested before its own children, and the first match ends the
// walk. Null means that no browser sits anywhere below the parent.
juce::FileBrowserComponent* browserIn (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* b = dynamic_cast<juce::FileBrowserComponent*> (child))
            return b;
        if (auto* inner = browserIn (*child))
            return inner;
    }
    return nullptr;
}

// Returns void because the ASSERT_ macros leave with a plain return; a failed one ends this
// helper, not the test that called it.
void expectProgramDialog (const juce::String& title, const juce::String& verb, const juce::String& shot)
{
    juce::FileChooserDialogBox* box = nullptr;
    // The condition stores the pointer as it polls, so box is set once the wait succeeds; after
    // 3000 ms without a dialog the check fails.
    ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return (box = shownFileDialog()) != nullptr; }, 3000)) << title;
    apptest::pump (200);
    EXPECT_EQ (box->getName(), title);
    EXPECT_EQ (box->getBackgroundColour(), ThemeColours::cream.colour()) << title;
    auto* browser = browserIn (*box);
    ASSERT_NE (browser, nullptr);
    EXPECT_EQ (browser->getActionVerb(), verb) << title;
    const auto file = juce::File (VELDRANIX_TEST_OUTPUT_DIR).getChildFile ("shell").getChildFile (shot);
    file.getParentDirectory().createDirectory();
    // A FileOutputStream appends to an existing file, so a picture from an earlier run has to go
    // first.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    ASSERT_TRUE (stream.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (
        box->createComponentSnapshot (box->getLocalBounds(), true, 1.0f), stream));
    // Result 0 closes the dialog as a cancel. Closing finishes on the message loop, hence the pump
    // before checking that none is left for the next call to pick up.
    box->exitModalState (0);
    apptest::pump (200);
    EXPECT_EQ (shownFileDialog(), nullptr);
}
} // namespace

TEST (ProgramFileDialogs, TheVideoAndRecordingFolderDialogsAreTheProgramsOwn)
{
    ShellWindow shell;
    ASSERT_NE (shell.editor, nullptr);
    shell.editor->launchVideoChooser();
    expectProgramDialog ("Select Video File", "Open", "file_dialog_video.png");

    // Declared before the settings so that it is destroyed after the component that uses it.
    VeldranixLookAndFeel lookAndFeel;
    GeneralSettingsComponent settings (1, juce::File(), 60, 1, &lookAndFeel);
    settings.setLookAndFeel (&lookAndFeel);
    settings.setSize (600, 500);
    settings.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    settings.setVisible (true);
    settings.chooseRecordingFolder();
    expectProgramDialog ("Choose Recording Location", "Open", "file_dialog_recording_folder.png");
    settings.setLookAndFeel (nullptr);
}
