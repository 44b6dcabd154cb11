#include "audio_doctor/engine/hosting/OfflineRender.h"

#include "audio_doctor/engine/DryWetComparison.h"
#include "audio_doctor/engine/WetSpectrumScale.h"
#include "audio_doctor/engine/hosting/ResidentModules.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>

namespace veldranix::audio_doctor
{

const char* const renderCancelledError = "Render cancelled.";
const char* const noDryAudioError = "No dry audio available.";

namespace
{
    const juce::String noPluginLoadedError ("No plugin loaded.");
    const juce::String creationFailedError ("Plugin instance creation failed.");
    const juce::String
        creationNotServedError ("Plugin instance creation failed: the message thread did not respond in time.");
    const juce::String creationNotPostedError ("Plugin instance creation failed: the message thread is not available.");

    bool isCancelled (const std::atomic<bool>* cancelRequested)
    {
        return cancelRequested != nullptr && cancelRequested->load();
    }

    /** Disposes of an instance that nobody else will: on the message thread it is released and
    deleted. Anywhere else it is deliberately left alive: deleting a hosted instance hands its
    clean-up to the message thread and waits for it without limit, which would hang a thread
    whose message thread no longer serves requests (the application is shutting down). */
    void disposeOfInstance (std::unique_ptr<juce::AudioPluginInstance>& holder)
    {
        if (holder == nullptr)
            return;

        if (isOnMessageThread())
            releasePluginInstance (holder);
        else
            juce::ignoreUnused (holder.release());
    }

    /** The steps of preparing a render instance, in their order. Each is one piece of work on the
    message thread: a render prepared on behalf of another thread posts them one at a time, so
    that the message loop runs between them (a plug-in's creation, the restore of its state and
    its activation can each take a noticeable time). */
    enum class PreparationStep
    {
        create,
        prepare,
        restoreState
    };

    // The state goes in once the plug-in runs at the render's rate and block size: the framework sets every new
    // VST3 instance up for 44.1 kHz and 1024 samples, and a plug-in that rebuilds its processing for each state it is
    // given (a convolution reverb resampling its impulse response) would otherwise rebuild it once more for that set-up.
    constexpr PreparationStep preparationSteps[] = { PreparationStep::create, PreparationStep::prepare,
                                                     PreparationStep::restoreState };
    constexpr int pauseBetweenPreparationStepsMs = 25;

    /** Runs one step on instance (create: makes it). After a failed creation instance is null and
    error holds the reason; the later steps then do nothing. */
    void runPreparationStep (PreparationStep step, juce::AudioPluginFormatManager& formatManager,
                             const juce::PluginDescription& description, double sampleRate, int blockSize,
                             const juce::MemoryBlock* state, std::unique_ptr<juce::AudioPluginInstance>& instance,
                             juce::String& error)
    {
        switch (step)
        {
            case PreparationStep::create:
            {
                juce::String frameworkError;
                keepModuleLoadedForTheLeakCheck (description.fileOrIdentifier);
                instance = formatManager.createPluginInstance (description, sampleRate, blockSize, frameworkError);
                if (instance == nullptr)
                {
                    error = frameworkError.isNotEmpty() ? frameworkError : creationFailedError;
                    return;
                }

                configureStereoBuses (*instance);
                instance->setNonRealtime (true);
                instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
                error = {};
                return;
            }

            case PreparationStep::restoreState:
                if (instance != nullptr && state != nullptr && state->getSize() > 0)
                    instance->setStateInformation (state->getData(), (int) state->getSize());
                return;

            case PreparationStep::prepare:
                if (instance != nullptr)
                    instance->prepareToPlay (sampleRate, blockSize);
                return;
        }
    }

    /** Shared between a waiting worker and the preparation steps it posts, one at a time. Whichever
    side finishes last destroys it, so the posted work never reaches into the worker's frame. The
    instance stays here until the last step is done; a step that finds the worker gone releases it. */
    struct CreationExchange
    {
        explicit CreationExchange (const PluginInstanceRequest& r) : request (r) {}

        ~CreationExchange() { disposeOfInstance (instance); }

        PluginInstanceRequest request;
        std::mutex mutex;
        std::condition_variable served;
        int stepsDone = 0;
        bool abandoned = false;
        std::unique_ptr<juce::AudioPluginInstance> instance;
        juce::String error;
    };

