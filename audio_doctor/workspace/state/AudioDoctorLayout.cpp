/*
 * Works out the workspace's rectangles by cutting strips off a shrinking area, so the order of the
 * cuts is the order on screen. compute lays the top block, the status row and the analysis panel
 * from top to bottom, then layoutTimeControls places one of three control sets in a strip at the
 * panel's bottom. The result depends on the view, the layer-fit figure and the terrain projection
 * as well as the size, so a change of one of these needs a new layout. Rectangles that are not
 * assigned stay empty.
 */
#include "audio_doctor/workspace/state/AudioDoctorLayout.h"

#include "audio_doctor/workspace/state/AudioDoctorWorkspaceState.h"

namespace veldranix::audio_doctor
{

namespace
{
    constexpr int margin = 14;
    // Holds the two rows of 40 and 34 that compute cuts from it, with 2 px to spare.
    constexpr int topBlockHeight = 76;
    constexpr int statusRowHeight = 28;

    /** A piece of width n from the left (never more than remains). */
    juce::Rectangle<int> left (juce::Rectangle<int>& area, int n) { return area.removeFromLeft (juce::jmax (0, n)); }
    juce::Rectangle<int> right (juce::Rectangle<int>& area, int n) { return area.removeFromRight (juce::jmax (0, n)); }

    /** A w x h rectangle at (x, y) inside the row: never negative and never past the row's right end. */
    juce::Rectangle<int> placed (int x, int y, int w, int h) { return { x, y, juce::jmax (0, w), juce::jmax (0, h) }; }

    void layoutLayerFitControls (AudioDoctorLayout& layout, juce::Rectangle<int> row,
                                 const AudioDoctorWorkspaceState& state)
    {
        // The two lines and their gap need 76 px; layoutTimeControls passes a row of 78 when the
        // panel is tall enough.
        auto line1 = row.removeFromTop (34);
        row.removeFromTop (8);
        auto line2 = row.removeFromTop (34);

        // The stem and bounce boxes hold short choices ("Auto", "Off", a slot). In a row too narrow for them and
        // the figure box at its smallest they and their gaps give way, so that the figure box, whose choices are
        // long ("Dodecahedron Crystal"), keeps room to show them.
        const bool compact = line1.getWidth() < 3 * (64 + 112) + 2 * 14 + (14 + 72 + 128) + (14 + 72) + 230;
        // The threshold adds up to 1086 px. Compact sizes bring the need down to 1008 px, so a row
        // just under the threshold leaves the figure box about 308 px instead of 230.
        const int gap = compact ? 10 : 14;

        for (size_t i = 0; i < 3; ++i)
        {
            if (i > 0)
                left (line1, gap);
            layout.stemLabels[i] = left (line1, 64).reduced (1);
            layout.stemBoxes[i] = left (line1, compact ? 98 : 112).reduced (1);
        }
        left (line1, gap);
        layout.bounceLabel = left (line1, 72).reduced (1);
        layout.bounceBox = left (line1, compact ? 108 : 128).reduced (1);
        left (line1, gap);
        layout.figureLabel = left (line1, 72).reduced (1);
        // Takes between 230 and 340 px, but never more than is left. With 320 px remaining it gets
        // 242, and with 450 it gets 340.
        layout.figureBox = left (line1, juce::jlimit (230, 340, line1.getWidth() - 78)).reduced (1);

        layout.flipTimeButton = left (line2, 128).reduced (1);
        left (line2, 14);
        if (state.isLayerFitTimeFigure())
        {
            // The button is cut from the right before the label and slider, because the slider
            // then takes everything that remains.
            layout.pyramidButton = right (line2, 38).withSizeKeepingCentre (34, 34);
            right (line2, 14);
            layout.timeLabel = left (line2, 104).reduced (1);
            layout.timeSlider = line2.reduced (2);
        }
    }

    void layoutSpatialImageControls (AudioDoctorLayout& layout, juce::Rectangle<int> row)
    {
        // The controls keep to the left third of the row. A 980 px row gives a group of 326 px, in
        // which the slider ends up 180 px wide.
        auto group = row.removeFromLeft (juce::jmin (row.getWidth() / 3, 340));
        layout.pyramidButton = right (group, 38).withSizeKeepingCentre (34, 34).translated (0, -1);
        right (group, 8);

        const auto labelSlot = left (group, 88);
        layout.timeLabel = placed (labelSlot.getX() + 2, row.getY() + 2, juce::jmin (84, labelSlot.getWidth() - 2), 24);

        const auto sliderX = labelSlot.getRight() + 4;
        // The width is measured from the group's right end after the button and its gap are gone.
        // In a narrow group it can go below zero, which placed turns into 0.
        layout.timeSlider = placed (sliderX, row.getY() + 2, group.getRight() - 8 - sliderX, 24);
    }

