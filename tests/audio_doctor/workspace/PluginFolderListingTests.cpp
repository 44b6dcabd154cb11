// What the plug-in chooser lists of a folder and where it opens, on real folders.

#include "audio_doctor/engine/hosting/HostedPlugin.h"
#include "audio_doctor/workspace/PluginChooserOverlay.h"
#include "audio_doctor/workspace/state/PluginFolderListing.h"
#include "audio_doctor/workspace/PluginLoadConfirmComponent.h"
#include "tests/common/ScopedTempFolder.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;

namespace
{
// Builds small folder trees on disk and checks what the plug-in chooser makes of them, first
// through the listing functions alone, then through the chooser component. Entries are reduced to
// a name and three flags, so a whole listing is compared at once, order included. The chooser test
// is one sequence: each step starts from the folder, text and selection left by the step before,
// so its steps cannot be reordered. The last test checks text helpers of the load confirmation.
struct Listed
{
    std::string name;
    bool bundle, folder, parent;
    bool operator== (const Listed& o) const
    {
        return name == o.name && bundle == o.bundle && folder == o.folder && parent == o.parent;
    }
};

std::vector<Listed> describe (const std::vector<PluginFolderEntry>& entries)
{
    std::vector<Listed> out;
    for (const auto& e : entries)
        out.push_back ({ e.name.toStdString(), e.isPluginBundle, e.isFolder, e.isParent });
    return out;
}

using ScratchFolder = veldranix::test::ScopedTempFolder;
} // namespace

// Mixed-case names pin the order down: Zeta comes after beta and Synth.component after effects,
// while a plain byte comparison would put capitals first.
TEST (PluginFolderListing, BundlesBeforeFoldersDotNamesAndOtherFilesSkipped)
{
    ScratchFolder scratch;
    const auto& root = scratch.folder;
    ASSERT_TRUE (root.getChildFile ("Zeta.vst3/Contents/x86_64-linux").createDirectory());
    // A bundle may also be a single file, and its ending matches in capitals too; the expected
    // entry is a bundle but no folder.
    ASSERT_TRUE (root.getChildFile ("alpha.VST3").replaceWithText ("single-file bundle"));
    ASSERT_TRUE (root.getChildFile ("beta.vst3").createDirectory());
    // The name has the bundle ending and still must not be listed, so the leading dot outweighs
    // the ending.
    ASSERT_TRUE (root.getChildFile (".hidden.vst3").createDirectory());
    ASSERT_TRUE (root.getChildFile (".config").createDirectory());
    ASSERT_TRUE (root.getChildFile ("Synth.component").createDirectory());
    ASSERT_TRUE (root.getChildFile ("readme.txt").replaceWithText ("x"));
    ASSERT_TRUE (root.getChildFile ("libplug.so").replaceWithText ("x"));
    ASSERT_TRUE (root.getChildFile ("effects").createDirectory());
    ASSERT_TRUE (root.getChildFile ("Dynamics").createDirectory());

    const std::vector<Listed> expected {
        { "..", false, true, true },
        { "alpha.VST3", true, false, false },
        { "beta.vst3", true, true, false },
        { "Zeta.vst3", true, true, false },
        { "Dynamics", false, true, false },
        { "effects", false, true, false },
        { "Synth.component", false, true, false }, // a folder like any other, never a plug-in
    };
    EXPECT_EQ (describe (PluginFolderListing::list (root)), expected);

    // A bundle is never entered: its Contents are not what the chooser lists.
    EXPECT_EQ (PluginFolderListing::list (root)[3].file, root.getChildFile ("Zeta.vst3"));

    // An empty folder lists its parent only; the root has no parent.
    ASSERT_TRUE (root.getChildFile ("empty").createDirectory());
    EXPECT_EQ (describe (PluginFolderListing::list (root.getChildFile ("empty"))),
               (std::vector<Listed> { { "..", false, true, true } }));
    for (const auto& entry : PluginFolderListing::list (juce::File ("/")))
        EXPECT_FALSE (entry.isParent);
}

TEST (PluginFolderListing, StartFolderNeverShowsAMissingFolder)
{
    ScratchFolder scratch;
    const auto& root = scratch.folder;
    const auto bundle = root.getChildFile ("Verb.vst3");
    ASSERT_TRUE (bundle.createDirectory());
    const auto file = root.getChildFile ("notes.txt");
    ASSERT_TRUE (file.replaceWithText ("x"));

    // An empty request gives the fallback. Which folder that is depends on the machine, so the
    // check below repeats the rule: the default VST3 folder if it exists, else the home folder.
    const auto fallback = PluginFolderListing::existingFolderOrDefault ({});
    EXPECT_TRUE (fallback.isDirectory());
    EXPECT_EQ (fallback, defaultVst3Folder().isDirectory()
                             ? defaultVst3Folder()
                             : juce::File::getSpecialLocation (juce::File::userHomeDirectory));

    struct Case
    {
        juce::File requested, shown;
    };
    // A missing folder goes straight to the fallback and not to its nearest existing parent,
    // although root exists.
    const Case cases[] = {
        { root, root },
        { bundle, root }, // a bundle opens its parent, nothing entered
        { file, root },
        { root.getChildFile ("missing"), fallback },
        { juce::File(), fallback },
    };
    for (const auto& c : cases)
        EXPECT_EQ (PluginFolderListing::startFolder (c.requested), c.shown) << c.requested.getFullPathName();
}

