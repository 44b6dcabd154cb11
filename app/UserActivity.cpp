/*
 * Each pointer, wheel and key callback ends in the same noteActivity call on the shared
 * DisplayPace, whatever the event holds.
 */
#include "app/UserActivity.h"

#include "metering/DisplayPace.h"

namespace
{
void wake() { DisplayPace::getInstance().noteActivity(); }
} // namespace

UserActivity::UserActivity (juce::Component& w) : window (&w)
{
    // True also delivers events from nested children, which would otherwise keep them from this
    // listener.
    w.addMouseListener (this, true);
    w.addKeyListener (this);
}

UserActivity::~UserActivity()
{
    // The SafePointer turns null if the window is deleted first.
    if (window != nullptr)
    {
        window->removeMouseListener (this);
        window->removeKeyListener (this);
    }
}

void UserActivity::mouseMove (const juce::MouseEvent&) { wake(); }
void UserActivity::mouseEnter (const juce::MouseEvent&) { wake(); }
void UserActivity::mouseDown (const juce::MouseEvent&) { wake(); }
void UserActivity::mouseDrag (const juce::MouseEvent&) { wake(); }
void UserActivity::mouseUp (const juce::MouseEvent&) { wake(); }
void UserActivity::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) { wake(); }

bool UserActivity::keyPressed (const juce::KeyPress&, juce::Component*)
{
    wake();
    // False leaves the key unconsumed, so shortcuts and other handlers still get it.
    return false;
}
