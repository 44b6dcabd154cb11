#pragma once

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/hosting/HostedPlugin.h"
#include "audio_doctor/engine/LayerFitCache.h"
#include "audio_doctor/figures/FigureSnapshot.h"
#include "audio_doctor/jobs/AudioDoctorJob.h"
#include "audio_doctor/jobs/JobPluginRecord.h"

#include <juce_core/juce_core.h>

#include <array>
#include <memory>

namespace veldranix::audio_doctor
{

/** What a job's figures are drawn from: the job's assets (the six source slots, then the render
    references of plug-in slots A, B and C), the slots' plug-ins and records, the display slots and the
    Layer Fit analyses the outputs share (null in a reference run). The runner owns everything it
    refers to; the view and thesis figures read it on the job's thread, once the plug-ins have rendered. */
struct JobFigureSources
{
    const std::array<std::shared_ptr<Asset>, 9>& assets;
    const std::array<HostedPlugin, 3>& plugins;
    const std::array<JobPluginRecord, 3>& records;
    std::array<juce::String, 3> displaySlots;
    LayerFitCache* layerFits = nullptr;

    /** The source slot's asset a slot token names; null for an empty text, an unknown token or an empty slot. */
    const Asset* assetForSlot (const juce::String& slotText) const;

    /** The note on the sample rates of an automatic bounce of the stems; empty when a bounce slot is chosen. */
    juce::String autoBounceNote (const std::array<juce::String, 3>& stems, const juce::String& bounce) const;

    /** The display sources, plug-in rows, stems and bounce of a snapshot, filled the way the
        workspace fills them (slot keys; an empty stem or bounce: none / the automatic bounce). */
    void fillSnapshotSources (FigureSnapshot& snapshot, const std::array<juce::String, 3>& display,
                              const std::array<juce::String, 3>& stems, const juce::String& bounce) const;

    /** The snapshot of one of the job's views: its kind and title from the view's name, the job's view
        options and Layer Fit section over the display slots. */
    FigureSnapshot viewSnapshot (const AudioDoctorJob& job, const juce::String& viewName) const;
};

} // namespace veldranix::audio_doctor