    struct ReleaseExchange
    {
        // Only reached with an instance when the posted release was discarded unserved.
        ~ReleaseExchange() { disposeOfInstance (instance); }

        std::unique_ptr<juce::AudioPluginInstance> instance;
        std::mutex mutex;
        std::condition_variable served;
        bool done = false;
    };

    void runPostedPreparationStep (const std::shared_ptr<CreationExchange>& exchange, PreparationStep step)
    {
        {
            const std::lock_guard<std::mutex> lock (exchange->mutex);
            if (exchange->abandoned)
            {
                // The worker stopped waiting before this step: nobody will collect the instance
                // made by an earlier step, so it is released and deleted here, on the message thread.
                releasePluginInstance (exchange->instance);
                return;
            }
        }

        // Until this step is counted done the worker does not touch the instance or the error.
        const auto& request = exchange->request;
        if (request.slot != nullptr)
            runPreparationStep (step, request.slot->formatManager, request.description, request.sampleRate,
                                request.blockSize, &request.state, exchange->instance, exchange->error);
        else
            exchange->error = creationFailedError;

        {
            const std::lock_guard<std::mutex> lock (exchange->mutex);
            if (exchange->abandoned)
            {
                // The worker stopped waiting while the step ran.
                releasePluginInstance (exchange->instance);
                return;
            }
            ++exchange->stepsDone;
        }

        exchange->served.notify_all();
    }

    void releaseInstanceCallback (const std::shared_ptr<ReleaseExchange>& exchange)
    {
        std::unique_ptr<juce::AudioPluginInstance> toRelease;
        {
            const std::lock_guard<std::mutex> lock (exchange->mutex);
            toRelease = std::move (exchange->instance);
        }

        releasePluginInstance (toRelease);

        {
            const std::lock_guard<std::mutex> lock (exchange->mutex);
            exchange->done = true;
        }

        exchange->served.notify_all();
    }
} // namespace

bool isOnMessageThread()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->isThisTheMessageThread();
}

bool isRenderableDryAudio (const Asset& dry)
{
    return dry.buffer.getNumSamples() >= 1 && dry.sampleRate > 0.0 && std::isfinite (dry.sampleRate);
}

double chooseRenderTailSeconds (double reportedTailSeconds, double fallbackTailSeconds)
{
    double tail = 0.0;

    if (std::isfinite (reportedTailSeconds) && reportedTailSeconds > 0.0)
        tail = std::min (reportedTailSeconds, maximumReportedTailSeconds);
    else if (std::isnan (fallbackTailSeconds) || fallbackTailSeconds <= 0.0)
        tail = 0.0;
    else
        tail = fallbackTailSeconds;

    return std::min (tail, maximumRenderTailSeconds);
}

void compensateLatency (juce::AudioBuffer<float>& buffer, int latencySamples)
{
    const auto length = buffer.getNumSamples();

    if (latencySamples <= 0 || latencySamples >= length)
        return;

    const auto kept = length - latencySamples;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* data = buffer.getWritePointer (ch);
        std::memmove (data, data + latencySamples, (size_t) kept * sizeof (float));
        std::fill (data + kept, data + length, 0.0f);
    }
}

std::unique_ptr<juce::AudioPluginInstance> prepareRenderInstance (juce::AudioPluginFormatManager& formatManager,
                                                                  const juce::PluginDescription& description,
                                                                  double sampleRate, int blockSize,
                                                                  const juce::MemoryBlock* state, juce::String& error)
{
    std::unique_ptr<juce::AudioPluginInstance> created;
    for (const auto step : preparationSteps)
    {
        runPreparationStep (step, formatManager, description, sampleRate, blockSize, state, created, error);
        if (created == nullptr)
            return nullptr;
    }

    error = {};
    return created;
}

namespace
{
    /** The dry audio as the render reads it, where it is: its first channel is the left one, its second
        (or its only one) the right one, and without channels it plays as silence. */
    struct DryInput
    {
        const juce::AudioBuffer<float>& audio;
        int channels = 0;
        int length = 0;
        int leftChannel = 0;
        int rightChannel = 0;
    };

