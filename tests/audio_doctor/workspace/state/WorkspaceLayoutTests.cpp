// Where the workspace puts its controls: the worked bounds at the default size, the time strip of
// each view, and small windows.

#include "audio_doctor/workspace/state/AudioDoctorLayout.h"
#include "audio_doctor/workspace/state/AudioDoctorWorkspaceState.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;
using R = juce::Rectangle<int>;

TEST (WorkspaceLayout, DefaultSize)
{
    AudioDoctorWorkspaceState state;
    const auto l = AudioDoctorLayout::compute (1080, 820, state);

    EXPECT_EQ (l.loadDryButton, R (16, 16, 78, 36));
    EXPECT_EQ (l.generateButton, R (98, 16, 84, 36));
    EXPECT_EQ (l.insertSlots[0], R (194, 16, 160, 36));
    EXPECT_EQ (l.insertSlots[1], R (364, 16, 160, 36));
    EXPECT_EQ (l.insertSlots[2], R (534, 16, 160, 36));

    EXPECT_EQ (l.editButton, R (16, 56, 64, 30));
    EXPECT_EQ (l.busButton, R (84, 56, 60, 30));
    EXPECT_EQ (l.exportButton, R (148, 56, 78, 30));
    EXPECT_EQ (l.resetButton, R (230, 56, 70, 30));
    EXPECT_EQ (l.viewBox, R (312, 56, 146, 30));
    EXPECT_EQ (l.themeBox, R (462, 56, 108, 30));
    EXPECT_EQ (l.bandBox, R (574, 56, 124, 30));
    EXPECT_EQ (l.angleLabel, R (709, 55, 60, 32));
    EXPECT_EQ (l.angleBox, R (772, 56, 164, 30));

    EXPECT_EQ (l.statusLabel, R (26, 98, 586, 28));
    EXPECT_EQ (l.pluginsLabel, R (624, 98, 442, 28));

    EXPECT_EQ (l.topPanel, R (14, 15, 1052, 74));
    EXPECT_EQ (l.statusPanel, R (14, 99, 1052, 26));
    EXPECT_EQ (l.analysisPanel, R (14, 136, 1052, 670));
    EXPECT_EQ (l.analysisArea, R (28, 150, 1024, 642));
    EXPECT_EQ (l.dragHandle, R (0, 0, 1080, 12));

    // The Spectrum view has no time strip.
    EXPECT_TRUE (l.timeSlider.isEmpty());
    EXPECT_TRUE (l.projectionButton.isEmpty());
    EXPECT_TRUE (l.stemBoxes[0].isEmpty());
}

