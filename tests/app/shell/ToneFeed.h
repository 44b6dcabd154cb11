#pragma once

// A tone fed to the processor as a device would, and the frames the desktop window paints meanwhile.

#include "tests/app/shell/ShellWindow.h"

#include <cmath>
#include <memory>

namespace shelltest
{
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

/** The frames the window paints while the editor ticks `ticks` times, however long that takes (a loaded machine
    ticks late and paints late alike): what moves is painted on (nearly) every tick, what rests on (nearly) none.
    Each tick reads the editor's clock once (the skill ring, which reads it too, stays closed here). */
inline int framesPaintedOverTicks (const ShellWindow& shell, int ticks)
{
    auto& clock = inside (*shell.editor).hiResMilliseconds;
    const auto original = clock;
    auto counted = std::make_shared<int> (0);
    clock = [counted, original]
    {
        ++*counted;
        return original();
    };
    const auto before = shell.window->getFramesPainted();
    EXPECT_TRUE (veldranix::test::pumpUntil ([&] { return *counted >= ticks; }, 120000))
        << "the editor ticked " << *counted << " times in 120 s";
    const auto frames = shell.window->getFramesPainted() - before;
    clock = original;
    return frames;
}

/** The frames the window paints while the message loop runs for ms. */
inline int framesPaintedOver (const ShellWindow& shell, int ms)
{
    const auto before = shell.window->getFramesPainted();
    apptest::pump (ms);
    return shell.window->getFramesPainted() - before;
}
} // namespace shelltest
