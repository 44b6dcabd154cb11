#include <gtest/gtest.h>

#include "ViewsATestHelpers.h"

#include "style/ThemeColours.h"
#include "style/VeldranixLookAndFeel.h"
#include "metering/views/LevelsMeterComponent.h"

using namespace viewsa;

namespace
{
const juce::String minusInfinity (juce::CharPointer_UTF8 ("\xe2\x80\x93\xe2\x88\x9e"));

struct ManualClock
{
    double ms = 100000.0;
    std::function<double()> fn()
    {
        return [this] { return ms; };
    }
};

/** The meter sized w x h with a manual clock; values pushed with updateLevels. */
struct Fixture
{
    VELDRANIXAudioProcessor& processor = freshProcessor();
    LevelsMeterComponent meter { processor };
    ManualClock clock;

    Fixture (int w = 180, int h = 200)
    {
        meter.clock = clock.fn();
        meter.setupTargetPresets();
        meter.setSize (w, h);
    }

    void update (float peak, float m = -70.0f, float s = -70.0f, float i = -70.0f, float lra = 0.0f, float tp = -200.0f)
    {
        meter.updateLevels (peak, peak, m, s, i, lra, tp < -100.0f ? peak : tp, tp < -100.0f ? peak : tp);
    }
};

const LevelsMeterComponent::ReadoutCell* findCell (const std::vector<LevelsMeterComponent::ReadoutCell>& cells,
                                                   const juce::String& label)
{
    for (auto& c : cells)
        if (c.label == label)
            return &c;

    return nullptr;
}

/** x of the right end of the coloured level fill in a horizontal bar row (first non-trough, non-ink pixel from the
    right is the end of the fill). */
int levelFillEnd (const juce::Image& image, int y, int x0, int x1)
{
    int end = x0;

    for (int x = x0; x < x1; ++x)
    {
        const auto c = image.getPixelAt (x, y);

        if (isNear (c, ThemeColours::emerald, 40) || isNear (c, ThemeColours::yellow, 40)
            || isNear (c, ThemeColours::red, 40))
            end = x;
    }

    return end;
}
} // namespace

