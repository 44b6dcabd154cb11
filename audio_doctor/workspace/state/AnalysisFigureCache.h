#pragma once

#include "audio_doctor/engine/LayerFitCache.h"
#include "audio_doctor/engine/SourceSlot.h"
#include "audio_doctor/engine/TaskProgress.h"
#include "audio_doctor/figures/FigureSnapshot.h"
#include "audio_doctor/workspace/state/WorkspaceTheme.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <functional>
#include <memory>

namespace veldranix::audio_doctor
{

/** The drawn figures of the workspace's figure views, one per view state, and the Layer Fit analyses they
    rest on. A repaint that shows the same thing as the last one (a mouse drag that changed nothing, a
    playback tick within the same frame, the window uncovered) reuses the image instead of drawing the figure
    again; a drag or tick that changes the view draws once and reuses the Layer Fit analysis.

    The view state is everything the figure reads: every field of the snapshot, the image size and theme, and
    a fingerprint of each source asset (its audio, statistics, curves and images), so an asset that is
    replaced or changed in place is never drawn from an old image. The figures may be drawn elsewhere (on a worker,
    see drawingOf) and kept here when done. Message thread only, apart from the drawings it hands out. */
class AnalysisFigureCache
{
public:
    AnalysisFigureCache();

    /** The figure of the snapshot at that size in the style of the theme (light, or UI dark): drawn here when the
        view state differs from every image kept, else the kept image. The snapshot's Layer Fit cache is set to
        this cache's own. */
    juce::Image get (FigureSnapshot& snapshot, const std::array<const Asset*, numSourceSlots>& sources, int width,
                     int height, WorkspaceTheme theme);

    /** The kept figure of a view state key (see viewStateKey), or an invalid image. */
    juce::Image find (juce::uint64 key) const;

    /** How to draw the figure of the snapshot at that size in the style of the theme, on any thread, through a
        progress span (which also says when to stop: a stopped drawing's image is unfinished). The snapshot's Layer
        Fit cache is set to this cache's own, which the drawing shares; the drawing also keeps keepAlive, the owner
        of the sources, while it runs. */
    std::function<juce::Image (ProgressSpan)> drawingOf (FigureSnapshot snapshot, juce::uint64 sourcesFingerprint,
                                                         int width, int height, WorkspaceTheme theme,
                                                         std::shared_ptr<const void> keepAlive);

    /** Keeps a figure drawn for the key (in place of the oldest kept one) and counts it as drawn. */
    void store (juce::uint64 key, const juce::Image& image);

    /** How many figures were drawn (not taken from the cache) since construction. */
    int getNumRenders() const noexcept { return renders; }

    /** How many Layer Fit analyses were run. */
    int getNumLayerFitAnalyses() const { return layerFitAnalyses + layerFits->getNumAnalyses(); }

    /** Forgets every image and analysis. */
    void clear();

    /** A fingerprint of one asset: changes whenever its audio, statistics, metrics, curves or images change. */
    static juce::uint64 assetFingerprint (const Asset* asset);

    /** The fingerprint of the six sources (see assetFingerprint). */
    static juce::uint64 sourcesFingerprint (const std::array<const Asset*, numSourceSlots>& sources);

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

    // shared with the drawings that use it, which may outlive its place here
    std::shared_ptr<LayerFitCache> layerFits;
    juce::uint64 layerFitSourcesFingerprint = 0;
    int layerFitAnalyses = 0;
    int renders = 0;
};

} // namespace veldranix::audio_doctor