    /** How long the render runs: the dry audio and its tail, and beyond that the plug-ins' latency. */
    struct RenderLength
    {
        double tail = 0.0; // seconds of tail rendered after the dry audio
        int length = 0;    // samples the WET keeps
        int total = 0;     // samples rendered
    };

    RenderLength renderLengthFor (const juce::AudioPluginInstance& instance,
                                  const juce::AudioPluginInstance* rightInstance, bool dualMono, int dryLength,
                                  double sampleRate, double fallbackTailSeconds)
    {
        auto tail = chooseRenderTailSeconds (instance.getTailLengthSeconds(), fallbackTailSeconds);

        // The total length stays within the range of a buffer's sample count.
        auto tailSamples = sampleRate > 0.0 ? (juce::int64) (sampleRate * tail) : (juce::int64) 0;
        const auto maxTailSamples = (juce::int64) std::numeric_limits<int>::max() - dryLength;
        if (tailSamples > maxTailSamples)
        {
            tailSamples = maxTailSamples;
            tail = (double) tailSamples / sampleRate;
        }

        const auto length = dryLength + (int) tailSamples;

        // A plug-in with latency gives its output that many samples late: so much more input (silence)
        // is rendered, so that the WET keeps its last samples once the latency is taken off.
        const auto latencyAtStart = (juce::int64) juce::jmax (0, instance.getLatencySamples(),
                                                              dualMono ? rightInstance->getLatencySamples() : 0);
        const auto total =
            (int) juce::jmin ((juce::int64) std::numeric_limits<int>::max(), (juce::int64) length + latencyAtStart);
        return { tail, length, total };
    }

    /** Copies the n dry samples from offset into the cleared input block(s), as the channel mode feeds them. */
    inline void readDryInto (const DryInput& dry, RenderChannelMode mode, bool dualMono, int offset, int n,
                             juce::AudioBuffer<float>& block, juce::AudioBuffer<float>& rightBlock)
    {
        if (offset < dry.length && dry.channels > 0)
        {
            const auto& dryAudio = dry.audio;
            const auto fromDry = juce::jmin (dry.length - offset, n);
            block.copyFrom (0, 0, dryAudio, dry.leftChannel, offset, fromDry);
            if (mode == RenderChannelMode::monoInputSum)
            {
                // One input: the mean of both channels, so that neither is lost.
                block.applyGain (0, 0, fromDry, 0.5f);
                block.addFrom (0, 0, dryAudio, dry.rightChannel, offset, fromDry, 0.5f);
            }
            else if (dualMono)
            {
                rightBlock.copyFrom (0, 0, dryAudio, dry.rightChannel, offset, fromDry);
            }
            else
            {
                block.copyFrom (1, 0, dryAudio, dry.rightChannel, offset, fromDry);
            }
        }
    }

    int renderChannelsOf (const juce::AudioPluginInstance& p)
    {
        return juce::jmax (2, p.getTotalNumInputChannels(), p.getTotalNumOutputChannels());
    }
} // namespace

