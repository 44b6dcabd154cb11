#pragma once

#include "audio_doctor/engine/AnalysisView.h"
#include "audio_doctor/engine/AnalysisViewChoice.h"
#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/hosting/HostedPlugin.h"
#include "audio_doctor/engine/LayerFitFigure.h"
#include "audio_doctor/engine/LayerFitSettings.h"
#include "audio_doctor/engine/RenderRouting.h"
#include "audio_doctor/engine/SourceSlot.h"
#include "audio_doctor/figures/FigureSnapshot.h"
#include "audio_doctor/figures/TerrainCamera.h"
#include "audio_doctor/figures/TimeWindow.h"
#include "audio_doctor/workspace/state/WorkspaceButtonStates.h"
#include "audio_doctor/workspace/state/WorkspaceChoices.h"
#include "audio_doctor/workspace/state/WorkspaceTheme.h"

#include "audio_doctor/engine/hosting/PluginModule.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace veldranix::audio_doctor
{

/** Everything the Audio Doctor workspace knows, without any window: the six source slots, the
    three plug-in slots with their render records, the DRY-to-WET routing, the selections of the
    view controls, and the rules that derive from them (view predicates, view tokens, figure kind,
    stem and bounce resolution, export base names, figure snapshots and button states).

    AudioDoctorContent owns one, mirrors its selectors into it and paints from it. Message thread
    only, except renderBusy, which the render worker may read. */
class AudioDoctorWorkspaceState
{
public:
    AudioDoctorWorkspaceState() = default;

    AudioDoctorWorkspaceState (const AudioDoctorWorkspaceState&) = delete;
    AudioDoctorWorkspaceState& operator= (const AudioDoctorWorkspaceState&) = delete;

    //==============================================================================
    // Selections of the view controls (item ids of the selectors).

    int viewId = (int) AnalysisView::spectrum;
    int themeId = 1; // 1 Dark, 2 Light
    int bandId = 1;  // 1 Bands Off, 2 Low, 3 Mid, 4 High, 5 All Bands
    std::array<int, 3> stemIds { sourceChoiceAutoId, sourceChoiceAutoId, sourceChoiceOffId };
    int bounceId = sourceChoiceAutoId;
    int figureId = (int) LayerFitFigure::criticalBandTerrain;

    TerrainCamera terrainCamera = diagonal;
    bool terrainProjectionEnabled = false; // the "2.5D" toggle
    bool terrainTimeReversed = false;      // the "Flip Time" toggle
    TimeWindow spatialTimeWindow = full;
    float spatialTimePositionSeconds = 0.0f;
    float dodecahedronCrystalYawRadians = -0.68f;
    float dodecahedronCrystalPitchRadians = 0.54f;

    //==============================================================================
    // Sources, plug-ins, routing and render records.

    // Shared, so that work on a worker (an edit) can read a source that the slot lets go of meanwhile.
    std::array<std::shared_ptr<Asset>, numSourceSlots> sources;
    std::array<HostedPlugin, numPluginSlots> hostedPlugins;
    std::array<SourceSlot, 3> displaySlots { dryA, wetA, wetB };

    /** Which DRY slots feed each plug-in slot, and whether several are mixed. */
    RenderRouting routing;

    std::array<std::unique_ptr<Asset>, numPluginSlots> renderReferences;
    std::array<juce::PluginDescription, numPluginSlots> renderedDescriptions;
    std::array<bool, numPluginSlots> rendered { false, false, false };
    std::array<int, numPluginSlots> renderLatencySamples { 0, 0, 0 };
    std::array<double, numPluginSlots> renderTailSeconds { 0.0, 0.0, 0.0 };
    std::array<double, numPluginSlots> outputGainDb { 0.0, 0.0, 0.0 };

    std::atomic<bool> renderBusy { false };

    //==============================================================================
    // Plug-in slots (the parts that need no window).

    /** Called with a plug-in slot just before its live instance is released or replaced, so that
        the owner can close that slot's editor first (an editor never outlives its instance). */
    std::function<void (int pluginSlot)> beforePluginInstanceReleased;

    /** Loads a ".vst3" bundle into plug-in slot 0..2. Refused while a render runs and for a path
        that is not a ".vst3" bundle (before any plug-in code is loaded). Every slot is parked
        first, so the new plug-in is the only live instance. On success the slot holds the new
        plug-in with a live instance, its output gain is 0 dB and its render is cleared; on
        failure the slot keeps its previous plug-in and state, and error says why. */
    bool loadPluginIntoSlot (int pluginSlot, const juce::File& bundle, juce::String& error);

    /** Parks every plug-in slot other than keepSlot in the order A, B, C: state saved, instance
        released (beforePluginInstanceReleased is called first for each slot with a live instance).
        A keepSlot outside 0..2 parks all three. */
    void parkOtherPluginInstances (int keepSlot);

    /** Forgets a slot's render: its WET source and render reference are deleted, rendered is false,
        latency and tail are 0; the rendered description stays. */
    void clearSlotRender (int pluginSlot);

    /** Sets a slot's output gain (clamped to -24..+24 dB, non-finite gives 0). A change of less
        than 0.001 dB does nothing and returns false; otherwise the slot's render is cleared (its
        WET no longer matches the gain) and the result is true. */
    bool setOutputGain (int pluginSlot, double gainDb);

    /** Back to an empty workspace: no sources, plug-ins unloaded, render records, gains and
        render references cleared, Controlled routing from DRY A into every slot, the playhead at
        0, the Layer Fit selection at Auto, Auto, Off, Auto bounce and the first figure, and the
        display positions DRY A, WET A, WET B. The view, theme, band and camera choices, the
        2.5D and Flip Time flags and the crystal angles are kept. */
    void reset();

    //==============================================================================
    // Sources.

    /** The asset of a slot; null when the slot is empty or the index is outside 0..5. */
    const Asset* getSource (int slot) const;

    /** The asset shown at display position 0..2; a display slot outside 0..5 reads DRY A. */
    const Asset* getDisplayAsset (int position) const;

    /** The six assets by slot (each may be null). */
    std::array<const Asset*, numSourceSlots> getSourceAssets() const;

    bool anySourceLoaded() const;
    bool anyDryLoaded() const;
    bool anyWetLoaded() const;
    bool anyPluginLoaded() const;

    /** A DRY slot routed to the plug-in slot holds an asset. */
    bool isRoutedSourceLoaded (int pluginSlot) const;

    /** The asset of the plug-in slot's first routed DRY (null when that slot is empty, even when a
        later routed slot is loaded); DRY A's when nothing is routed. */
    const Asset* getFirstRoutedInputAsset (int pluginSlot) const;

    //==============================================================================
    // Routing changes and render records (callable without a window: projects restore them).

    /** Sets the routing mode (controlled keeps one DRY per row), then forgets every slot's render
        (WETs and references deleted, rendered flags cleared; latency and tail stay) and refreshes
        the WET comparisons. */
    void setRoutingMode (bool mix);

    /** A route toggled in the bus dialog (RenderRouting::applyRoute); when the row changed, the
        slot's render is forgotten and the WET comparisons refreshed. Returns that. */
    bool applyRouteChange (int pluginSlot, int dryColumn, bool routed);

    //==============================================================================
    // View predicates.

    AnalysisView getView() const noexcept { return (AnalysisView) viewId; }
    bool isLightTheme() const noexcept { return themeId == 2; }
    WorkspaceTheme getTheme() const noexcept { return isLightTheme() ? WorkspaceTheme::light : WorkspaceTheme::dark; }
    bool isSpatialImageView() const noexcept { return getView() == AnalysisView::spatialImage; }
    bool isLayerFitView() const noexcept { return getView() == AnalysisView::layerFitFusion; }
    bool isLayerFitSpatialImage() const;
    bool isCriticalBandCrystal() const;
    bool isDodecahedronCrystal() const;
    bool isLayerFitTimeFigure() const;
    bool isTerrainView() const noexcept;
    bool isTimeFigureView() const noexcept;
    bool hasSpatialFigureContent() const;
    bool isPlayableView() const { return isSpatialImageView() || isLayerFitTimeFigure(); }

    /** The analysis area draws a figure of the renderer (2.5D, spatial and Layer Fit views) rather
        than the header and a chart: only while some source is loaded. */
    bool drawsFigureInAnalysisArea() const { return hasSpatialFigureContent(); }

    //==============================================================================
    // Layer Fit stems and bounce.

    /** "critical_band_terrain", "terrain", "spatial_image", "critical_band_crystal" or
        "dodecahedron_crystal" for figure ids 1 to 5; any other id gives "critical_band_terrain". */
    static juce::String layerFitFigureKey (int figureId);
    juce::String getLayerFitFigureKey() const { return layerFitFigureKey (figureId); }

    /** The loaded slots in slot order. */
    std::vector<SourceSlot> getLoadedSlots() const;

    /** The slot stem selector n (0..2) resolves to, or -1: Off gives none, a slot id its slot (DRY A
        for an unknown id above 100) whether or not it is loaded, Auto the n-th loaded slot. */
    int resolveStemSlot (int n) const;
    const Asset* getStemAsset (int n) const;
    std::array<const Asset*, 3> getStemAssets() const;
    juce::String getStemLabel (int n, const juce::String& fallback) const;
    std::array<juce::String, 3> getStemLabels() const;

    /** The bounce is the stems' sum unless the bounce selector names a slot ("Off" too means the sum). */
    bool isAutoBounce() const noexcept { return bounceId < sourceChoiceFirstSlotId; }
    int getBounceSlot() const noexcept;
    const Asset* getBounceAsset() const;
    juce::String getBounceLabel() const;
    juce::String getAutoBounceNote() const;

    LayerFitSettings getLayerFitSettings() const;

    /** The length the playhead runs over: in the Layer Fit view the longest valid spatial-heatmap
        duration of the stems and the explicit bounce, in every other view the longest display
        asset; never less than 1 s. */
    double getTimelineLengthSeconds() const;

    //==============================================================================
    // Names, figures and buttons.

    /** The view, Layer Fit figure and 2.5D toggle as selected. */
    AnalysisViewChoice getViewChoice() const noexcept { return { viewId, figureId, terrainProjectionEnabled }; }

    /** The view token: the figure title, part of export names and the project's "view". */
    juce::String getViewToken() const;

    /** The figure kind the renderer draws for the current view. */
    FigureKind getFigureKind() const;

    /** "AUDIODOCTOR_" + name + "_" + token + "_" + suffix: the name is taken from the first display
        position's asset, else DRY A's ("NoDry" with neither), as its file name without folder and
        extension, else its display name; name and token are made file-name safe, the suffix is not.
        A source opened from a project is named by the path the project recorded for it, so that a
        reopened session names its exports as it did before it was saved. */
    juce::String getExportBaseName (const juce::String& suffix) const;

    /** The plug-in slot's figure info (slot outside 0..2 reads slot A): refreshes the slot's
        changed-parameter list, then reports name, format, last render's latency and tail, one row
        per changed parameter and the "OUTPUT GAIN" row. */
    PluginFigureInfo getPluginFigureInfo (int pluginSlot);

    /** The snapshot of the current view; it borrows the assets of this state. */
    FigureSnapshot buildFigureSnapshot();

    WorkspaceButtonStates computeButtonStates() const;

    /** The asset the WET of a plug-in slot is compared with (wetComparisonReference): its render reference, else
        the first DRY routed to the slot (DRY A when none is routed); null when that is empty too. */
    const Asset* getWetComparisonReference (int pluginSlot) const;

    /** True when the slot's WET holds its comparison with its reference as both are now (or there is no WET or no
        reference): refreshWetComparisons has nothing to do for it. */
    bool isWetComparisonCurrent (int pluginSlot) const;

    /** Compares each loaded WET whose reference (getWetComparisonReference) changed since it was last compared
        with it, or that changed itself: spectrum scale, group delay and decay (compareWetWithReference). A WET with
        no reference keeps its readings; one compared with its reference as it is now is left alone, so that a
        change of routing or of another slot costs nothing for it. */
    void refreshWetComparisons();

    //==============================================================================
    // Texts of the analysis header and the plug-ins line.

    /** The bilingual title of the header of a view id. */
    static juce::String analysisTitle (int viewId);

    /** "DRY A: Kick    WET A: Kick (Verb)" ... or "Dry: none", then "    Plugin A: Verb (VST3)" per
        loaded plug-in slot. */
    juce::String analysisSourceLine() const;

    /** "Plugins: " + "A Verb (VST3)" per loaded slot (four spaces apart), or "Plugins: none". */
    juce::String pluginsLine() const;
};

} // namespace veldranix::audio_doctor
