// What the figures print is read back from their pixels: a steady tone shows in every spectrogram, the figure's title
// is never set smaller than a panel's, no text is cut in print, and text stays inside its own panel.

#include "FigureLegibility.h"

#include "audio_doctor/engine/SignalGenerator.h"
#include "audio_doctor/figures/FigureKind.h"
#include "audio_doctor/figures/FigureRenderer.h"
#include "audio_doctor/figures/BandHighlightSettings.h"
#include "audio_doctor/figures/FigureText.h"

#include "style/ColourContrast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace veldranix::audio_doctor
{

namespace
{
    using Style = test::LegibilityStyle;
    constexpr const auto& allStyles = test::legibilityStyles;

    void saveSample (const juce::Image& image, const juce::String& name) { test::saveLegibilitySample (image, name); }

    /** A -12 dBFS sine of 1.5 s, analysed. */
    const Asset& steadyTone (double hz)
    {
        static std::map<double, Asset> tones;

        if (auto found = tones.find (hz); found != tones.end())
            return found->second;

        auto tone = generateSine (hz, 48000.0, 1.5, -12.0, 0.0, false);
        tone.name = "sine " + juce::String (hz, 0) + " Hz";
        tone.analyse();
        return tones.emplace (hz, std::move (tone)).first->second;
    }

    /** How far the tone's row stands out of its picture: the picture's rows are compared, by their mean colour over
        the middle half of the picture's width (where the tone sounds), with the picture's median row colour; the result
        is the contrast of the most different row and the number of rows with at least half of that contrast's excess. */
    std::pair<float, int> toneRow (const juce::Image& image, juce::Rectangle<float> picture)
    {
        const auto area = picture.reduced (picture.getWidth() * 0.25f, 1.0f)
                              .getSmallestIntegerContainer()
                              .getIntersection (image.getBounds());

        if (area.isEmpty())
            return { 1.0f, 0 };

        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        std::vector<juce::Colour> rows;

        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            double r = 0.0, g = 0.0, b = 0.0;

            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = data.getPixelColour (x, y);
                r += c.getRed();
                g += c.getGreen();
                b += c.getBlue();
            }

            const auto n = (double) area.getWidth();
            rows.push_back (juce::Colour ((juce::uint8) std::lround (r / n), (juce::uint8) std::lround (g / n),
                                          (juce::uint8) std::lround (b / n)));
        }

        auto sorted = rows;
        std::sort (sorted.begin(), sorted.end(),
                   [] (juce::Colour a, juce::Colour b)
                   { return a.getPerceivedBrightness() < b.getPerceivedBrightness(); });
        const auto paper = sorted[sorted.size() / 2];

        std::vector<float> contrasts;

        for (const auto& c : rows)
            contrasts.push_back (veldranix::contrastRatio (c, paper));

        const auto best = *std::max_element (contrasts.begin(), contrasts.end());
        const auto near = (int) std::count_if (contrasts.begin(), contrasts.end(),
                                               [best] (float c) { return c - 1.0f >= 0.5f * (best - 1.0f); });
        return { best, near };
    }
} // namespace