void processOffline (juce::AudioPluginInstance& instance, const juce::PluginDescription& description, const Asset& dry,
                     OfflineRenderResult& result, int blockSize, double fallbackTailSeconds,
                     const std::atomic<bool>* cancelRequested, juce::AudioPluginInstance* rightInstance,
                     ProgressSpan progress)
{
    if (blockSize <= 0)
        blockSize = offlineRenderBlockSize;

    const auto dryChannels = dry.buffer.getNumChannels();
    const DryInput dryInput { dry.buffer, dryChannels, juce::jmax (0, dry.buffer.getNumSamples()), 0,
                              dryChannels >= 2 ? 1 : 0 };
    const auto sampleRate = dry.sampleRate;

    const auto mode = renderChannelModeFor (instance);
    const bool dualMono = mode == RenderChannelMode::dualMono && rightInstance != nullptr;

    const auto lengths =
        renderLengthFor (instance, rightInstance, dualMono, dryInput.length, sampleRate, fallbackTailSeconds);
    const auto length = lengths.length;
    const auto total = lengths.total;

    juce::AudioBuffer<float> output (2, total);
    output.clear();

    juce::AudioBuffer<float> block (renderChannelsOf (instance), blockSize);
    juce::AudioBuffer<float> rightBlock (dualMono ? renderChannelsOf (*rightInstance) : 0, dualMono ? blockSize : 0);
    juce::MidiBuffer midi;

    for (int offset = 0; offset < total; offset += blockSize)
    {
        if (isCancelled (cancelRequested) || progress.isCancelled())
        {
            result = OfflineRenderResult();
            result.error = renderCancelledError;
            return;
        }
        progress.set ((float) offset / (float) total);

        const auto n = juce::jmin (total - offset, blockSize);
        block.clear();
        if (dualMono)
            rightBlock.clear();

        readDryInto (dryInput, mode, dualMono, offset, n, block, rightBlock);

        midi.clear();
        instance.processBlock (block, midi);
        output.copyFrom (0, offset, block, 0, 0, n);

        if (dualMono)
        {
            midi.clear();
            rightInstance->processBlock (rightBlock, midi);
            output.copyFrom (1, offset, rightBlock, 0, 0, n);
        }
        else
        {
            output.copyFrom (1, offset, block, 1, 0, n);
        }
    }

    result.latencySamples =
        juce::jmax (0, instance.getLatencySamples(), dualMono ? rightInstance->getLatencySamples() : 0);
    result.tailSeconds = lengths.tail;
    result.channelMode =
        renderChannelModeName (mode == RenderChannelMode::dualMono && ! dualMono ? RenderChannelMode::stereo : mode);
    result.description = description;

    compensateLatency (output, result.latencySamples);
    output.setSize (2, length, true, false, true);

    result.asset.name = dry.name + " -> " + description.name;
    result.asset.sourcePath = dry.sourcePath;
    result.asset.sampleRate = sampleRate;
    result.asset.buffer = std::move (output);
    // Read on its DRY's scale by the analysis that follows, so that its comparison with the DRY
    // (compareWetWithReference) finds the spectrum read as it reads it and does not read it again.
    result.asset.spectrumReadPerSeconds = spectrumSecondsOf (dry);
}

CreatedPluginInstance createPluginInstanceOnMessageThread (const PluginInstanceRequest& request, juce::String& error,
                                                           int timeoutMs, const std::atomic<bool>* cancelRequested)
{
    CreatedPluginInstance result;

    if (isOnMessageThread())
    {
        if (request.slot == nullptr)
        {
            error = creationFailedError;
            result.ran = true;
            return result;
        }

        result.instance = prepareRenderInstance (request.slot->formatManager, request.description, request.sampleRate,
                                                 request.blockSize, &request.state, error);
        result.ran = true;
        return result;
    }

    auto exchange = std::make_shared<CreationExchange> (request);
    int stepsPosted = 0;

    for (const auto step : preparationSteps)
    {
        // Nothing to restore: the message thread is not asked for a step that does nothing.
        if (step == PreparationStep::restoreState && request.state.getSize() == 0)
            continue;

        // A moment between two steps, so that the window's timers and painting, which queue up
        // behind a step posted at once, run before the next one.
        if (step != PreparationStep::create)
            std::this_thread::sleep_for (std::chrono::milliseconds (pauseBetweenPreparationStepsMs));

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (juce::jmax (0, timeoutMs));
        if (! juce::MessageManager::callAsync ([exchange, step] { runPostedPreparationStep (exchange, step); }))
        {
            // The instance made so far (if any) stays in the exchange, which disposes of it.
            error = creationNotPostedError;
            return result;
        }

        // Wait in short slices so that a cancel request is seen promptly.
        std::unique_lock<std::mutex> lock (exchange->mutex);
        const auto target = ++stepsPosted;
        bool finished = false;

        for (;;)
        {
            const auto slice = std::min (deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds (20));
            finished = exchange->served.wait_until (lock, slice, [&] { return exchange->stepsDone >= target; });
            if (finished || isCancelled (cancelRequested) || std::chrono::steady_clock::now() >= deadline)
                break;
        }

        if (! finished)
        {
            // Give up; the posted step sees this and disposes of whatever was made.
            exchange->abandoned = true;
            error = isCancelled (cancelRequested) ? juce::String (renderCancelledError) : creationNotServedError;
            return result;
        }

        if (exchange->instance == nullptr)
        {
            result.ran = true;
            error = exchange->error;
            return result;
        }
    }

    const std::lock_guard<std::mutex> lock (exchange->mutex);
    result.instance = std::move (exchange->instance);
    result.ran = true;
    error = {};
    return result;
}

