#pragma once

#include "audio_doctor/engine/LayerFitCache.h"
#include "audio_doctor/engine/SourceSlot.h"
#include "audio_doctor/figures/FigureSnapshot.h"
#include "audio_doctor/workspace/state/WorkspaceTheme.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <memory>

namespace veldranix::audio_doctor
{

/** The drawn figures of the workspace's figure views, one per view state, and the Layer Fit analyses they
    rest on. A repaint that shows the same thing as the last one (a mouse drag that changed nothing, a
    playback tick within the same frame, the window uncovered) reuses the image instead of drawing the figure
    again; a drag or tick that changes the view draws once and reuses the Layer Fit analysis.

    The view state is everything the figure reads: every field of the snapshot, the image size and theme, and
    a fingerprint of each source asset (its audio, statistics, curves and images), so an asset that is
    replaced or changed in place is never drawn from an old image. Message thread only. */
class AnalysisFigureCache
{
public:
    AnalysisFigureCache();

    /** The figure of the snapshot at that size in the style of the theme (light, or UI dark): drawn here when the
        view state differs from every image kept, else the kept image. The snapshot's Layer Fit cache is set to
        this cache's own. */
    juce::Image get (FigureSnapshot& snapshot, const std::array<const Asset*, numSourceSlots>& sources, int width,
                     int height, WorkspaceTheme theme);

    /** How many figures were drawn (not taken from the cache) since construction. */
    int getNumRenders() const noexcept { return renders; }

    /** How many Layer Fit analyses were run. */
    int getNumLayerFitAnalyses() const { return layerFitAnalyses + layerFits->getNumAnalyses(); }

    /** Forgets every image and analysis. */
    void clear();

    /** A fingerprint of one asset: changes whenever its audio, statistics, metrics, curves or images change. */
    static juce::uint64 assetFingerprint (const Asset* asset);

    /** The view state key of a snapshot drawn at that size and theme over sources with that fingerprint. */
    static juce::uint64 viewStateKey (const FigureSnapshot& snapshot, juce::uint64 sourcesFingerprint, int width,
                                      int height, WorkspaceTheme theme);

private:
    struct Entry
    {
        juce::uint64 key = 0;
        juce::Image image;
    };

    static constexpr size_t capacity = 2; // two figure images at twice the area's size are ~30 MB
    std::array<Entry, capacity> entries;
    size_t nextEntry = 0;

    std::unique_ptr<LayerFitCache> layerFits;
    juce::uint64 layerFitSourcesFingerprint = 0;
    int layerFitAnalyses = 0;
    int renders = 0;
};

} // namespace veldranix::audio_doctor