// A -12 dBFS sine at 1, 5 and 10 kHz shows in every spectrogram picture of the kinds that draw them, in every style and
// for print, at the workspace's smallest figure, the export's sizes and 3840 x 2160: its row stands out of the picture
// by at least 1.5:1.
TEST (FigureLegibilityTone, ASteadyToneShowsInEverySpectrogram)
{
    const juce::Point<int> sizes[] = { { 900, 520 }, { 1800, 1050 }, { 3840, 2160 } };

    for (const auto hz : { 1000.0, 5000.0, 10000.0 })
    {
        const auto& tone = steadyTone (hz);

        for (const auto kind : { spectrogramABC, cstSpectrogram, reverbSpaceCombo })
        {
            FigureSnapshot snapshot;
            snapshot.kind = kind;
            snapshot.title = "tone";
            snapshot.displayAssets = { &tone, &tone, &tone };
            snapshot.displayLabels = { juce::String ("DRY A"), juce::String ("WET A"), juce::String ("WET B") };

            for (const auto& style : allStyles)
            {
                for (const auto thesis : { false, true })
                {
                    snapshot.forPrint = thesis;

                    for (const auto& size : sizes)
                    {
                        const auto printed = test::printFigure (snapshot, style.style, size.x, size.y);
                        const auto where = juce::String (hz, 0) + " Hz kind " + juce::String (kind) + " " + style.name
                                           + (thesis ? " thesis" : "") + " at " + size.toString();
                        EXPECT_FALSE (printed.pictures.empty()) << where;

                        for (const auto& picture : printed.pictures)
                        {
                            const auto [contrast, rows] = toneRow (printed.image, picture);
                            EXPECT_GE (contrast, 1.5f)
                                << where << ": the tone's row in the picture at " << picture.toNearestInt().toString()
                                << " stands out " << contrast << ":1";
                            EXPECT_GE (rows, 1) << where;
                        }

                        if (kind == spectrogramABC && ! thesis
                            && (style.style == FigureStyle::academic || style.style == FigureStyle::light)
                            && size != juce::Point<int> { 900, 520 })
                            saveSample (printed.image, "tone_" + juce::String (hz, 0) + "hz_spectrogram_abc_"
                                                           + style.name + "_" + juce::String (size.x) + "x"
                                                           + juce::String (size.y));
                    }
                }
            }
        }
    }
}

} // namespace veldranix::audio_doctor

namespace veldranix::audio_doctor
{

namespace
{
    constexpr float printWidthPoints = 16.0f / 2.54f * 72.0f; // 16 cm

    bool isFigureTitle (const FigureTextEntry& t) { return t.text.startsWith ("VELDRANIX Audio Doctor - "); }

} // namespace

// A thesis figure titled by its user, printed 16 cm wide: its title is set at no less than 10 pt and is never smaller
// than a panel's title, nor cut (a title too long for one line takes two), at the thesis size and at 3840 x 2160.
TEST (FigureLegibilityTitle, AUsersTitleIsNeverSmallerThanAPanelTitle)
{
    const auto& snapshots = test::legibilitySnapshots();
    const juce::String titles[] = { "Figure 3.4: the CST event through the compressor, DRY A against WET A",
                                    "CST event" };

    for (const auto* key : { "cst_spectrogram", "harmonic_fusion", "reverb_space_combo", "dynamics_ducking" })
    {
        auto snapshot = snapshots.at (key);
        snapshot.forPrint = true;

        for (const auto& title : titles)
        {
            snapshot.title = title;

            for (const auto style : { FigureStyle::uiDark, FigureStyle::academic })
            {
                for (const auto& size : { juce::Point<int> { 1800, 1050 }, juce::Point<int> { 3840, 2160 } })
                {
                    const auto printed = test::printFigure (snapshot, style, size.x, size.y);
                    const auto where = juce::String (key) + " titled \"" + title + "\" in style "
                                       + juce::String ((int) style) + " at " + size.toString();
                    const auto figureTitle = std::find_if (printed.texts.begin(), printed.texts.end(), isFigureTitle);
                    ASSERT_NE (figureTitle, printed.texts.end()) << where;

                    const auto points =
                        figureTitle->height * FigureText::emPerHeight() / (float) size.x * printWidthPoints;
                    EXPECT_GE (points, 10.0f - 0.05f) << where << ": the title prints at " << points << " pt";
                    EXPECT_FALSE (figureTitle->elided) << where << ": \"" << figureTitle->shown << "\"";

                    for (const auto& t : printed.texts)
                        EXPECT_LE (t.height, figureTitle->height + 0.01f)
                            << where << ": \"" << t.shown << "\" is set larger than the title";

                    if (size == juce::Point<int> { 1800, 1050 } && style == FigureStyle::uiDark && title == titles[0])
                        saveSample (printed.image, juce::String ("thesis_user_title_") + key + "_ui_dark_1800x1050");
                }
            }
        }
    }
}

} // namespace veldranix::audio_doctor

