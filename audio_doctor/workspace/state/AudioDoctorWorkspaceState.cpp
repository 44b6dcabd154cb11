/*
 * Answers what the workspace shows and allows, from the loaded sources, the hosted plugins, the
 * routing and the user's choices. Choices are stored as ids and slots and resolved to assets on
 * each request, so they can outlive the source they name; an empty slot comes back as null and
 * callers must expect that. Changes to the routing throw away the wet sources they make stale and
 * then refresh the comparisons of those that remain. buildFigureSnapshot draws most of these
 * answers together for the figures, and computeButtonStates turns the same state into enabled
 * flags.
 */
#include "audio_doctor/workspace/state/AudioDoctorWorkspaceState.h"

#include "audio_doctor/engine/WetComparison.h"
#include "audio_doctor/engine/FileNames.h"
#include "audio_doctor/engine/LayerFitAnalysis.h"
#include "audio_doctor/export/FigureSourceChoice.h"
#include "audio_doctor/export/PluginSlotFigureInfo.h"

namespace veldranix::audio_doctor
{

namespace
{
    bool isSlotIndex (int slot) noexcept { return slot >= 0 && slot < numSourceSlots; }

    /** The slot of a source-choice id above 100 (DRY A for an id that names no slot). */
    int slotOfChoiceId (int id) noexcept
    {
        const auto slot = id - sourceChoiceFirstSlotId;
        return isSlotIndex (slot) ? slot : (int) dryA;
    }
} // namespace

//==============================================================================
void AudioDoctorWorkspaceState::reset()
{
    for (auto& source : sources)
        source.reset();
    for (int slot = 0; slot < numPluginSlots; ++slot)
    {
        auto& plugin = hostedPlugins[(size_t) slot];
        // The callback runs while the instance still exists, so that whatever refers to it can let
        // go before unload. Slots without an instance are not reported.
        if (plugin.instance != nullptr && beforePluginInstanceReleased)
            beforePluginInstanceReleased (slot);
        plugin.unload();
    }

    // The render records go together with the wet sources dropped above; a rendered flag left set
    // would let getPluginFigureInfo report the latency and tail of a render that is gone.
    for (size_t slot = 0; slot < (size_t) numPluginSlots; ++slot)
    {
        rendered[slot] = false;
        renderedDescriptions[slot] = {};
        renderLatencySamples[slot] = 0;
        renderTailSeconds[slot] = 0.0;
        outputGainDb[slot] = 0.0;
        renderReferences[slot].reset();
    }
    routing = RenderRouting();

    // Source choices go back to their defaults: the first two stems and the bounce on auto, the
    // third stem off. The view, the band choice, the terrain camera and the crystal's rotation are
    // not touched here.
    spatialTimePositionSeconds = 0.0f;
    stemIds = { sourceChoiceAutoId, sourceChoiceAutoId, sourceChoiceOffId };
    bounceId = sourceChoiceAutoId;
    figureId = (int) LayerFitFigure::criticalBandTerrain;
    displaySlots = { dryA, wetA, wetB };
}

const Asset* AudioDoctorWorkspaceState::getSource (int slot) const
{
    // Slot -1, which resolveStemSlot and getBounceSlot use for "no slot", also gives null here, so
    // their results can be passed in unchecked.
    return isSlotIndex (slot) ? sources[(size_t) slot].get() : nullptr;
}

const Asset* AudioDoctorWorkspaceState::getDisplayAsset (int position) const
{
    if (position < 0 || position > 2)
        return nullptr;
    // A position that names no slot shows DRY A. A valid but empty slot gets no such replacement
    // and gives null.
    const auto slot = (int) displaySlots[(size_t) position];
    return getSource (isSlotIndex (slot) ? slot : (int) dryA);
}

std::array<const Asset*, numSourceSlots> AudioDoctorWorkspaceState::getSourceAssets() const
{
    // These are plain pointers that do not keep the assets alive, so they should not be held
    // across a reset, a load or a routing change.
    std::array<const Asset*, numSourceSlots> assets {};
    for (int slot = 0; slot < numSourceSlots; ++slot)
        assets[(size_t) slot] = sources[(size_t) slot].get();
    return assets;
}

bool AudioDoctorWorkspaceState::anySourceLoaded() const { return anyDryLoaded() || anyWetLoaded(); }

bool AudioDoctorWorkspaceState::anyDryLoaded() const
{
    return sources[dryA] != nullptr || sources[dryB] != nullptr || sources[dryC] != nullptr;
}

bool AudioDoctorWorkspaceState::anyWetLoaded() const
{
    return sources[wetA] != nullptr || sources[wetB] != nullptr || sources[wetC] != nullptr;
}

bool AudioDoctorWorkspaceState::anyPluginLoaded() const
{
    for (const auto& plugin : hostedPlugins)
        if (plugin.loaded)
            return true;
    return false;
}

// One loaded input among the routed ones is enough; the others may be empty. The render button
// depends on this.
bool AudioDoctorWorkspaceState::isRoutedSourceLoaded (int pluginSlot) const
{
    if (pluginSlot < 0 || pluginSlot >= numPluginSlots)
        return false;
    for (const auto dry : routing.getRoutedInputs (pluginSlot))
        if (sources[(size_t) dry] != nullptr)
            return true;
    return false;
}

const Asset* AudioDoctorWorkspaceState::getFirstRoutedInputAsset (int pluginSlot) const
{
    const auto first = routing.firstRoutedDry (pluginSlot);
    // A plugin with no routed input falls back to DRY A. The result is null when the chosen slot
    // is empty, even if another routed input is loaded.
    return getSource (first < 0 ? (int) dryA : first);
}

//==============================================================================
void AudioDoctorWorkspaceState::setRoutingMode (bool mix)
{
    routing.setMixMode (mix);

    // The renders of every plugin slot go, even when the mode asked for is the current one. The
    // latency and tail values may stay behind, since they are not read while the rendered flag is
    // off.
    for (int pluginSlot = 0; pluginSlot < numPluginSlots; ++pluginSlot)
    {
        sources[(size_t) wetSlotOf ((PluginSlot) pluginSlot)].reset();
        renderReferences[(size_t) pluginSlot].reset();
        rendered[(size_t) pluginSlot] = false;
    }
    refreshWetComparisons();
}

bool AudioDoctorWorkspaceState::applyRouteChange (int pluginSlot, int dryColumn, bool routed)
{
    // A refused change returns before anything is cleared, so the existing renders survive it.
    if (! routing.applyRoute (pluginSlot, dryColumn, routed))
        return false;

    // The slot is passed through rowOf, because the row that holds the route need not be the
    // plugin slot itself. Wet sources of other rows stay and are compared again below.
    clearSlotRender (RenderRouting::rowOf (pluginSlot));
    refreshWetComparisons();
    return true;
}

//==============================================================================
bool AudioDoctorWorkspaceState::isLayerFitSpatialImage() const
{
    // The key has to match the text layerFitFigureKey returns; renaming it in one place would
    // silently turn this and the layout that depends on it off. The next two tests work the same
    // way.
    return isLayerFitView() && getLayerFitFigureKey() == "spatial_image";
}

bool AudioDoctorWorkspaceState::isCriticalBandCrystal() const
{
    return isLayerFitView() && getLayerFitFigureKey() == "critical_band_crystal";
}

bool AudioDoctorWorkspaceState::isDodecahedronCrystal() const
{
    return isLayerFitView() && getLayerFitFigureKey() == "dodecahedron_crystal";
}

// These are the layer-fit figures with a time position: the layout gives them the slider and the
// pyramid button, and the snapshot carries their position.
bool AudioDoctorWorkspaceState::isLayerFitTimeFigure() const
{
    return isLayerFitSpatialImage() || isCriticalBandCrystal() || isDodecahedronCrystal();
}

bool AudioDoctorWorkspaceState::isTerrainView() const noexcept
{
    const auto view = getView();
    // The same two views without the projection are flat spectrograms, as getFigureKind also
    // decides.
    return (view == AnalysisView::spectrogram || view == AnalysisView::reverbSpace) && terrainProjectionEnabled;
}

// Unlike isTerrainView this ignores the projection switch. The time strip holds the button that
// turns the projection on, so it has to be there while the projection is off.
bool AudioDoctorWorkspaceState::isTimeFigureView() const noexcept
{
    const auto view = getView();
    return view == AnalysisView::spectrogram || view == AnalysisView::reverbSpace || view == AnalysisView::spatialImage
           || view == AnalysisView::layerFitFusion;
}

bool AudioDoctorWorkspaceState::hasSpatialFigureContent() const
{
    return (isTerrainView() || isSpatialImageView() || isLayerFitView()) && anySourceLoaded();
}

//==============================================================================
juce::String AudioDoctorWorkspaceState::layerFitFigureKey (int figureId)
{
    // An id outside the enum reads as the critical band terrain, the figure reset also picks.
    switch ((LayerFitFigure) figureId)
    {
        case LayerFitFigure::timeFrequencyTerrain:
            return "terrain";
        case LayerFitFigure::spatialImage:
            return "spatial_image";
        case LayerFitFigure::criticalBandCrystal:
            return "critical_band_crystal";
        case LayerFitFigure::dodecahedronCrystal:
            return "dodecahedron_crystal";
        case LayerFitFigure::criticalBandTerrain:
        default:
            return "critical_band_terrain";
    }
}

std::vector<SourceSlot> AudioDoctorWorkspaceState::getLoadedSlots() const
{
    std::vector<SourceSlot> loaded;
    // The order is that of the slot numbers, not of loading. Automatic stems are picked by
    // position in this list, so loading a lower slot shifts them.
    for (int slot = 0; slot < numSourceSlots; ++slot)
        if (sources[(size_t) slot] != nullptr)
            loaded.push_back ((SourceSlot) slot);
    return loaded;
}

int AudioDoctorWorkspaceState::resolveStemSlot (int n) const
{
    if (n < 0 || n > 2)
        return -1;

    // The choice is off, a fixed slot (above 100) or automatic, in that order of testing. A fixed
    // slot is returned even when it is empty, so its label stays while its asset is null.
    const auto id = stemIds[(size_t) n];
    if (id == sourceChoiceOffId)
        return -1;
    if (id > 100)
        return slotOfChoiceId (id);

    const auto loaded = getLoadedSlots();
    // Stem n takes the n-th loaded slot. With slots 1 and 3 loaded, automatic stems 0 and 1 get 1
    // and 3 and stem 2 gets none. Slots fixed for other stems are not skipped: if stem 0 is fixed
    // to slot 3, an automatic stem 1 still gets 3 as well.
    return n < (int) loaded.size() ? (int) loaded[(size_t) n] : -1;
}

const Asset* AudioDoctorWorkspaceState::getStemAsset (int n) const { return getSource (resolveStemSlot (n)); }

std::array<const Asset*, 3> AudioDoctorWorkspaceState::getStemAssets() const
{
    return { getStemAsset (0), getStemAsset (1), getStemAsset (2) };
}

juce::String AudioDoctorWorkspaceState::getStemLabel (int n, const juce::String& fallback) const
{
    const auto slot = resolveStemSlot (n);
    // The fallback appears when the stem has no slot at all, not when its slot is empty.
    return slot >= 0 ? sourceSlotLabel (slot) : fallback;
}

std::array<juce::String, 3> AudioDoctorWorkspaceState::getStemLabels() const
{
    return { getStemLabel (0, "Stem 1"), getStemLabel (1, "Stem 2"), getStemLabel (2, "Stem 3") };
}

int AudioDoctorWorkspaceState::getBounceSlot() const noexcept
{
    // The automatic bounce has no slot of its own, so getBounceAsset gives null for it and callers
    // have to tell that apart with isAutoBounce.
    return isAutoBounce() ? -1 : slotOfChoiceId (bounceId);
}

const Asset* AudioDoctorWorkspaceState::getBounceAsset() const { return getSource (getBounceSlot()); }

juce::String AudioDoctorWorkspaceState::getBounceLabel() const
{
    return isAutoBounce() ? juce::String ("Auto Bounce Selected Stems") : sourceSlotLabel (getBounceSlot());
}

juce::String AudioDoctorWorkspaceState::getAutoBounceNote() const
{
    return isAutoBounce() ? autoBounceSampleRateNote (getStemAssets()) : juce::String();
}

LayerFitSettings AudioDoctorWorkspaceState::getLayerFitSettings() const
{
    LayerFitSettings settings;
    settings.figureType = getLayerFitFigureKey();
    // Works from the settings it is given, so the figure type has to be filled in first.
    applyFigureTypeBands (settings);
    return settings;
}

double AudioDoctorWorkspaceState::getTimelineLengthSeconds() const
{
    double length = 0.0;
    if (isLayerFitView())
    {
        const auto stems = getStemAssets();
        // The layer-fit figures run along the heatmaps' time, so an asset without a valid heatmap
        // does not count. An automatic bounce contributes null and is skipped.
        for (const auto* asset : { stems[0], stems[1], stems[2], getBounceAsset() })
            if (asset != nullptr && asset->spatialHeatmap.valid)
                length = juce::jmax (length, asset->spatialHeatmap.durationSeconds);
    }
    else
    {
        for (int position = 0; position < 3; ++position)
            if (const auto* asset = getDisplayAsset (position); asset != nullptr && asset->sampleRate > 0.0)
                length = juce::jmax (length, (double) asset->buffer.getNumSamples() / asset->sampleRate);
    }
    // Never shorter than one second, so an empty workspace still has a usable axis. 96000 samples
    // at 48 kHz give 2 s, 24000 samples give 0.5 s and are raised to 1 s.
    return juce::jmax (1.0, length);
}

//==============================================================================
juce::String AudioDoctorWorkspaceState::getViewToken() const { return analysisViewToken (getViewChoice()); }

FigureKind AudioDoctorWorkspaceState::getFigureKind() const
{
    // There is no default label, which lets the compiler point out a view that is added to the
    // enum but not here.
    switch (getView())
    {
        case AnalysisView::spectrogram:
            return terrainProjectionEnabled ? spatialEnergyTerrain : spectrogramABC;
        case AnalysisView::reverbSpace:
            return terrainProjectionEnabled ? spatialEnergyTerrain : reverbSpace;
        case AnalysisView::envelope:
            return transientEnvelope;
        case AnalysisView::groupDelay:
            return groupDelay;
        case AnalysisView::dynamics:
            return dynamicsResponse;
        case AnalysisView::spatialImage:
            return spatialImpression;
        case AnalysisView::layerFitFusion:
            return layerFitFusion;
        case AnalysisView::spectrum:
            return spectrumOverlay;
    }

    return spectrumOverlay; // a view id outside AnalysisView reads as the spectrum
}

juce::String AudioDoctorWorkspaceState::getExportBaseName (const juce::String& suffix) const
{
    const auto token = sanitiseFileName (getViewToken());

    const Asset* namingAsset = getSource ((int) displaySlots[0]);
    // DRY A also steps in when the first display slot is valid but empty, which getDisplayAsset
    // does not do. "NoDry" remains when both are empty.
    if (namingAsset == nullptr)
        namingAsset = getSource (dryA);

    juce::String name ("NoDry");
    if (namingAsset != nullptr)
    {
        // Built from the text: "generated:..." and "mixed:..." are no file paths. A source opened from a project
        // is named by where it first came from, as when it was saved, not by the project's copy of its audio.
        const auto& path = namingAsset->origin.recorded ? namingAsset->origin.path : namingAsset->sourcePath;
        if (path.isNotEmpty())
        {
            // Cuts at both kinds of separator, so paths from either platform work, and drops just
            // the last extension: "/music/vox.take1.wav" gives "vox.take1". Text without a
            // separator passes through whole.
            const auto fileName =
                path.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
            name = fileName.containsChar ('.') ? fileName.upToLastOccurrenceOf (".", false, false) : fileName;
        }
        else
        {
            name = namingAsset->name;
        }
    }

    return "AUDIODOCTOR_" + sanitiseFileName (name) + "_" + token + "_" + suffix;
}

PluginFigureInfo AudioDoctorWorkspaceState::getPluginFigureInfo (int pluginSlot)
{
    // A slot number out of range reads slot 0 instead of failing.
    const auto slot = (pluginSlot >= 0 && pluginSlot < numPluginSlots) ? (size_t) pluginSlot : (size_t) 0;
    auto& plugin = hostedPlugins[slot];
    // Brings the plugin's parameters up to date before they are read, which is why this method and
    // buildFigureSnapshot are not const.
    plugin.refreshChangedParameters();

    // Latency and tail belong to a render and are reported as 0 until there is one. The output
    // gain is a setting and is always passed on.
    return pluginSlotFigureInfo (plugin, rendered[slot] ? renderLatencySamples[slot] : 0,
                                 rendered[slot] ? renderTailSeconds[slot] : 0.0, outputGainDb[slot]);
}

FigureSnapshot AudioDoctorWorkspaceState::buildFigureSnapshot()
{
    FigureSnapshot snapshot;

    FigureSourceChoice choice;
    for (size_t i = 0; i < 3; ++i)
    {
        const auto display = (int) displaySlots[i];
        // Display positions always name a slot, with DRY A for an invalid one. Stems and the
        // bounce may stay at -1, and the fallback labels below cover stems without a slot.
        choice.displaySlots[i] = isSlotIndex (display) ? display : (int) dryA;
        choice.stemSlots[i] = resolveStemSlot ((int) i);
    }
    choice.stemFallbackLabels = { juce::String ("Stem 1"), juce::String ("Stem 2"), juce::String ("Stem 3") };
    choice.bounceSlot = getBounceSlot();

    fillFigureSnapshotSources (snapshot, getSourceAssets(), choice,
                               { getPluginFigureInfo (0), getPluginFigureInfo (1), getPluginFigureInfo (2) });

    snapshot.kind = getFigureKind();
    snapshot.title = getViewToken();
    snapshot.terrainCamera = terrainCamera;
    snapshot.terrainTimeReversed = terrainTimeReversed;
    snapshot.yaw = dodecahedronCrystalYawRadians;
    snapshot.pitch = dodecahedronCrystalPitchRadians;
    snapshot.timeWindow = spatialTimeWindow;
    // Figures without a time position get -1, which cannot be mistaken for the start at 0.
    snapshot.timePositionSeconds =
        (isSpatialImageView() || isLayerFitTimeFigure()) ? spatialTimePositionSeconds : -1.0f;

    snapshot.bandHighlight = defaultBandHighlight();
    // Ids 0 and 1 leave the highlight off with its default bands.
    snapshot.bandHighlight.enabled = bandId > 1;
    if (snapshot.bandHighlight.enabled)
    {
        // Ids 2, 3 and 4 pick one band; a higher id, such as 5, activates them all.
        const juce::String mode = bandId == 2 ? "low" : bandId == 3 ? "mid" : bandId == 4 ? "high" : "all";
        for (auto& band : snapshot.bandHighlight.bands)
            band.active = mode == "all" || band.band == mode;
    }

    snapshot.layerFit = getLayerFitSettings();
    snapshot.layerFitFigure = getLayerFitFigureKey();
    return snapshot;
}

WorkspaceButtonStates AudioDoctorWorkspaceState::computeButtonStates() const
{
    // Read once, so that the flags agree with each other even if a render starts or ends during
    // this call.
    const bool idle = ! renderBusy.load();
    const bool anyDry = anyDryLoaded();
    const bool anyWet = anyWetLoaded();

    WorkspaceButtonStates states;
    states.loadDry = idle;
    states.generate = idle;
    // Editing and the bundle export need a dry source, while the bus also opens with wet sources
    // alone.
    states.edit = anyDry && idle;
    states.bus = (anyDry || anyWet) && idle;
    states.exportBundle = anyDry && idle;
    // A saved project can be opened into a fresh workspace.
    states.exportMenu = idle;
    // A loaded plugin is enough, since reset unloads plugins as well as sources.
    states.reset = (anyDry || anyWet || anyPluginLoaded()) && idle;

    for (size_t slot = 0; slot < (size_t) numPluginSlots; ++slot)
    {
        const bool loaded = hostedPlugins[slot].loaded;
        states.plugin[slot] = idle;
        states.show[slot] = loaded && idle;
        // Needs both the plugin and a loaded source on its route; showing the plugin needs no
        // source.
        states.render[slot] = isRoutedSourceLoaded ((int) slot) && loaded && idle;
    }
    return states;
}

const Asset* AudioDoctorWorkspaceState::getWetComparisonReference (int pluginSlot) const
{
    if (pluginSlot < 0 || pluginSlot >= numPluginSlots)
        return nullptr;
    // The choice weighs the reference kept with the slot's render, the current route and the dry
    // sources. It can come out null, so callers test it.
    return wetComparisonReference (renderReferences[(size_t) pluginSlot].get(), routing.getRoutedInputs (pluginSlot),
                                   { getSource (dryA), getSource (dryB), getSource (dryC) });
}

bool AudioDoctorWorkspaceState::isWetComparisonCurrent (int pluginSlot) const
{
    // The clamp only keeps the cast and the lookup in range. For a slot out of range the reference
    // below is null, so the answer is true.
    const auto* wet = getSource (wetSlotOf ((PluginSlot) juce::jlimit (0, numPluginSlots - 1, pluginSlot)));
    const auto* reference = getWetComparisonReference (pluginSlot);
    // Nothing to compare counts as current, so a missing wet source or reference does not ask for
    // a refresh.
    return wet == nullptr || reference == nullptr || isWetComparedWith (*wet, *reference);
}

void AudioDoctorWorkspaceState::refreshWetComparisons()
{
    for (int pluginSlot = 0; pluginSlot < numPluginSlots; ++pluginSlot)
    {
        auto& wet = sources[(size_t) wetSlotOf ((PluginSlot) pluginSlot)];
        // The comparison is written into the wet asset itself. A slot that lacks either side is
        // skipped, and its wet source keeps the comparison it has.
        if (const auto* reference = getWetComparisonReference (pluginSlot); wet != nullptr && reference != nullptr)
            compareWetWithReference (*reference, *wet);
    }
}

//==============================================================================
juce::String AudioDoctorWorkspaceState::analysisTitle (int viewId)
{
    // The layer-fit view and ids outside the enum share the spectrum's title. The titles go
    // through fromUTF8 because a plain char literal is read as ASCII by juce::String.
    switch ((AnalysisView) viewId)
    {
        case AnalysisView::envelope:
            return juce::String::fromUTF8 ("瞬态包络对比 / Transient Envelope");
        case AnalysisView::groupDelay:
            return juce::String::fromUTF8 ("群延时 / Group Delay");
        case AnalysisView::spectrogram:
            return juce::String::fromUTF8 ("时频谱 A/B/C / Spectrogram A/B/C");
        case AnalysisView::reverbSpace:
            return juce::String::fromUTF8 ("混响空间 / Reverb Space");
        case AnalysisView::dynamics:
            return juce::String::fromUTF8 ("动态响应 / Dynamics Response");
        case AnalysisView::spatialImage:
            return juce::String::fromUTF8 ("空间印象 / Spatial Image");
        case AnalysisView::spectrum:
        case AnalysisView::layerFitFusion:
        default:
            return juce::String::fromUTF8 ("频谱对比 / Spectrum Overlay");
    }
}

juce::String AudioDoctorWorkspaceState::analysisSourceLine() const
{
    juce::String text;
    for (size_t position = 0; position < 3; ++position)
    {
        // Invalid positions read as DRY A, so the same source can be listed more than once.
        const auto slot = isSlotIndex ((int) displaySlots[position]) ? (int) displaySlots[position] : (int) dryA;
        if (const auto* asset = getSource (slot))
        {
            if (text.isNotEmpty())
                text << "    ";
            text << sourceSlotLabel (slot) << ": " << asset->name;
        }
    }
    // Tested before the plugins are added, since their entries would make the text non-empty and
    // hide that no source is shown.
    if (text.isEmpty())
        text = "Dry: none";

    for (size_t slot = 0; slot < (size_t) numPluginSlots; ++slot)
        if (hostedPlugins[slot].loaded)
            text << "    Plugin " << pluginSlotLetter ((int) slot) << ": " << hostedPlugins[slot].getDisplayName();
    return text;
}

juce::String AudioDoctorWorkspaceState::pluginsLine() const
{
    juce::String entries;
    for (size_t slot = 0; slot < (size_t) numPluginSlots; ++slot)
    {
        if (! hostedPlugins[slot].loaded)
            continue;
        // The separator goes in front of later entries, so the line has none at its start or end,
        // even when the first slots are empty.
        if (entries.isNotEmpty())
            entries << "    ";
        entries << pluginSlotLetter ((int) slot) << " " << hostedPlugins[slot].getDisplayName();
    }
    return "Plugins: " + (entries.isEmpty() ? juce::String ("none") : entries);
}

} // namespace veldranix::audio_doctor
