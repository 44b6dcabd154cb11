// The CST Spectrogram and the Reverb Space Combo as their presets render them (screen: light, dark and UI dark;
// print: academic): the spectrogram panels under a chart share its time axis (a stage marker stands at one x in the
// chart and in every panel), the envelope's dBFS axis tops at 0, the panels carry a colour key, a time axis and more
// than three frequency labels; the reverb figures name every source curve in a key. Pictures go to
// test-output/audio_doctor_figures/ for review.
#include "FigureLegibility.h"
#include "FigureTestAssets.h"

#include "audio_doctor/figures/FigureRenderer.h"
#include "audio_doctor/figures/FigureTextLog.h"
#include "audio_doctor/figures/FigureKind.h"
#include "audio_doctor/figures/FigurePalette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace veldranix::audio_doctor;

namespace
{
struct Drawn
{
    test::PrintedFigure printed;
    std::vector<juce::Rectangle<float>> stageLines; // image pixels
};

Drawn drawFigure (const FigureSnapshot& snapshot, FigureStyle style, int width, int height, const juce::String& name)
{
    Drawn drawn;
    drawn.printed = test::printFigure (snapshot, style, width, height);
    drawn.stageLines = drawn.printed.stageLines;
    const auto file = test::figureOutputFolder().getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (drawn.printed.image, out);
    return drawn;
}

bool isNumber (const juce::String& text)
{
    const auto t = text.trim().replace (juce::CharPointer_UTF8 ("\xe2\x88\x92"), "-");
    return t.isNotEmpty() && t.containsOnly ("-+0123456789.") && t.containsAnyOf ("0123456789");
}

float numberOf (const juce::String& text)
{
    return text.trim().replace (juce::CharPointer_UTF8 ("\xe2\x88\x92"), "-").getFloatValue();
}

/** The numbers printed left of the plot, beside its height: its value axis. */
std::vector<float> valueAxisLabels (const test::PrintedFigure& printed, juce::Rectangle<float> plot)
{
    std::vector<float> values;
    for (const auto& t : printed.texts)
        if (isNumber (t.text) && t.box.getRight() <= plot.getX() + 1.0f && t.box.getCentreY() >= plot.getY() - 12.0f
            && t.box.getCentreY() <= plot.getBottom() + 12.0f && t.box.getRight() > plot.getX() - 120.0f)
            values.push_back (numberOf (t.text));
    return values;
}

const juce::String frequencyLabels[] = { "100", "200", "500", "1k", "2k", "5k", "10k", "20k" };
} // namespace

// The CST figure of a CST event (its Shot and Tail markers) and two WETs at 1280 x 800 and 1800 x 1050 in every
// style, and of the event with a louder envelope (under its stage labels, where the axis ran to +50 dBFS): on screen the Shot marker's line stands at the same x (within 1.5 px) in the chart and in each of the three
// panels below it; the envelope's axis tops at 0 dBFS; each panel has its colour key (0 to -80 dB re loudest bin)
// and at least four frequency labels (three for print), and time ticks stand below the panels within the plot's width. No picture has
// text cut, overprinted or too faint.
TEST (SpectrogramTimeAxis, CstPanelsShareTheChartsTimeAxisAndCarryAKey)
{
    // the event as made, and the same event 25 dB louder in its envelope (at most -1 dBFS), loud under its stage labels
    const auto rich = test::makeRichSnapshot (cstSpectrogram);
    auto loudDry = *rich.displayAssets[0];
    for (auto& p : loudDry.rmsEnvelope)
        p.y = juce::jmin (-1.0f, p.y + 25.0f);
    const auto loud = [&]
    {
        auto s = rich;
        s.displayAssets[0] = &loudDry;
        return s;
    }();

    for (const auto& [w, h, snapshot, kind] :
         { std::tuple { 1280, 800, &rich, "" }, std::tuple { 1800, 1050, &rich, "" },
           std::tuple { 1280, 800, &loud, "loud_" } })
        for (const auto& style : test::legibilityStyles)
        {
            const auto name =
                juce::String ("cst_") + kind + style.name + "_" + juce::String (w) + "x" + juce::String (h);
            SCOPED_TRACE (name);
            const auto drawn = drawFigure (*snapshot, style.style, w, h, name);
            const auto& printed = drawn.printed;
            for (const auto& fault : test::pictureFaults (printed))
                ADD_FAILURE() << fault;

            ASSERT_FALSE (printed.plots.empty());
            const auto plot = printed.plots.front();
            ASSERT_EQ (printed.pictures.size(), 3u);

            // the envelope's axis: 0 dBFS on top, nothing above it
            const auto values = valueAxisLabels (printed, plot);
            ASSERT_FALSE (values.empty());
            EXPECT_EQ (*std::max_element (values.begin(), values.end()), 0.0f);

            // a key per panel: its foot, -80, right of the panel
            int keys = 0;
            for (const auto& t : printed.texts)
                if (isNumber (t.text) && numberOf (t.text) == -80.0f && t.box.getX() > plot.getX())
                    ++keys;
            EXPECT_EQ (keys, 3);

            // at least four frequency labels inside each panel
            for (const auto& picture : printed.pictures)
            {
                int labels = 0;
                for (const auto& t : printed.texts)
                    if (std::find (std::begin (frequencyLabels), std::end (frequencyLabels), t.text.trim())
                            != std::end (frequencyLabels)
                        && picture.expanded (60.0f, 0.0f).contains (t.box.getCentre()))
                        ++labels;
                EXPECT_GE (labels, printed.forPrint ? 3 : 4) << picture.toString();
            }

            if (printed.forPrint)
                continue; // for print the panels stand beside the chart, on its time scale with ticks of their own

            // time ticks under the lowest panel, inside the plot's width
            auto lowest = printed.pictures.front();
            for (const auto& p : printed.pictures)
                if (p.getBottom() > lowest.getBottom())
                    lowest = p;
            int ticks = 0;
            for (const auto& t : printed.texts)
                if (t.box.getY() >= lowest.getBottom() - 1.0f && t.box.getY() <= lowest.getBottom() + 40.0f
                    && t.box.getCentreX() >= plot.getX() - 2.0f && t.box.getCentreX() <= plot.getRight() + 2.0f
                    && t.text.containsAnyOf ("0123456789"))
                    ++ticks;
            EXPECT_GE (ticks, 3);

            // the event's markers (Charge, Shot, Tail) in the chart, then in each panel of a source that has them
            std::vector<float> xs;
            for (const auto& line : drawn.stageLines)
                xs.push_back (line.getX());
            ASSERT_GE (xs.size(), 6u);
            ASSERT_EQ (xs.size() % 3, 0u);
            for (size_t marker = 0; marker < 3; ++marker)
                for (size_t panel = 1; panel < xs.size() / 3; ++panel)
                    EXPECT_NEAR (xs[panel * 3 + marker], xs[marker], 1.5)
                        << "marker " << marker << " in panel " << panel;
        }
}