namespace veldranix::audio_doctor
{

// The workspace draws its figure at no less than 900 x 520 in the screen styles: there every kind is legible, with
// each text inside its own panel (a terrain's labels inside the terrain's column), the combined charts' views side by
// side where stacked they would leave their plots too short.
TEST (FigureLegibilityWorkspace, EveryKindAtTheWorkspacesSmallestFigure)
{
    for (const auto& [name, snapshot] : test::legibilitySnapshots())
    {
        for (const auto& style : { Style { "light", FigureStyle::light }, Style { "ui_dark", FigureStyle::uiDark } })
        {
            const auto printed = test::printFigure (snapshot, style.style, 900, 520);
            const auto faults = test::pictureFaults (printed, name.startsWith ("layer_fit"));
            EXPECT_TRUE (faults.empty()) << name << " " << style.name << " at 900x520" << test::joined (faults);
            saveSample (printed.image, name + "_" + style.name + "_workspace_900x520");
        }
    }
}

// The workspace draws its figure at twice its view's size, at least 900 x 520, in the screen styles: at every such size,
// from the smallest to large ones, wide and tall, no text of any kind ends in "..." (rows of items wrap, headings move
// where they have the width, names are set smaller).
TEST (FigureLegibilityWorkspace, NoTextIsCutAtAnySizeTheWorkspaceDraws)
{
    for (const auto& [name, snapshot] : test::legibilitySnapshots())
        for (const auto& style : { FigureStyle::light, FigureStyle::uiDark })
            for (const auto width : { 900, 960, 1120, 1600, 2000 })
                for (const auto height : { 520, 720, 1000 })
                {
                    const auto faults = test::cutFaults (test::printFigure (snapshot, style, width, height));
                    EXPECT_TRUE (faults.empty()) << name << " style " << (int) style << " at " << width << "x" << height
                                                 << test::joined (faults);
                }
}

namespace
{
    /** The rows of the metric strips a figure printed that start with one of its sources' labels (their first lines)
        and those that start a detail line, by their heights: {first lines, detail lines}. */
    std::pair<std::vector<float>, std::vector<float>> stripRowHeights (const test::PrintedFigure& printed,
                                                                       const FigureSnapshot& snapshot)
    {
        std::vector<float> first, detail;

        for (const auto& t : printed.texts)
        {
            for (const auto& label : snapshot.displayLabels)
                if (label.isNotEmpty() && t.text.startsWith (label + " | "))
                    first.push_back (t.height);

            for (const auto* start : { "RMS P10/P50/P90 ", "GD avg ", "GD reference ", "EDC tail " })
                if (t.text.startsWith (start))
                    detail.push_back (t.height);
        }

        return { first, detail };
    }
} // namespace

// A row of a metric strip that does not fit its line beside the plug-in legend is not set much smaller than the rows
// beside it (the ducking figure's WET rows, with their attenuation summaries, at a third less than the DRY's): the rows
// take the strip's width and wrap. At the workspace's smallest figure, the smallest job figure and the default one, in
// the screen styles, no first line or detail line of a strip is set smaller than three quarters of another's.
TEST (FigureLegibilityWorkspace, TheRowsOfAStripAreSetAlike)
{
    for (const auto& [name, snapshot] : test::legibilitySnapshots())
    {
        for (const auto style : { FigureStyle::light, FigureStyle::uiDark })
        {
            for (const auto& size :
                 { juce::Point<int> { 900, 520 }, juce::Point<int> { 1280, 720 }, juce::Point<int> { 1800, 900 } })
            {
                const auto printed = test::printFigure (snapshot, style, size.x, size.y);
                const auto [first, detail] = stripRowHeights (printed, snapshot);

                for (const auto* heights : { &first, &detail })
                {
                    if (heights->empty())
                        continue;

                    const auto [least, most] = std::minmax_element (heights->begin(), heights->end());
                    EXPECT_GE (*least, 0.75f * *most) << name << " style " << (int) style << " at " << size.toString()
                                                      << ": " << (heights == &first ? "first lines" : "detail lines")
                                                      << " set at " << *least << " and " << *most << " px";
                }
            }
        }
    }
}

// What the workspace's smallest figure already holds: every Layer Fit view is legible there, in the light and UI dark
// styles (the L-C-R view's L, C and R clear of the stems' legend, the critical-band terrain's time labels clear of its
// band labels), with no text cut: the note under the title, the details' rows and the crystals' colour key print whole.
TEST (FigureLegibilityWorkspace, TheLayerFitViewsAtTheWorkspacesSmallestFigure)
{
    for (const auto& [name, snapshot] : test::legibilitySnapshots())
    {
        if (! name.startsWith ("layer_fit"))
            continue;

        for (const auto& style : { Style { "light", FigureStyle::light }, Style { "ui_dark", FigureStyle::uiDark } })
        {
            const auto printed = test::printFigure (snapshot, style.style, 900, 520);
            const auto faults = test::pictureFaults (printed, true);
            EXPECT_TRUE (faults.empty()) << name << " " << style.name << " at 900x520" << test::joined (faults);

            if (name.contains ("crystal"))
                saveSample (printed.image, name + "_" + style.name + "_900x520");
        }
    }
}

namespace
{
    /** Expects every text of the sample figures whose names start with `prefix` printed whole, in the academic style
        and as a thesis figure in UI dark, at 1280 x 720, 1800 x 900, 1800 x 1050 and 3840 x 2160; keeps both at
        1800 x 900 for review. */
    void expectNoTextCutInPrint (const juce::String& prefix)
    {
        for (const auto& [name, original] : test::legibilitySnapshots())
        {
            if (! name.startsWith (prefix))
                continue;

            auto snapshot = original;

            for (const auto thesis : { false, true })
            {
                snapshot.forPrint = thesis;
                const auto style = thesis ? FigureStyle::uiDark : FigureStyle::academic;

                for (const auto& size : { juce::Point<int> { 1280, 720 }, juce::Point<int> { 1800, 900 },
                                          juce::Point<int> { 1800, 1050 }, juce::Point<int> { 3840, 2160 } })
                {
                    const auto printed = test::printFigure (snapshot, style, size.x, size.y);

                    for (const auto& t : printed.texts)
                        EXPECT_FALSE (t.elided) << name << (thesis ? " thesis" : " academic") << " at "
                                                << size.toString() << ": \"" << t.shown << "\" of \"" << t.text << "\"";

                    if (size == juce::Point<int> { 1800, 900 })
                        saveSample (printed.image, name + (thesis ? "_thesis_ui_dark_1800x900" : "_academic_1800x900"));
                }
            }
        }
    }
} // namespace

// What print already holds: every text of the Layer Fit views is printed whole at every size, the crystals' caption
// ("Time ... | window ... | 12 pentagonal faces / 24 bands") and the derived colours' band lists among them.
TEST (FigureLegibilityPrint, NoLayerFitTextIsCutInPrint) { expectNoTextCutInPrint ("layer_fit"); }

// Figures for print show every text whole, at every size: no legend chip, header or row of measurements is cut or
// leaves out items; at 1800 x 900 (a layout of 1000 x 500) the reverb, group delay and dynamics charts give way to
// their rows of measurements, which need two or three lines more than a chart of the usual least height leaves them.
TEST (FigureLegibilityPrint, NoTextIsCutInPrint) { expectNoTextCutInPrint ({}); }

} // namespace veldranix::audio_doctor

