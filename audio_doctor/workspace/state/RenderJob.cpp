#include "audio_doctor/workspace/state/RenderJob.h"

#include "audio_doctor/workspace/state/WorkspaceRenderer.h"

#include <juce_events/juce_events.h>

namespace veldranix::audio_doctor
{

namespace
{
    /** The part of the progress that taking the input fills; the render and the gain follow. */
    constexpr float inputShareOfProgress = 0.05f;

    const char* const inputNotCopiedError = "Render failed: the DRY audio could not be copied in time.";
}

void RenderJob::run() noexcept
{
    auto result = std::make_shared<OfflineRenderResult>();
    bool inputChanged = false;
    try
    {
        // The input first: its room made here, its audio copied by the message thread in pieces,
        // checked and (several sources) mixed here.
        bool inputCopied = input == nullptr;
        if (input != nullptr)
        {
            const ProgressSpan inputSpan (progress.get(), 0.0f, inputShareOfProgress);
            input->makeRoom();
            if (input->copyOnMessageThread (readSources, aliveToken, messageThreadTimeoutMs, inputSpan.part (0.0f, 0.5f)))
                if (auto taken = input->finish (inputSpan.part (0.5f, 1.0f)))
                    reference = std::shared_ptr<Asset> (std::move (taken));
            inputChanged = input->hasChanged();
            inputCopied = reference != nullptr;
            input = nullptr;
        }

        // Sources that changed before they were copied leave the result empty and without an
        // error: the completion then names what changed, as for a render whose inputs changed.
        if (progress != nullptr && progress->isCancelled())
            result->error = renderCancelledError;
        else if (inputChanged)
            result->asset = {};
        else if (! inputCopied)
            result->error = inputNotCopiedError;
        else if (reference == nullptr)
            result->error = noDryAudioError;
        else
            *result = renderPluginOffline (description, *reference, state.getSize() > 0 ? &state : nullptr,
                                           fallbackTailSeconds, messageThreadTimeoutMs,
                                           progress != nullptr ? &progress->cancelRequested : nullptr,
                                           ProgressSpan (progress.get(), inputShareOfProgress, 0.9f));

        // The output gain (with the analyses again when it is applied) and the WET's group delay
        // against the audio it was rendered from: here, so that the completion only stores them.
        if (result->error.isEmpty() && ! inputChanged)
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
        completion.inputChanged = inputChanged;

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
