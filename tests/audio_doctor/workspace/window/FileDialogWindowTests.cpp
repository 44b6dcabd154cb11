// The workspace's file dialogs in real windows: the program's cream dialog look rather than the framework's white
// one, the button named for what it does ("Save", "Open"), and a save over an existing project asks about the
// project (a folder), in those words, also when the name typed lacks the extension the save adds. Escape in the
// file box closes a dialog; a project that a stopped save left set aside opens by its name. Typed and clicked
// through the X server as a user does. Screenshots in test-output/workspace.

#include "ScreenGrab.h"
#include "WorkspaceWindowRig.h"

#include "audio_doctor/workspace/AudioDoctorContent.h"
#include "platform/WindowEventQueue.h"
#include "style/ProgramFileChooser.h"
#include "style/ThemeColours.h"
#include "tests/audio_doctor/workspace/WorkspaceTestSources.h"
#include "tests/audio_doctor/workspace/WorkspaceWork.h"
#include "tests/common/FileDialogKeys.h"
#include "tests/common/FileTree.h"
#include "tests/common/PumpUntil.h"
#include "tests/common/ShownFileDialog.h"
#include "tests/common/XProbe.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;

namespace
{
using veldranix::audio_doctor::test::save;
using veldranix::audio_doctor::test::settle;
using Rig = veldranix::audio_doctor::test::WorkspaceWindowRig;

using veldranix::test::childOf;
using veldranix::test::shownOnDesktop;

// The match is on the exact button text, case included. The result is null when no button under
// parent carries it; the tests use that both to require a button and to show that one is absent.
juce::TextButton* buttonNamed (juce::Component& parent, const juce::String& text)
{
    return childOf<juce::TextButton> (parent, [&] (juce::TextButton& b) { return b.getButtonText() == text; });
}

using veldranix::test::clickOn;
using veldranix::test::hasKeyboard;
using veldranix::test::ProgramEventWatch;

/** Clicks into the shown dialog's file box and types a name there in place of what it held, key by key (a
    picture of the dialog when the file box does not take the keyboard). */
::testing::AssertionResult typeIntoFileBox (const juce::String& name)
{
    return veldranix::test::typeIntoFileBox (name,
                                             [] (juce::FileChooserDialogBox& box) {
        save (veldranix::test::grabScreenOf (box), "file_dialog_no_keyboard.png");
    });
}

/** A workspace in its window with sources and one saved project, the project named in its projects folder, and the
    program's watch of the display queue running. */
struct ProjectsRig : Rig
{
    // The checks here are EXPECT because gtest's ASSERT macros return from the function, which a
    // constructor does not allow. A failed load or save is therefore recorded and the test body
    // still runs.
    explicit ProjectsRig (const juce::String& projectName)
    {
        content->revealFile = nullptr;
        juce::String error;
        EXPECT_TRUE (veldranix::audio_doctor::test::loadReviewSources (state(), false, error)) << error;
        EXPECT_TRUE (
            veldranix::audio_doctor::test::saveProjectAndWait (*content, projects.getChildFile (projectName), error))
            << error;
    }

    // Members are built after the Rig base and before the constructor body, so the watch already
    // runs while the sources load and the project is saved, and it ends before the window goes.
    ProgramEventWatch watch;
    // Reads base, which the Rig base class has set up by then; the constructor body relies on this
    // member being ready. It is the folder in which the save dialog opens, so a bare name typed
    // there lands in it.
    const juce::File projects = base.getChildFile ("AudioDoctor_Projects");
};

// Returns null when the time runs out instead of failing, so callers assert on the result before
// using it. The pointer is borrowed from the desktop: once a dialog has closed, look it up again
// rather than keep the old pointer.
template <typename Type>
Type* waitForShown (int timeoutMs = 5000)
{
    Type* shown = nullptr;
    // The predicate stores what it finds on each look, so shown holds the result of the last one,
    // null included.
    veldranix::test::pumpUntil ([&] { return (shown = shownOnDesktop<Type>()) != nullptr; }, timeoutMs);
    return shown;
}
} // namespace

