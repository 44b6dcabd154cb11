// The desktop window at rest: with no input and nothing moving, a tick that would paint the same pixels asks for no
// frame, with the mascot alone and with the eight cards shown; and what moves keeps moving (the meters fed a tone,
// Pibo hovering).
#include <gtest/gtest.h>

#include "tests/app/shell/ToneFeed.h"
#include "tests/common/PumpUntil.h"

#include "metering/DisplayPace.h"

using shelltest::framesPaintedOver;
using shelltest::framesPaintedOverTicks;
using shelltest::ShellWindow;
using shelltest::ToneFeed;

TEST (DesktopWindow, AtRestItPaintsNoFrames)
{
    ShellWindow shell;
    ASSERT_NE (shell.editor, nullptr);
    ASSERT_NE (shell.processor, nullptr);
    auto& editor = *shell.editor;

    // The pointer away from the window: the pupils have nothing to follow.
    xprobe::movePointer (5, 5);

    // The mascot alone, settled (the program rests once it has painted nothing for a while, however long the start
    // takes on a loaded machine): no frame for two seconds (every tick painted 120).
    ASSERT_TRUE (veldranix::test::pumpUntil ([] { return DisplayPace::getInstance().isAtRest(); }, 60000));
    EXPECT_LE (framesPaintedOver (shell, 2000), 4);

    // The eight cards around the mascot, settled (the stereo trace fades out within five seconds).
    editor.startIntro();
    ASSERT_TRUE (
        veldranix::test::pumpUntil ([&] { return editor.getLayoutState() == EditorLayoutState::aroundMascot; }, 60000));
    apptest::pump (6000);
    ASSERT_TRUE (veldranix::test::pumpUntil ([] { return DisplayPace::getInstance().isAtRest(); }, 60000));
    EXPECT_LE (framesPaintedOver (shell, 2000), 10);
    shell.shoot ("idle_cards_at_rest");

    // A tone moves the meters: frames follow on every tick (120 ticks take 2 s on an idle machine). Then the input
    // falls silent.
    {
        ToneFeed tone (*shell.processor);
        EXPECT_GE (framesPaintedOverTicks (shell, 120), 60);
        shell.shoot ("idle_cards_with_tone");
        tone.amplitude = 0.0;
        apptest::pump (3000);
    }

    // Settled again after the tone (the peak-to-short-term history has scrolled out), then Pibo, who hovers all
    // the time.
    apptest::pump (8000);
    ASSERT_TRUE (veldranix::test::pumpUntil ([] { return DisplayPace::getInstance().isAtRest(); }, 60000));
    EXPECT_LE (framesPaintedOver (shell, 2000), 10);
    editor.setCharacterSkin (1);
    EXPECT_GE (framesPaintedOverTicks (shell, 120), 60);
}
