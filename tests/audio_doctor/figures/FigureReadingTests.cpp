#include "FigureLegibility.h"
#include "FigureTestAssets.h"
#include "Figure3dTestSignals.h"

#include "audio_doctor/engine/DryWetComparison.h"
#include "audio_doctor/engine/SignalGenerator.h"
#include "audio_doctor/figures/ChartKit.h"
#include "audio_doctor/figures/CriticalBandTerrain.h"
#include "audio_doctor/figures/FigureFormatting.h"
#include "audio_doctor/figures/FigureKind.h"
#include "audio_doctor/figures/FigurePalette.h"
#include "audio_doctor/figures/FigureRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>

namespace veldranix::audio_doctor
{

namespace
{
    int colourDistance (juce::Colour a, juce::Colour b) noexcept
    {
        return std::abs ((int) a.getRed() - (int) b.getRed()) + std::abs ((int) a.getGreen() - (int) b.getGreen())
               + std::abs ((int) a.getBlue() - (int) b.getBlue());
    }

    /** The colour of the swatch left of a text: the middle of the first run of pixels, scanning left from the
        text along its centre line, that differ from the paper the text sits on; transparent when there is none. */
    juce::Colour swatchLeftOf (const test::PrintedFigure& printed, const FigureTextEntry& text)
    {
        const auto y = (int) text.box.getCentreY();
        const auto startX = (int) text.box.getX() - 2;
        const auto paper = printed.image.getPixelAt (startX, y);
        int first = -1, last = -1;

        for (int x = startX; x > startX - 48 && x >= 0; --x)
        {
            const auto differs = colourDistance (printed.image.getPixelAt (x, y), paper) > 40;

            if (differs && first < 0)
                first = x;
            else if (! differs && first >= 0)
            {
                last = x + 1;
                break;
            }
        }

        if (first < 0)
            return juce::Colours::transparentBlack;

        if (last < 0)
            last = juce::jmax (0, startX - 47);

        return printed.image.getPixelAt ((first + last) / 2, y);
    }

    // in the first plot only: a combo's lower chart may draw curves of one source against another
    int pixelsInPlotNear (const test::PrintedFigure& printed, juce::Colour colour)
    {
        return printed.plots.empty()
                   ? 0
                   : test::countPixelsNear (printed.image, printed.plots.front().toNearestInt(), colour, 30);
    }

    /** The series colour the figure draws the curves of display position `position` in: with that source alone
        displayed, the colour of most of the pixels in the (first) plot; -1 when none stands out. */
    int curveSeriesOf (const FigureSnapshot& snapshot, int position)
    {
        const auto& palette = FigurePalette::forStyle (FigureStyle::light);
        auto alone = snapshot;

        for (size_t i = 0; i < 3; ++i)
            if ((int) i != position)
            {
                alone.displayAssets[i] = nullptr;
                alone.displaySlots[i] = -1;
            }

        const auto printed = test::printFigure (alone, FigureStyle::light, 1800, 900);
        int best = -1, bestCount = 60;

        for (int k = 0; k < 3; ++k)
        {
            const auto count = pixelsInPlotNear (printed, palette.series[(size_t) k]);

            if (count > bestCount)
            {
                best = k;
                bestCount = count;
            }
        }

        return best;
    }

    struct LegendSources
    {
        Asset dry, wet1, wet2, wet3; // DRY A, WET A, WET B, WET C

        static const LegendSources& get()
        {
            static const LegendSources s = []
            {
                const auto& a = test::FigureTestAssets::get();
                LegendSources l;
                l.dry = a.dry;
                l.wet1 = a.wetA;
                l.wet2 = a.wetB;
                l.wet3 = test::delayedCopy (a.dry, 2400, 0.3f);
                l.wet3.analyse();
                l.wet3.groupDelay = computeGroupDelay (a.dry.buffer, l.wet3.buffer, a.dry.sampleRate);
                return l;
            }();

            return s;
        }

