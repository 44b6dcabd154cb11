#pragma once

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/hosting/OfflineRenderResult.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace veldranix::audio_doctor
{

/** What a finished render hands back to the message thread, inside the message the render thread
    posts; it is delivered only while the alive token is true. */
struct RenderCompletion
{
    int pluginSlot = 0;
    juce::String routeLabel;
    std::shared_ptr<Asset> reference; // the copy of the sources that was rendered
    std::shared_ptr<std::atomic<bool>> aliveToken;
    std::shared_ptr<OfflineRenderResult> result;
    double outputGainDb = 0.0; // the slot's gain when the render started
    std::uint64_t serial = 0;  // which render of the owner this is
    bool inputChanged = false; // the routed DRY changed before it was copied
};

} // namespace veldranix::audio_doctor
