/*
 * Resolves the slot tokens of a job to indices and assets, and fills figure snapshots from them.
 * viewSnapshot sets kind, title and view options first, then the Layer Fit settings, and leaves
 * the sources to fillSnapshotSources. Assets are handed on as raw pointers borrowed from the
 * shared ones, so no ownership moves here.
 */
#include "audio_doctor/jobs/JobFigureSources.h"

#include "audio_doctor/engine/LayerFitAnalysis.h"
#include "audio_doctor/engine/SourceSlot.h"
#include "audio_doctor/export/FigureSourceChoice.h"
#include "audio_doctor/export/PluginSlotFigureInfo.h"
#include "audio_doctor/jobs/JobExport.h"

namespace veldranix::audio_doctor
{

const Asset* JobFigureSources::assetForSlot (const juce::String& slotText) const
{
    if (slotText.isEmpty())
        return nullptr;
    // An unknown token gives a negative index, which has to be caught before the cast to size_t
    // turns it into a huge one.
    const auto index = sourceSlotForToken (slotText);
    return index >= 0 ? assets[(size_t) index].get() : nullptr;
}

juce::String JobFigureSources::autoBounceNote (const std::array<juce::String, 3>& stems,
                                               const juce::String& bounce) const
{
    if (bounce.isNotEmpty())
        return {};

    return autoBounceSampleRateNote ({ assetForSlot (stems[0]), assetForSlot (stems[1]), assetForSlot (stems[2]) });
}

void JobFigureSources::fillSnapshotSources (FigureSnapshot& snapshot, const std::array<juce::String, 3>& display,
                                            const std::array<juce::String, 3>& stems, const juce::String& bounce) const
{
    FigureSourceChoice choice;
    std::array<PluginFigureInfo, 3> pluginInfo;
    for (size_t i = 0; i < 3; ++i)
    {
        choice.displaySlots[i] = sourceSlotForToken (display[i]);
        // An empty stem becomes -1 without reaching the token lookup; display tokens go to the
        // lookup as they are.
        choice.stemSlots[i] = stems[i].isEmpty() ? -1 : sourceSlotForToken (stems[i]);
        pluginInfo[i] = pluginSlotFigureInfo (plugins[i], records[i].latencySamples, records[i].tailSeconds);
    }
    choice.bounceSlot = bounce.isEmpty() ? -1 : sourceSlotForToken (bounce);

    // Only the first numSourceSlots assets are passed on; the plug-in render references behind
    // them are left out.
    std::array<const Asset*, numSourceSlots> sources {};
    for (int slot = 0; slot < numSourceSlots; ++slot)
        sources[(size_t) slot] = assets[(size_t) slot].get();

    fillFigureSnapshotSources (snapshot, sources, choice, pluginInfo);
}

FigureSnapshot JobFigureSources::viewSnapshot (const AudioDoctorJob& job, const juce::String& viewName) const
{
    FigureSnapshot snapshot;

    snapshot.kind = figureKindForName (viewName);
    snapshot.title = viewName;

    const auto& view = job.view;
    snapshot.processingNote = job.figures.processingNote;
    applyFigureOptions (snapshot, view);

    snapshot.layerFit = view.layerFit.settings;
    applyLayerFitViewFigure (snapshot.layerFit, viewName);

    fillSnapshotSources (snapshot, displaySlots, view.layerFit.stems.over (displaySlots), view.layerFit.bounce);
    // Read after applyLayerFitViewFigure, so it carries the figure type that call leaves for this
    // view.
    snapshot.layerFitFigure = snapshot.layerFit.figureType;
    snapshot.layerFitCache = layerFits;
    return snapshot;
}

} // namespace veldranix::audio_doctor