namespace veldranix::audio_doctor
{

// The spatial impression with its bands highlighted keeps its L-C-R key beside the band legend, and both are printed
// whole, for print and on screen.
TEST (FigureLegibilityPrint, TheImpressionKeepsItsLcrKeyBesideTheBandLegend)
{
    for (const auto* key : { "spatial_impression", "spatial_impression_three_sources" })
    {
        auto snapshot = test::legibilitySnapshots().at (key);
        snapshot.bandHighlight = defaultBandHighlight();
        snapshot.bandHighlight.enabled = true;

        for (const auto& [name, style, thesis] : { std::tuple { "academic", FigureStyle::academic, false },
                                                   std::tuple { "thesis_ui_dark", FigureStyle::uiDark, true },
                                                   std::tuple { "light", FigureStyle::light, false } })
        {
            snapshot.forPrint = thesis;

            for (const auto& size :
                 { juce::Point<int> { 1280, 720 }, juce::Point<int> { 1800, 1050 }, juce::Point<int> { 3840, 2160 } })
            {
                const auto printed = test::printFigure (snapshot, style, size.x, size.y);
                const auto where = juce::String (key) + " " + name + " at " + size.toString();

                for (const auto* label :
                     { "left / L", "center / C", "right / R", "Low 20-200", "Mid 200-2k", "High 2k-20k" })
                {
                    const auto* t = test::findText (printed, [label] (const juce::String& s) { return s == label; });
                    EXPECT_NE (t, nullptr) << where << ": no \"" << label << "\"";
                    EXPECT_TRUE (t == nullptr || ! t->elided) << where << ": \"" << t->shown << "\"";
                }

                const auto faults = test::pictureFaults (printed);
                EXPECT_TRUE (faults.empty()) << where << test::joined (faults);

                if (size == juce::Point<int> { 1800, 1050 })
                    saveSample (printed.image, juce::String (key) + "_bands_" + name + "_1800x1050");
            }
        }
    }
}

} // namespace veldranix::audio_doctor

