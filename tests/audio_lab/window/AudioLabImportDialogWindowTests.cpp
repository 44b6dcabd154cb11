// The Audio Lab's import dialog in a real window: it opens in the user's music folder when there is one (not the
// home folder), in the program's cream dialog look, with its button saying "Open". Screenshot in
// build/test-output/audio_lab/.
#include "audio_lab/AudioLabContent.h"
#include "style/ThemeColours.h"
#include "style/VeldranixLookAndFeel.h"
#include "tests/common/UniqueTempFolder.h"
#include "tests/common/ShownFileDialog.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace veldranix::audio_lab;
using veldranix::test::shownFileDialog;

namespace
{
/** HOME points at a folder of the test's own while it lives. */
struct ScopedHome
{
    // The old value is copied in the initializer list, before setenv replaces it, because the
    // pointer getenv returns may not survive the change. A null result is turned into an empty
    // string, since std::string cannot be built from null.
    explicit ScopedHome (const juce::File& home)
        : previous (std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "")
    {
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }
    ~ScopedHome() { ::setenv ("HOME", previous.c_str(), 1); }
    std::string previous;
};

// Searches depth first and returns the first match, or null when the whole subtree has none. The
// parent itself is not tested, only what lies below it.
template <typename Type>
Type* childOf (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* c = dynamic_cast<Type*> (child))
            return c;
        if (auto* inner = childOf<Type> (*child))
            return inner;
    }
    return nullptr;
}

} // namespace

TEST (AudioLabImportDialog, OpensInTheMusicFolderInTheProgramsLook)
{
    const auto home = veldranix::test::createUniqueTempFolder ("audio_lab_home_");
    const auto music = home.getChildFile ("Music");
    ASSERT_TRUE (music.createDirectory());
    // HOME has to change before the dialog looks up the music folder, and it stays changed until
    // the test returns.
    ScopedHome scopedHome (home);

    VeldranixLookAndFeel lookAndFeel;
    juce::AudioDeviceManager devices;
    AudioLabContent content (home.getChildFile ("recordings"), &devices);
    content.setLookAndFeel (&lookAndFeel);
    content.setSize (680, 520);
    content.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    content.setVisible (true);

    // triggerClick only posts the click, so nothing opens until the message loop runs in the wait
    // below.
    content.importButton.triggerClick();
    juce::FileChooserDialogBox* box = nullptr;
    // Looks for the dialog before each 20 ms pump and gives up after about 3 seconds, which leaves
    // box null for the assertion.
    for (int waited = 0; (box = shownFileDialog()) == nullptr && waited < 3000; waited += 20)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    ASSERT_NE (box, nullptr);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

    auto* browser = childOf<juce::FileBrowserComponent> (*box);
    ASSERT_NE (browser, nullptr);
    EXPECT_EQ (browser->getRoot(), music);
    EXPECT_EQ (browser->getActionVerb(), "Open");
    EXPECT_EQ (box->getBackgroundColour(), ThemeColours::cream.colour());

    const auto image = box->createComponentSnapshot (box->getLocalBounds(), true, 1.0f);
    const auto file =
        juce::File (VELDRANIX_TEST_OUTPUT_DIR).getChildFile ("audio_lab").getChildFile ("30_import_dialog.png");
    // A FileOutputStream appends to a file that exists, so an old screenshot has to go first.
    file.deleteFile();
    {
        juce::FileOutputStream stream (file);
        ASSERT_TRUE (stream.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, stream));
    }

    // Ends the dialog and pumps, so its closing callbacks run while content is still alive.
    box->exitModalState (0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    content.setLookAndFeel (nullptr);
    home.deleteRecursively();
}
