#pragma once

#include "audio_doctor/engine/Asset.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace veldranix::audio_doctor
{

/** The render input of a plug-in slot from its routed DRY sources (in routing order, empty slots
    left out), shared by the workspace and the job runner: a full copy of a single source, or the
    sources summed at equal gain 1/N into a new analysed stereo asset named mixName with the source
    path mixSourcePath (a one-channel source feeds both channels, shorter sources end in silence).
    False, with noSourceCause or the rate mismatch in cause, when there is no source or when a
    source's rate differs from the first one's by more than 1 Hz. */
bool buildRenderInput (const std::vector<const Asset*>& sources, const juce::String& mixName,
                       const juce::String& mixSourcePath, const juce::String& noSourceCause,
                       std::unique_ptr<Asset>& input, juce::String& cause);

/** The checks of buildRenderInput alone, without building anything: false with noSourceCause or
    the rate mismatch in cause when the sources cannot make a render input. */
bool checkRenderInputSources (const std::vector<const Asset*>& sources, const juce::String& noSourceCause,
                              juce::String& cause);

/** The job runner's form: WET slot key ("wetA" ...) and the used DRY keys; the mix is named
    "<WET label> mixed input <keys joined by +>" with the source path "mixed:<keys>", and no
    source gives "No available dry input for <WET label>".

    A single source is not copied: the render input is that source's own asset, shared. This is
    for an owner whose sources are complete before anything renders and never change afterwards
    (a job); the workspace, whose sources can change while a render runs on a worker, renders
    from a copy instead (the form above). */
bool buildRenderInput (const juce::String& wetKey, const juce::StringArray& keys,
                       const std::vector<std::shared_ptr<Asset>>& sources, std::shared_ptr<Asset>& input,
                       juce::String& cause);

/** True when the sources would give, now, exactly the audio and sample rate of the render input
    that was made from them earlier (the same samples, bit for bit). */
bool isSameRenderInputAudio (const std::vector<const Asset*>& sources, const Asset& renderedInput);

/** The error of sources whose rates differ by more than 1 Hz. */
extern const char* const renderInputRateMismatchError;

} // namespace veldranix::audio_doctor