// This test drives the dialog through its components (setFileName, triggerClick, exitModalState)
// and not through keys, so it needs no ProgramEventWatch. The name is given with its extension
// here; the names typed without it have their own test further down.
TEST (FileDialogs, TheProjectSaveDialogSaysSaveAndAsksAboutTheProjectItWouldReplace)
{
    Rig rig;
    auto& content = *rig.content;
    juce::String error;
    ASSERT_TRUE (veldranix::audio_doctor::test::loadReviewSources (rig.state(), false, error)) << error;

    const auto projects = rig.base.getChildFile ("AudioDoctor_Projects");
    const auto existing = projects.getChildFile ("Session.clz");
    // createDirectory makes the missing parent as well, so the projects folder exists before the
    // dialog opens and can be its root.
    ASSERT_TRUE (existing.createDirectory());
    // A project.json inside the folder is enough for the question to come up. Its "{}" also serves
    // as a marker: any save that went through would have changed it.
    ASSERT_TRUE (existing.getChildFile ("project.json").replaceWithText ("{}"));

    content.chooseProjectSaveFile();
    juce::FileChooserDialogBox* box = nullptr;
    ASSERT_TRUE (veldranix::test::pumpUntil (
        [&] { return (box = shownOnDesktop<juce::FileChooserDialogBox>()) != nullptr; }, 3000));
    settle (300);
    EXPECT_EQ (box->getBackgroundColour(), ThemeColours::cream.colour()) << "the framework's white dialog";
    auto* saveButton = buttonNamed (*box, "Save");
    ASSERT_NE (saveButton, nullptr) << "the save button says what it does";
    EXPECT_EQ (buttonNamed (*box, "Choose"), nullptr);
    save (box->createComponentSnapshot (box->getLocalBounds(), true, 1.0f), "file_dialog_save_project.png");

    auto* browser = childOf<juce::FileBrowserComponent> (*box);
    ASSERT_NE (browser, nullptr);
    // The root matters for the next step: the bare name "Session.clz" is resolved against it, and
    // that has to give the existing project.
    EXPECT_EQ (browser->getRoot(), projects);
    browser->setFileName ("Session.clz");
    saveButton->triggerClick();
    juce::AlertWindow* question = nullptr;
    ASSERT_TRUE (
        veldranix::test::pumpUntil ([&] { return (question = shownOnDesktop<juce::AlertWindow>()) != nullptr; }, 3000));
    settle (200);
    EXPECT_EQ (question->getName(), "Replace the project?");
    // This checks the function that builds the text, given the existing project's path, and not
    // the text in the window on screen; the typed-name test reads that one from the question
    // itself.
    EXPECT_EQ (ProgramFileChooser::replaceQuestionText ("project", existing),
               "A project called \"Session.clz\" already exists in " + projects.getFullPathName()
                   + ". Replacing it writes over it.");
    save (question->createComponentSnapshot (question->getLocalBounds(), true, 1.0f),
          "file_dialog_replace_project.png");

    // Cancel goes back to the dialog for another name; nothing was saved.
    question->exitModalState (0);
    // The dialog is looked up anew instead of through box, since the one that comes back after the
    // question need not be the same object.
    ASSERT_TRUE (
        veldranix::test::pumpUntil ([&] { return shownOnDesktop<juce::FileChooserDialogBox>() != nullptr; }, 3000));
    EXPECT_EQ (existing.getChildFile ("project.json").loadFileAsString(), "{}");
    // Zero is the result of a dismissed modal component, so this closes the dialog as a cancel
    // would.
    shownOnDesktop<juce::FileChooserDialogBox>()->exitModalState (0);
    settle (200);
    EXPECT_EQ (shownOnDesktop<juce::FileChooserDialogBox>(), nullptr);
}

