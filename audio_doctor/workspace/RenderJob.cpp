#include "audio_doctor/workspace/RenderJob.h"

#include "audio_doctor/workspace/WorkspaceRenderer.h"

#include <juce_events/juce_events.h>

namespace veldranix::audio_doctor
{

void RenderJob::run() noexcept
{
    auto result = std::make_shared<OfflineRenderResult>();
    try
    {
        *result = reference != nullptr
                    ? renderPluginOffline (description, *reference, state.getSize() > 0 ? &state : nullptr,
                                           fallbackTailSeconds, messageThreadTimeoutMs,
                                           progress != nullptr ? &progress->cancelRequested : nullptr,
                                           ProgressSpan (progress.get(), 0.0f, 0.9f))
                    : OfflineRenderResult();
        if (reference == nullptr)
            result->error = noDryAudioError;

        // The output gain (with the analyses again when it is applied) and the WET's group delay
        // against the audio it was rendered from: here, so that the completion only stores them.
        if (result->error.isEmpty())
        {
            applyRenderOutputGain (*result, outputGainDb, ProgressSpan (progress.get(), 0.9f, 0.95f));
            result->asset.groupDelay = AudioDoctorWorkspaceState::wetGroupDelay (*reference, result->asset);
            if (progress != nullptr && progress->isCancelled())
            {
                *result = OfflineRenderResult();
                result->error = renderCancelledError;
            }
        }
    }
    catch (const std::exception& e)
    {
        *result = OfflineRenderResult();
        result->error = juce::String ("Render failed: ") + e.what();
    }
    catch (...)
    {
        *result = OfflineRenderResult();
        result->error = "Render failed: the plugin raised an unknown error.";
    }

    try
    {
        RenderCompletion completion;
        completion.pluginSlot = pluginSlot;
        completion.routeLabel = routeLabel;
        completion.reference = std::move (reference);   // the render is done reading it
        completion.aliveToken = aliveToken;
        completion.result = result;
        completion.outputGainDb = outputGainDb;
        completion.serial = serial;

        // When the message loop is already gone the message is deleted unsent, here: the owner
        // has been destroyed or is being destroyed, and it does not wait for this result.
        juce::MessageManager::callAsync ([completion = std::move (completion), finished = finished]() mutable
        {
            if (completion.aliveToken != nullptr && completion.aliveToken->load() && finished != nullptr)
                finished (std::move (completion));
        });
    }
    catch (...)
    {
        // Posting can only fail for lack of memory; the owner then stays busy until it is reset
        // or destroyed, which never waits longer than its bound.
    }
}

} // namespace veldranix::audio_doctor