namespace
{
/** Whether a pixel of the colour (within 40) stands within 48 px left of the text's start, on its middle line. */
bool swatchBeside (const test::PrintedFigure& printed, const FigureTextEntry& text, juce::Colour colour)
{
    const auto y = (int) text.box.getCentreY();
    for (int x = (int) text.box.getX() - 1; x > (int) text.box.getX() - 48 && x >= 0; --x)
    {
        const auto c = printed.image.getPixelAt (x, y);
        if (std::abs (c.getRed() - colour.getRed()) + std::abs (c.getGreen() - colour.getGreen())
                + std::abs (c.getBlue() - colour.getBlue())
            <= 40)
            return true;
    }
    return false;
}
} // namespace

// The Reverb Space figures name their source curves in every preset: each source's row starts with a swatch of its
// curve's colour, the DRY's too (the rows named them in text alone, and the plug-in legend's swatches only the WETs).
TEST (SpectrogramTimeAxis, ReverbSpaceRowsKeyTheirCurves)
{
    auto snapshot = test::makeRichSnapshot (reverbSpace);
    for (const auto kind : { reverbSpace, reverbSpaceCombo })
        for (const auto& style : test::legibilityStyles)
            for (const auto& [w, h] : { std::pair { 1280, 800 }, std::pair { 1800, 1050 } })
            {
                snapshot.kind = kind;
                const auto name = juce::String (kind == reverbSpace ? "reverb_space_" : "reverb_space_combo_")
                                  + style.name + "_" + juce::String (w) + "x" + juce::String (h);
                SCOPED_TRACE (name);
                const auto drawn = drawFigure (snapshot, style.style, w, h, name);
                for (const auto& fault : test::pictureFaults (drawn.printed))
                    ADD_FAILURE() << fault;
                // for print the combo's spectrograms stand side by side beside the chart, under names of one line
                // where each fits on one (they were 158 x 137 px at 1800 x 1050 under a second, empty line)
                if (kind == reverbSpaceCombo && drawn.printed.forPrint && w == 1800)
                    for (const auto& picture : drawn.printed.pictures)
                        EXPECT_GE (picture.getHeight(), 170.0f) << picture.toString();
                const auto& palette = FigurePalette::forStyle (style.style);
                for (size_t i = 0; i < 3; ++i)
                {
                    const auto label = snapshot.displayLabels[i] + " | ";
                    const auto* row =
                        test::findText (drawn.printed, [&] (const juce::String& t) { return t.startsWith (label); });
                    ASSERT_NE (row, nullptr) << label;
                    EXPECT_TRUE (swatchBeside (drawn.printed, *row, palette.series[i])) << label;
                }
            }
}
