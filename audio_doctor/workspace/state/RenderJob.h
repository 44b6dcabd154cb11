#pragma once

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/hosting/OfflineRender.h"
#include "audio_doctor/engine/TaskProgress.h"
#include "audio_doctor/workspace/state/RenderCompletion.h"
#include "audio_doctor/workspace/state/RenderInputCopy.h"

#include "audio_doctor/engine/hosting/PluginModule.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace veldranix::audio_doctor
{

/** Applies a slot's output gain to a finished render: gainDb (NaN or infinite read as 0) clamped to
    -24..+24 dB; at 0.001 dB or more the audio is scaled by the single-precision factor
    10^(gain / 20) and analysed again (the span follows that analysis); below it nothing changes. */
void applyRenderOutputGain (OfflineRenderResult& result, double gainDb, ProgressSpan progress = {});

/** Everything one background render needs, built on the message thread and then owned by the
    render thread alone (it is destroyed there when the thread ends). The thread reads nothing of
    the workspace: its only way back is the completion it posts to the message thread, which
    checks the alive token before it calls finished. */
struct RenderJob
{
    /** Takes the completion on the message thread; called only while the alive token is true. */
    std::function<void (RenderCompletion)> finished;
    int pluginSlot = 0;
    juce::String routeLabel;
    /** The render input as the routed sources were when Render was pressed: taken by the job
        from input (see RenderInputCopy) when that is given, so that edits of the sources while
        the render runs never reach it. The render reads it, and the completion hands it back
        as the render reference; nobody changes it in between. */
    std::shared_ptr<Asset> reference;
    /** Where the job takes its input from, with the reader of the routed sources that the
        copy's pieces use on the message thread (only while the alive token is true). */
    std::shared_ptr<RenderInputCopy> input;
    RenderInputCopy::SourceReader readSources;
    juce::PluginDescription description;
    double fallbackTailSeconds = 2.0;
    double outputGainDb = 0.0;
    juce::MemoryBlock state;
    std::shared_ptr<std::atomic<bool>> aliveToken;

    /** Published for the window as the render goes; cancelled by the user or by the owner when
        it goes: the render then stops at its next block, analysis step or wait. */
    std::shared_ptr<TaskProgress> progress;
    /** Bound of each wait of the render for the message thread. */
    int messageThreadTimeoutMs = defaultMessageThreadTimeoutMs;
    std::uint64_t serial = 0;

    /** The body of the render thread: renders, then posts the completion. Never throws: a failure
        of any kind becomes the completion's error. */
    void run() noexcept;
};

} // namespace veldranix::audio_doctor