namespace veldranix::audio_doctor
{

namespace
{
    float colourDistance (juce::Colour a, juce::Colour b)
    {
        const auto dr = (float) a.getRed() - (float) b.getRed();
        const auto dg = (float) a.getGreen() - (float) b.getGreen();
        const auto db = (float) a.getBlue() - (float) b.getBlue();
        return std::sqrt (dr * dr + dg * dg + db * db);
    }
} // namespace

// In print the spatial impression's band legend and its L-C-R key stand together: no band's swatch is drawn in the
// key's centre colour, read from the pixels of the key's middle and of each chip's swatch (left of its text).
TEST (FigureLegibilityPrint, TheImpressionsBandColoursDifferFromTheLcrCentre)
{
    auto snapshot = test::legibilitySnapshots().at ("spatial_impression");
    snapshot.bandHighlight = defaultBandHighlight();
    snapshot.bandHighlight.enabled = true;

    for (const auto& [name, style, thesis] : { std::tuple { "academic", FigureStyle::academic, false },
                                               std::tuple { "thesis_ui_dark", FigureStyle::uiDark, true } })
    {
        snapshot.forPrint = thesis;

        for (const auto& size : { juce::Point<int> { 1800, 1050 }, juce::Point<int> { 3840, 2160 } })
        {
            const auto printed = test::printFigure (snapshot, style, size.x, size.y);
            const auto where = juce::String (name) + " at " + size.toString();
            const auto* centre = test::findText (printed, [] (const juce::String& s) { return s == "center / C"; });
            ASSERT_NE (centre, nullptr) << where;

            // the key's bar lies a few units above its labels; its middle is the centre
            const auto keyMiddle =
                printed.image.getPixelAt (juce::roundToInt (centre->box.getCentreX()),
                                          juce::roundToInt (centre->box.getY() - 9.0f * printed.scale));

            for (const auto* label : { "Low 20-200", "Mid 200-2k", "High 2k-20k" })
            {
                const auto* chip = test::findText (printed, [label] (const juce::String& s) { return s == label; });
                ASSERT_NE (chip, nullptr) << where << ": no \"" << label << "\"";
                const auto swatch =
                    printed.image.getPixelAt (juce::roundToInt (chip->box.getX() - 21.0f * printed.scale),
                                              juce::roundToInt (chip->box.getCentreY()));
                EXPECT_GE (colourDistance (swatch, keyMiddle), 96.0f)
                    << where << ": the swatch of \"" << label << "\" is " << swatch.toDisplayString (false)
                    << ", the key's centre " << keyMiddle.toDisplayString (false);
            }
        }
    }
}

} // namespace veldranix::audio_doctor

