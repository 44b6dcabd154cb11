#include "audio_doctor/workspace/state/RenderJob.h"

#include "audio_doctor/engine/WetComparison.h"

#include <juce_events/juce_events.h>

#include <cmath>

namespace veldranix::audio_doctor
{

namespace
{
    /** The part of the progress that taking the input fills; the render and the gain follow. */
    constexpr float inputShareOfProgress = 0.05f;

    const char* const inputNotCopiedError = "Render failed: the DRY audio could not be copied in time.";

    /** The input first: its room made here, its audio copied by the message thread in pieces,
        checked and (several sources) mixed here. Returns whether the job has its input (a job
        given its reference has it from the start); inputChanged says whether the sources changed
        before they were copied. */
    bool takeInput (RenderJob& job, bool& inputChanged)
    {
        if (job.input == nullptr)
            return true;

        const ProgressSpan inputSpan (job.progress.get(), 0.0f, inputShareOfProgress);
        job.input->makeRoom();
        if (job.input->copyOnMessageThread (job.readSources, job.aliveToken, job.messageThreadTimeoutMs,
                                            inputSpan.part (0.0f, 0.5f)))
            if (auto taken = job.input->finish (inputSpan.part (0.5f, 1.0f)))
                job.reference = std::shared_ptr<Asset> (std::move (taken));
        inputChanged = job.input->hasChanged();
        job.input = nullptr;
        return job.reference != nullptr;
    }

    /** The output gain (with the analyses again when it is applied) and the WET's comparison with the audio it was
        rendered from: here, so that the completion only stores them. */
    void finishRender (RenderJob& job, OfflineRenderResult& result)
    {
        applyRenderOutputGain (result, job.outputGainDb, ProgressSpan (job.progress.get(), 0.9f, 0.95f));
        if (! compareWetWithReference (*job.reference, result.asset, ProgressSpan (job.progress.get(), 0.95f, 1.0f))
            || (job.progress != nullptr && job.progress->isCancelled()))
        {
            result = OfflineRenderResult();
            result.error = renderCancelledError;
        }
    }

    /** Posts the completion to the message thread, which hands it to finished while the alive
        token is true. */
    void postCompletion (RenderJob& job, const std::shared_ptr<OfflineRenderResult>& result, bool inputChanged) noexcept
    {
        try
        {
            RenderCompletion completion;
            completion.pluginSlot = job.pluginSlot;
            completion.routeLabel = job.routeLabel;
            completion.reference = std::move (job.reference); // the render is done reading it
            completion.aliveToken = job.aliveToken;
            completion.result = result;
            completion.outputGainDb = job.outputGainDb;
            completion.serial = job.serial;
            completion.inputChanged = inputChanged;

            // When the message loop is already gone the message is deleted unsent, here: the owner
            // has been destroyed or is being destroyed, and it does not wait for this result.
            juce::MessageManager::callAsync (
                [completion = std::move (completion), finished = job.finished]() mutable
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
} // namespace

void applyRenderOutputGain (OfflineRenderResult& result, double gainDb, ProgressSpan progress)
{
    auto gain = gainDb;
    if (! std::isfinite (gain))
        gain = 0.0;
    gain = juce::jlimit (-24.0, 24.0, gain);
    if (std::abs (gain) >= 0.001)
    {
        const auto factor = gain <= -100.0 ? 0.0f : (float) std::pow (10.0, gain * 0.05);
        result.asset.buffer.applyGain (factor);
        result.asset.analyse (progress);
    }
}

void RenderJob::run() noexcept
{
    auto result = std::make_shared<OfflineRenderResult>();
    bool inputChanged = false;
    try
    {
        const bool inputCopied = takeInput (*this, inputChanged);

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

        if (result->error.isEmpty() && ! inputChanged)
            finishRender (*this, *result);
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

    postCompletion (*this, result, inputChanged);
}

} // namespace veldranix::audio_doctor