TEST (PluginChooserOverlay, KeysPathsAndRows)
{
    ScratchFolder scratch;
    const auto& root = scratch.folder;
    ASSERT_TRUE (root.getChildFile ("Verb.vst3").createDirectory());
    ASSERT_TRUE (root.getChildFile ("sub").createDirectory());

    PluginChooserOverlay chooser;
    chooser.setBounds (0, 0, 1080, 820);
    std::vector<juce::File> chosen;
    int cancels = 0;
    chooser.onChosen = [&] (const juce::File& f) { chosen.push_back (f); };
    chooser.onCancel = [&] { ++cancels; };
    chooser.configure ("Plugin B", "VST3", root.getChildFile ("Verb.vst3"), juce::Colours::red,
                       WorkspacePalette::dark());

    // The request was a bundle, so the chooser opens at its parent; the bundle's row is not
    // preselected, -1 meaning no selection.
    EXPECT_EQ (chooser.getCurrentFolder(), root);
    EXPECT_EQ (chooser.getSelectedRow(), -1);
    EXPECT_EQ (chooser.getPathEditor().getText(), root.getFullPathName());
    // The 820 by 610 panel is centred in 1080 by 820: (1080 - 820) / 2 = 130 and (820 - 610) / 2 =
    // 105.
    EXPECT_EQ (chooser.getPanelArea(), juce::Rectangle<int> (130, 105, 820, 610));

    // Return with no selection opens the typed path; a typed folder opens, a typed ".vst3" path is chosen.
    chooser.getPathEditor().setText ("\"" + root.getChildFile ("sub").getFullPathName() + "\"");
    EXPECT_TRUE (chooser.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (chooser.getCurrentFolder(), root.getChildFile ("sub"));
    chooser.getPathEditor().setText ("nowhere/at/all");
    chooser.openTypedPath();
    // A path that leads nowhere leaves the folder as it was and puts its full path back into the
    // editor.
    EXPECT_EQ (chooser.getPathEditor().getText(), root.getChildFile ("sub").getFullPathName());
    chooser.getPathEditor().setText ("   ");
    chooser.openTypedPath();
    EXPECT_TRUE (chosen.empty());
    chooser.getPathEditor().setText (root.getChildFile ("Other.VST3").getFullPathName());
    chooser.openTypedPath();
    // Other.VST3 was never created on disk: the ending alone makes a typed path a choice, so a
    // receiver of onChosen may get a file that does not exist.
    ASSERT_EQ (chosen.size(), 1u);
    EXPECT_EQ (chosen[0], root.getChildFile ("Other.VST3"));

    // The parent row goes up; the bundle row is chosen, not entered.
    chooser.openRow (0);
    EXPECT_EQ (chooser.getCurrentFolder(), root);
    // Root's rows are 0 for the parent, 1 for Verb.vst3 and 2 for sub; choosing the bundle leaves
    // the chooser in root.
    chooser.openRow (1);
    ASSERT_EQ (chosen.size(), 2u);
    EXPECT_EQ (chosen[1], root.getChildFile ("Verb.vst3"));
    chooser.openRow (99);
    EXPECT_EQ (chosen.size(), 2u);

    // Return in the list opens the selected row; in the overlay it does the same.
    chooser.getList().selectRow (2);
    EXPECT_EQ (chooser.getSelectedRow(), 2);
    EXPECT_TRUE (chooser.getList().keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (chooser.getCurrentFolder(), root.getChildFile ("sub"));
    // Entering a folder clears the selection, so a second Return does not act on a row number from
    // the old listing.
    EXPECT_EQ (chooser.getSelectedRow(), -1);
    chooser.getList().selectRow (0);
    EXPECT_TRUE (chooser.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (chooser.getCurrentFolder(), root);

    EXPECT_TRUE (chooser.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    // False passes the key on to the parent component. Only the plain escape key cancels, which
    // the count of 1 at the end confirms.
    EXPECT_FALSE (
        chooser.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (chooser.keyPressed (juce::KeyPress ('a')));
    EXPECT_EQ (cancels, 1);
}

TEST (PluginLoadConfirm, NoticeSaysTheLoadClearsTheSlotsWet)
{
    const auto notice = PluginLoadConfirmComponent::noticeText ("B");
    EXPECT_TRUE (notice.contains ("clears WET B's rendered audio"));
    EXPECT_TRUE (notice.contains (juce::String::fromUTF8 ("WET B 已渲染的音频会被清除")));
    EXPECT_EQ (PluginLoadConfirmComponent::bundleFileName ("/usr/lib/vst3/ZamComp.vst3"), "ZamComp.vst3");
    // Both kinds of separator are cut on whatever platform the test runs, and a bare name comes
    // back whole.
    EXPECT_EQ (PluginLoadConfirmComponent::bundleFileName ("C:\\VST3\\Verb.vst3"), "Verb.vst3");
    EXPECT_EQ (PluginLoadConfirmComponent::bundleFileName ("Verb.vst3"), "Verb.vst3");
}
