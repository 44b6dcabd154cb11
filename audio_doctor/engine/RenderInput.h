#pragma once

#include "audio_doctor/engine/Asset.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace veldranix::audio_doctor
{

/** The render input of a WET slot ("wetA" ...) from its routed DRY sources (keys and assets in
    routing order, empty slots left out): a copy of a single source, or the sources summed at
    equal gain into a new stereo asset named "<WET label> mixed input <keys joined by +>" with
    the source path "mixed:<keys>". False with the cause when there is none or the rates differ. */
bool buildRenderInput (const juce::String& wetKey, const juce::StringArray& keys,
                       const std::vector<const Asset*>& sources, std::unique_ptr<Asset>& input,
                       juce::String& cause);

} // namespace veldranix::audio_doctor