namespace veldranix::audio_doctor
{

// The reverb combo's decay curves are drawn on the file's time: its chart says so at every print size, under its time
// axis where the chart has the room and on its title row where it gives way to the measurement rows (1800 x 900), and
// prints that whole.
TEST (FigureLegibilityPrint, TheReverbCombosDecayChartSaysWhereItsTimeStarts)
{
    auto snapshot = test::legibilitySnapshots().at ("reverb_space_combo");

    for (const auto& [name, style, thesis] : { std::tuple { "academic", FigureStyle::academic, false },
                                               std::tuple { "thesis_ui_dark", FigureStyle::uiDark, true } })
    {
        snapshot.forPrint = thesis;

        for (const auto& size : { juce::Point<int> { 1280, 720 }, juce::Point<int> { 1800, 900 },
                                  juce::Point<int> { 1800, 1050 }, juce::Point<int> { 3840, 2160 } })
        {
            const auto printed = test::printFigure (snapshot, style, size.x, size.y);
            const auto* t =
                test::findText (printed, [] (const juce::String& s) { return s.contains ("from file start"); });
            const auto where = juce::String (name) + " at " + size.toString();
            ASSERT_NE (t, nullptr) << where << ": no \"from file start\"";
            EXPECT_FALSE (t->elided) << where << ": \"" << t->shown << "\"";

            const auto faults = test::pictureFaults (printed);
            EXPECT_TRUE (faults.empty()) << where << test::joined (faults);
        }
    }
}

} // namespace veldranix::audio_doctor

