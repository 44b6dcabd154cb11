// The workspace's figure cache: a figure is drawn once per view state, and the theme is part of that state.

#include "audio_doctor/engine/SignalGenerator.h"
#include "audio_doctor/figures/FigureRenderer.h"
#include "audio_doctor/workspace/state/AnalysisFigureCache.h"
#include "audio_doctor/workspace/state/AudioDoctorWorkspaceState.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace veldranix::audio_doctor;

namespace
{
// Exact byte comparison with no tolerance, so a single differing pixel value fails it. Both images
// need the same pixel format, because the stride of a sets the byte count for both.
bool sameImages (const juce::Image& a, const juce::Image& b)
{
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return false;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    // Goes row by row because a bitmap line may end in padding bytes that are not pixels.
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) != 0)
            return false;
    return true;
}
} // namespace

TEST (AnalysisFigureCache, EachThemeIsDrawnOnceInItsOwnStyle)
{
    GeneratedSignalSpec spec;
    spec.type = "pink_noise";
    spec.seconds = 0.4;
    AudioDoctorWorkspaceState state;
    state.sources[(size_t) dryA] = std::make_unique<Asset> (generateSignal (spec));
    state.viewId = (int) AnalysisView::spatialImage;
    // Built only after the source and view are set, so that the snapshot reflects them.
    auto snapshot = state.buildFigureSnapshot();

    const auto fingerprint = AnalysisFigureCache::assetFingerprint (state.getSourceAssets()[0]);
    // Only the theme differs between these two keys, so it alone must change the result.
    EXPECT_NE (AnalysisFigureCache::viewStateKey (snapshot, fingerprint, 900, 520, WorkspaceTheme::dark),
               AnalysisFigureCache::viewStateKey (snapshot, fingerprint, 900, 520, WorkspaceTheme::light));

    // Each theme is drawn once, in its own style: the dark theme's figure UI dark, the light theme's light.
    AnalysisFigureCache cache;
    const auto dark = cache.get (snapshot, state.getSourceAssets(), 900, 520, WorkspaceTheme::dark);
    const auto light = cache.get (snapshot, state.getSourceAssets(), 900, 520, WorkspaceTheme::light);
    EXPECT_EQ (cache.getNumRenders(), 2);
    EXPECT_TRUE (sameImages (cache.get (snapshot, state.getSourceAssets(), 900, 520, WorkspaceTheme::dark), dark));
    EXPECT_TRUE (sameImages (cache.get (snapshot, state.getSourceAssets(), 900, 520, WorkspaceTheme::light), light));
    // Still 2 after four requests: the repeats were served from the cache, and storing the light
    // figure did not evict the dark one.
    EXPECT_EQ (cache.getNumRenders(), 2);

    juce::Image uiDark, plainLight;
    // Reference images drawn directly, bypassing the cache; the third and last arguments are both
    // true for dark and both false for light.
    renderFigureImage (uiDark, snapshot, true, 900, 520, false, true);
    renderFigureImage (plainLight, snapshot, false, 900, 520, false, false);
    EXPECT_TRUE (sameImages (dark, uiDark));
    EXPECT_TRUE (sameImages (light, plainLight));
    // Without this check, a renderer that ignored the style arguments would still pass the two
    // comparisons above.
    EXPECT_FALSE (sameImages (dark, light));
}