    void layoutTerrainToggles (AudioDoctorLayout& layout, juce::Rectangle<int> row, int rowHeight,
                               const AudioDoctorWorkspaceState& state)
    {
        // With a row height of 36 the row is 32 px tall and the buttons 28, centred with 2 px
        // above and below.
        const auto buttonHeight = juce::jmin (row.getHeight(), rowHeight - 8);
        const auto y = row.getY() + (row.getHeight() - buttonHeight) / 2;

        const auto projectionSlot = left (row, 76);
        layout.projectionButton = placed (projectionSlot.getX() + 2, y, projectionSlot.getWidth() - 4, buttonHeight);

        // Without the projection the flip button keeps empty bounds; the projection button stays
        // so that the terrain can be switched on.
        if (state.terrainProjectionEnabled)
        {
            const auto flipSlot = right (row, 104);
            right (row, 8);
            layout.flipTimeButton = placed (flipSlot.getX() + 2, y, flipSlot.getWidth() - 4, buttonHeight);
        }
    }

    void layoutTimeControls (AudioDoctorLayout& layout, int width, const AudioDoctorWorkspaceState& state)
    {
        if (! state.isTimeFigureView())
            return;

        const bool layerFit = state.isLayerFitView();
        const auto& panel = layout.analysisPanel;
        // The panel may be shorter than the strip, and the strip must not start above it.
        const int stripHeight = juce::jmin (panel.getHeight(), layerFit ? 90 : 46);
        const int rowHeight = layerFit ? 82 : 36;
        const int stripTop = panel.getBottom() - stripHeight;

        const int maxWidth = layerFit ? 1580 : state.isSpatialImageView() ? 980 : 860;
        const int rowWidth = juce::jmax (0, juce::jmin (width - 116, maxWidth));
        // Leaves 58 px at either side and centres the capped row in the rest. At width 1400 a
        // spatial image row is 980 px wide and starts at 58 + 152 = 210.
        const int rowX = 58 + (juce::jmax (0, width - 116) - rowWidth) / 2;
        const juce::Rectangle<int> row (rowX, stripTop + 2 + (stripHeight - rowHeight) / 2, rowWidth, rowHeight - 4);

        if (layerFit)
            layoutLayerFitControls (layout, row, state);
        else if (state.isSpatialImageView())
            layoutSpatialImageControls (layout, row);
        else
            layoutTerrainToggles (layout, row, rowHeight, state);
    }
} // namespace

AudioDoctorLayout AudioDoctorLayout::compute (int width, int height, const AudioDoctorWorkspaceState& state)
{
    width = juce::jmax (0, width);
    height = juce::jmax (0, height);

    AudioDoctorLayout layout;
    auto work = juce::Rectangle<int> (0, 0, width, height).reduced (margin);

    auto topBlock = work.removeFromTop (topBlockHeight);
    // Taken before the rows are cut off, so that the panel spans the whole block behind them.
    layout.topPanel = topBlock.reduced (0, 1);

    auto row1 = topBlock.removeFromTop (40);
    auto row2 = topBlock.removeFromTop (34);

    layout.loadDryButton = left (row1, 82).reduced (2);
    layout.generateButton = left (row1, 88).reduced (2);
    left (row1, 8);
    // The 12 px are the two gaps between the three tiles. At width 600 the tiles are 127 px wide,
    // at 1000 they stop at 164.
    const int tileWidth = juce::jlimit (124, 164, (row1.getWidth() - 12) / 3);
    for (size_t i = 0; i < 3; ++i)
    {
        if (i > 0)
            left (row1, 6);
        layout.insertSlots[i] = left (row1, tileWidth).reduced (2);
    }

    layout.editButton = left (row2, 68).reduced (2);
    layout.busButton = left (row2, 64).reduced (2);
    layout.exportButton = left (row2, 82).reduced (2);
    layout.resetButton = left (row2, 74).reduced (2);
    left (row2, 8);
    layout.viewBox = left (row2, 150).reduced (2);
    layout.themeBox = left (row2, 112).reduced (2);
    layout.bandBox = left (row2, 128).reduced (2);
    left (row2, 8);
    layout.angleLabel = left (row2, 62).reduced (1);
    layout.angleBox = left (row2, juce::jmin (row2.getWidth(), 168)).reduced (2);

    work.removeFromTop (8);
    auto statusRow = work.removeFromTop (statusRowHeight);
    layout.statusPanel = statusRow.reduced (0, 1);
    const int statusWidth = juce::roundToInt (0.58 * (double) juce::jmax (0, width - 2 * margin));
    layout.statusLabel = left (statusRow, statusWidth).reduced (12, 0);
    layout.pluginsLabel = statusRow;

    work.removeFromTop (10);
    layout.analysisPanel = work;

    auto area = work.reduced (margin);
    // The area is already inset by the margin, so 48 px here end it 62 px above the panel's
    // bottom, clear of the 46 px strip. The layer-fit views leave 104 px against a strip of 90.
    if (state.isTimeFigureView())
        area.removeFromBottom (juce::jmin (area.getHeight(), state.isLayerFitView() ? 90 : 48));
    layout.analysisArea = area;

    // Reads analysisPanel from the layout, so the panel has to be set before this call.
    layoutTimeControls (layout, width, state);

    // At most 12 px high, it stays inside the 14 px margin and does not overlap the top panel.
    layout.dragHandle = { 0, 0, width, juce::jmin (height, 12) };
    return layout;
}

} // namespace veldranix::audio_doctor