namespace veldranix::audio_doctor
{

namespace
{
    /** The time of a text that reads as a time tick ("0s", "0.5s", "1.25s", or the bare number under an axis named
        "seconds"), or a negative value. */
    double tickTime (const juce::String& text)
    {
        const auto number = text.endsWithChar ('s') ? text.dropLastCharacters (1) : text;
        if (number.isEmpty() || ! number.containsOnly ("0123456789.") || ! number.containsAnyOf ("0123456789"))
            return -1.0;
        return number.getDoubleValue();
    }
} // namespace

// The spectrograms of a print combo figure carry a time axis of their own at every print size: under each picture (or
// under the stack of them) at least three round times, 0 s among them, each standing under its own moment of the
// picture.
TEST (FigureLegibilityPrint, TheCombosSpectrogramsCarryTimeTicksAtEverySize)
{
    for (const auto* key : { "reverb_space_combo", "cst_spectrogram" })
    {
        auto snapshot = test::legibilitySnapshots().at (key);

        for (const auto thesis : { false, true })
        {
            snapshot.forPrint = thesis;
            const auto style = thesis ? FigureStyle::uiDark : FigureStyle::academic;

            for (const auto& size : { juce::Point<int> { 1280, 720 }, juce::Point<int> { 1800, 900 },
                                      juce::Point<int> { 1800, 1050 }, juce::Point<int> { 3840, 2160 } })
            {
                const auto printed = test::printFigure (snapshot, style, size.x, size.y);
                const auto where = juce::String (key) + (thesis ? " thesis" : " academic") + " at " + size.toString();
                ASSERT_FALSE (printed.pictures.empty()) << where;
                if (size == juce::Point<int> { 1800, 1050 } || size == juce::Point<int> { 3840, 2160 })
                    saveSample (printed.image, juce::String (key) + (thesis ? "_thesis_ui_dark_" : "_academic_")
                                                   + size.toString().replace (", ", "x"));

                // the ticks under the lowest row of pictures, within its width
                auto bottom = 0.0f;
                for (const auto& p : printed.pictures)
                    bottom = std::max (bottom, p.getBottom());

                for (const auto& picture : printed.pictures)
                {
                    if (picture.getBottom() < bottom - 1.0f)
                        continue;

                    juce::StringArray ticks;
                    auto zero = false;
                    for (const auto& t : printed.texts)
                        if (tickTime (t.text) >= 0.0 && t.box.getY() >= picture.getBottom() - 1.0f
                            && t.box.getY() < picture.getBottom() + 3.0f * t.height
                            && t.box.getCentreX() >= picture.getX() - 1.0f
                            && t.box.getCentreX() <= picture.getRight() + 1.0f)
                        {
                            ticks.add (t.text);
                            zero = zero || tickTime (t.text) == 0.0;
                        }

                    EXPECT_GE (ticks.size(), 3) << where << ": ticks under the picture at " << picture.toString()
                                                << ": " << ticks.joinIntoString (" ");
                    EXPECT_TRUE (zero) << where << ": " << ticks.joinIntoString (" ");
                }
            }
        }
    }
}

} // namespace veldranix::audio_doctor

namespace veldranix::audio_doctor
{

// The time labels of the terrain figures stand clear of the terrain: under every time label (a round time such as
// "1.0s" inside a terrain's scene) the picture without its text holds only the plain ground of its panel (or a
// label's own plate), not the surface or bars of the terrain, for print and on screen, at the thesis and 4K sizes.
TEST (FigureLegibilityPrint, TheTerrainsTimeLabelsStandClearOfTheTerrain)
{
    for (const auto* key :
         { "spatial_terrain", "spatial_terrain_three_sources", "layer_fit_terrain", "layer_fit_critical_band_terrain" })
    {
        auto snapshot = test::legibilitySnapshots().at (key);

        for (const auto thesis : { false, true })
        {
            snapshot.forPrint = thesis;
            const auto style = thesis ? FigureStyle::uiDark : FigureStyle::academic;

            for (const auto& size : { juce::Point<int> { 1800, 1050 }, juce::Point<int> { 3840, 2160 } })
            {
                const auto printed = test::printFigure (snapshot, style, size.x, size.y);
                const auto where = juce::String (key) + (thesis ? " thesis" : " academic") + " at " + size.toString();
                const juce::Image::BitmapData ground (printed.background, juce::Image::BitmapData::readOnly);
                auto labels = 0;

                for (const auto& t : printed.texts)
                {
                    const auto body = t.text.dropLastCharacters (1);
                    if (! t.text.endsWithChar ('s') || body.isEmpty() || ! body.containsOnly ("0123456789."))
                        continue;
                    if (std::none_of (printed.scenes.begin(), printed.scenes.end(),
                                      [&t] (const auto& scene) { return scene.intersects (t.box); }))
                        continue;
                    ++labels;

                    // the label's ink box, a little inside its line box
                    const auto box = t.box.reduced (2.0f, t.box.getHeight() * 0.15f)
                                         .getSmallestIntegerContainer()
                                         .getIntersection (printed.background.getBounds());
                    std::vector<int> levels;
                    for (int y = box.getY(); y < box.getBottom(); ++y)
                        for (int x = box.getX(); x < box.getRight(); ++x)
                        {
                            const auto c = ground.getPixelColour (x, y);
                            levels.push_back ((int) c.getRed() + (int) c.getGreen() + (int) c.getBlue());
                        }
                    if (levels.empty())
                        continue;
                    auto sorted = levels;
                    std::nth_element (sorted.begin(), sorted.begin() + (long) sorted.size() / 2, sorted.end());
                    const auto median = sorted[sorted.size() / 2];
                    const auto apart = std::count_if (levels.begin(), levels.end(),
                                                      [median] (int v) { return std::abs (v - median) > 36; });
                    EXPECT_LT ((double) apart / (double) levels.size(), 0.06)
                        << where << ": \"" << t.text << "\" at " << t.box.toString() << " stands on the terrain";
                }

                EXPECT_GE (labels, 2) << where;
            }
        }
    }
}

} // namespace veldranix::audio_doctor