TEST (FileDialogs, TheProjectOpenAndImportDialogsSayOpen)
{
    Rig rig;
    auto& content = *rig.content;
    content.chooseProjectOpenFile();
    juce::FileChooserDialogBox* box = nullptr;
    ASSERT_TRUE (veldranix::test::pumpUntil (
        [&] { return (box = shownOnDesktop<juce::FileChooserDialogBox>()) != nullptr; }, 3000));
    settle (200);
    EXPECT_NE (buttonNamed (*box, "Open"), nullptr);
    EXPECT_EQ (box->getBackgroundColour(), ThemeColours::cream.colour());
    save (box->createComponentSnapshot (box->getLocalBounds(), true, 1.0f), "file_dialog_open_project.png");
    box->exitModalState (0);
    // The first dialog has to be off the desktop before the next is asked for; otherwise the wait
    // below could find the old one and check it a second time.
    settle (200);

    content.importIntoSlot (dryA);
    ASSERT_TRUE (veldranix::test::pumpUntil (
        [&] { return (box = shownOnDesktop<juce::FileChooserDialogBox>()) != nullptr; }, 3000));
    settle (200);
    EXPECT_NE (buttonNamed (*box, "Open"), nullptr);
    EXPECT_EQ (box->getBackgroundColour(), ThemeColours::cream.colour());
    save (box->createComponentSnapshot (box->getLocalBounds(), true, 1.0f), "file_dialog_import.png");
    box->exitModalState (0);
    settle (200);
}

