// The desktop window at rest: with no input and nothing moving, a tick that would paint the same pixels asks for no
// frame, with the mascot alone and with the eight cards shown; and what moves keeps moving (the meters fed a tone,
// Pibo hovering).
#include <gtest/gtest.h>

#include "tests/app/shell/ShellWindow.h"
#include "tests/common/PumpUntil.h"

#include <cmath>

using shelltest::ShellWindow;

namespace
{
/** The frames the window paints while the message loop runs for ms. */
int framesPaintedOver (const ShellWindow& shell, int ms)
{
    const auto before = shell.window->getFramesPainted();
    apptest::pump (ms);
    return shell.window->getFramesPainted() - before;
}

/** Feeds the processor a 997 Hz tone (-20 dBFS, then silence when told) on a 16 ms timer, as a device would. */
struct ToneFeed : juce::Timer
{
    explicit ToneFeed (VELDRANIXAudioProcessor& p) : processor (p)
    {
        processor.setPlayConfigDetails (2, 2, 48000.0, 768);
        processor.prepareToPlay (48000.0, 768);
        startTimer (16);
    }
    ~ToneFeed() override { stopTimer(); }

    void timerCallback() override
    {
        juce::AudioBuffer<float> block (2, 768);
        for (int i = 0; i < 768; ++i)
        {
            const auto v = (float) (amplitude * std::sin (phase));
            phase += 2.0 * juce::MathConstants<double>::pi * 997.0 / 48000.0;
            block.setSample (0, i, v);
            block.setSample (1, i, 0.6f * v);
        }
        juce::MidiBuffer midi;
        processor.processBlock (block, midi);
    }

    VELDRANIXAudioProcessor& processor;
    double phase = 0.0, amplitude = 0.1;
};
} // namespace

TEST (DesktopWindow, AtRestItPaintsNoFrames)
{
    ShellWindow shell;
    ASSERT_NE (shell.editor, nullptr);
    ASSERT_NE (shell.processor, nullptr);
    auto& editor = *shell.editor;

    // The pointer away from the window: the pupils have nothing to follow.
    xprobe::movePointer (5, 5);

    // The mascot alone, settled: no frame for two seconds (every tick painted 120).
    apptest::pump (3000);
    EXPECT_LE (framesPaintedOver (shell, 2000), 4);

    // The eight cards around the mascot, settled (the stereo trace fades out within five seconds).
    editor.startIntro();
    ASSERT_TRUE (veldranix::test::pumpUntil ([&] { return editor.getLayoutState() == EditorLayoutState::aroundMascot; }, 15000));
    apptest::pump (6000);
    EXPECT_LE (framesPaintedOver (shell, 2000), 10);
    shell.shoot ("idle_cards_at_rest");

    // A tone moves the meters: frames follow on every tick. Then the input falls silent.
    {
        ToneFeed tone (*shell.processor);
        EXPECT_GE (framesPaintedOver (shell, 2000), 60);
        shell.shoot ("idle_cards_with_tone");
        tone.amplitude = 0.0;
        apptest::pump (3000);
    }

    // Settled again after the tone (the peak-to-short-term history has scrolled out), then Pibo, who hovers all
    // the time.
    apptest::pump (8000);
    EXPECT_LE (framesPaintedOver (shell, 2000), 10);
    editor.setCharacterSkin (1);
    EXPECT_GE (framesPaintedOver (shell, 2000), 60);
}
