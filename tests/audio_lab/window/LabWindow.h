/*
 * Shows a caller's content in a visible window at a fixed size, so that window tests lay out and
 * draw alike.
 */
#pragma once

#include "audio_lab/AudioLabContent.h"
#include "tests/audio_lab/CancelledLabWork.h"
#include "style/ThemeColours.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace veldranix::audio_lab::test
{
/** The window the editor opens: "AUDIO LAB" on cream, the content at 680 by 520. */
struct LabWindow : public juce::DocumentWindow
{
    LabWindow (AudioLabContent& content, juce::LookAndFeel& lookAndFeel)
        : juce::DocumentWindow ("AUDIO LAB", ThemeColours::cream, juce::DocumentWindow::closeButton)
    {
        setLookAndFeel (&lookAndFeel);
        setUsingNativeTitleBar (false);
        content.setLookAndFeel (&lookAndFeel);
        content.setSize (680, 520);
        // The caller keeps ownership, so the content has to outlive the window. The true resizes
        // the window around it, which is why centring comes after.
        setContentNonOwned (&content, true);
        centreWithSize (getWidth(), getHeight());
        setVisible (true);
    }

    ~LabWindow() override { setLookAndFeel (nullptr); }
    void closeButtonPressed() override {}
};
} // namespace veldranix::audio_lab::test