namespace veldranix::audio_doctor
{

// The print terrain, whose metrics leave out the heatmaps' scales, keys its levels: a row under the metrics gives the
// shades of the surface from the scale's floor (72 dB below each source's loudest bin, or the shared scale's floor
// below the loudest of all) to its top, printed whole at every print size.
TEST (FigureLegibilityPrint, ThePrintTerrainKeysItsLevels)
{
    for (const auto& [key, floorText, topText] :
         { std::tuple { "spatial_terrain", "-72", "0 dB re loudest bin of each source" },
           std::tuple { "spatial_terrain_three_sources", "", "0 dB re loudest bin of all" } })
    {
        auto snapshot = test::legibilitySnapshots().at (key);
        snapshot.sharedScale = juce::String (key).contains ("three");

        for (const auto thesis : { false, true })
        {
            snapshot.forPrint = thesis;
            const auto style = thesis ? FigureStyle::uiDark : FigureStyle::academic;

            for (const auto& size :
                 { juce::Point<int> { 1280, 720 }, juce::Point<int> { 1800, 1050 }, juce::Point<int> { 3840, 2160 } })
            {
                const auto printed = test::printFigure (snapshot, style, size.x, size.y);
                const auto where = juce::String (key) + (thesis ? " thesis" : " academic") + " at " + size.toString();
                const auto* caption =
                    test::findText (printed, [] (const juce::String& s) { return s == "Level (height, shade)"; });
                const auto* top = test::findText (printed, [&] (const juce::String& s) { return s == topText; });
                ASSERT_NE (caption, nullptr) << where;
                ASSERT_NE (top, nullptr) << where;
                EXPECT_FALSE (caption->elided || top->elided) << where;
                if (juce::String (floorText).isNotEmpty())
                {
                    EXPECT_NE (test::findText (printed, [&] (const juce::String& s) { return s == floorText; }),
                               nullptr)
                        << where;
                }
                const auto faults = test::pictureFaults (printed);
                EXPECT_TRUE (faults.empty()) << where << test::joined (faults);
            }
        }
    }

    // the Layer Fit terrain keys the levels of both its panels in the row its legend takes on screen
    auto layerFit = test::legibilitySnapshots().at ("layer_fit_terrain");
    for (const auto& size :
         { juce::Point<int> { 1280, 720 }, juce::Point<int> { 1800, 1050 }, juce::Point<int> { 3840, 2160 } })
    {
        const auto printed = test::printFigure (layerFit, FigureStyle::academic, size.x, size.y);
        saveSample (printed.image, "layer_fit_terrain_level_key_academic_" + size.toString().replace (", ", "x"));
        const auto keys = std::count_if (printed.texts.begin(), printed.texts.end(),
                                         [] (const FigureTextEntry& t)
                                         { return t.text.startsWith ("0 dB re loudest") && ! t.elided; });
        EXPECT_EQ (keys, 2) << "layer_fit_terrain at " << size.toString();
        const auto faults = test::pictureFaults (printed, true);
        EXPECT_TRUE (faults.empty()) << "layer_fit_terrain at " << size.toString() << test::joined (faults);
    }
}

} // namespace veldranix::audio_doctor
