#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Tells the display's pace of everything the user does in a window (pointer, wheel, keys), so that an idle program
    that slowed its timers and frame clock answers at the full rate at once. Listens to one top-level window and
    everything inside it for as long as it lives. */
class UserActivity : private juce::MouseListener, private juce::KeyListener
{
public:
    explicit UserActivity (juce::Component& window);
    ~UserActivity() override;

private:
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;

    juce::Component::SafePointer<juce::Component> window;
};
