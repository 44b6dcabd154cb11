// The workspace's file dialogs in real windows: the program's cream dialog look rather than the framework's white
// one, the button named for what it does ("Save", "Open"), and a save over an existing project asks about the
// project (a folder), in those words. Screenshots in test-output/workspace.

#include "WorkspaceWindowRig.h"

#include "audio_doctor/workspace/AudioDoctorContent.h"
#include "style/ProgramFileChooser.h"
#include "style/ThemeColours.h"
#include "tests/audio_doctor/workspace/WorkspaceTestSources.h"
#include "tests/common/PumpUntil.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;

namespace
{
using veldranix::audio_doctor::test::save;
using veldranix::audio_doctor::test::settle;
using Rig = veldranix::audio_doctor::test::WorkspaceWindowRig;

template <typename Type>
Type* shownOnDesktop()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = dynamic_cast<Type*> (desktop.getComponent (i)))
            if (c->isShowing())
                return c;
    return nullptr;
}

template <typename Type>
Type* childOf (juce::Component& parent, const std::function<bool (Type&)>& wanted = {})
{
    for (auto* child : parent.getChildren())
    {
        if (auto* c = dynamic_cast<Type*> (child))
            if (wanted == nullptr || wanted (*c))
                return c;
        if (auto* inner = childOf<Type> (*child, wanted))
            return inner;
    }
    return nullptr;
}

juce::TextButton* buttonNamed (juce::Component& parent, const juce::String& text)
{
    return childOf<juce::TextButton> (parent, [&] (juce::TextButton& b) { return b.getButtonText() == text; });
}
} // namespace

TEST (FileDialogs, TheProjectSaveDialogSaysSaveAndAsksAboutTheProjectItWouldReplace)
{
    Rig rig;
    auto& content = *rig.content;
    juce::String error;
    ASSERT_TRUE (veldranix::audio_doctor::test::loadReviewSources (rig.state(), false, error)) << error;

    const auto projects = rig.base.getChildFile ("AudioDoctor_Projects");
    const auto existing = projects.getChildFile ("Session.clz");
    ASSERT_TRUE (existing.createDirectory());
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
    EXPECT_EQ (browser->getRoot(), projects);
    browser->setFileName ("Session.clz");
    saveButton->triggerClick();
    juce::AlertWindow* question = nullptr;
    ASSERT_TRUE (
        veldranix::test::pumpUntil ([&] { return (question = shownOnDesktop<juce::AlertWindow>()) != nullptr; }, 3000));
    settle (200);
    EXPECT_EQ (question->getName(), "Replace the project?");
    EXPECT_EQ (ProgramFileChooser::replaceQuestionText ("project", existing),
               "A project called \"Session.clz\" already exists in " + projects.getFullPathName()
                   + ". Replacing it writes over it.");
    save (question->createComponentSnapshot (question->getLocalBounds(), true, 1.0f),
          "file_dialog_replace_project.png");

    // Cancel goes back to the dialog for another name; nothing was saved.
    question->exitModalState (0);
    ASSERT_TRUE (
        veldranix::test::pumpUntil ([&] { return shownOnDesktop<juce::FileChooserDialogBox>() != nullptr; }, 3000));
    EXPECT_EQ (existing.getChildFile ("project.json").loadFileAsString(), "{}");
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
