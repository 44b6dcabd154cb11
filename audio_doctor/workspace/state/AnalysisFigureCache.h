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
#include <vector>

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
    juce::Image find (juce::uint64 key);

    /** The figure kept of a view state apart from its time position and size (see figureFamilyKey): the last one
        drawn of the same figure at another playhead time or size, with that time. */
    struct Earlier
    {
        juce::Image image;
        float timeSeconds = -1.0f;
    };
    Earlier findEarlier (juce::uint64 familyKey);

    /** Says, before a figure is drawn, which figure family and playhead time its key stands for (see store). */
    void describe (juce::uint64 key, juce::uint64 familyKey, float timeSeconds);

    /** How to draw the figure of the snapshot at that size in the style of the theme, on any thread, through a
        progress span (which also says when to stop: a stopped drawing's image is unfinished). The snapshot's Layer
        Fit cache is set to this cache's own, which the drawing shares; the drawing also keeps keepAlive, the owner
        of the sources, while it runs. */
    std::function<juce::Image (ProgressSpan)> drawingOf (FigureSnapshot snapshot, juce::uint64 sourcesFingerprint,
                                                         int width, int height, WorkspaceTheme theme,
                                                         std::shared_ptr<const void> keepAlive);

    /** Called, when set, on the thread that runs a drawing handed out by drawingOf: as it starts (ended false), and
        as it ends (ended true; finished false when it stopped at a stop request before its end). For a test or a
        benchmark that asks where the figures are drawn. */
    using DrawingWatch = void (*) (bool ended, bool finished);
    static void setDrawingWatch (DrawingWatch watch) noexcept;

    /** Keeps a figure drawn for the key and counts it as drawn. It takes the place of the one kept of the same
        figure at another playhead time (as described); the figures used longest ago go while the kept ones hold
        more than maxBytes (the newest is always kept). */
    void store (juce::uint64 key, const juce::Image& image);

    /** The memory the kept figures may hold: a dozen or more figures at twice the analysis area's size. */
    static constexpr size_t maxBytes = (size_t) 192 * 1024 * 1024;

    /** How many figures are kept, and the memory they hold. */
    size_t getNumKept() const noexcept { return entries.size(); }
    size_t getKeptBytes() const noexcept;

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

    /** The key of the same view state at any playhead time and any size: the figures a playhead runs through (or
        a resize goes through) share it. */
    static juce::uint64 figureFamilyKey (const FigureSnapshot& snapshot, juce::uint64 sourcesFingerprint, int width,
                                         int height, WorkspaceTheme theme);

private:
    struct Entry
    {
        juce::uint64 key = 0, familyKey = 0;
        float timeSeconds = -1.0f;
        juce::Image image;
        juce::uint64 lastUse = 0;
    };

    struct Description
    {
        juce::uint64 key = 0, familyKey = 0;
        float timeSeconds = -1.0f;
    };

    static juce::uint64 keyOf (const FigureSnapshot&, juce::uint64 sourcesFingerprint, int width, int height,
                               WorkspaceTheme theme, bool withTime);

    std::vector<Entry> entries;
    std::vector<Description> descriptions; // the last few drawings asked for
    juce::uint64 useCounter = 0;

    // shared with the drawings that use it, which may outlive its place here
    std::shared_ptr<LayerFitCache> layerFits;
    juce::uint64 layerFitSourcesFingerprint = 0;
    int layerFitAnalyses = 0;
    int renders = 0;
};

} // namespace veldranix::audio_doctor
