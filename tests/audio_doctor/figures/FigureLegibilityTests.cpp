#include "FigureLegibility.h"

#include "audio_doctor/engine/SignalGenerator.h"
#include "audio_doctor/figures/CriticalBandCrystal.h"
#include "audio_doctor/figures/FigureKind.h"
#include "audio_doctor/figures/FigurePalette.h"
#include "audio_doctor/figures/FigureRenderer.h"
#include "audio_doctor/figures/FigureText.h"
#include "audio_doctor/figures/FigureTextLog.h"
#include "audio_doctor/figures/MetricStrips.h"
#include "audio_doctor/figures/TerrainCamera.h"

#include "Figure3dTestSignals.h"
#include "FigureTestAssets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace veldranix::audio_doctor
{

namespace
{
    constexpr const auto& styles = test::legibilityStyles;

    void savePicture (const test::PrintedFigure& printed, const juce::String& name)
    {
        test::saveLegibilitySample (printed.image, name);
    }

    class FigureLegibility : public ::testing::TestWithParam<juce::String>
    {
    };
} // namespace

// Every kind in every style at its smallest size and at the default size; the default-size
// pictures go to test-output/legibility/ for review.
TEST_P (FigureLegibility, EveryStyleAtTheSmallestAndTheDefaultSize)
{
    const auto& snapshot = test::legibilitySnapshots().at (GetParam());
    const auto minimum = figureMinimumSize (snapshot);

    for (const auto& style : styles)
    {
        const auto small = test::printFigure (snapshot, style.style, minimum.x, minimum.y);
        const auto normal = test::printFigure (snapshot, style.style, 1800, 900);

        EXPECT_TRUE (test::pictureFaults (small, GetParam().startsWith ("layer_fit")).empty())
            << GetParam() << " " << style.name << " at its minimum " << minimum.toString()
            << test::joined (test::pictureFaults (small, GetParam().startsWith ("layer_fit")));
        EXPECT_TRUE (test::pictureFaults (normal, GetParam().startsWith ("layer_fit")).empty())
            << GetParam() << " " << style.name << " at 1800x900"
            << test::joined (test::pictureFaults (normal, GetParam().startsWith ("layer_fit")));
        EXPECT_TRUE (test::elisionFaults (small.texts, normal.texts).empty())
            << GetParam() << " " << style.name << test::joined (test::elisionFaults (small.texts, normal.texts));

        if (juce::String (style.name) == "light" || juce::String (style.name) == "ui_dark")
        {
            savePicture (small, GetParam() + "_" + style.name + "_minimum");
            savePicture (normal, GetParam() + "_" + style.name + "_1800x900");
        }
    }
}

// Every size in one style: the documented minimum, 1280x720, 1800x900, 1800x1100 and 3840x2160.
TEST_P (FigureLegibility, EverySizeInTheAcademicStyle)
{
    const auto& snapshot = test::legibilitySnapshots().at (GetParam());
    const auto minimum = figureMinimumSize (snapshot);
    const juce::Point<int> sizes[] = { minimum, { 1280, 720 }, { 1800, 900 }, { 1800, 1100 }, { 3840, 2160 } };
    std::vector<test::PrintedFigure> printed;

    for (const auto& size : sizes)
    {
        printed.push_back (test::printFigure (snapshot, FigureStyle::academic, size.x, size.y));
        const auto faults = test::pictureFaults (printed.back(), GetParam().startsWith ("layer_fit"));
        EXPECT_TRUE (faults.empty()) << GetParam() << " at " << size.toString() << test::joined (faults);
    }

    for (size_t i = 0; i + 1 < printed.size(); ++i)
    {
        const auto faults = test::elisionFaults (printed[i].texts, printed[i + 1].texts);
        EXPECT_TRUE (faults.empty()) << GetParam() << " between " << sizes[i].toString() << " and "
                                     << sizes[i + 1].toString() << test::joined (faults);
    }

    savePicture (printed.back(), GetParam() + "_academic_3840x2160");
}

namespace
{
    constexpr float printWidthPoints = 16.0f / 2.54f * 72.0f; // 16 cm

    /** The type size in points of a line printed 16 cm wide: its font height (ascent plus descent, in image
        pixels) as an em, as a share of the image's width. */
    float printedPoints (const FigureTextEntry& t, int imageWidth)
    {
        return t.height * FigureText::emPerHeight() / (float) imageWidth * printWidthPoints;
    }

    bool isFigureTitle (const FigureTextEntry& t) { return t.text.startsWith ("VELDRANIX Audio Doctor - "); }

    bool isTickLabel (const FigureTextEntry& t)
    {
        return t.text.isNotEmpty() && t.text.length() <= 6 && t.text.containsOnly ("0123456789-.k")
               && t.text.containsAnyOf ("0123456789");
    }

    /** A line of measurements (a metric row: levels in dB, times in ms) printed with some of its items left out: in
        print the numbers are what a reader takes away, so every item is shown, on as many lines as it needs. */
    bool dropsMeasurements (const FigureTextEntry& t)
    {
        return t.elided && FigureText::itemSeparator (t.text) == " | "
               && (t.text.contains (" dB") || t.text.contains (" ms"));
    }

    bool holdsCjk (const juce::String& text)
    {
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
            if (FigureText::isCjkCharacter (*p))
                return true;

        return false;
    }

    /** The height in pixels of the ink the text left: the rows of its box where the picture differs from the
        same picture drawn without text. */
    int inkHeight (const test::PrintedFigure& printed, const FigureTextEntry& t)
    {
        const auto box = t.box.getSmallestIntegerContainer().getIntersection (printed.image.getBounds());
        int top = -1, bottom = -1;

        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
                if (printed.image.getPixelAt (x, y) != printed.background.getPixelAt (x, y))
                {
                    if (top < 0)
                        top = y;
                    bottom = y;
                    break;
                }

        return top < 0 ? 0 : bottom - top + 1;
    }
} // namespace

namespace
{
    /** The pictures of the terrain, L-C-R and crystal kinds laid out for print (each the area its terrain, plane or
        crystal is drawn to fill): none is shorter than a quarter of the image's height or smaller than 4 % of its area,
        and together they fill at least 12 % of it, so that no terrain or crystal shrinks to an icon under its labels
        and strips. */
    std::vector<juce::String> sceneFaults (const test::PrintedFigure& printed, int kind)
    {
        if (kind != spatialEnergyTerrain && kind != spatialImpression && kind != layerFitFusion)
            return {};

        if (printed.scenes.empty())
            return { "no picture drawn" };

        std::vector<juce::String> faults;
        const auto imageArea = (float) (printed.image.getWidth() * printed.image.getHeight());
        auto area = 0.0f;

        for (const auto& scene : printed.scenes)
        {
            area += scene.getWidth() * scene.getHeight();

            if (scene.getHeight() < 0.25f * (float) printed.image.getHeight()
                || scene.getWidth() * scene.getHeight() < 0.04f * imageArea)
                faults.push_back ("picture " + scene.toNearestInt().toString() + " is an icon");
        }

        if (area < 0.12f * imageArea)
            faults.push_back ("pictures fill " + juce::String (100.0f * area / imageArea, 0) + " % of the image");

        return faults;
    }
} // namespace

// Figures for print (the academic style, and thesis figures in any style) printed 16 cm wide: every line at least
// 8 pt (tick labels, axis names, legends, detail lines), the figure's title at least 10 pt, at the smallest size the
// program draws, at the export's and the thesis figures' default sizes and at 3840 x 2160; the digits of tick
// labels, read from the pixels, are at least as tall as an 8 pt face's (0.7 em); nothing cut or overprinted.
TEST_P (FigureLegibility, PrintFiguresAtSixteenCentimetresWide)
{
    auto snapshot = test::legibilitySnapshots().at (GetParam());

    // Every kind has a print layout: none may fall back to the screen layout unseen.
    ASSERT_TRUE (figureHasPrintLayout (snapshot)) << GetParam();

    const auto minimum = figureMinimumSize (snapshot);
    const juce::Point<int> sizes[] = { minimum, { 1800, 900 }, { 1800, 1050 }, { 3840, 2160 } };

    // thesis figures carry their template's title: the longest of them sets the figure's title smallest, a short one
    // leaves it larger than a panel's title may be set where the panel is narrow
    struct PrintStyle
    {
        const char* name;
        FigureStyle style;
        const char* thesisTitle;
    };
    const PrintStyle printStyles[] = {
        { "academic", FigureStyle::academic, nullptr },
        { "thesis_ui_dark", FigureStyle::uiDark, "Thesis Figure - Dynamics Apparent Ducking" },
        { "thesis_ui_dark_short_title", FigureStyle::uiDark, "Thesis Figure - CST Spectrogram" }
    };

    for (const auto& style : printStyles)
    {
        snapshot.forPrint = style.thesisTitle != nullptr;
        snapshot.title = style.thesisTitle != nullptr ? juce::String (style.thesisTitle)
                                                      : test::legibilitySnapshots().at (GetParam()).title;

        for (const auto& size : sizes)
        {
            const auto printed = test::printFigure (snapshot, style.style, size.x, size.y);
            const auto where = GetParam() + " " + style.name + " at " + size.toString();
            ASSERT_TRUE (printed.forPrint) << where;

            const auto faults = test::pictureFaults (printed, GetParam().startsWith ("layer_fit"));
            EXPECT_TRUE (faults.empty()) << where << test::joined (faults);

            const auto eightPointEmPixels = 8.0f / printWidthPoints * (float) size.x;
            auto titles = 0, ticks = 0;

            for (const auto& t : printed.texts)
            {
                const auto points = printedPoints (t, size.x);
                const auto least = isFigureTitle (t) ? 10.0f : 8.0f;
                titles += isFigureTitle (t) ? 1 : 0;
                EXPECT_FALSE (isFigureTitle (t) && t.elided) << where << ": \"" << t.shown << "\"";
                // nor is a panel's title (nor any bold name) cut: too long for its box, it is set smaller first
                EXPECT_FALSE (t.bold && t.elided && FigureText::itemSeparator (t.text).isEmpty())
                    << where << ": \"" << t.shown << "\" of \"" << t.text << "\" is cut";
                EXPECT_GE (points, least - 0.05f) << where << ": \"" << t.shown << "\" prints at " << points << " pt";
                // the envelope's dBFS axis of the CST figure follows the data: its stage labels have a band of their
                // own above it rather than stretching it above 0 dBFS
                const auto onValueAxis = std::any_of (printed.plots.begin(), printed.plots.end(),
                                                      [&] (const auto& plot)
                                                      {
                    return t.box.getRight() <= plot.getX() + 1.0f && t.box.getCentreY() >= plot.getY() - 1.0f
                           && t.box.getCentreY() <= plot.getBottom() + 1.0f;
                });
                EXPECT_FALSE (snapshot.kind == cstSpectrogram && isTickLabel (t) && onValueAxis
                              && t.text.getFloatValue() > 0.0f)
                    << where << ": the dBFS axis reaches " << t.text;

                // a name in two languages (a crystal panel's) is printed whole, on two lines where one is too short
                EXPECT_FALSE (t.elided && FigureText::itemSeparator (t.text) == " / " && holdsCjk (t.text))
                    << where << ": \"" << t.shown << "\" is cut";

                // a figure wider than 16:9 has not the height for a chart and three sources' rows of detail at 8 pt
                // (their text alone would take more than the room below the chart), nor has a 16:9 one for three
                // sources that each carry an attenuation summary, three plug-ins and the ducking note; there a row
                // sets the items it has no line for on its last line, which ends in " | ..."
                const auto roomForEveryItem =
                    size.x * 7 <= size.y * 12
                    || (size.x * 9 <= size.y * 16 && GetParam() != "dynamics_ducking_wet_b_wet_a_wet_c");
                EXPECT_FALSE (dropsMeasurements (t) && roomForEveryItem)
                    << where << ": \"" << t.shown << "\" leaves out items of \"" << t.text << "\"";

                if (isTickLabel (t) && ! t.elided)
                {
                    ++ticks;
                    EXPECT_GE ((float) inkHeight (printed, t), 0.7f * eightPointEmPixels - 1.0f)
                        << where << ": the digits of \"" << t.shown << "\" are " << inkHeight (printed, t)
                        << " px tall";
                }
            }

            EXPECT_EQ (titles, 1) << where;

            // the spectrograms beside a chart label their low band too, not only 10k and 20k; each panel has at least
            // three frequency labels and a colour key of its own (its scale ends at -80)
            if (snapshot.kind == cstSpectrogram || snapshot.kind == reverbSpaceCombo)
            {
                const auto countOf = [&] (const juce::StringArray& texts)
                {
                    return std::count_if (printed.texts.begin(), printed.texts.end(),
                                          [&] (const FigureTextEntry& t)
                                          { return ! t.elided && texts.contains (t.text); });
                };
                const auto sources = countDisplaySources (snapshot);

                // (panels side by side share one axis, so the count is that of the axes, one at least)
                EXPECT_GE (countOf ({ "100", "200", "500", "1k", "2k" }), 2)
                    << where << ": the spectrograms' low band is not labelled";
                // stacked panels label each their own axis; panels side by side share the axis at their left
                std::set<juce::String> frequencies;

                for (const auto& t : printed.texts)
                    if (! t.elided
                        && juce::StringArray { "100", "200", "500", "1k", "2k", "5k", "10k", "20k" }.contains (t.text))
                        frequencies.insert (t.text);

                EXPECT_GE ((int) frequencies.size(), 3)
                    << where << ": the spectrograms have fewer than three frequency labels";
                EXPECT_GE (countOf ({ "-80" }), 1) << where << ": the spectrograms have no colour key";
                juce::ignoreUnused (sources);
            }

            // no panel title or label is printed larger than the figure's title
            const auto title = std::find_if (printed.texts.begin(), printed.texts.end(), isFigureTitle);

            if (title != printed.texts.end())
            {
                for (const auto& t : printed.texts)
                    EXPECT_LE (t.height, title->height + 0.01f)
                        << where << ": \"" << t.shown << "\" is set larger than the figure's title";
            }

            // a terrain, L-C-R plane or crystal figure keeps its pictures the main thing in print
            const auto scenes = sceneFaults (printed, snapshot.kind);
            EXPECT_TRUE (scenes.empty()) << where << test::joined (scenes);

            if (size == juce::Point<int> { 1800, 1050 } || size == minimum)
                savePicture (printed, GetParam() + "_" + style.name + "_print_" + juce::String (size.x) + "x"
                                          + juce::String (size.y));
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Kinds, FigureLegibility,
                          ::testing::ValuesIn (
                              []
                              {
    std::vector<juce::String> names;

    for (const auto& entry : test::legibilitySnapshots())
        names.push_back (entry.first);

    return names;
                          }()),
                          [] (const ::testing::TestParamInfo<juce::String>& info) { return info.param.toStdString(); });

} // namespace veldranix::audio_doctor

namespace veldranix::audio_doctor
{

namespace
{
    /** A -12 dBFS 1 kHz sine of one second, analysed. */
    Asset analysedSine()
    {
        auto sine = generateSine (1000.0, 48000.0, 1.0, -12.0, 0.0, false);
        sine.name = "sine";
        sine.analyse();
        return sine;
    }
} // namespace

// A -12 dBFS 1 kHz sine and the same sine through a +12 dB boost at 1 kHz: in every spectrum kind both peaks
// are inside the plot (not pinned at its top edge) and the boosted one stands about 12 dB higher.
TEST (FigureLegibilitySpectrum, ToneAndBoostAreBothVisibleAndUnclipped)
{
    const auto sine = analysedSine();

    Asset boosted;
    boosted.sampleRate = sine.sampleRate;
    boosted.buffer.makeCopyOf (sine.buffer);
    boosted.buffer.applyGain (juce::Decibels::decibelsToGain (12.0f));
    boosted.name = "boost";
    boosted.analyse();

    for (const auto kind : { spectrumOverlay, harmonicFusion, layeringSpectrum })
    {
        FigureSnapshot s;
        s.kind = kind;
        s.displayAssets = { &sine, &boosted, nullptr };
        s.displayLabels = { juce::String ("DRY sine"), juce::String ("EQ +12 dB"), juce::String() };

        const auto printed = test::printFigure (s, FigureStyle::light, 1800, 900);
        ASSERT_EQ (printed.plots.size(), 1u) << kind;
        const auto plot = printed.plots.front().toNearestInt();
        const auto& palette = FigurePalette::forStyle (FigureStyle::light);

        // the highest row in the plot holding the series colour (markers are drawn in it too, so only
        // the curve's column at 1 kHz, a few pixels wide, is searched below the marker rings)
        const auto peakRow = [&] (juce::Colour colour)
        {
            for (int y = plot.getY(); y < plot.getBottom(); ++y)
                for (int x = plot.getX(); x < plot.getRight(); ++x)
                    if (test::countPixelsNear (printed.image, { x, y, 1, 1 }, colour, 10) > 0)
                        return y;

            return -1;
        };

        const auto dryTop = peakRow (palette.series[0]);
        const auto boostTop = peakRow (palette.series[1]);

        ASSERT_GE (dryTop, 0) << kind;
        ASSERT_GE (boostTop, 0) << kind;
        EXPECT_GT (boostTop, plot.getY() + 2) << kind << ": the boosted peak is pinned at the top edge";
        EXPECT_LT (boostTop, dryTop - 20) << kind << ": the +12 dB boost does not stand out";
    }
}

} // namespace veldranix::audio_doctor

namespace veldranix::audio_doctor
{

namespace
{
    // Draws the line at `height` in boxes the given fractions of its full width, one under another, on a 1200 x 600
    // picture, with what was printed logged.
    test::PrintedFigure printInNarrowerBoxes (const juce::String& line, float height, bool bold,
                                              std::initializer_list<float> fractions)
    {
        const auto full = FigureText::width (line, height, bold);
        test::PrintedFigure printed;
        printed.image = juce::Image (juce::Image::RGB, 1200, 600, true);
        FigureTextLog log;
        juce::Graphics g (printed.image);
        auto y = 0.0f;

        for (const auto fraction : fractions)
        {
            FigureText::draw (g, line, juce::Rectangle<float> (0.0f, y, full * fraction, height * 1.6f), height, bold,
                              juce::Justification::centredLeft);
            y += height * 2.0f;
        }

        printed.texts = log.texts;
        return printed;
    }
} // namespace

// A line of items too wide for its box is set smaller and then loses whole items, never digits of one; the check
// fails a line cut inside an item and text printed over a data marker.
TEST (FigureLegibilityCheck, LinesOfItemsLoseWholeItemsAndTheCheckCatchesCutsAndMarkers)
{
    const juce::String line ("EDC tail 0.69 s | RT20 0.26 s | RT30 0.40 s | DRR 9.0 dB | S/M -8.2 dB");
    auto printed = printInNarrowerBoxes (line, 20.0f, false, { 0.8f, 0.4f });

    ASSERT_EQ (printed.texts.size(), 2u);
    EXPECT_FALSE (printed.texts[0].elided); // set smaller, every item whole
    EXPECT_EQ (printed.texts[0].shown, line);
    EXPECT_LT (printed.texts[0].height, 20.0f);
    EXPECT_TRUE (printed.texts[1].elided); // items left out
    EXPECT_TRUE (printed.texts[1].shown.endsWith (" | ...")) << printed.texts[1].shown;
    EXPECT_TRUE (test::legibilityFaults (printed, 9.0f, 0.0f).empty());

    auto cut = printed.texts[1];
    cut.box.translate (0.0f, 100.0f);
    cut.clip = printed.image.getBounds().toFloat();
    cut.shown = "EDC tail 0.69 s | RT20 0...";
    printed.texts.push_back (cut);
    printed.marks.push_back (printed.texts[0].box.withSizeKeepingCentre (12.0f, 12.0f));

    const auto faults = test::legibilityFaults (printed, 9.0f, 0.0f);
    ASSERT_EQ (faults.size(), 2u);
    EXPECT_TRUE (faults[0].startsWith ("over a marker")) << faults[0];
    EXPECT_TRUE (faults[1].startsWith ("cut inside an item")) << faults[1];
}

// A crystal drawn over a panel's name covers it, and the check says so; a name printed over the crystal is not under
// it (whether it stands out from it is the contrast check's matter).
TEST (FigureLegibilityCheck, TheCheckCatchesANameUnderACrystal)
{
    CrystalFrame frame;
    frame.bands.resize (24);

    for (auto& band : frame.bands)
        band.maskingRisk = 1.0f; // every petal raised in full

    const auto look = FigureLook { FigureStyle::uiDark };
    const juce::Rectangle<float> name (20.0f, 20.0f, 400.0f, 30.0f);
    const juce::Rectangle<float> body (20.0f, 0.0f, 400.0f, 300.0f); // over the name

    for (const auto nameFirst : { true, false })
    {
        test::PrintedFigure printed;
        printed.image = juce::Image (juce::Image::RGB, 440, 320, true);
        FigureTextLog log;

        {
            juce::Graphics g (printed.image);
            const auto drawName = [&]
            { FigureText::draw (g, "Derived Interaction", name, 23.0f, true, juce::Justification::centredLeft); };

            if (nameFirst)
                drawName();

            drawCrystalBody (g, body, body, frame, {}, look, diagonal, -60.0f, 0.0f, 1);

            if (! nameFirst)
                drawName();
        }

        printed.texts = log.texts;
        printed.covers = log.covers;
        ASSERT_FALSE (printed.covers.empty());
        const auto faults = test::legibilityFaults (printed, 9.0f, 0.0f);

        if (nameFirst)
        {
            ASSERT_EQ (faults.size(), 1u) << test::joined (faults);
            EXPECT_TRUE (faults[0].startsWith ("under a shape")) << faults[0];
        }
        else
        {
            EXPECT_TRUE (faults.empty()) << test::joined (faults);
        }
    }
}

// The crystals of the Layer Fit figure from every camera, and the dodecahedron turned, in the screen styles and for
// print at the sizes the program draws: no petal or piece is drawn over a panel's name ("Derived Interaction",
// "Auto Bounce", "Selected Stems"). A crystal too tall for its panel is drawn smaller instead.
TEST (FigureLegibilityLayerFit, CrystalsNeverCoverThePanelNames)
{
    struct View
    {
        const char* key;
        int camera;
        float yaw, pitch;
    };
    std::vector<View> views;

    for (int camera = frontHigh; camera <= sideHigh; ++camera)
        views.push_back ({ "critical_band_crystal", camera, 0.0f, 0.0f });

    const auto turned = test::makeLayerFitSnapshot ("dodecahedron_crystal");
    views.push_back ({ "dodecahedron_crystal", diagonal, turned.yaw, turned.pitch });

    for (const auto& [yaw, pitch] : { std::pair { 0.0f, 0.0f }, std::pair { 0.6f, 1.1f }, std::pair { 2.4f, -0.4f } })
        views.push_back ({ "dodecahedron_crystal", diagonal, yaw, pitch });

    struct PrintStyle
    {
        const char* name;
        FigureStyle style;
        bool thesis;
    };
    const PrintStyle printStyles[] = { { "light", FigureStyle::light, false },
                                       { "ui_dark", FigureStyle::uiDark, false },
                                       { "academic", FigureStyle::academic, false },
                                       { "thesis_ui_dark", FigureStyle::uiDark, true } };

    for (const auto& view : views)
    {
        auto snapshot = test::makeLayerFitSnapshot (view.key);
        snapshot.terrainCamera = view.camera;
        snapshot.yaw = view.yaw;
        snapshot.pitch = view.pitch;
        const auto minimum = figureMinimumSize (snapshot);

        for (const auto& style : printStyles)
        {
            snapshot.forPrint = style.thesis;

            for (const auto& size : { minimum, juce::Point<int> { 1800, 900 }, juce::Point<int> { 1800, 1050 },
                                      juce::Point<int> { 3840, 2160 } })
            {
                const auto printed = test::printFigure (snapshot, style.style, size.x, size.y);
                std::vector<juce::String> covered;

                for (const auto& fault : test::legibilityFaults (printed, 0.0f, 0.0f))
                    if (fault.startsWith ("under a shape"))
                        covered.push_back (fault);

                EXPECT_TRUE (covered.empty())
                    << view.key << " camera " << view.camera << " yaw " << view.yaw << " pitch " << view.pitch << " "
                    << style.name << " at " << size.toString() << test::joined (covered);

                if (size == juce::Point<int> { 1800, 1050 } && ! style.thesis)
                    savePicture (printed, juce::String ("crystal_") + view.key + "_camera_" + juce::String (view.camera)
                                              + "_yaw_" + juce::String (view.yaw, 1) + "_pitch_"
                                              + juce::String (view.pitch, 1) + "_" + style.name + "_1800x1050");
            }
        }
    }
}

// Titles and names joined by " / " (a title in two languages, a list of names) that do not fit lose whole parts,
// drawn level or up an axis; the check fails one cut inside a part and leaves a " | " line's " / " values to the
// " | " items.
TEST (FigureLegibilityCheck, SlashTitlesLoseWholePartsAndTheCheckCatchesACutPart)
{
    const auto bilingual = juce::String::fromUTF8 ("频谱对比 / Spectrum Overlay");

    struct Case
    {
        juce::String text, shown;
        bool elided;
        bool fault;
    };

    const Case table[] = {
        { bilingual, bilingual, false, false },
        { bilingual, juce::String::fromUTF8 ("频谱对比 / ..."), true, false },
        { bilingual, juce::String::fromUTF8 ("频谱对比 / Spectrum Ov..."), true, true },
        { bilingual, juce::String::fromUTF8 ("频谱..."), true, true },
        { "EDC / decay (dB)", "EDC / ...", true, false },
        { "EDC / decay (dB)", "EDC / deca...", true, true },
        { "RT L/M/H 0.3 / 0.4 | DRR 9.0 dB", "RT L/M/H 0.3 / 0.4 | ...", true, false },
        { "RT L/M/H 0.3 / 0.4 | DRR 9.0 dB", "RT L/M/H 0.3 / ...", true, true },
    };

    for (const auto& c : table)
    {
        test::PrintedFigure printed;
        printed.image = juce::Image (juce::Image::RGB, 400, 100, true);
        FigureTextEntry entry;
        entry.text = c.text;
        entry.shown = c.shown;
        entry.elided = c.elided;
        entry.box = { 10.0f, 10.0f, 200.0f, 20.0f };
        entry.clip = printed.image.getBounds().toFloat();
        entry.height = 16.0f;
        printed.texts.push_back (entry);

        const auto faults = test::legibilityFaults (printed, 9.0f, 0.0f);
        EXPECT_EQ (! faults.empty(), c.fault) << c.shown;

        if (c.fault && ! faults.empty())
        {
            EXPECT_TRUE (faults[0].startsWith ("cut inside an item")) << faults[0];
        }
    }

    auto printed = printInNarrowerBoxes (bilingual, 24.0f, true, { 0.8f, 0.45f });

    {
        FigureTextLog log;
        juce::Graphics g (printed.image);
        FigureText::drawUpwards (g, "EDC / decay (dB)", { 40.0f, 400.0f },
                                 FigureText::width ("EDC / decay (dB)", 20.0f, true) * 0.4f, 20.0f, true);
        printed.texts.insert (printed.texts.end(), log.texts.begin(), log.texts.end());
    }

    ASSERT_EQ (printed.texts.size(), 3u);
    EXPECT_FALSE (printed.texts[0].elided); // set smaller, both parts whole
    EXPECT_EQ (printed.texts[0].shown, bilingual);
    EXPECT_LT (printed.texts[0].height, 24.0f);
    EXPECT_TRUE (printed.texts[1].elided); // the second part left out
    EXPECT_EQ (printed.texts[1].shown, juce::String::fromUTF8 ("频谱对比 / ..."));
    EXPECT_EQ (printed.texts[2].shown, "EDC / ...");
    EXPECT_TRUE (test::legibilityFaults (printed, 9.0f, 0.0f).empty());
}

// The Layer Fit summary line ("Sources 2 | mean overlap ... | 24 Bark bands") drawn in narrow workspace views, as
// narrow as the layout allows: set smaller, then whole items left out, never an item cut ("| bar...").
TEST (FigureLegibilityCheck, LayerFitSummaryLineInNarrowViewsLosesWholeItems)
{
    const auto& snapshot = test::legibilitySnapshots().at ("layer_fit_critical_band_terrain");

    for (const auto& [w, h] : { std::pair { 640, 820 }, std::pair { 720, 480 }, std::pair { 960, 560 } })
    {
        const auto printed = test::printFigure (snapshot, FigureStyle::light, w, h);
        auto found = false;

        for (const auto& t : printed.texts)
        {
            if (! t.text.startsWith ("Sources "))
                continue;

            found = true;
            EXPECT_TRUE (t.shown == t.text
                         || (t.shown.endsWith (" | ...") && t.text.startsWith (t.shown.dropLastCharacters (3))))
                << w << "x" << h << ": " << t.shown;
        }

        EXPECT_TRUE (found) << w << "x" << h;
    }
}

} // namespace veldranix::audio_doctor

namespace veldranix::audio_doctor
{

// The contrast check compares each text's ink with the same picture drawn without text: black on white passes,
// pale grey on white and white on white fail.
TEST (FigureLegibilityCheck, ContrastIsMeasuredAgainstThePictureBehindTheText)
{
    struct Case
    {
        juce::Colour ink;
        bool legible;
    };
    const Case cases[] = { { juce::Colour (0xFF111827), true },
                           { juce::Colour (0xFFB0B0B0), false },
                           { juce::Colours::white, false } };

    for (const auto& c : cases)
    {
        test::PrintedFigure printed;

        const auto draw = [&] (juce::Image& image, bool printsText)
        {
            image = juce::Image (juce::Image::RGB, 300, 60, true);
            FigureTextLog log;
            log.printsText = printsText;
            juce::Graphics g (image);
            g.fillAll (juce::Colours::white);
            g.setColour (c.ink);
            FigureText::draw (g, "Energy 0.5 s", juce::Rectangle<float> (10.0f, 10.0f, 280.0f, 40.0f), 20.0f, true,
                              juce::Justification::centredLeft);

            if (printsText)
                printed.texts = log.texts;
        };

        draw (printed.background, false);
        draw (printed.image, true);

        EXPECT_EQ (test::contrastFaults (printed, 3.0f).empty(), c.legible) << c.ink.toDisplayString (false);
    }
}

} // namespace veldranix::audio_doctor

namespace veldranix::audio_doctor
{

// Sources without a group-delay curve (none was rendered against a reference) leave the group-delay charts empty:
// the plot says why, legibly, in both kinds that show the curve.
TEST (FigureLegibilitySpectrum, AnEmptyGroupDelayChartSaysWhy)
{
    const auto sine = analysedSine();
    ASSERT_TRUE (sine.groupDelay.empty());

    for (const auto kind : { groupDelay, groupDelayCombo })
    {
        FigureSnapshot s;
        s.kind = kind;
        s.displayAssets = { &sine, nullptr, nullptr };
        s.displayLabels = { juce::String ("DRY sine"), juce::String(), juce::String() };

        const auto printed = test::printFigure (s, FigureStyle::light, 1800, 900);
        const auto message = std::find_if (printed.texts.begin(), printed.texts.end(),
                                           [] (const auto& t) { return t.text.startsWith ("No group-delay curve"); });
        ASSERT_NE (message, printed.texts.end()) << kind;
        EXPECT_FALSE (message->elided) << kind;
        EXPECT_TRUE (test::pictureFaults (printed).empty()) << kind << test::joined (test::pictureFaults (printed));
    }
}

} // namespace veldranix::audio_doctor
