// The gestures of the analysis views without a window: wheel zoom under the pointer on the plot that is
// drawn, Shift pans, double-click resets, zoom keys, camera drags and crystal rotation.

#include "WorkspaceTestAssets.h"
#include "audio_doctor/workspace/state/AnalysisAreaLayout.h"
#include "audio_doctor/workspace/AnalysisCharts.h"
#include "audio_doctor/workspace/state/AnalysisViewInteraction.h"
#include "audio_doctor/workspace/state/AudioDoctorWorkspaceState.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;

namespace
{
// Both the tests and the interaction work on the same state and zoom, so a test can set a zoom
// directly and then read what a gesture made of it. The two are declared before the interaction
// because members are built in declaration order and it is constructed from them.
struct Fixture
{
    AudioDoctorWorkspaceState state;
    AnalysisViewZoom zoom;
    AnalysisViewInteraction interaction { state, zoom };

    explicit Fixture (AnalysisView view)
    {
        state.sources[dryA] = test::makePlainAsset ("ramp");
        state.viewId = (int) view;
    }
};

const juce::Rectangle<float> analysisArea (28.0f, 150.0f, 1024.0f, 642.0f);
} // namespace

TEST (AnalysisViewInteraction, WheelZoomKeepsTheFrequencyUnderThePointerOfTheDrawnPlot)
{
    for (auto view : { AnalysisView::spectrum, AnalysisView::groupDelay })
    {
        Fixture f (view);
        f.zoom.setFrequencyView (100.0f, 10000.0f);
        const auto plot = AnalysisAreaLayout::compute (analysisArea, view).plot;

        AnalysisChartInputs inputs;
        inputs.zoom = f.zoom;
        // Where 1 kHz is drawn in the 100 Hz to 10 kHz view before any zoom. The pointer stays at
        // this x for all three wheel steps.
        const auto x = AnalysisCharts (inputs).frequencyToScreenX (1000.0f, plot);
        const juce::Point<float> pointer (x, plot.getCentreY());

        for (int i = 0; i < 3; ++i)
        {
            // The inputs hold a copy of the zoom, so it is copied again before the anchor is
            // computed and once more after the step. A stale copy would measure against the
            // previous view.
            inputs.zoom = f.zoom;
            const AnalysisCharts charts (inputs);
            ASSERT_TRUE (f.interaction.wheel (0.0f, 0.5f, false, charts.zoomAnchor (view, plot, pointer), 1.0f));
            inputs.zoom = f.zoom;
            EXPECT_NEAR (AnalysisCharts (inputs).frequencyToScreenX (1000.0f, plot), x, 0.05f) << i;
        }
        // The ratio starts at 10000 / 100 = 100 and must fall below 60. Without this check, a
        // wheel that zoomed nothing would also keep 1 kHz in place.
        EXPECT_LT (f.zoom.maxFrequencyHz / f.zoom.minFrequencyHz, 100.0f * 0.6f);
    }
}

TEST (AnalysisViewInteraction, WheelInTheTimeChartsZoomsTheTimeWindow)
{
    Fixture f (AnalysisView::envelope);
    // the horizontal wheel counts when there is no vertical step; a step away zooms out
    EXPECT_FALSE (f.interaction.wheel (0.0f, 0.0f, false, 0.5f, 4.0f));
    EXPECT_TRUE (f.interaction.wheel (-0.3f, 0.0f, false, 0.5f, 4.0f));
    // Around the middle anchor, 0.5, the 4 s window shrinks to 0.82 of its length: 3.28 s, with
    // 0.36 s cut from each end.
    EXPECT_NEAR (f.zoom.getTimeZoomRange (4.0f).getStart(), 0.36f, 1.0e-5f);
    EXPECT_NEAR (f.zoom.getTimeZoomRange (4.0f).getEnd(), 3.64f, 1.0e-5f);
    // The signs of the two wheels are opposed: -0.3 zoomed in horizontally but zooms out
    // vertically. The window must come back to exactly 0 to 4 s.
    EXPECT_TRUE (f.interaction.wheel (0.0f, -0.3f, false, 0.5f, 4.0f));
    EXPECT_EQ (f.zoom.getTimeZoomRange (4.0f), juce::Range<float> (0.0f, 4.0f));
    EXPECT_TRUE (f.zoom.showsFullFrequencyRange());
}