// The three dialogs are opened in turn in one workspace. The folder tree taken beforehand and the
// still empty slot C show at the end that none of them had an effect.
TEST (FileDialogs, EscapeInTheFileBoxClosesTheDialog)
{
    Rig rig;
    // The plain Rig has no watch of the display queue, unlike ProjectsRig, and the typing and
    // Escape below arrive as real X events.
    ProgramEventWatch watch;
    auto& content = *rig.content;
    juce::String error;
    ASSERT_TRUE (veldranix::audio_doctor::test::loadReviewSources (rig.state(), false, error)) << error;
    ASSERT_TRUE (rig.base.getChildFile ("AudioDoctor_Projects").createDirectory()); // where the save dialog opens
    // Taken after the projects folder is made, so that folder does not count as a change in the
    // comparison at the end.
    const auto before = veldranix::test::fileTree (rig.base);

    struct Case
    {
        const char* what;
        std::function<void()> open;
    };
    const Case cases[] = {
        { "import", [&] { content.importIntoSlot (dryC); } },
        { "open project", [&] { content.chooseProjectOpenFile(); } },
        { "save project", [&] { content.chooseProjectSaveFile(); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.open();
        auto* box = waitForShown<juce::FileChooserDialogBox>();
        ASSERT_NE (box, nullptr);
        settle (200);
        // Typing first puts the keyboard in the file box, so the Escape that follows meets a text
        // field in use and not the bare dialog. A failure to type stops the test here, before the
        // key is sent.
        ASSERT_TRUE (typeIntoFileBox ("take"));
        xprobe::pressKey ("Escape");
        EXPECT_TRUE (
            veldranix::test::pumpUntil ([] { return shownOnDesktop<juce::FileChooserDialogBox>() == nullptr; }, 5000))
            << "Escape after typing into the file box left the dialog open";
        // The check above does not stop the test, so a dialog that ignored Escape is dismissed
        // here; left open, it would be taken for the next case's dialog.
        if (auto* left = shownOnDesktop<juce::FileChooserDialogBox>())
            left->exitModalState (0);
        settle (200);
    }
    EXPECT_EQ (rig.state().getSource (dryC), nullptr);
    EXPECT_TRUE (veldranix::test::sameTree (veldranix::test::fileTree (rig.base), before))
        << "a cancelled dialog writes nothing";
}

// The order counts: the cancelled cases run first, against an unchanged tree, and the two saves
// that do write come after them.
TEST (FileDialogs, ANameTypedWithoutTheProjectExtensionAsksAboutTheProjectItWouldReplace)
{
    ProjectsRig rig ("P1.clz");
    auto& content = *rig.content;
    const auto& projects = rig.projects;
    const auto notes = projects.getChildFile ("Notes");
    ASSERT_TRUE (notes.createDirectory());
    ASSERT_TRUE (notes.getChildFile ("read me.txt").replaceWithText ("not a project"));
    // The snapshot holds the project saved by the rig and the Notes folder, so it is taken once
    // both are in place and before any dialog opens.
    const auto saved = veldranix::test::fileTree (projects);

    // Typed without ".clz", or with another extension: the question names the project that would be replaced, and
    // Cancel (Escape) goes back to the dialog with nothing written.
    for (const auto* typed : { "P1", "P1.wav" })
    {
        SCOPED_TRACE (typed);
        content.chooseProjectSaveFile();
        ASSERT_NE (waitForShown<juce::FileChooserDialogBox>(), nullptr);
        settle (200);
        // Both names must lead to P1.clz. For "P1.wav" this means that the extension is exchanged
        // and not appended: "P1.wav.clz" does not exist, so no question would come up.
        ASSERT_TRUE (typeIntoFileBox (typed));
        xprobe::pressKey ("Return");
        auto* question = waitForShown<juce::AlertWindow>();
        ASSERT_NE (question, nullptr) << "P1.clz would be replaced without a question";
        settle (200);
        EXPECT_EQ (question->getName(), "Replace the project?");
        // The framework's label of the title and message, for screen readers.
        auto* message = childOf<juce::Label> (*question);
        ASSERT_NE (message, nullptr);
        // The full stop after the question mark is expected: the label joins the title and the
        // message with ". ".
        EXPECT_EQ (message->getText(), "Replace the project?. A project called \"P1.clz\" already exists in "
                                           + projects.getFullPathName() + ". Replacing it writes over it.");
        if (juce::String (typed) == "P1")
            save (question->createComponentSnapshot (question->getLocalBounds(), true, 1.0f),
                  "file_dialog_replace_project_typed_without_extension.png");
        // The key goes to whichever window has the keyboard. Without this check, an Escape that
        // went elsewhere would show up as a question that does not close.
        ASSERT_TRUE (hasKeyboard (*question));
        xprobe::pressKey ("Escape");
        ASSERT_TRUE (veldranix::test::pumpUntil ([] { return shownOnDesktop<juce::AlertWindow>() == nullptr; }, 5000));
        auto* box = waitForShown<juce::FileChooserDialogBox>();
        ASSERT_NE (box, nullptr) << "Cancel goes back to the dialog";
        EXPECT_TRUE (veldranix::test::sameTree (veldranix::test::fileTree (projects), saved)) << "nothing was written";
        // Closed before the next name is tried, so that the next wait finds a new dialog and not
        // this one.
        box->exitModalState (0);
        settle (200);
    }

    // "Notes" is a folder of another kind: the save writes Notes.clz beside it and asks nothing.
    content.chooseProjectSaveFile();
    auto* box = waitForShown<juce::FileChooserDialogBox>();
    ASSERT_NE (box, nullptr);
    settle (200);
    ASSERT_TRUE (typeIntoFileBox ("Notes"));
    // Accepted with the mouse here and with Return in the other cases, so both ways of confirming
    // a typed name are used.
    clickOn (*buttonNamed (*box, "Save"));
    ASSERT_TRUE (veldranix::audio_doctor::test::pumpWorkUntil (
        [&] {
        return content.getStatusText().startsWith ("Saved Audio Doctor project: Notes.clz");
    })) << content.getStatusText();
    // Looked at after the save has reported its end, when a question would already have had its
    // chance to appear.
    EXPECT_EQ (shownOnDesktop<juce::AlertWindow>(), nullptr);
    EXPECT_EQ (notes.getChildFile ("read me.txt").loadFileAsString(), "not a project");
    EXPECT_TRUE (projects.getChildFile ("Notes.clz/project.json").existsAsFile());

    // Replace, when the user says so, writes P1.clz anew.
    content.chooseProjectSaveFile();
    ASSERT_NE (waitForShown<juce::FileChooserDialogBox>(), nullptr);
    settle (200);
    ASSERT_TRUE (typeIntoFileBox ("P1"));
    xprobe::pressKey ("Return");
    auto* question = waitForShown<juce::AlertWindow>();
    ASSERT_NE (question, nullptr);
    settle (200);
    clickOn (*buttonNamed (*question, "Replace"));
    // The save before this one reported Notes.clz, so a status that names P1.clz comes from this
    // replacement.
    ASSERT_TRUE (veldranix::audio_doctor::test::pumpWorkUntil (
        [&] {
        return content.getStatusText().startsWith ("Saved Audio Doctor project: P1.clz");
    })) << content.getStatusText();
}

// Both refusals are told in the status line, after which neither a question nor the dialog may be
// on screen and the folder must be unchanged.
TEST (FileDialogs, APathTheSaveRefusesIsSaidAtOnceWithoutAQuestion)
{
    ProjectsRig rig ("P1.clz");
    auto& content = *rig.content;
    const auto& projects = rig.projects;
    // A regular file, and a folder that holds no project, each where the typed name's project would go.
    ASSERT_TRUE (projects.getChildFile ("PF.clz").replaceWithText ("a file of the user's"));
    // create() makes the missing parent too, so Notes.clz becomes a folder with a text file and no
    // project.json.
    ASSERT_TRUE (projects.getChildFile ("Notes.clz/read me.txt").create());
    const auto saved = veldranix::test::fileTree (projects);

    const struct
    {
        const char* typed;
        juce::String said;
    } cases[] = {
        { "PF", "Refusing to overwrite a non Audio Doctor project path: " + projects.getFullPathName() + "/PF.clz" },
        { "Notes", "Refusing to replace a folder that is not an Audio Doctor project: " + projects.getFullPathName()
                       + "/Notes.clz" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        content.chooseProjectSaveFile();
        ASSERT_NE (waitForShown<juce::FileChooserDialogBox>(), nullptr);
        settle (200);
        ASSERT_TRUE (typeIntoFileBox (c.typed));
        xprobe::pressKey ("Return");
        // The whole text is compared, path included. The two cases expect different texts, so the
        // second wait cannot be met by what the first left in the status line.
        ASSERT_TRUE (veldranix::audio_doctor::test::pumpWorkUntil ([&] { return content.getStatusText() == c.said; }))
            << content.getStatusText();
        EXPECT_EQ (shownOnDesktop<juce::AlertWindow>(), nullptr) << "a question about replacing what is refused";
        EXPECT_EQ (shownOnDesktop<juce::FileChooserDialogBox>(), nullptr);
        EXPECT_TRUE (veldranix::test::sameTree (veldranix::test::fileTree (projects), saved)) << "nothing was written";
    }
}

TEST (FileDialogs, TheOpenDialogPutsBackAProjectThatAStoppedSaveLeftSetAside)
{
    ProjectsRig rig ("M.clz");
    auto& content = *rig.content;
    const auto& projects = rig.projects;
    const auto project = projects.getChildFile ("M.clz");

    // A save killed between its two renames: the project hidden aside, no M.clz.
    const auto aside = projects.getChildFile (".M.clz.replaced-deadbeef");
    // A project really saved by the rig is renamed, so what the open finds under the hidden name
    // is complete and can be loaded.
    ASSERT_TRUE (project.moveFileTo (aside));
    // Taken under the hidden name, to be compared further down with the tree under the project's
    // own name.
    const auto hidden = veldranix::test::fileTree (aside);

    content.chooseProjectOpenFile();
    auto* box = waitForShown<juce::FileChooserDialogBox>();
    ASSERT_NE (box, nullptr);
    settle (200);
    ASSERT_TRUE (typeIntoFileBox ("M.clz"));
    auto* open = buttonNamed (*box, "Open");
    ASSERT_NE (open, nullptr);
    // No M.clz exists on disk at this point, so the button can become enabled only if the dialog
    // accepts a name whose project is set aside. The wait allows for the button to follow the
    // typing with a delay.
    EXPECT_TRUE (veldranix::test::pumpUntil ([open] { return open->isEnabled(); }, 3000))
        << "the dialog refuses the name of a project it can put back";
    save (box->createComponentSnapshot (box->getLocalBounds(), true, 1.0f), "file_dialog_open_project_set_aside.png");
    xprobe::pressKey ("Return");

    ASSERT_TRUE (veldranix::audio_doctor::test::pumpWorkUntil (
        [&] { return content.getStatusText().startsWith ("Opened Audio Doctor project: M.clz"); }, 30000))
        << content.getStatusText();
    // The wait above looks at the start of the text; this checks the rest, which must tell the
    // user what was put back and from where.
    EXPECT_EQ (content.getStatusText(),
               "Opened Audio Doctor project: M.clz | M.clz was put back from .M.clz.replaced-deadbeef, where a save "
               "that did not finish had moved it");
    EXPECT_TRUE (veldranix::test::sameTree (veldranix::test::fileTree (project), hidden)) << "put back as it was";
    // The project was moved back and not copied: the hidden folder must be gone.
    EXPECT_FALSE (aside.exists());
    settle (200);
    save (veldranix::test::grabScreenOf (rig.find<juce::Component> ("statusLabel")),
          "status_line_project_put_back.png");
}
