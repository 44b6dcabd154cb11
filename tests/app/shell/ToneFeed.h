#pragma once

// A tone fed to the processor as a device would, and the frames the desktop window paints meanwhile.

#include "tests/app/shell/ShellWindow.h"

#include <cmath>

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

/** The frames the window paints while the message loop runs for ms. */
inline int framesPaintedOver (const ShellWindow& shell, int ms)
{
    const auto before = shell.window->getFramesPainted();
    apptest::pump (ms);
    return shell.window->getFramesPainted() - before;
}
} // namespace shelltest