TEST (AnalysisViewInteraction, ShiftWheelPansOnlyAZoomedView)
{
    Fixture f (AnalysisView::spectrum);
    // At the full range there is nothing to pan, so the gesture reports false and leaves the range
    // alone.
    EXPECT_FALSE (f.interaction.wheel (0.0f, 1.0f, true, 0.5f, 1.0f));
    EXPECT_TRUE (f.zoom.showsFullFrequencyRange());

    f.zoom.setFrequencyView (1000.0f, 4000.0f);
    EXPECT_TRUE (f.interaction.wheel (0.0f, 1.0f, true, 0.5f, 1.0f)); // towards lower frequencies
    // One step moves the view by 18 % of its width in decades. 1 to 4 kHz spans log10(4) = 0.602,
    // so the lower edge moves down by 0.108 decades, from 1000 Hz to about 779 Hz.
    EXPECT_NEAR (std::log10 (f.zoom.minFrequencyHz), 3.0f - 0.18f * std::log10 (4.0f), 1.0e-4f);
}

TEST (AnalysisViewInteraction, KeysAndDoubleClick)
{
    Fixture f (AnalysisView::spectrum);
    f.zoom.setFrequencyView (500.0f, 2000.0f);
    EXPECT_TRUE (f.interaction.zoomKey ('T'));
    // The key divides the logarithmic span by 1.32, so the ratio of the edges goes from 4 to
    // 4^(1/1.32), about 2.86. The opposite key then has to restore both edges, which holds only if
    // the two zoom about the same centre.
    EXPECT_NEAR (f.zoom.maxFrequencyHz / f.zoom.minFrequencyHz, std::pow (4.0f, 1.0f / 1.32f), 1.0e-3f);
    EXPECT_TRUE (f.interaction.zoomKey ('r'));
    EXPECT_NEAR (f.zoom.minFrequencyHz, 500.0f, 0.1f);
    EXPECT_NEAR (f.zoom.maxFrequencyHz, 2000.0f, 0.3f);
    EXPECT_FALSE (f.interaction.zoomKey ('x'));

    // In the Spectrum view a double-click returns to the whole range and length.
    f.zoom.zoomTimeAt (0.5f, 0.5f, 4.0f);
    // The time window was zoomed as well, so this shows that both axes are reset, not just the
    // frequency axis that the spectrum uses.
    f.interaction.doubleClick();
    EXPECT_TRUE (f.zoom.showsFullFrequencyRange());
    EXPECT_EQ (f.zoom.getTimeZoomRange (4.0f), juce::Range<float> (0.0f, 4.0f));

    // In a 2.5D view it brings the camera's rotation back.
    Fixture spatial (AnalysisView::spatialImage);
    spatial.state.terrainCamera = sideHigh;
    spatial.state.dodecahedronCrystalYawRadians = 2.0f;
    spatial.interaction.doubleClick();
    EXPECT_FLOAT_EQ (spatial.state.dodecahedronCrystalYawRadians, juce::MathConstants<float>::halfPi);
    // The test never sets the pitch, so this value shows that the double-click writes both angles.
    EXPECT_FLOAT_EQ (spatial.state.dodecahedronCrystalPitchRadians, 0.72f);
}

