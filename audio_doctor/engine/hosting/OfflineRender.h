#pragma once

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/hosting/HostedPlugin.h"
#include "audio_doctor/engine/hosting/OfflineRenderResult.h"
#include "audio_doctor/engine/hosting/RenderChannelMode.h"
#include "audio_doctor/engine/TaskProgress.h"

#include "audio_doctor/engine/hosting/PluginModule.h"

#include <atomic>
#include <memory>

namespace veldranix::audio_doctor
{

/** Offline rendering of dry audio through a hosted plug-in.

    A fresh instance is created for the dry audio's sample rate, put into non-real-time mode,
    given the slot's saved state, fed the dry audio followed by a tail of silence in blocks of
    512 samples, released, and its output is shifted by the plug-in's reported latency, named
    and analysed.

    Plug-in instances are created, prepared, released and deleted only on the message thread.
    renderPluginOffline, called from a worker, posts those steps to the message thread and waits
    for them (the preparation in three pieces, between which the message loop runs), each wait
    bounded by a time-out: a render whose message thread stops serving it
    (the application is shutting down) ends with an error instead of hanging, and the posted
    work, when it runs later, owns everything it touches and deletes its instance itself.
    An instance is never deleted off the message thread: when not even the release can be
    posted, the instance is left alive (the process is ending) instead of hanging the worker.
*/

/** Block size of every render. */
constexpr int offlineRenderBlockSize = 512;

/** The longest tail a render adds after the dry audio, whatever the plug-in or caller asks. */
constexpr double maximumRenderTailSeconds = 60.0;

/** The longest tail taken from a plug-in's own report. */
constexpr double maximumReportedTailSeconds = 8.0;

/** Default bound of each wait for the message thread. */
constexpr int defaultMessageThreadTimeoutMs = 20000;

/** Renders dry audio through a fresh instance of the described plug-in. Creation, preparation,
    release and deletion of the instance run on the message thread (posted and waited for when
    called from another thread); the block loop, the latency shift and the analysis run on the
    calling thread. state may be null or empty (no state applied). When cancelRequested is
    given and becomes true, the render stops at the next block (or stops waiting for the
    message thread) and fails with renderCancelledError; its instance is still released on the
    message thread. The owner of a render thread uses it to stop a render before joining. The
    span follows the block loop (its first renderShareOfRenderAndAnalysis) and then the analysis of
    the result; cancelling it stops the render like the cancel flag. */
OfflineRenderResult renderPluginOffline (const juce::PluginDescription& description, const Asset& dry,
                                         const juce::MemoryBlock* state, double fallbackTailSeconds,
                                         int messageThreadTimeoutMs = defaultMessageThreadTimeoutMs,
                                         const std::atomic<bool>* cancelRequested = nullptr,
                                         ProgressSpan progress = {});

/** The part of a render's progress that its block loop fills; the analysis of the result fills the rest. */
constexpr float renderShareOfRenderAndAnalysis = 0.5f;

/** The error of a render stopped through its cancel flag. */
extern const char* const renderCancelledError;

/** The error of a render given no audio to play (see isRenderableDryAudio). */
extern const char* const noDryAudioError;

/** True when the dry asset has at least one sample and a finite sample rate above 0. */
bool isRenderableDryAudio (const Asset& dry);

/** True on the framework's message thread (false when there is no message manager). */
bool isOnMessageThread();

/** The block loop: feeds the dry audio as stereo (its first channel left, its second or only
    one right, read in place without a copy) and then silence through the prepared instance
    and fills the result's audio, name, source path, sample rate, latency, tail, channel mode
    and description. An instance whose main output is mono renders the left channel, and
    rightInstance (a second instance with the same state) the right one; without it the right
    channel is what the instance leaves there. A plug-in's latency is rendered as extra silence
    after the tail and then taken off the front, so the audio (dry length plus tail) is complete
    and in time with the dry audio. Does not release or analyse. A cancel flag that becomes
    true stops the loop and leaves a failed result (error renderCancelledError, default asset),
    and so does a cancelled span, which otherwise follows the blocks. */
void processOffline (juce::AudioPluginInstance& instance, const juce::PluginDescription& description, const Asset& dry,
                     OfflineRenderResult& result, int blockSize, double fallbackTailSeconds,
                     const std::atomic<bool>* cancelRequested = nullptr,
                     juce::AudioPluginInstance* rightInstance = nullptr, ProgressSpan progress = {});

/** The tail a render adds: the plug-in's report when finite and above 0 (at most 8 s), else the
    fallback; never below 0 nor above maximumRenderTailSeconds. */
double chooseRenderTailSeconds (double reportedTailSeconds, double fallbackTailSeconds);

/** Shifts every channel left by latencySamples and silences the freed end; nothing happens
    when the latency is not above 0 or not below the buffer's length. */
void compensateLatency (juce::AudioBuffer<float>& buffer, int latencySamples);

/** Creates and prepares a render instance on the calling thread: stereo buses, non-real-time,
    the dry rate and block size, the state when given and not empty. Null with the framework's
    text (or "Plugin instance creation failed.") in error when creation fails. */
std::unique_ptr<juce::AudioPluginInstance> prepareRenderInstance (juce::AudioPluginFormatManager& formatManager,
                                                                  const juce::PluginDescription& description,
                                                                  double sampleRate, int blockSize,
                                                                  const juce::MemoryBlock* state, juce::String& error);

/** What the message thread needs to create a render instance. The slot (whose format manager
    creates the instance) is shared so that a request served after its caller gave up still
    finds it alive; everything else is copied. */
struct PluginInstanceRequest
{
    std::shared_ptr<HostedPlugin> slot;
    juce::PluginDescription description;
    double sampleRate = 0.0;
    int blockSize = offlineRenderBlockSize;
    juce::MemoryBlock state;
};

/** The instance created on behalf of another thread; ran is false when the creation did not
    run (posting failed, or the message thread did not serve it within the time-out). */
struct CreatedPluginInstance
{
    std::unique_ptr<juce::AudioPluginInstance> instance;
    bool ran = false;
};

/** Runs prepareRenderInstance on the message thread: directly when called there, otherwise as
    three posted pieces (the creation with its buses and mode, the restore of the state, the
    preparation to play), each waited for at most timeoutMs (less when the cancel flag becomes
    true), so that the message loop runs between them. error receives the creation's error
    text, or a text saying why it did not run. */
CreatedPluginInstance createPluginInstanceOnMessageThread (const PluginInstanceRequest& request, juce::String& error,
                                                           int timeoutMs = defaultMessageThreadTimeoutMs,
                                                           const std::atomic<bool>* cancelRequested = nullptr);

/** Releases and deletes the instance in holder on the message thread (directly when called
    there, otherwise posted). Returns true when the instance was handed to the message thread
    (holder is then empty): the release has run, or, after timeoutMs, will run when the
    message thread gets to it. Returns false when posting failed; the instance stays in
    holder and the caller must dispose of it. */
bool releasePluginInstanceOnMessageThread (std::unique_ptr<juce::AudioPluginInstance>& holder,
                                           int timeoutMs = defaultMessageThreadTimeoutMs,
                                           const std::atomic<bool>* cancelRequested = nullptr);

} // namespace veldranix::audio_doctor
