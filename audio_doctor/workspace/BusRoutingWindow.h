#pragma once

#include "audio_doctor/workspace/BusRoutingComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace veldranix::audio_doctor
{

/** The "AUDIO DOCTOR BUS ROUTING" window: a resizable desktop window with a native title bar and
    only a close button, owning its BusRoutingComponent, centred at 960 x 560 and brought to the
    front when made. The close button only calls onCloseRequested: the workspace that owns the
    window deletes it. */
class BusRoutingWindow : public juce::DocumentWindow
{
public:
    static constexpr int defaultWidth = 960;
    static constexpr int defaultHeight = 560;

    explicit BusRoutingWindow (std::unique_ptr<BusRoutingComponent> content);

    std::function<void()> onCloseRequested;

    BusRoutingComponent& getRoutingComponent() noexcept { return *routingComponent; }

    void closeButtonPressed() override;

private:
    BusRoutingComponent* routingComponent = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BusRoutingWindow)
};

} // namespace veldranix::audio_doctor