TEST (AnalysisViewInteraction, CameraDragsPickPresets)
{
    struct Case
    {
        TerrainCamera start;
        juce::Point<float> drag;
        TerrainCamera expected;
        bool changed;
    };
    // Offsets are in pixels with y growing downwards. A mostly horizontal drag picks a side camera
    // (right low, left high), a mostly vertical one a front camera (down low, up high), and equal
    // parts pick the diagonal. The first row is sqrt(15² + 10²) = 18 px long and so too short to
    // count.
    const Case cases[] = {
        { frontLow, { 15.0f, 10.0f }, frontLow, false }, // shorter than 22 px
        { frontLow, { 120.0f, 8.0f }, sideLow, true },
        { diagonal, { -120.0f, 8.0f }, sideHigh, true },
        { diagonal, { 5.0f, 60.0f }, frontLow, true },
        { diagonal, { 5.0f, -60.0f }, frontHigh, true },
        { frontHigh, { 40.0f, 40.0f }, diagonal, true },
        { diagonal, { 40.0f, 40.0f }, diagonal, false }, // the same preset changes nothing
    };
    for (const auto& c : cases)
    {
        Fixture f (AnalysisView::spatialImage);
        f.state.terrainCamera = c.start;
        const juce::Point<float> from (300.0f, 400.0f);
        f.interaction.press (from);
        EXPECT_TRUE (f.interaction.isCameraDragActive());
        const auto result = f.interaction.drag (from + c.drag);
        EXPECT_EQ (f.state.terrainCamera, c.expected);
        EXPECT_EQ (result == AnalysisViewInteraction::DragResult::cameraChanged, c.changed);
        if (c.changed)
        {
            // A new preset also sets the crystal's yaw and pitch, so the camera and the rotation
            // stay in step.
            EXPECT_EQ (
                juce::Point<float> (f.state.dodecahedronCrystalYawRadians, f.state.dodecahedronCrystalPitchRadians),
                AnalysisViewInteraction::cameraRotation (c.expected));
        }
        f.interaction.release();
        EXPECT_FALSE (f.interaction.isCameraDragActive());
    }

    // The spectrum view has no camera.
    Fixture spectrum (AnalysisView::spectrum);
    spectrum.interaction.press ({ 10.0f, 10.0f });
    EXPECT_FALSE (spectrum.interaction.isCameraDragActive());
    // A move of 190 px, far beyond the 22 px limit, still does nothing because the press started
    // no drag.
    EXPECT_EQ (spectrum.interaction.drag ({ 200.0f, 10.0f }), AnalysisViewInteraction::DragResult::none);
}

TEST (AnalysisViewInteraction, CrystalDragTurnsAndWrapsTheAngles)
{
    Fixture f (AnalysisView::layerFitFusion);
    f.state.figureId = (int) LayerFitFigure::dodecahedronCrystal;
    ASSERT_TRUE (f.state.isDodecahedronCrystal());

    f.interaction.press ({ 100.0f, 100.0f });
    EXPECT_EQ (f.interaction.drag ({ 150.0f, 80.0f }), AnalysisViewInteraction::DragResult::rotated);
    // 50 px to the right at 0.008 rad per pixel turn the yaw from -0.68 to -0.28.
    EXPECT_NEAR (f.state.dodecahedronCrystalYawRadians, -0.68f + 50.0f * 0.008f, 1.0e-5f);
    // Dragging up raises the pitch: y falls by 20 px, so 0.54 becomes 0.66.
    EXPECT_NEAR (f.state.dodecahedronCrystalPitchRadians, 0.54f + 20.0f * 0.006f, 1.0e-5f);

    // A long drag wraps into [-pi, pi].
    f.interaction.drag ({ 100.0f + 900.0f, 100.0f });
    // The offset counts from the press, not from the previous drag call: 900 px give 7.2 rad on
    // top of the initial -0.68, not of -0.28. The sum 6.52 less one turn is about 0.237.
    EXPECT_NEAR (f.state.dodecahedronCrystalYawRadians, -0.68f + 7.2f - juce::MathConstants<float>::twoPi, 1.0e-4f);

    EXPECT_FLOAT_EQ (AnalysisViewInteraction::wrapAngle (4.0f), 4.0f - juce::MathConstants<float>::twoPi);
    // One added turn would leave -3.72, still below -pi, so the wrap has to add two and ends at
    // about 2.57.
    EXPECT_FLOAT_EQ (AnalysisViewInteraction::wrapAngle (-10.0f), -10.0f + 2.0f * juce::MathConstants<float>::twoPi);
}
