#pragma once

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/LayerFitCache.h"
#include "audio_doctor/engine/LayerFitSettings.h"
#include "audio_doctor/engine/SourceSlot.h"
#include "audio_doctor/figures/BandHighlightSettings.h"
#include "audio_doctor/figures/FigureKind.h"
#include "audio_doctor/figures/PluginFigureInfo.h"
#include "audio_doctor/figures/TerrainCamera.h"
#include "audio_doctor/figures/TimeWindow.h"

#include <juce_core/juce_core.h>

#include <array>

namespace veldranix::audio_doctor
{

/** A plain description of one figure: which sources, plug-in slots, kind, title and view
    parameters. It only points to assets; their owners keep them alive for the render call. */
struct FigureSnapshot
{
    std::array<const Asset*, 3> displayAssets { nullptr, nullptr, nullptr };
    std::array<PluginFigureInfo, 3> pluginInfo; // slots A, B, C
    int kind = spectrumOverlay;
    juce::String title { "spectrum" };
    std::array<juce::String, 3> displayLabels { juce::String ("Dry"), juce::String ("Wet A"), juce::String ("Wet B") };

    /** The source slot (a SourceSlot) each display position shows, -1 when it shows none: a plug-in's legend row
        takes the colour of the position that shows its WET. */
    std::array<int, 3> displaySlots { dryA, wetA, wetB };
    juce::String processingNote;
    int terrainCamera = diagonal;
    bool terrainTimeReversed = false;
    float yaw = -0.68f;
    float pitch = 0.54f;
    int timeWindow = full;
    float timePositionSeconds = -1.0f;
    float windowStartSeconds = -1.0f;
    float windowEndSeconds = -1.0f;
    bool sharedScale = true;

    /** Drawn for print (a thesis figure) whatever its palette: laid out so that its text prints at a
        readable size when the image is printed 16 cm wide. The academic style is always drawn so. */
    bool forPrint = false;
    BandHighlightSettings bandHighlight;
    LayerFitSettings layerFit;
    std::array<const Asset*, 3> stemAssets { nullptr, nullptr, nullptr };
    std::array<juce::String, 3> stemLabels { juce::String ("Stem 1"), juce::String ("Stem 2"),
                                             juce::String ("Stem 3") };
    const Asset* bounceAsset = nullptr;
    juce::String bounceLabel { "Auto Bounce Selected Stems" };
    bool autoBounce = true;
    juce::String layerFitFigure { "critical_band_terrain" };

    /** The Layer Fit analyses shared by the figures and data files of one job; null: the
        figure analyses on its own. */
    LayerFitCache* layerFitCache = nullptr;
};

} // namespace veldranix::audio_doctor