        const Asset* forSlot (int slot) const
        {
            switch (slot)
            {
                case dryA:
                    return &dry;
                case wetA:
                    return &wet1;
                case wetB:
                    return &wet2;
                case wetC:
                    return &wet3;
                default:
                    return nullptr;
            }
        }
    };

    FigureSnapshot arrangedSnapshot (int kind, std::array<int, 3> slots)
    {
        auto s = test::makeRichSnapshot (kind);
        s.pluginInfo[2].loaded = true;
        s.pluginInfo[2].name = "Darkener";
        s.pluginInfo[2].parameters = { { "Cutoff", "2.0 kHz", 0.4f } };
        s.bandHighlight = defaultBandHighlight();
        s.bandHighlight.enabled = true;

        for (size_t i = 0; i < 3; ++i)
        {
            s.displaySlots[i] = slots[i];
            s.displayAssets[i] = LegendSources::get().forSlot (slots[i]);
            s.displayLabels[i] = sourceSlotLabel (slots[i]);
        }

        return s;
    }
} // namespace

// Every swatch is the colour of the curve it names, whichever slots the three displays show: a source row's swatch
// and a plug-in's legend row (its WET's curve) take the colour the figure draws that curve in (found by emptying the
// display and seeing which colour's pixels go); a plug-in whose WET is not displayed has no curve and no series colour.
TEST (FigureLegend, SwatchesAreTheColoursOfTheCurvesTheyName)
{
    const auto& palette = FigurePalette::forStyle (FigureStyle::light);
    const std::array<int, 3> arrangements[] = { { wetC, wetB, -1 }, { wetB, wetA, wetC }, { dryA, wetC, wetB } };

    for (const auto kind :
         { spectrumOverlay, transientEnvelope, groupDelay, dynamicsResponse, layeringSpectrum, harmonicFusion,
           groupDelayCombo, dynamicsApparentDucking, cstSpectrogram, reverbSpace, reverbSpaceCombo })
    {
        for (const auto& slots : arrangements)
        {
            const auto snapshot = arrangedSnapshot (kind, slots);
            const auto printed = test::printFigure (snapshot, FigureStyle::light, 1800, 900);
            const auto trace = juce::String (kind) + " displays " + sourceSlotLabel (slots[0]) + ", "
                               + sourceSlotLabel (slots[1]) + ", " + sourceSlotLabel (slots[2]);

            std::array<int, 3> curveOf { -1, -1, -1 };

            for (int i = 0; i < 3; ++i)
                if (snapshot.displayAssets[(size_t) i] != nullptr)
                    curveOf[(size_t) i] = curveSeriesOf (snapshot, i);

            for (int plugin = pluginA; plugin <= pluginC; ++plugin)
            {
                const auto name =
                    "Plugin " + juce::String::charToString ((juce::juce_wchar) ('A' + plugin)) + " params";
                // the label is the short one on a legend line whose list needs the room
                const auto* row =
                    test::findText (printed, [&] (const juce::String& t)
                                    { return t == name || t == name.upToLastOccurrenceOf (" params", false, false); });
                ASSERT_NE (row, nullptr) << trace << " " << name;

                const auto swatch = swatchLeftOf (printed, *row);
                const auto shown = std::find (slots.begin(), slots.end(), wetSlotOf ((PluginSlot) plugin));

                if (shown == slots.end())
                {
                    for (const auto& series : palette.series)
                        EXPECT_GT (colourDistance (swatch, series), 60)
                            << trace << " " << name << ": no curve, yet a series colour";
                    continue;
                }

                const auto position = (int) std::distance (slots.begin(), shown);
                ASSERT_GE (curveOf[(size_t) position], 0) << trace << " " << name;
                EXPECT_LE (colourDistance (swatch, palette.series[(size_t) curveOf[(size_t) position]]), 24)
                    << trace << " " << name << " swatch " << swatch.toDisplayString (false);
            }

            for (int i = 0; i < 3; ++i)
            {
                if (snapshot.displayAssets[(size_t) i] == nullptr || curveOf[(size_t) i] < 0)
                    continue;

                const auto label = snapshot.displayLabels[(size_t) i] + " | ";
                const auto* row =
                    test::findText (printed, [&] (const juce::String& t) { return t.startsWith (label); });

                if (row == nullptr)
                    continue;

                const auto swatch = swatchLeftOf (printed, *row);

                if (swatch.getAlpha() == 0 && kind != reverbSpace && kind != reverbSpaceCombo)
                    continue; // rows without a swatch (the reverb rows have one: the key of their curves)

                EXPECT_LE (colourDistance (swatch, palette.series[(size_t) curveOf[(size_t) i]]), 24)
                    << trace << " row " << label << " swatch " << swatch.toDisplayString (false);
            }
        }
    }
}

// With the band highlight on, the critical-band terrain's bars keep the hue of their stem's swatch: no saturated
// pixel of a stem drawn alone in a band inside the highlight takes another hue.
TEST (FigureLegend, HighlightedBandsKeepTheStemsHue)
{
    LayerFitResult result;
    result.summary.valid = true;
    result.summary.sourceCount = 1;

    for (int frame = 0; frame < 4; ++frame)
    {
        for (int band = 0; band < 12; ++band)
        {
            LayerFitCell cell;
            cell.timeStartSeconds = 0.25f * (float) frame;
            cell.timeEndSeconds = cell.timeStartSeconds + 0.25f;
            cell.bandIndex = band;
            cell.frequencyLowHz = 100.0f * std::pow (2.0f, 0.5f * (float) band);
            cell.frequencyHighHz = cell.frequencyLowHz * 1.41f;
            cell.energyDensityStem1Db = -6.0f - 2.0f * (float) band;
            result.cells.push_back (cell);
        }
    }

    auto bands = defaultBandHighlight();
    bands.enabled = true;

    for (const auto style : { FigureStyle::light, FigureStyle::academic, FigureStyle::dark })
    {
        const FigureLook look { style };
        const FigureSeries series { nullptr, "DRY A", look.palette().series[0], 0 };
        juce::Image image (juce::Image::RGB, 900, 600, true);
        {
            juce::Graphics g (image);
            g.fillAll (look.palette().panelFill);
            drawBandTerrainSeries (g, { 40.0f, 40.0f, 820.0f, 520.0f }, result, series, false, look, diagonal, false,
                                   { -72.0f, 3.0f }, bands);
        }

        const auto hue = series.colour.getHue();
        int coloured = 0, offHue = 0;

        for (int y = 0; y < image.getHeight(); y += 2)
            for (int x = 0; x < image.getWidth(); x += 2)
            {
                const auto c = image.getPixelAt (x, y);

                if (c.getSaturation() < 0.35f || c.getBrightness() < 0.2f)
                    continue;

                ++coloured;
                const auto d = std::abs (c.getHue() - hue);

                if (juce::jmin (d, 1.0f - d) > 0.06f)
                    ++offHue;
            }

        EXPECT_GT (coloured, 500) << (int) style;
        EXPECT_LT (offHue, coloured / 100 + 5)
            << (int) style << ": " << offHue << " of " << coloured << " coloured pixels are not the stem's hue";
    }
}

namespace
{
    /** The value-axis ticks left of a plot: (value, y) from the tick labels' texts and centres. */
    std::vector<std::pair<float, float>> valueTicksOf (const test::PrintedFigure& printed, juce::Rectangle<float> plot)
    {
        std::vector<std::pair<float, float>> ticks;

        for (const auto& t : printed.texts)
        {
            if (t.box.getRight() > plot.getX() || t.box.getRight() < plot.getX() - 40.0f
                || t.box.getCentreY() < plot.getY() - 12.0f || t.box.getCentreY() > plot.getBottom() + 12.0f)
                continue;

            if (t.text.containsOnly ("-0123456789."))
                ticks.emplace_back (t.text.getFloatValue(), t.box.getCentreY());
        }

        return ticks;
    }

