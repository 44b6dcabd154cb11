// The status line in the real window at the workspace's smallest, default and largest widths: the texts that used to
// lose their last letters without a sign show whole, or show that they are not whole ("...") and open whole on a
// click with the real pointer. Pictures of the screen's status row in test-output/workspace.

#include "ScreenGrab.h"
#include "WorkspaceWindowRig.h"

#include "audio_doctor/workspace/StatusLine.h"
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

juce::AlertWindow* shownAlert() { return veldranix::test::shownOnDesktop<juce::AlertWindow>(); }

/** The first and one past the last pixel row that the line's text is drawn on, painted alone. */
juce::Range<int> inkRows (StatusLine& line)
{
    const auto image = line.createComponentSnapshot (line.getLocalBounds(), false, 1.0f);
    int first = -1, last = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 40)
            {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
    return { first, last + 1 };
}

} // namespace

TEST (StatusLineWindow, ALongStatusShowsWholeOrSaysItIsNotAndOpensWholeOnAClick)
{
    const juce::String texts[] = {
        "Rendered Wet A from DRY A: Veldranix Test Gain | output gain -3.0 dB | latency compensated 0 samples",
        "Cancelling: Saving Audio Doctor project P1.clz in /home/researcher/Documents/thesis/projects ...",
        "Could not replace existing project folder: /home/researcher/Documents/thesis/AudioDoctor_Projects/h01_ok.clz",
        "The project save was cancelled. P1.clz is unchanged. Finishing the save of P1.clz before quitting was called "
        "off: /home/researcher/Documents/thesis/AudioDoctor_Projects/P1",
        "Exported the figure and data of Layer Fit / Fusion - Dodecahedron Crystal to /home/researcher/Documents/"
        "thesis/AudioDoctor_Exports/listening_session_2026_12_17/figures: 14 files, 3 of them replaced; the manifest "
        "names each with its size and checksum, and the zoom on screen is not in the figures.",
    };

    Rig rig;
    auto& content = *rig.content;
    auto& line = rig.find<StatusLine> ("statusLabel");
    int opened = 0;
    for (const int width : { 980, 1080, 1800 })
    {
        rig.window->setContentComponentSize (width, AudioDoctorContent::defaultHeight);
        ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return content.getWidth() == width; }, 5000));
        for (int n = 0; n < (int) std::size (texts); ++n)
        {
            const auto& text = texts[n];
            const auto where = "at width " + juce::String (width) + ": " + text;
            content.setStatusText ({});
            ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return line.getShownLines().isEmpty(); }, 5000));
            content.setStatusText (text);
            ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return ! line.getShownLines().isEmpty(); }, 5000));
            settle (150);
            save (veldranix::test::grabScreenOf (line),
                  "status_line_" + juce::String (width) + "_" + juce::String (n + 1) + ".png");

            // Two lines keep clear of the row's edges, where the panel's border runs.
            if (line.getShownLines().size() == 2)
            {
                const auto rows = inkRows (line);
                EXPECT_GE (rows.getStart(), 3) << where << " rows " << rows.getStart() << "-" << rows.getEnd();
                EXPECT_LE (rows.getEnd(), line.getHeight() - 3)
                    << where << " rows " << rows.getStart() << "-" << rows.getEnd();
            }

            const auto shown = line.getShownLines().joinIntoString (" ");
            if (line.isShownWhole())
            {
                EXPECT_EQ (shown.removeCharacters (" "), text.removeCharacters (" ")) << where;
                EXPECT_TRUE (line.getTooltip().isEmpty()) << where;
                continue;
            }
            EXPECT_TRUE (shown.contains ("...")) << where;

            // Not whole: the pointer resting on it shows it whole in a tooltip, a click with the real pointer opens
            // it whole.
            EXPECT_EQ (line.getTooltip(), text) << where;
            // (each time at another place: a tip does not show where the pointer was last pressed)
            const auto centre = line.getScreenBounds().getCentre().translated (9 * opened - 40, 0);
            xprobe::movePointer (centre.x - 1, centre.y);
            xprobe::movePointer (centre.x, centre.y);
            xprobe::waitForServer();
            EXPECT_TRUE (veldranix::test::pumpUntil (
                [&] { return veldranix::test::shownOnDesktop<juce::TooltipWindow>() != nullptr; }, 10000))
                << where;
            if (opened == 0)
                save (veldranix::test::grabScreenOf (*rig.window), "status_line_tooltip.png");
            xprobe::clickButton (1);
            juce::AlertWindow* alert = nullptr;
            ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return (alert = shownAlert()) != nullptr; }, 5000)) << where;
            EXPECT_EQ (alert->getName(), "Status");
            auto* box = childOf<juce::TextEditor> (*alert);
            ASSERT_NE (box, nullptr);
            EXPECT_EQ (box->getText(), text);
            if (opened++ == 0)
            {
                settle (200);
                save (alert->createComponentSnapshot (alert->getLocalBounds(), true, 1.0f), "status_line_whole.png");
            }
            alert->exitModalState (0);
            ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return shownAlert() == nullptr; }, 5000));
        }
    }
    EXPECT_GT (opened, 0) << "some text should be too long for the smallest window";
}
