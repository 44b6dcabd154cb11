#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace veldranix::audio_doctor
{

/** A document window of the Audio Doctor workspace whose close request is posted: the close
    button calls onClose from the message loop after the click has returned (and not at all when
    the window is gone by then), so that the owner can delete the window in onClose. */
class PostedCloseWindow : public juce::DocumentWindow
{
public:
    using juce::DocumentWindow::DocumentWindow;

    std::function<void()> onClose;

    void closeButtonPressed() override;

protected:
    /** Takes the content, centres the window at that size on the screen and shows it in front. A window made
        with addToDesktop false gets its native window here, made once at its final size and place. */
    void showCentred (std::unique_ptr<juce::Component> content, int width, int height);
};

/** Puts a window that was made off the desktop (addToDesktop false) on it at the size and place it has now, and
    shows it in front. Its native window is made once, at its final size: a native window made earlier and resized
    before it is mapped can be mapped by the window manager at an in-between size (128 x 128, at the screen's
    corner, where the framework's own minimum put it first). Until it has settled there, a move that the window
    manager or the framework makes on the way (to a place read back before the window manager had applied it) is
    undone. From the user's first press in it, or once it has stayed at its place for a moment, its moves are left
    alone. */
void showOnDesktop (juce::DocumentWindow& window);

} // namespace veldranix::audio_doctor
