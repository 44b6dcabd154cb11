// The mascot's "Select Audio File" dialog in a real window (under Xvfb), opened by a press on the face of its
// prompt panel: it is the program's own dialog (cream, "Open"), Escape typed in its file box closes it without a
// file, and a file named there is measured. Clicked and typed through the X server as a user does; a picture of the
// dialog goes to build/test-output/mascot/.
#include <gtest/gtest.h>

#include "mascot/HoloPiboComponent.h"
#include "style/ThemeColours.h"
#include "style/VeldranixLookAndFeel.h"
#include "tests/common/FileDialogKeys.h"
#include "tests/common/UniqueTempFolder.h"
#include "tests/mascot/MascotTestFiles.h"
#include "tests/mascot/MascotTestProcessor.h"

namespace
{
using veldranix::test::pumpUntil;
using veldranix::test::shownFileDialog;

/** The mascot alone in a window of its own, in the program's look, with its prompt panel open. */
struct PromptWindow
{
    PromptWindow() : mascot (mascottest::ProcessorEnvironment::get())
    {
        mascot.setLookAndFeel (&lookAndFeel);
        mascot.setSize (280, 360);
        mascot.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        mascot.setTopLeftPosition (200, 200);
        mascot.setVisible (true);
        mascot.panelState = 2;
        juce::Image image (juce::Image::ARGB, 280, 360, true);
        juce::Graphics g (image);
        mascot.paintEntireComponent (g, false); // paint stores the face's area
    }

    ~PromptWindow()
    {
        mascot.removeFromDesktop();
        mascot.setLookAndFeel (nullptr);
    }

    /** A press on the face of the prompt panel, as the mouse gives it: it opens the dialog. */
    void pressFace()
    {
        const auto face = mascot.facePath.getBounds().getCentre();
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        juce::MouseEvent press (source, face, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0, 0,
                                0, 0, &mascot, &mascot, now, face, now, 1, false);
        mascot.mouseDown (press);
    }

    VeldranixLookAndFeel lookAndFeel;
    HoloPiboComponent mascot;
};

juce::FileChooserDialogBox* waitForDialog()
{
    juce::FileChooserDialogBox* box = nullptr;
    pumpUntil ([&] { return (box = shownFileDialog()) != nullptr; }, 5000);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    return box;
}
} // namespace

TEST (MascotFileDialog, EscapeInTheFileBoxClosesTheProgramsOwnDialog)
{
    PromptWindow window;
    veldranix::test::ProgramEventWatch watch; // once the window has opened the display connection
    window.pressFace();
    auto* box = waitForDialog();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box, window.mascot.getFileDialog());
    EXPECT_EQ (box->getName(), "Select Audio File");
    EXPECT_EQ (box->getBackgroundColour(), ThemeColours::cream.colour());
    auto* browser = veldranix::test::childOf<juce::FileBrowserComponent> (*box);
    ASSERT_NE (browser, nullptr);
    EXPECT_EQ (browser->getActionVerb(), "Open");

    ASSERT_TRUE (veldranix::test::typeIntoFileBox ("take"));
    const auto folder = juce::File (VELDRANIX_TEST_OUTPUT_DIR).getChildFile ("mascot");
    folder.createDirectory();
    const auto shot = folder.getChildFile ("file_dialog_select_audio.png");
    shot.deleteFile();
    {
        juce::FileOutputStream stream (shot);
        ASSERT_TRUE (stream.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (
            box->createComponentSnapshot (box->getLocalBounds(), true, 1.0f), stream));
    }

    xprobe::pressKey ("Escape");
    EXPECT_TRUE (pumpUntil ([] { return shownFileDialog() == nullptr; }, 5000))
        << "Escape after typing into the file box left the dialog open";
    if (auto* left = shownFileDialog())
        left->exitModalState (0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_EQ (window.mascot.getFileDialog(), nullptr);
    EXPECT_FALSE (window.mascot.hasAnalysisThread()) << "a cancelled dialog starts no analysis";
    EXPECT_EQ (window.mascot.panelState, 2);
}

TEST (MascotFileDialog, AFileNamedInTheDialogIsMeasured)
{
    const auto folder = veldranix::test::createUniqueTempFolder ("mascot_dialog_");
    const auto file = folder.getChildFile ("half.wav");
    ASSERT_TRUE (mascottest::writeFloatWav (file, 2, 48000.0, 48000 * 2, 48000 * 2,
                                            [] (int, juce::int64 i)
                                            { return mascottest::sine (i, 1000.0, 48000.0, 0.5); }));

    PromptWindow window;
    veldranix::test::ProgramEventWatch watch; // once the window has opened the display connection
    window.pressFace();
    auto* box = waitForDialog();
    ASSERT_NE (box, nullptr);
    // The path typed takes the dialog to the file's folder with its name in the box; Return again opens it.
    ASSERT_TRUE (veldranix::test::typeIntoFileBox (file.getFullPathName()));
    xprobe::pressKey ("Return");
    auto* fileBox = veldranix::test::fileBoxOf (*box);
    ASSERT_NE (fileBox, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return fileBox->getText() == file.getFileName(); }, 5000));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    xprobe::pressKey ("Return");
    EXPECT_TRUE (pumpUntil ([&] { return window.mascot.hasResult; }, 10000));
    EXPECT_EQ (shownFileDialog(), nullptr);
    EXPECT_TRUE (window.mascot.result.readable);
    EXPECT_EQ (window.mascot.result.channelCount, 2);
    EXPECT_NEAR (window.mascot.result.peakDbfs, -6.02f, 0.01f);
    folder.deleteRecursively();
}
