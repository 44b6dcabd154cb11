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
    /** Takes the content, centres the window at that size on the screen and shows it in front. */
    void showCentred (std::unique_ptr<juce::Component> content, int width, int height);
};

} // namespace veldranix::audio_doctor