bool releasePluginInstanceOnMessageThread (std::unique_ptr<juce::AudioPluginInstance>& holder, int timeoutMs,
                                           const std::atomic<bool>* cancelRequested)
{
    if (holder == nullptr)
        return true;

    if (isOnMessageThread())
    {
        releasePluginInstance (holder);
        return true;
    }

    auto exchange = std::make_shared<ReleaseExchange>();
    auto* raw = holder.get();
    exchange->instance = std::move (holder);

    if (! juce::MessageManager::callAsync ([exchange] { releaseInstanceCallback (exchange); }))
    {
        // The message was not posted (and the callback copy is gone): hand the instance back.
        const std::lock_guard<std::mutex> lock (exchange->mutex);
        holder = std::move (exchange->instance);
        jassert (holder.get() == raw);
        juce::ignoreUnused (raw);
        return false;
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (juce::jmax (0, timeoutMs));
    std::unique_lock<std::mutex> lock (exchange->mutex);

    for (;;)
    {
        const auto slice = std::min (deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds (20));
        if (exchange->served.wait_until (lock, slice, [&] { return exchange->done; }) || isCancelled (cancelRequested)
            || std::chrono::steady_clock::now() >= deadline)
            break;
    }

    // Served or not, the instance now belongs to the posted work (or, when the message is
    // discarded unserved, to the exchange's destructor).
    return true;
}

OfflineRenderResult renderPluginOffline (const juce::PluginDescription& description, const Asset& dry,
                                         const juce::MemoryBlock* state, double fallbackTailSeconds,
                                         int messageThreadTimeoutMs, const std::atomic<bool>* cancelRequested,
                                         ProgressSpan progress)
{
    OfflineRenderResult result;

    if (description.fileOrIdentifier.isEmpty())
    {
        result.error = noPluginLoadedError;
        return result;
    }

    if (! isRenderableDryAudio (dry))
    {
        result.error = noDryAudioError;
        return result;
    }

    auto slot = std::make_shared<HostedPlugin>();
    slot->description = description;
    slot->loaded = true;

    PluginInstanceRequest request;
    request.slot = slot;
    request.description = description;
    request.sampleRate = dry.sampleRate;
    request.blockSize = offlineRenderBlockSize;
    if (state != nullptr)
        request.state = *state;

    juce::String creationError;
    auto created =
        createPluginInstanceOnMessageThread (request, creationError, messageThreadTimeoutMs, cancelRequested);

    if (! created.ran || created.instance == nullptr)
    {
        result.error = creationError.isNotEmpty() ? creationError : creationFailedError;
        return result;
    }

    // A plug-in with a mono main output renders each channel through an instance of its own.
    CreatedPluginInstance right;
    if (renderChannelModeFor (*created.instance) == RenderChannelMode::dualMono)
    {
        right = createPluginInstanceOnMessageThread (request, creationError, messageThreadTimeoutMs, cancelRequested);
        if (! right.ran || right.instance == nullptr)
            result.error = creationError.isNotEmpty() ? creationError : creationFailedError;
    }

    if (result.error.isEmpty())
        processOffline (*created.instance, description, dry, result, offlineRenderBlockSize, fallbackTailSeconds,
                        cancelRequested, right.instance.get(), progress.part (0.0f, renderShareOfRenderAndAnalysis));

    // When the release cannot even be posted, the message thread is gone or shutting down:
    // the instance is then left alive rather than deleted here (see disposeOfInstance).
    for (auto* holder : { &created.instance, &right.instance })
        if (! releasePluginInstanceOnMessageThread (*holder, messageThreadTimeoutMs, cancelRequested))
            disposeOfInstance (*holder);

    if (result.error.isNotEmpty())
        return result;

    result.asset.analyse (progress.part (renderShareOfRenderAndAnalysis, 1.0f));
    if (progress.isCancelled())
    {
        result = OfflineRenderResult();
        result.error = renderCancelledError;
    }
    return result;
}

} // namespace veldranix::audio_doctor
