#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace veldranix
{

/** Keeps an alert at the size its layout gave it. On a busy display the framework can take over a size the window had
    before the window manager applied the one the alert asked for (a late notice of an earlier size): the alert's text
    and buttons, laid out for the larger size, would then stand cut. The largest size the alert has had is asked for
    again whenever it has been made smaller (a few times at most, so that a screen too small for it ends the asking).
    Goes with the alert. */
class AlertSizeKeeper final : private juce::ComponentListener
{
public:
    /** Watches the alert from now on (its size so far counts as laid out). */
    static void attach (juce::AlertWindow& alert);

private:
    explicit AlertSizeKeeper (juce::AlertWindow& alert);

    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentBeingDeleted (juce::Component&) override;

    static constexpr int mostAskings = 20;
    juce::Component::SafePointer<juce::AlertWindow> alert;
    int widest = 0, tallest = 0, askings = 0;
    bool asking = false;
};

} // namespace veldranix