TEST (LevelsMeter, ReadoutFormatting)
{
    struct Case
    {
        float value;
        const char* unit;
        bool withUnit;
        juce::String expected;
    } cases[] = {
        { -60.0f, "LUFS", false, minusInfinity },
        { -75.0f, "LUFS", false, minusInfinity },
        { -59.96f, "LUFS", false, "-60.0" },
        { -23.41f, "LUFS", false, "-23.4" },
        { 0.0f, "LU", false, "0.0" },
        { -14.2f, "LUFS", true, "-14.2 LUFS" },
        { 3.1f, "LU", true, "3.1 LU" },
        { -0.5f, "dBTP", true, "-0.5 dBTP" },
        { -0.04f, "dBTP", true, "0.0 dBTP" }, // rounded to zero: no minus
        { -0.0f, "LU", false, "0.0" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (LevelsMeterComponent::formatReadout (c.value, c.unit, c.withUnit), c.expected) << c.value;
}

TEST (LevelsMeter, ScalePositions)
{
    EXPECT_NEAR (LevelsMeterComponent::horizontalFraction (-20.0f), 0.8165f, 1e-3f);
    EXPECT_NEAR (LevelsMeterComponent::horizontalFraction (-6.0f), 0.9487f, 1e-3f);
    EXPECT_NEAR (LevelsMeterComponent::horizontalFraction (-16.0f), 0.8563f, 1e-3f);
    EXPECT_EQ (LevelsMeterComponent::horizontalFraction (-90.0f), 0.0f);
    EXPECT_EQ (LevelsMeterComponent::horizontalFraction (6.0f), 1.0f);
    EXPECT_EQ (LevelsMeterComponent::verticalFraction (-30.0f), 0.5f);
    EXPECT_EQ (LevelsMeterComponent::verticalFraction (-100.0f), 0.0f);
}

TEST (LevelsMeter, PresetsAndTarget)
{
    Fixture f;
    EXPECT_EQ (f.meter.targetBox.getNumItems(), 7);
    EXPECT_EQ (f.meter.targetBox.getSelectedId(), 2);
    EXPECT_EQ (f.meter.targetBox.getText(), "EBU R128");
    EXPECT_EQ (f.meter.getTargetLufs(), -23.0f);
    EXPECT_EQ (f.meter.targetBox.getJustificationType().getFlags(), juce::Justification::centredRight);
    EXPECT_EQ (f.meter.targetBox.findColour (juce::ComboBox::backgroundColourId).getARGB(), 0u);

    const std::pair<int, float> expected[] = { { 1, -14 }, { 3, -24 }, { 4, -27 }, { 5, -14 }, { 6, -14 }, { 7, -16 } };

    for (auto [id, target] : expected)
    {
        f.meter.targetBox.setSelectedId (id, juce::sendNotificationSync);
        EXPECT_EQ (f.meter.getTargetLufs(), target) << id;
    }

    // nothing selected keeps the previous target
    f.meter.targetBox.setSelectedId (0, juce::sendNotificationSync);
    EXPECT_EQ (f.meter.getTargetLufs(), -16.0f);
    f.meter.targetChanged();
    EXPECT_EQ (f.meter.getTargetLufs(), -16.0f);
}

TEST (LevelsMeter, SmoothingHysteresisAndClipArithmetic)
{
    Fixture f;
    f.meter.updateLevels (-10.0f, -20.0f, -30.0f, -40.0f, -50.0f, 5.0f, -9.0f, -19.0f);

    EXPECT_NEAR (f.meter.getFastPeak (0), -90.0f + 80.0f * 0.3f, 1e-4f);
    EXPECT_NEAR (f.meter.getFastPeak (1), -90.0f + 70.0f * 0.3f, 1e-4f);
    EXPECT_EQ (f.meter.getShownPeak (0), -9.0f); // the true-peak readouts show what they are given
    EXPECT_EQ (f.meter.getShownPeak (1), -19.0f);
    EXPECT_NEAR (f.meter.getSlowMomentary(), -70.0f + 40.0f * 0.08f, 1e-4f);
    EXPECT_NEAR (f.meter.getSlowShortTerm(), -70.0f + 30.0f * 0.08f, 1e-4f);
    EXPECT_NEAR (f.meter.getSlowIntegrated(), -70.0f + 20.0f * 0.08f, 1e-4f);
    EXPECT_NEAR (f.meter.getSlowRange(), 5.0f * 0.06f, 1e-5f);

    // clip indication: 6 % per call toward 1 above -1 dBTP; exactly -1 is not clipping
    Fixture c;
    c.update (-3.0f, -70, -70, -70, 0, -0.5f);
    EXPECT_NEAR (c.meter.getClip (0), 0.06f, 1e-6f);
    c.update (-3.0f, -70, -70, -70, 0, -0.5f);
    EXPECT_NEAR (c.meter.getClip (0), 0.06f + 0.94f * 0.06f, 1e-6f);
    Fixture e;
    for (int i = 0; i < 50; ++i)
        e.update (-1.0f);
    EXPECT_EQ (e.meter.getClip (0), 0.0f);
}

TEST (LevelsMeter, NonFiniteValuesCountAsSilence)
{
    Fixture f;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    f.meter.updateLevels (nan, inf, nan, -inf, nan, nan, nan, inf);
    f.meter.updateLevels (-20.0f, -20.0f, -20.0f, -20.0f, -20.0f, 3.0f, -20.0f, -20.0f);

    for (float v : { f.meter.getFastPeak (0), f.meter.getFastPeak (1), f.meter.getShownPeak (0),
                     f.meter.getShownPeak (1), f.meter.getClip (0), f.meter.getPeakHold (0), f.meter.getSlowMomentary(),
                     f.meter.getSlowShortTerm(), f.meter.getSlowIntegrated(), f.meter.getSlowRange() })
        EXPECT_TRUE (std::isfinite (v));

    EXPECT_NEAR (f.meter.getFastPeak (0), -90.0f + 70.0f * 0.3f, 1e-4f);
    paintToImage (f.meter);
}

TEST (LevelsMeter, PeakHoldHoldsOneSecondThenFalls)
{
    Fixture f;
    f.update (-6.0f);
    EXPECT_EQ (f.meter.getPeakHold (0), -6.0f);

    // within 1000 ms the hold stays, whatever the level does
    for (int i = 0; i < 62; ++i)
    {
        f.clock.ms += 16.0;
        f.update (-90.0f);
    }
    EXPECT_LE (62 * 16.0, 1000.0);
    EXPECT_EQ (f.meter.getPeakHold (0), -6.0f);

    // past 1000 ms it falls 0.5 dB per call
    f.clock.ms += 16.0; // 1008 ms
    f.update (-90.0f);
    EXPECT_EQ (f.meter.getPeakHold (0), -6.5f);
    for (int i = 0; i < 100; ++i)
    {
        f.clock.ms += 16.0;
        f.update (-90.0f);
    }
    EXPECT_EQ (f.meter.getPeakHold (0), -6.5f - 50.0f); // past -60, no lower bound of its own

    // the silence floor of the processor (-90) catches it again
    for (int i = 0; i < 100; ++i)
    {
        f.clock.ms += 16.0;
        f.update (-90.0f);
    }
    EXPECT_EQ (f.meter.getPeakHold (0), -90.0f);

    // a new peak catches it
    f.update (-12.0f);
    EXPECT_EQ (f.meter.getPeakHold (0), -12.0f);
}

TEST (LevelsMeter, LayoutSwitchesOnHeightAlone)
{
    EXPECT_TRUE (LevelsMeterComponent::usesSideLayout (139));
    EXPECT_FALSE (LevelsMeterComponent::usesSideLayout (140));

    Fixture side (468, 139);
    const auto panel = side.meter.getReadoutPanelBounds();
    EXPECT_EQ (panel, juce::Rectangle<int> (117 + 9, 0, 468 - 117 - 9, 139)); // side = 0.25 w, gap = 0.02 w

    Fixture stacked (180, 140);
    EXPECT_EQ (stacked.meter.getReadoutPanelBounds(), juce::Rectangle<int> (0, 77 + 10, 180, 140 - 87));
}

TEST (LevelsMeter, GridLabelsAndUnitsByCellSize)
{
    Fixture f;

    // tall panel (h > 0.6 w): 2 x 3 grid; 90 px cells are too narrow for the short labels, so they are abbreviated
    auto cells = f.meter.layoutReadoutCells (180, 120);
    ASSERT_EQ (cells.size(), 6u);
    EXPECT_NE (findCell (cells, "S"), nullptr);
    EXPECT_NE (findCell (cells, "TP L"), nullptr);
    EXPECT_EQ (findCell (cells, "TP R")->column, 1);
    EXPECT_EQ (findCell (cells, "TP R")->row, 2);
    EXPECT_FALSE (findCell (cells, "M")->valueText.contains ("LUFS"));

    // wide panel: 3 x 2 grid, long labels where they fit (here the short ones); drawing order momentary, left peak, short-term, ...
    cells = f.meter.layoutReadoutCells (500, 120);
    EXPECT_EQ (cells[1].label, "True Pk L");
    EXPECT_EQ (cells[2].label, "Short-T");
    EXPECT_EQ (findCell (cells, "LU Range")->column, 2);
    EXPECT_EQ (findCell (cells, "LU Range")->row, 1);

    // units only in cells wider than 180: inner width 3 * 181 + 2 * pad
    cells = f.meter.layoutReadoutCells (3 * 181 + 2 * 11, 120); // padX = int (0.02 w) = 11
    EXPECT_TRUE (findCell (cells, "Momentary")->valueText.endsWith (" LUFS"));
    EXPECT_TRUE (findCell (cells, "LU Range")->valueText.endsWith (" LU"));
    EXPECT_TRUE (findCell (cells, "True Peak L")->valueText.endsWith (" dBTP"));
    cells = f.meter.layoutReadoutCells (3 * 180 + 2 * 11, 120);
    EXPECT_FALSE (findCell (cells, "Momentary")->valueText.contains ("LUFS"));

    // initial values: loudness at -70 shows "–∞"; the range 0.0
    EXPECT_EQ (findCell (cells, "Momentary")->valueText, minusInfinity);
    EXPECT_EQ (findCell (cells, "LU Range")->valueText, "0.0");
}

// At every readout size the cards use, each label and value fits its box whole: a label is the full word, the
// short one or the abbreviation, never a word cut off ("Mo", "Sho", "Tru").
TEST (LevelsMeter, ReadoutTextsFitTheirCells)
{
    Fixture f;
    f.update (-23.4f, -23.4f, -23.4f, -1.2f, 7.5f);
    const juce::StringArray whole { "Momentary", "Short-T",   "Short-Term",  "Integrated",  "LU Range",
                                    "True Pk L", "True Pk R", "True Peak L", "True Peak R", "M",
                                    "S",         "I",         "LRA",         "TP L",        "TP R" };

    for (const auto& size : { juce::Point<int> (140, 53), juce::Point<int> (150, 60), juce::Point<int> (180, 53),
                              juce::Point<int> (220, 100), juce::Point<int> (180, 120), juce::Point<int> (351, 139),
                              juce::Point<int> (500, 120), juce::Point<int> (562, 120) })
    {
        for (const auto& cell : f.meter.layoutReadoutCells (size.x, size.y))
        {
            EXPECT_TRUE (whole.contains (cell.label)) << cell.label;
            const juce::Font labelFont (cell.labelFontHeight, juce::Font::bold),
                valueFont (cell.valueFontHeight, juce::Font::bold);
            EXPECT_LE (labelFont.getStringWidthFloat (cell.label), (float) cell.labelBounds.getWidth())
                << cell.label << " at " << size.toString();
            EXPECT_LE (valueFont.getStringWidthFloat (cell.valueText), (float) cell.valueBounds.getWidth())
                << cell.valueText << " at " << size.toString();
            EXPECT_GE (cell.labelFontHeight, 9.0f);
        }
    }
}

TEST (LevelsMeter, HighlightFollowsLatestValueAgainstTarget)
{
    Fixture f;
    f.update (-20.0f, -22.9f, -30.0f, -30.0f, 30.0f);
    auto cells = f.meter.layoutReadoutCells (180, 120);
    EXPECT_LT (f.meter.getSlowMomentary(), -23.0f); // the smoothed value is still far below
    EXPECT_EQ (findCell (cells, "M")->valueColour, juce::Colour (ThemeColours::red));
    EXPECT_EQ (findCell (cells, "S")->valueColour, juce::Colour (ThemeColours::ink));
    EXPECT_EQ (findCell (cells, "LRA")->valueColour, juce::Colour (ThemeColours::ink)); // never red

    // a clip indication between 0 and 1 mixes ink toward red
    f.update (-3.0f, -70, -70, -70, 0, 0.0f);
    cells = f.meter.layoutReadoutCells (180, 120);
    EXPECT_EQ (findCell (cells, "TP L")->valueColour,
               juce::Colour (ThemeColours::ink).interpolatedWith (ThemeColours::red, f.meter.getClip (0)));
}

TEST (LevelsMeter, ImagesAreMadeOnUpdateAndScaleCached)
{
    Fixture f (180, 200);
    EXPECT_FALSE (f.meter.getReadoutImage().isValid());
    EXPECT_FALSE (f.meter.getScaleImage().isValid());
    auto before = paintToImage (f.meter); // only frames before the first update

    f.update (-12.0f);
    EXPECT_TRUE (f.meter.getReadoutImage().isValid());
    EXPECT_EQ (f.meter.getReadoutImage().getWidth(), 180);
    EXPECT_EQ (f.meter.getReadoutImage().getHeight(), 200 - 110 - 10);
    EXPECT_EQ (f.meter.getScaleImage().getWidth(), 140);
    EXPECT_EQ (f.meter.getScaleImage().getHeight(), 14);

    for (int i = 0; i < 5; ++i)
        f.update (-12.0f);
    EXPECT_EQ (f.meter.getScaleRenderCount(), 1);

    f.meter.setSize (240, 200);
    f.update (-12.0f);
    EXPECT_EQ (f.meter.getScaleRenderCount(), 2);

    // side layout: no scale image is rendered, readouts beside the bars
    Fixture s (400, 120);
    s.update (-12.0f);
    EXPECT_FALSE (s.meter.getScaleImage().isValid());
    EXPECT_EQ (s.meter.getReadoutImage().getWidth(), 400 - 100 - 8);

    // tiny: nothing crashes, nothing below 30 x 20 is drawn
    Fixture t (20, 10);
    t.update (-12.0f);
    EXPECT_FALSE (t.meter.getReadoutImage().isValid());
    paintToImage (t.meter);
}

TEST (LevelsMeter, BarsShowSamplePeaksReadoutsShowTruePeakFromRealSignal)
{
    Fixture f (460, 200);

    // A full-scale sine at a quarter of the sample rate, sampled 45 degrees off its crests: the sample peak is
    // -3 dBFS, the true peak 0 dBTP.
    feed (f.processor, monoSine (12000.0, 0.0f, juce::MathConstants<double>::pi / 4.0), 3.0,
          [&]
          {
        f.clock.ms += 16.0;
        f.meter.updateFromProcessor();
    });

    EXPECT_NEAR (f.processor.peakLeftDb.load(), -3.01f, 0.05f);
    EXPECT_NEAR (f.processor.truePeakLeftDb.load(), 0.0f, 0.3f);
    EXPECT_NEAR (f.meter.getFastPeak (0), -3.01f, 0.1f);
    EXPECT_EQ (f.meter.getShownPeak (0), f.processor.maxTruePeakLeftDb.load());
    EXPECT_GT (f.meter.getClip (0), 0.99f);
    EXPECT_NEAR (f.meter.getSlowMomentary(), f.processor.momentaryLufs.load(), 0.5f);

    auto image = paintToImage (f.meter);

    // the left bar's fill ends at fH(-3 dB) of the bar (bar from x = 20, 420 px wide, rows 16..44)
    const int barX = 20, barW = 420;
    const int end = levelFillEnd (image, 16 + 14, barX, barX + barW);
    EXPECT_NEAR (end, barX + barW * LevelsMeterComponent::horizontalFraction (-3.01f), 3.0);
    // and the fill is red at its end (above -6 dB)
    EXPECT_TRUE (isNear (image.getPixelAt (end - 2, 16 + 14), ThemeColours::red, 40));

    // the true peak readout is red (clip), a loudness readout is ink
    const auto cells = f.meter.layoutReadoutCells (460, 200 - 110 - 10);
    EXPECT_EQ (findCell (cells, "True Peak L")->valueText, juce::String (f.meter.getShownPeak (0), 1));
    EXPECT_GT (f.meter.getShownPeak (0), -0.5f); // not the -3 dB sample peak
    EXPECT_EQ (findCell (cells, "True Peak L")->valueColour.getARGB(),
               juce::Colour (ThemeColours::ink).interpolatedWith (ThemeColours::red, f.meter.getClip (0)).getARGB());
}

TEST (LevelsMeter, QuietNoiseDrawsShortEmeraldBarsAndHoldMarker)
{
    Fixture f (460, 200);
    feed (f.processor, stereoNoise (-30.0f), 1.0,
          [&]
          {
        f.clock.ms += 16.0;
        f.meter.updateFromProcessor();
    });

    EXPECT_NEAR (f.meter.getFastPeak (0), -30.0f, 1.0f);
    auto image = paintToImage (f.meter);
    const int barX = 20, barW = 420;

    for (int row : { 16 + 14, 16 + 28 + 12 + 14 }) // left and right bars
    {
        const int end = levelFillEnd (image, row, barX, barX + barW);
        EXPECT_NEAR (end, barX + barW * LevelsMeterComponent::horizontalFraction (f.meter.getFastPeak (0)), 6.0);
        EXPECT_TRUE (isNear (image.getPixelAt (end - 3, row), ThemeColours::emerald, 40)); // below -18 dB
        // the trough beyond the fill
        EXPECT_TRUE (isNear (image.getPixelAt (barX + barW - 30, row), juce::Colour (0xFFEAEAEAu), 8));
    }

    // the dB labels under the bars are drawn opaque (bars end at 84, labels from 90)
    EXPECT_GT (countNear (image, { 0, 90, 460, 14 }, ThemeColours::mutedText, 30), 20);

    // the hold marker (4 px of ink) sits at fH(hold)
    const int holdX =
        (int) ((float) barX + (float) barW * LevelsMeterComponent::horizontalFraction (f.meter.getPeakHold (0)));
    EXPECT_GT (countNear (image, { holdX, 16 + 14, 4, 1 }, ThemeColours::ink, 20), 2);
}

TEST (LevelsMeter, TargetLineMovesWithPreset)
{
    Fixture f (460, 200);
    f.meter.targetBox.setSelectedId (7, juce::sendNotificationSync); // Bilibili, -16
    f.update (-40.0f);
    auto image = paintToImage (f.meter);
    const int tx = (int) (20.0f + 420.0f * 0.8563f);
    // the dashed 0xFF6600 line crosses the first dash (rows 16..24) at tx
    EXPECT_GT (countNear (image, { tx - 2, 17, 5, 6 }, juce::Colour (0xFFFF6600u), 30), 6);
}

TEST (LevelsMeter, SideLayoutVerticalBarsFromRealSignal)
{
    Fixture f (468, 120);
    feed (f.processor, monoSine (1000.0, -6.0f), 1.0,
          [&]
          {
        f.clock.ms += 16.0;
        f.meter.updateFromProcessor();
    });
    auto image = paintToImage (f.meter);

    // vertical bars: inner area of the 117 px bar column; left bar at barsX, 20 px wide
    const float innerW = 117 - 16, innerH = 120 - 20;
    const float barW = 20.0f, gap = juce::jlimit (4.0f, 12.0f, 0.08f * innerW);
    const float barsX = 8.0f + 0.5f * innerW - (2 * barW + gap) * 0.5f;
    const float labelH = juce::jlimit (10.0f, 16.0f, 0.08f * innerH);
    const float barH = innerH - labelH, top = 10.0f;
    const int cx = (int) (barsX + barW / 2);

    // topmost filled row
    int topFill = -1;
    for (int y = (int) top; y < (int) (top + barH); ++y)
    {
        const auto c = image.getPixelAt (cx, y);
        if (isNear (c, ThemeColours::red, 40) || isNear (c, ThemeColours::yellow, 40)
            || isNear (c, ThemeColours::emerald, 40))
        {
            topFill = y;
            break;
        }
    }

    const float expected = top + barH - LevelsMeterComponent::verticalFraction (f.meter.getFastPeak (0)) * barH;
    EXPECT_NEAR ((float) topFill, expected, 3.0f); // the hold marker covers the top 2 px
    writePng (onWhite (image), "levels_side_layout.png");
}

TEST (LevelsMeter, CardPngs)
{
    VeldranixLookAndFeel lnf;
    juce::LookAndFeel::setDefaultLookAndFeel (&lnf);

    for (const auto& size : cardSizes)
    {
        auto& processor = freshProcessor();
        auto meterOwned = std::make_unique<LevelsMeterComponent> (processor);
        auto* meter = meterOwned.get();
        ManualClock clock;
        meter->clock = clock.fn();
        meter->setupTargetPresets();
        auto card = makeCard ("levels", ThemeColours::red, std::move (meterOwned), 200, size.width);
        card->setHeaderComponent (&meter->targetBox);

        // programme-like: noise at -14 dBFS peak, then a loud sine so holds and clip show
        feed (processor, stereoNoise (-14.0f), 2.0,
              [&]
              {
            clock.ms += 16.0;
            meter->updateFromProcessor();
        });
        feed (processor, monoSine (997.0, -0.5f), 0.5,
              [&]
              {
            clock.ms += 16.0;
            meter->updateFromProcessor();
        });

        auto image = paintToImage (*card);
        EXPECT_TRUE (writePng (onWhite (image), juce::String ("levels_card_") + size.suffix + ".png"));
        expectLegibleCard (onWhite (image), juce::String ("levels_card_") + size.suffix);
        expectPaintedText ("LEVELS", juce::String ("levels_card_") + size.suffix);

        // the target selector shows the preset's name or one of its shorter forms whole at every card size
        juce::StringArray shown;

        for (const auto& [run, text] : veldranix::test::paintedRunTexts (lastPaintedGlyphs()))
            shown.add (text);

        EXPECT_TRUE (shown.contains ("EBUR128") || shown.contains ("-23LUFS") || shown.contains ("-23"))
            << size.suffix << ": " << shown.joinIntoString (", ");
        card->setHeaderComponent (nullptr);
    }

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

// The "True Peak" readouts show the processor's own true peak: its largest since the reset, as it measured it. A
// -0.5 dBFS sine reads -0.5 as soon as it has played, and a steady -20 dBFS sine with input drop-outs (blocks of
// silence that cut the wave anywhere) keeps one value instead of wandering with the blocks.
TEST (LevelsMeter, TruePeakReadoutsShowTheProcessorsHeldMaximum)
{
    struct Case
    {
        const char* name;
        float peakDb;
        int dropOutEvery;
    };
    const Case cases[] = { { "-0.5 dBFS sine", -0.5f, 0 }, { "-20 dBFS sine with drop-outs", -20.0f, 7 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Fixture f (460, 200);
        const auto tone = monoSine (997.0, c.peakDb);
        int block = 0;
        const StereoSignal signal = [&] (float* l, float* r, int n, std::int64_t start)
        {
            tone (l, r, n, start);
            if (c.dropOutEvery > 0 && block % c.dropOutEvery == 3)
                std::fill (l + n / 3, l + n, 0.0f), std::fill (r + n / 3, r + n, 0.0f);
            ++block;
        };

        // every update shows the largest block true peak so far, never a value on its way there
        float heldByProcessor = -90.0f;
        std::vector<juce::String> shown;
        feed (f.processor, signal, 2.0,
              [&]
              {
            heldByProcessor = std::max (heldByProcessor, f.processor.truePeakLeftDb.load());
            f.clock.ms += 16.0;
            f.meter.updateFromProcessor();
            shown.push_back (findCell (f.meter.layoutReadoutCells (460, 80), "True Peak L")->valueText);
            ASSERT_EQ (shown.back(), LevelsMeterComponent::formatReadout (heldByProcessor, "dBTP", false));
        });

        // the processor's EBU true peak of a steady sine is its peak level; a wave cut off by a drop-out overshoots
        // between its samples, never below the peak
        if (c.dropOutEvery == 0)
            EXPECT_NEAR (heldByProcessor, c.peakDb, 0.05f);
        else
            EXPECT_GE (heldByProcessor, c.peakDb - 0.05f);
        EXPECT_EQ (f.processor.maxTruePeakLeftDb.load(), heldByProcessor);
        EXPECT_EQ (f.meter.getShownPeak (0), heldByProcessor);
        if (c.dropOutEvery == 0)
        {
            EXPECT_EQ (shown.front(), shown.back()) << "a steady tone's true peak is reached in its first block";
        }

        // a reset (the processor prepared again) starts the maximum afresh
        f.processor.prepareToPlay (sampleRate, blockSize);
        EXPECT_EQ (f.processor.maxTruePeakLeftDb.load(), -90.0f);
    }
}