    /** y of a value on a plot's value axis, from its two outermost tick labels. */
    float yOfValue (const std::vector<std::pair<float, float>>& ticks, float value)
    {
        auto lo = ticks.front(), hi = ticks.front();

        for (const auto& t : ticks)
        {
            if (t.first < lo.first)
                lo = t;
            if (t.first > hi.first)
                hi = t;
        }

        return lo.second + (hi.second - lo.second) * (value - lo.first) / (hi.first - lo.first);
    }

    Asset envelopeAsset (std::vector<CurvePoint> rms)
    {
        Asset a;
        a.sampleRate = 48000.0;
        a.rmsEnvelope = std::move (rms);
        a.peakEnvelope = a.rmsEnvelope;
        return a;
    }
} // namespace

// A delta of +54.4 dB and -59.8 dB (a source far below the reference where it plays and far above it where it is
// quiet, both above the silence no delta is read against) is drawn at those values: the axis reaches beyond both,
// and the curve stands where the axis says +54.4, not pinned along the plot's edge.
TEST (FigureAxes, DuckingDeltaAxisTakesTheDataRange)
{
    std::vector<CurvePoint> reference, target;

    for (int i = 0; i <= 200; ++i)
    {
        const auto t = (float) i * 0.01f;
        reference.push_back ({ t, t < 1.0f ? -10.0f : -70.0f });
        target.push_back ({ t, t < 1.0f ? -69.8f : -15.6f });
    }

    const auto dry = envelopeAsset (reference), wet = envelopeAsset (target);
    FigureSnapshot s;
    s.kind = dynamicsApparentDucking;
    s.displayAssets = { &dry, &wet, nullptr };
    s.displayLabels = { juce::String ("DRY A"), juce::String ("WET A"), juce::String() };

    const auto printed = test::printFigure (s, FigureStyle::light, 1800, 900);
    ASSERT_EQ (printed.plots.size(), 2u);
    const auto plot = printed.plots[1];
    const auto ticks = valueTicksOf (printed, plot);
    ASSERT_GE (ticks.size(), 3u);

    float top = -1.0e9f, bottom = 1.0e9f;

    for (const auto& t : ticks)
    {
        top = juce::jmax (top, t.first);
        bottom = juce::jmin (bottom, t.first);
    }

    EXPECT_GE (top, 54.4f);
    EXPECT_LE (bottom, -59.8f);

    const auto colour = FigurePalette::forStyle (FigureStyle::light).series[1];
    const auto area = plot.toNearestInt();
    int highest = -1;

    for (int y = area.getY(); y < area.getBottom() && highest < 0; ++y)
        if (test::countPixelsNear (printed.image, { area.getX(), y, area.getWidth(), 1 }, colour, 12) > 20)
            highest = y;

    ASSERT_GE (highest, 0);
    EXPECT_NEAR ((float) highest + 2.0f, yOfValue (ticks, 54.4f), 4.0f);
}

// Numbers read as a reader expects them: no minus zero, three significant digits for frequencies, round ticks.
TEST (FigureNumbers, FormattersWriteWhatAReaderExpects)
{
    struct Case
    {
        juce::String actual;
        const char* expected;
    };
    const Case cases[] = {
        { formatFixed (-0.001, 2), "0.00" },        { formatFixed (-0.04, 1), "0.0" },
        { formatFixed (-0.06, 1), "-0.1" },         { formatMilliseconds (-0.003f), "0.00 ms" },
        { formatFrequency (30.7617f), "30.8 Hz" },  { formatFrequency (162.598f), "163 Hz" },
        { formatFrequency (117.1875f), "117 Hz" },  { formatFrequency (87.5f), "87.5 Hz" },
        { formatFrequency (2500.0f), "2.50 kHz" },  { formatValueTick (-0.0f), "0" },
        { formatValueTick (-18.0f), "-18" },        { formatValueTick (2.5f), "2.5" },
        { formatTimeTick (1.5f, 0.5f), "1.5s" },    { formatTimeTick (4.0f, 2.0f), "4s" },
        { formatTimeTick (0.05f, 0.05f), "0.05s" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.actual, juce::String (c.expected));

    // 0.5 s steps for a 2 s or 2.5 s axis, never fifths or quarters of the span
    EXPECT_FLOAT_EQ (timeTickStep (2.0f, 6), 0.5f);
    EXPECT_FLOAT_EQ (timeTickStep (2.5f, 6), 0.5f);
    EXPECT_FLOAT_EQ (timeTickStep (12.0f, 6), 2.0f);
    EXPECT_FLOAT_EQ (timeTickStep (3600.0f, 6), 1000.0f);
    EXPECT_EQ (timeTicks (2.5f, 6).size(), 6u);
}

// Every legibility sample prints no minus zero, no tick with a needless ".0", no internal key ("bark_24",
// "harmonic_fusion", "SpectrumOverlay") and no band count that reads like a level ("B01 / B02 +21"); time ticks
// of the line charts step by 1, 2 or 5 of a power of ten.
TEST (FigureNumbers, FiguresPrintNoMinusZeroNoKeysAndRoundTicks)
{
    const std::regex minusZero (R"((^|[^0-9.])-0(\.0+)?($|[^0-9.]))");
    const std::regex key (R"([A-Za-z]+_[A-Za-z0-9_]+|[a-z]+[A-Z][a-z]+[A-Z][A-Za-z]*)");
    const std::regex bandCount (R"(B[0-9][0-9] \+[0-9])");
    const std::regex wholeTick (R"(^-?[0-9]+\.0+$)");

    for (const auto& [name, snapshot] : test::legibilitySnapshots())
    {
        const auto printed = test::printFigure (snapshot, FigureStyle::light, 1800, 900);
        std::vector<float> times;

        for (const auto& t : printed.texts)
        {
            const auto s = t.text.toStdString();
            EXPECT_FALSE (std::regex_search (s, minusZero)) << name << ": " << s;
            EXPECT_FALSE (std::regex_search (s, key)) << name << ": " << s;
            EXPECT_FALSE (std::regex_search (s, bandCount)) << name << ": " << s;
            EXPECT_FALSE (std::regex_match (s, wholeTick)) << name << ": " << s;

            if (! printed.plots.empty() && t.text.endsWithChar ('s')
                && t.text.dropLastCharacters (1).containsOnly ("0123456789.")
                && t.box.getY() > printed.plots.front().getBottom()
                && t.box.getY() < printed.plots.front().getBottom() + 30.0f)
                times.push_back (t.text.dropLastCharacters (1).getFloatValue());
        }

        if (times.size() >= 3)
        {
            const auto step = times[1] - times[0];
            const auto magnitude = std::pow (10.0f, std::floor (std::log10 (step) + 0.0001f));
            const auto m = std::round (step / magnitude);
            EXPECT_TRUE (m == 1.0f || m == 2.0f || m == 5.0f) << name << ": time step " << step;

            for (size_t i = 1; i < times.size(); ++i)
                EXPECT_NEAR (times[i] - times[i - 1], step, 0.001f) << name;
        }
    }

    FigureSnapshot overlay = test::legibilitySnapshots().at ("spectrum_overlay");
    overlay.title = "SpectrumOverlay";
    const auto printed = test::printFigure (overlay, FigureStyle::light, 1800, 900);
    EXPECT_NE (test::findText (printed,
                               [] (const juce::String& t) { return t == "VELDRANIX Audio Doctor - Spectrum Overlay"; }),
               nullptr);
}

namespace
{
    /** A source of two seconds whose spectrogram images are plain black (no energy), so that only the panels'
        grid, labels and markers show, with two stage markers 30 ms apart and a loud RMS envelope at the start. */
    Asset blankSpectrogramSource()
    {
        Asset a;
        a.sampleRate = 48000.0;
        a.stats.sampleRate = 48000.0;
        a.stats.channels = 2;
        a.stats.durationSeconds = 2.0;

        for (auto& image : a.spectrograms)
        {
            image = juce::Image (juce::Image::ARGB, 64, 512, true);
            juce::Graphics g (image);
            g.fillAll (juce::Colours::black);
        }

        for (int i = 0; i <= 200; ++i)
        {
            const auto t = (float) i * 0.01f;
            a.rmsEnvelope.push_back ({ t, t < 0.2f ? -3.0f : -40.0f });
        }

        a.stageMarkers = { { "Shot", 0.0, 0.03 }, { "Tail", 0.03, 2.0 } };
        return a;
    }
} // namespace

// Panel names are not struck through by the frequency grid: with nothing in the spectrogram, the picture behind a
// panel's name (drawn without text) is one plain colour.
TEST (FigureOverprint, SpectrogramPanelNamesAreNotStruckThrough)
{
    const auto source = blankSpectrogramSource();

    for (const auto kind : { spectrogramABC, cstSpectrogram, reverbSpaceCombo })
    {
        for (const auto style : { FigureStyle::light, FigureStyle::academic, FigureStyle::dark })
        {
            FigureSnapshot s;
            s.kind = kind;
            s.displayAssets = { &source, nullptr, nullptr };
            s.displayLabels = { juce::String ("DRY A spectrogram"), juce::String(), juce::String() };

            const auto printed = test::printFigure (s, style, 1800, 900);
            const auto* name =
                test::findText (printed, [] (const juce::String& t) { return t == "DRY A spectrogram"; });
            ASSERT_NE (name, nullptr) << kind;

            const auto box = name->box.reduced (1.0f, name->box.getHeight() * 0.15f).toNearestInt();
            const auto reference = printed.background.getPixelAt (box.getX(), box.getY());
            int differing = 0;

            for (int y = box.getY(); y < box.getBottom(); ++y)
                for (int x = box.getX(); x < box.getRight(); ++x)
                    if (colourDistance (printed.background.getPixelAt (x, y), reference) > 8)
                        ++differing;

            EXPECT_EQ (differing, 0) << kind << " style " << (int) style;
        }
    }
}

// Stage labels 30 ms apart do not print over each other, and the loud start of the envelope stays below them.
TEST (FigureOverprint, StageLabelsKeepClearOfEachOtherAndOfTheCurve)
{
    const auto source = blankSpectrogramSource();
    FigureSnapshot s;
    s.kind = cstSpectrogram;
    s.displayAssets = { &source, nullptr, nullptr };
    s.displayLabels = { juce::String ("DRY A"), juce::String(), juce::String() };

    const auto printed = test::printFigure (s, FigureStyle::light, 1800, 900);
    const auto* shot = test::findText (printed, [] (const juce::String& t) { return t == "Shot"; });
    const auto* tail = test::findText (printed, [] (const juce::String& t) { return t == "Tail"; });
    ASSERT_NE (shot, nullptr);
    ASSERT_NE (tail, nullptr);
    EXPECT_FALSE (shot->box.expanded (4.0f).intersects (tail->box))
        << shot->box.toString() << " " << tail->box.toString();

    const auto plot = printed.plots.front();
    const auto ticks = valueTicksOf (printed, plot);
    ASSERT_GE (ticks.size(), 2u);
    const auto curveTop = yOfValue (ticks, -3.0f) - 2.0f; // the curve's upper edge (thickness 4)
    EXPECT_GT (curveTop, juce::jmax (shot->box.getBottom(), tail->box.getBottom()))
        << "the loud start runs under the labels";
}

// Harmonic labels stand beside their own markers: a 220 Hz series drawn three times at nearly one level crowds the
// labels, and each that is printed lies within 24 px of the marker of the frequency it names.
TEST (FigureOverprint, HarmonicLabelsStandBesideTheirMarkers)
{
    auto a = generateHarmonicSeries (220.0, 8, 3.0, 48000.0, 1.0, -12.0, 0.0, false);
    a.analyse();
    auto b = a, c = a;
    b.buffer.applyGain (0.9f);
    b.analyse();
    c.buffer.applyGain (0.8f);
    c.analyse();

    FigureSnapshot s;
    s.kind = spectrumOverlay;
    s.displayAssets = { &a, &b, &c };
    s.displayLabels = { juce::String ("DRY A"), juce::String ("WET A"), juce::String ("WET B") };

    const auto printed = test::printFigure (s, FigureStyle::light, 1800, 900);
    const auto plot = printed.plots.front();
    int labels = 0;

    for (const auto& t : printed.texts)
    {
        if (! t.text.startsWith ("H") || ! t.text.containsChar (' '))
            continue;

        const auto frequencyText = t.text.fromFirstOccurrenceOf (" ", false, false);
        const auto hz = frequencyText.endsWithChar ('k')
                            ? frequencyText.dropLastCharacters (1).getFloatValue() * 1000.0f
                            : frequencyText.getFloatValue();
        const auto x = frequencyToPlotX (hz, plot);
        auto nearest = 1.0e9f;

        for (const auto& mark : printed.marks)
        {
            if (std::abs (mark.getCentreX() - x) > 6.0f) // the label's frequency is rounded
                continue;

            const auto dx =
                juce::jmax (0.0f, juce::jmax (mark.getX() - t.box.getRight(), t.box.getX() - mark.getRight()));
            const auto dy =
                juce::jmax (0.0f, juce::jmax (mark.getY() - t.box.getBottom(), t.box.getY() - mark.getBottom()));
            nearest = juce::jmin (nearest, std::hypot (dx, dy));
        }

        ++labels;
        EXPECT_LE (nearest, 24.0f) << "\"" << t.text << "\" at " << t.box.toString();
    }

    EXPECT_GE (labels, 6);
}

// A third displayed source is drawn in the spatial figures: its name, its panel and its metrics.
TEST (SpatialFiguresThirdSource, AllThreeDisplaysAreDrawn)
{
    for (const auto kind : { spatialEnergyTerrain, spatialImpression })
    {
        auto s = test::makeSpatialSnapshot (kind);
        s.displayAssets[2] = &test::Figure3dAssets::get().burstWide;
        s.displayLabels[2] = "WET B wide";

        const auto printed = test::printFigure (s, FigureStyle::light, 1800, 900);

        for (const auto& label : s.displayLabels)
        {
            const auto* name = test::findText (printed, [&] (const juce::String& t) { return t == label; });
            // the metrics start with the name and the bin correlation, on one line or wrapped onto two
            const auto* metrics = test::findText (printed, [&] (const juce::String& t)
                                                  { return t.startsWith (label + " | bin corr mean"); });
            const auto names = std::count_if (printed.texts.begin(), printed.texts.end(),
                                              [&] (const FigureTextEntry& t) { return t.text == label; });
            EXPECT_NE (name, nullptr) << kind << " " << label;
            EXPECT_TRUE (metrics != nullptr || names == 2) << kind << " " << label;
        }
    }
}

namespace
{
    Asset analysedSine (double hz, double seconds)
    {
        auto sine = generateSine (hz, 48000.0, seconds, -12.0, 0.0, false);
        sine.analyse();
        return sine;
    }
} // namespace

// The Spectrogram A/B/C figure: each panel over its own length with a time axis in seconds, a log frequency axis on
// which a 1 kHz tone stands at its label, and a colour scale in dB.
TEST (SpectrogramAbcAxes, TimeAxisColourScaleAndLogFrequency)
{
    const auto shortTone = analysedSine (1000.0, 2.0);
    const auto longTone = analysedSine (1000.0, 12.0);

    FigureSnapshot s;
    s.kind = spectrogramABC;
    s.displayAssets = { &shortTone, &longTone, nullptr };
    s.displayLabels = { juce::String ("DRY A 2 s"), juce::String ("WET A 12 s"), juce::String() };

    const auto printed = test::printFigure (s, FigureStyle::dark, 1800, 900);

    std::vector<const FigureTextEntry*> hundred, kilo, timeLabels, scaleLabels;

    for (const auto& t : printed.texts)
    {
        if (t.text == "100")
            hundred.push_back (&t);
        if (t.text == "1k")
            kilo.push_back (&t);
        if (t.text.endsWithChar ('s') && t.text.dropLastCharacters (1).containsOnly ("0123456789."))
            timeLabels.push_back (&t);
        if (t.text == "-80" || t.text == "0")
            scaleLabels.push_back (&t);
    }

    ASSERT_EQ (hundred.size(), 2u);
    ASSERT_EQ (kilo.size(), 2u);
    EXPECT_GE (scaleLabels.size(), 4u); // 0 and -80 beside each panel

    // 100 Hz to 1 kHz takes a large part of the panel (a third or more on a log scale; 4 % on a linear one)
    const auto* first = test::findText (printed, [] (const juce::String& t) { return t == "DRY A 2 s"; });
    const auto* second = test::findText (printed, [] (const juce::String& t) { return t == "WET A 12 s"; });
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    const auto panelHeight = second->box.getY() - first->box.getY();
    EXPECT_GT (hundred[0]->box.getCentreY() - kilo[0]->box.getCentreY(), 0.25f * panelHeight);

    // the tone's bright row lies at the 1k label
    const auto column = (int) (first->box.getX() + 300.0f);
    int brightest = -1;
    float level = -1.0f;

    for (int y = (int) kilo[0]->box.getCentreY() - 40; y < (int) kilo[0]->box.getCentreY() + 40; ++y)
        if (const auto b = printed.background.getPixelAt (column, y).getBrightness(); b > level)
        {
            level = b;
            brightest = y;
        }

    EXPECT_NEAR ((float) brightest, kilo[0]->box.getCentreY(), 4.0f);

    // each panel's time axis runs over its own source: the short one's reaches 2 s, the long one's 10 s or more
    float firstEnd = 0.0f, secondEnd = 0.0f;

    for (const auto* t : timeLabels)
    {
        const auto v = t->text.dropLastCharacters (1).getFloatValue();

        if (t->box.getY() < second->box.getY())
            firstEnd = juce::jmax (firstEnd, v);
        else
            secondEnd = juce::jmax (secondEnd, v);
    }

    EXPECT_NEAR (firstEnd, 2.0f, 0.01f);
    EXPECT_GE (secondEnd, 10.0f);
}

} // namespace veldranix::audio_doctor

namespace veldranix::audio_doctor
{

// The Layer Fit time-frequency terrain's legend keeps clear of the terrain's time labels: no swatch colour lies under
// any time label (the picture drawn without text, so the label's own ink does not count).
TEST (FigureOverprint, TerrainLegendKeepsClearOfTheTimeLabels)
{
    const auto& snapshot = test::legibilitySnapshots().at ("layer_fit_terrain");
    const auto printed = test::printFigure (snapshot, FigureStyle::light, 1800, 900);
    const auto& palette = FigurePalette::forStyle (FigureStyle::light);
    int labels = 0;

    for (const auto& t : printed.texts)
    {
        if (! t.text.endsWithChar ('s') || ! t.text.dropLastCharacters (1).containsOnly ("0123456789."))
            continue;

        ++labels;

        for (const auto& colour : palette.series)
            EXPECT_EQ (test::countPixelsNear (printed.background, t.box.toNearestInt(), colour, 8), 0)
                << "\"" << t.text << "\" at " << t.box.toString() << " lies on a swatch";
    }

    EXPECT_GE (labels, 4);
}

} // namespace veldranix::audio_doctor