TEST (WorkspaceLayout, TimeStripOfEachView)
{
    AudioDoctorWorkspaceState state;

    // Spectrogram: the 2.5D toggle at the left of a row centred between x 58 and width - 58.
    state.viewId = (int) AnalysisView::spectrogram;
    auto l = AudioDoctorLayout::compute (1080, 820, state);
    // Strip 46 at the bottom of the panel (760..806), row 36: top 760 + 2 + 5, height 32, width 860.
    EXPECT_EQ (l.projectionButton, R (112, 769, 72, 28));
    EXPECT_TRUE (l.flipTimeButton.isEmpty());
    EXPECT_EQ (l.analysisArea, R (28, 150, 1024, 594));

    state.terrainProjectionEnabled = true;
    l = AudioDoctorLayout::compute (1080, 820, state);
    EXPECT_EQ (l.flipTimeButton, R (868, 769, 100, 28));

    // Spatial Image: a group of a third of the 964-wide row (321) at its left.
    state.terrainProjectionEnabled = false;
    state.viewId = (int) AnalysisView::spatialImage;
    l = AudioDoctorLayout::compute (1080, 820, state);
    EXPECT_EQ (l.pyramidButton, R (343, 765, 34, 34));
    EXPECT_EQ (l.timeLabel, R (60, 769, 84, 24));
    EXPECT_EQ (l.timeSlider, R (150, 769, 175, 24));

    // Layer Fit: two lines, stems, bounce and figure on the first, Flip Time and the playhead on the second.
    state.viewId = (int) AnalysisView::layerFitFusion;
    state.figureId = (int) LayerFitFigure::dodecahedronCrystal;
    l = AudioDoctorLayout::compute (1400, 900, state);
    // Panel 136..886, strip 90 (796..886), row 82: top 796 + 2 + 4 = 802; row width 1284 from x 58.
    EXPECT_EQ (l.analysisArea, R (28, 150, 1344, 632));
    EXPECT_EQ (l.stemLabels[0], R (59, 803, 62, 32));
    EXPECT_EQ (l.stemBoxes[0], R (123, 803, 110, 32));
    EXPECT_EQ (l.stemBoxes[1], R (313, 803, 110, 32));
    EXPECT_EQ (l.bounceBox, R (701, 803, 126, 32));
    EXPECT_EQ (l.figureLabel, R (843, 803, 70, 32));
    EXPECT_EQ (l.figureBox, R (915, 803, 338, 32)); // clamp (428 - 78, 230, 340), inset 1
    EXPECT_EQ (l.flipTimeButton, R (59, 845, 126, 32));
    EXPECT_EQ (l.pyramidButton, R (1342 - 36, 844, 34, 34));
    EXPECT_EQ (l.timeLabel, R (201, 845, 102, 32));
    EXPECT_EQ (l.timeSlider, R (306, 846, 1342 - 38 - 14 - 306 - 2, 30));

    // A Layer Fit figure without a playhead has no time controls.
    state.figureId = (int) LayerFitFigure::criticalBandTerrain;
    l = AudioDoctorLayout::compute (1400, 900, state);
    EXPECT_TRUE (l.pyramidButton.isEmpty());
    EXPECT_TRUE (l.timeSlider.isEmpty());
    EXPECT_FALSE (l.flipTimeButton.isEmpty());
}

TEST (WorkspaceLayout, SmallWindowsNeverGiveNegativeSizes)
{
    const std::vector<std::pair<int, int>> sizes { { 980, 620 }, { 980, 650 }, { 600, 400 },
                                                   { 200, 120 }, { 30, 30 },   { 0, 0 } };

    for (int view = 1; view <= 8; ++view)
        for (int figure : { 1, 5 })
            for (bool projection : { false, true })
                for (const auto& [w, h] : sizes)
                {
                    AudioDoctorWorkspaceState state;
                    state.viewId = view;
                    state.figureId = figure;
                    state.terrainProjectionEnabled = projection;
                    const auto l = AudioDoctorLayout::compute (w, h, state);

                    const R all[] = { l.loadDryButton,    l.generateButton, l.insertSlots[0], l.insertSlots[1],
                                      l.insertSlots[2],   l.editButton,     l.busButton,      l.exportButton,
                                      l.resetButton,      l.viewBox,        l.themeBox,       l.bandBox,
                                      l.angleLabel,       l.angleBox,       l.statusLabel,    l.pluginsLabel,
                                      l.projectionButton, l.flipTimeButton, l.timeLabel,      l.timeSlider,
                                      l.pyramidButton,    l.stemLabels[0],  l.stemBoxes[0],   l.stemLabels[2],
                                      l.stemBoxes[2],     l.bounceLabel,    l.bounceBox,      l.figureLabel,
                                      l.figureBox,        l.topPanel,       l.statusPanel,    l.analysisPanel,
                                      l.analysisArea,     l.dragHandle };
                    for (const auto& r : all)
                    {
                        EXPECT_GE (r.getWidth(), 0) << view << " " << w << "x" << h;
                        EXPECT_GE (r.getHeight(), 0) << view << " " << w << "x" << h;
                    }

                    // At the window's minimum every control of the top block and status row is usable.
                    if (w >= 980 && h >= 620)
                    {
                        for (const auto& r : { l.loadDryButton, l.generateButton, l.insertSlots[2], l.resetButton,
                                               l.angleBox, l.statusLabel, l.pluginsLabel, l.analysisArea })
                            EXPECT_FALSE (r.isEmpty()) << view << " " << w << "x" << h;
                    }
                }
}
