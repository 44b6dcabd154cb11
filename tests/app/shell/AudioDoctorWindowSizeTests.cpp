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

namespace
{
/** A child that draws nothing and counts the frames its window paints. */
struct FrameCount : juce::Component
{
    explicit FrameCount (juce::Component& window) : owner (window)
    {
        setInterceptsMouseClicks (false, false);
        owner.addAndMakeVisible (*this);
        setBounds (40, 40, 20, 20);
    }
    ~FrameCount() override { owner.removeChildComponent (this); }

    void paint (juce::Graphics&) override { ++frames; }

    juce::Component& owner;
    int frames = 0;
};

/** The Audio Doctor window of the shell's editor, opened, painted once (the framework gives the window its size
    and place again at its first paint) and settled where the window manager shows it. */
juce::DocumentWindow* openAudioDoctor (ShellWindow& shell)
{
    shell.editor->openAudioDoctorWindow();
    juce::DocumentWindow* doctor = shell.editor->getAudioDoctorWindow();
    if (doctor == nullptr)
        return nullptr;
    if (! veldranix::test::pumpUntil ([&] { return doctor->isShowing() && doctor->getPeer() != nullptr; }, 10000))
        return nullptr;
    FrameCount counter (*doctor);
    if (! veldranix::test::pumpUntil ([&] { return counter.frames > 0; }, 10000))
        return nullptr;
    if (! veldranix::test::settledOnScreen (*doctor, 10000).mapped)
        return nullptr;
    return doctor;
}

/** The limits the window gives its window manager, as text. */
std::string limitsOf (unsigned long native)
{
    const auto limits = xprobe::sizeLimits (native);
    return std::to_string (limits.minW) + " x " + std::to_string (limits.minH) + " .. " + std::to_string (limits.maxW)
           + " x " + std::to_string (limits.maxH);
}

const std::string windowLimits = "980 x 650 .. 1800 x 1300";

/** True once the window's size hints hold its limits (they are written a moment after a change). */
bool limitsShown (unsigned long native)
{
    return veldranix::test::pumpUntil ([&] { return limitsOf (native) == windowLimits; }, 10000);
}
} // namespace

TEST (AudioDoctorWindowSize, ASizeFromOutsideStaysWithinTheWindowsLimits)
{
    ShellWindow shell;
    ASSERT_NE (shell.editor, nullptr);
    auto* doctor = openAudioDoctor (shell);
    ASSERT_NE (doctor, nullptr);

    const auto native = veldranix::test::nativeWindowOf (*doctor);
    EXPECT_TRUE (limitsShown (native)) << limitsOf (native);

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
        // What the display shows (what the user sees) is the size asked for, kept within the limits.
        EXPECT_TRUE (veldranix::test::pumpUntil (
            [&]
            {
            const auto shown = xprobe::describeWindow (native);
            return shown.bounds.w == c.expectedWidth && shown.bounds.h == c.expectedHeight;
            },
            10000))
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

// The framework replaces the window's size hints with its place alone at each move or resize it makes and whenever it
// makes its picture of the window anew (at the first paint, and at the first after some seconds without one), at
// moments no callback of the window tells: the limits come back every time, whoever wrote the hints without them.
TEST (AudioDoctorWindowSize, ItsLimitsComeBackWhateverRewritesItsSizeHints)
{
    ShellWindow shell;
    ASSERT_NE (shell.editor, nullptr);
    auto* doctor = openAudioDoctor (shell);
    ASSERT_NE (doctor, nullptr);
    const auto native = veldranix::test::nativeWindowOf (*doctor);
    ASSERT_TRUE (limitsShown (native)) << limitsOf (native);

    for (int time = 0; time < 3; ++time)
    {
        SCOPED_TRACE (time);
        xprobe::writePlaceHints (native);
        EXPECT_TRUE (limitsShown (native)) << limitsOf (native);
    }

    // As the framework does it: the window painted again after some seconds without a paint (a frame counted by a
    // child that draws nothing), and the server has had every request of the framework's connection before the
    // hints are read (a round trip on that connection).
    FrameCount counter (*doctor);
    ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return counter.frames > 0; }, 10000));
    const auto idleUntil = juce::Time::getMillisecondCounterHiRes() + 3500.0;
    veldranix::test::pumpUntil ([&] { return juce::Time::getMillisecondCounterHiRes() > idleUntil; }, 10000);
    const auto framesBefore = counter.frames;
    doctor->repaint();
    ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return counter.frames > framesBefore; }, 10000));
    shelltest::roundTripToTheDisplay();
    EXPECT_TRUE (limitsShown (native)) << limitsOf (native);
}
