#include <gtest/gtest.h>

#include "ViewsATestHelpers.h"

#include "metering/views/LevelsMeterComponent.h"

using namespace viewsa;

// In the narrow readouts a true-peak value beside its label "TP L" would be set at the 9 px floor (digits about
// 6 px high), or not fit at all; where the cell is tall enough it goes under its label instead, whole, clear of
// the label and well above that floor (at 180 px a value such as "-13.3" takes a whole 57 px cell at 12 px).
TEST (LevelsReadout, TruePeakValuesUnderTheirLabelsWhereTheCellIsTallEnough)
{
    auto& processor = freshProcessor();
    LevelsMeterComponent meter { processor };
    meter.setSize (180, 200);
    meter.updateLevels (-3.3f, -3.2f, -1.4f, -8.5f, -9.0f, 0.0f, -13.3f, -13.2f);

    for (const auto& size : { juce::Point<int> (150, 60), juce::Point<int> (170, 64), juce::Point<int> (180, 70),
                              juce::Point<int> (220, 100) })
    {
        int truePeakCells = 0;

        for (const auto& cell : meter.layoutReadoutCells (size.x, size.y))
        {
            if (! cell.label.startsWith ("T"))
                continue;

            ++truePeakCells;
            SCOPED_TRACE (cell.label + " at " + size.toString());
            const juce::Font valueFont (cell.valueFontHeight, juce::Font::bold);
            EXPECT_GE (cell.valueFontHeight, 12.0f);
            EXPECT_LE (valueFont.getStringWidthFloat (cell.valueText), (float) cell.valueBounds.getWidth());
            EXPECT_GE ((float) cell.valueBounds.getHeight(), cell.valueFontHeight);
            EXPECT_FALSE (cell.labelBounds.intersects (cell.valueBounds));
        }

        EXPECT_EQ (truePeakCells, 2) << size.toString();
    }
}
