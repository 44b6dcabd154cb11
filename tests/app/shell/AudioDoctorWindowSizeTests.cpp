// The Audio Doctor window keeps its size limits when something outside resizes it: the window manager is told them,
// and a size it or another program imposes anyway (xdotool windowsize does what resizeFromOutside does) is put
// back. Screenshots in build/test-output/workspace.
#include <gtest/gtest.h>

#include "app/AudioDoctorWindow.h"
#include "app/StandalonePiboEditor.h"
#include "tests/app/shell/ShellWindow.h"
#include "tests/common/PumpUntil.h"
#include "tests/common/WindowPlacement.h"
#include "tests/common/XProbe.h"

using shelltest::ShellWindow;

TEST (AudioDoctorWindowSize, ASizeFromOutsideStaysWithinTheWindowsLimits)
{
    ShellWindow shell;
    ASSERT_NE (shell.editor, nullptr);
    shell.editor->openAudioDoctorWindow();
    auto* doctor = shell.editor->getAudioDoctorWindow();
    ASSERT_NE (doctor, nullptr);
    ASSERT_TRUE (
        veldranix::test::pumpUntil ([&] { return doctor->isShowing() && doctor->getPeer() != nullptr; }, 5000));
    apptest::pump (400);

    const auto native = veldranix::test::nativeWindowOf (*doctor);
    const auto limits = xprobe::sizeLimits (native);
    EXPECT_EQ (limits.minW, 980);
    EXPECT_EQ (limits.minH, 650);
    EXPECT_EQ (limits.maxW, 1800);
    EXPECT_EQ (limits.maxH, 1300);

    struct Case
    {
        int width, height, expectedWidth, expectedHeight;
    };
    const Case cases[] = {
        { 287, 995, 980, 995 },   // squeezed narrow
        { 1200, 300, 1200, 650 }, // squeezed flat
        { 100, 100, 980, 650 },
        { 1040, 760, 1040, 760 }, // within the limits: kept
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        xprobe::resizeFromOutside (native, c.width, c.height);
        apptest::pump (600);
        // What the display shows (what the user sees) is the size asked for, kept within the limits.
        EXPECT_TRUE (veldranix::test::pumpUntil (
            [&]
            {
            const auto shown = xprobe::describeWindow (native);
            return shown.bounds.w == c.expectedWidth && shown.bounds.h == c.expectedHeight;
            },
            3000))
            << xprobe::describeWindow (native).bounds.w << " x " << xprobe::describeWindow (native).bounds.h;
        // The window itself is never laid out below its minimum. (It follows the display's size; when the framework
        // misses the display's notice of a resize, rarely under load, it keeps its previous size until the next.)
        EXPECT_GE (doctor->getWidth(), 980);
        EXPECT_GE (doctor->getHeight(), 650);
    }

    const auto shot = doctor->createComponentSnapshot (doctor->getLocalBounds(), true, 1.0f);
    const auto file = juce::File (VELDRANIX_TEST_OUTPUT_DIR)
                          .getChildFile ("workspace")
                          .getChildFile ("window_after_outside_resize.png");
    file.deleteFile();
    juce::FileOutputStream stream (file);
    ASSERT_TRUE (stream.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (shot, stream));
}
