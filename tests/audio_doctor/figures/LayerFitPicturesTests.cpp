#include "Figure3dTestSignals.h"
#include "FigureLegibility.h"
#include "FigureTestAssets.h"

#include "audio_doctor/figures/FigureRenderer.h"
#include "audio_doctor/figures/TerrainCamera.h"

#include <gtest/gtest.h>

namespace veldranix::audio_doctor
{
namespace
{

    juce::Image render (const FigureSnapshot& snapshot, FigureStyle style, int width = 1800, int height = 1100)
    {
        juce::Image image;
        return renderFigureImage (image, snapshot, style, width, height);
    }

    const char* const subViews[] = { "critical_band_terrain", "terrain", "spatial_image", "critical_band_crystal",
                                     "dodecahedron_crystal" };

    /** Pixels of the main area that differ from the figure's card fill. */
    int drawnPixels (const juce::Image& image, bool dark)
    {
        const auto card = juce::Colour (dark ? 0xFF0A0D13 : 0xFFFFFFFF);
        const juce::Rectangle<int> main (80, 200, 1640, 560);
        return main.getWidth() * main.getHeight() - test::countPixelsNear (image, main, card, 3);
    }

    // Every sub-view, dark and light, from three generated stems: the reviewer's pictures. Each draws
    // well beyond its frame.
    TEST (LayerFitPictures, EverySubViewDarkAndLight)
    {
        for (auto* key : subViews)
        {
            for (const bool dark : { true, false })
            {
                const auto image =
                    render (test::makeLayerFitSnapshot (key), dark ? FigureStyle::dark : FigureStyle::light);
                test::writeFigure3dPng (image, juce::String ("layer_fit_") + key + (dark ? "_dark" : "_light"));
                EXPECT_GT (drawnPixels (image, dark), 100000) << key << (dark ? " dark" : " light");
            }
        }
    }

    /** The first line of the details: "Risk area 13.8% | strongest 175 Hz - 0.07s | B02". */
    juce::String riskLine (const test::PrintedFigure& printed)
    {
        const auto* line = test::findText (printed, [] (const juce::String& t) { return t.startsWith ("Risk area "); });
        return line != nullptr ? line->shown : juce::String();
    }

    /** True when the line whose text starts with start is printed whole. */
    bool printsWhole (const test::PrintedFigure& printed, const juce::String& start)
    {
        const auto* line = test::findText (printed, [&] (const juce::String& t) { return t.startsWith (start); });
        return line != nullptr && ! line->elided && line->shown == line->text;
    }

    // Every camera preset of the sub-views that have one, dark and light, and three turns of the dodecahedron: each
    // picture legible with its pictures drawn, and no two presets or turns the same picture (but for the plane's one
    // high front view).
    TEST (LayerFitPictures, CamerasAndRotations)
    {
        for (auto* key : { "critical_band_terrain", "terrain", "spatial_image", "critical_band_crystal" })
        {
            for (const bool dark : { true, false })
            {
                std::vector<juce::Image> views;

                for (int camera = frontHigh; camera <= sideHigh; ++camera)
                {
                    auto snapshot = test::makeLayerFitSnapshot (key);
                    snapshot.terrainCamera = camera;
                    const auto name = juce::String ("layer_fit_") + key + "_" + terrainCameraToken (camera)
                                      + (dark ? "_dark" : "_light");
                    views.push_back (
                        test::reviewFigure3d (snapshot, dark ? FigureStyle::dark : FigureStyle::light, name).image);

                    // the L-C-R plane has one high front view: front high and diagonal give the same plane
                    for (size_t other = 0; other + 1 < views.size(); ++other)
                    {
                        const auto samePlane =
                            juce::String (key) == "spatial_image" && other == frontHigh && camera == diagonal;
                        EXPECT_TRUE (samePlane || ! test::samePixels (views[other], views.back()))
                            << name << " is drawn as camera " << terrainCameraToken (frontHigh + (int) other);
                    }
                }
            }
        }

        const std::pair<float, float> rotations[] = { { 0.0f, 0.0f }, { 0.6f, 1.1f }, { 2.4f, -0.4f } };
        std::vector<juce::Image> turns;

        for (const auto& [yaw, pitch] : rotations)
        {
            auto snapshot = test::makeLayerFitSnapshot ("dodecahedron_crystal");
            snapshot.yaw = yaw;
            snapshot.pitch = pitch;
            const auto name =
                "layer_fit_dodecahedron_yaw_" + juce::String (yaw, 1) + "_pitch_" + juce::String (pitch, 1) + "_dark";
            turns.push_back (test::reviewFigure3d (snapshot, FigureStyle::dark, name).image);

            for (size_t other = 0; other + 1 < turns.size(); ++other)
                EXPECT_FALSE (test::samePixels (turns[other], turns.back())) << name << " is drawn as turn " << other;
        }
    }

    // The academic and UI-dark styles, a focus on the mid band at 0.75 s, an external bounce, one stem and display sources
    // at the renderer's smallest size: each legible with its pictures drawn, and each showing what it was asked for.
    TEST (LayerFitPictures, StylesFocusAndBounceVariants)
    {
        for (auto* key : subViews)
        {
            auto snapshot = test::makeLayerFitSnapshot (key);
            const auto light = render (snapshot, FigureStyle::light), dark = render (snapshot, FigureStyle::dark);
            const auto plain = test::printFigure (snapshot, FigureStyle::dark, 1800, 1100);

            // each style in its own colours
            const auto academic =
                test::reviewFigure3d (snapshot, FigureStyle::academic, juce::String ("layer_fit_") + key + "_academic");
            EXPECT_FALSE (test::samePixels (academic.image, light)) << key;
            const auto uiDark =
                test::reviewFigure3d (snapshot, FigureStyle::uiDark, juce::String ("layer_fit_") + key + "_uidark");
            EXPECT_FALSE (test::samePixels (uiDark.image, dark)) << key;

            // a time position and the mid band in focus, time reversed: the pictures and the strongest risk follow it
            snapshot.timePositionSeconds = 0.75f;
            snapshot.terrainTimeReversed = true;
            snapshot.bandHighlight = defaultBandHighlight();
            snapshot.bandHighlight.enabled = true;
            snapshot.bandHighlight.bands[0].active = false;
            snapshot.bandHighlight.bands[2].active = false;
            const auto focusDark = test::reviewFigure3d (snapshot, FigureStyle::dark,
                                                         juce::String ("layer_fit_") + key + "_focus_mid_0.75s_dark");
            const auto focusLight = test::reviewFigure3d (snapshot, FigureStyle::light,
                                                          juce::String ("layer_fit_") + key + "_focus_mid_0.75s_light");
            EXPECT_FALSE (test::samePixels (focusDark.image, dark)) << key;
            EXPECT_FALSE (test::samePixels (focusLight.image, light)) << key;
            EXPECT_TRUE (riskLine (plain).isNotEmpty()) << key;
            EXPECT_TRUE (riskLine (focusDark).isNotEmpty()) << key;
            EXPECT_NE (riskLine (focusDark), riskLine (plain)) << key << ": the risk line ignores the focus";
        }

        // an external bounce: the right panels name it
        const auto& assets = test::Figure3dAssets::get();
        auto external = test::makeLayerFitSnapshot ("terrain");
        external.autoBounce = false;
        external.bounceAsset = &assets.burstWide;
        external.bounceLabel = juce::String::fromUTF8 ("外部混音 external mix");
        const auto bounceTitle = "Bounce / " + external.bounceLabel;
        EXPECT_TRUE (printsWhole (
            test::reviewFigure3d (external, FigureStyle::dark, "layer_fit_terrain_external_bounce_dark"), bounceTitle));
        external.layerFitFigure = "critical_band_terrain";
        EXPECT_TRUE (printsWhole (test::reviewFigure3d (external, FigureStyle::light,
                                                        "layer_fit_critical_band_terrain_external_bounce_light"),
                                  bounceTitle));

        // one stem: the warning line in the detail panel, printed whole
        auto single = test::makeLayerFitSnapshot ("critical_band_terrain");
        single.stemAssets = { &assets.stems[1], nullptr, nullptr };
        EXPECT_TRUE (printsWhole (test::reviewFigure3d (single, FigureStyle::dark, "layer_fit_single_stem_dark"),
                                  "Sources 1 | masking/fusion needs at least two selected stems"));

        // display sources stand in for missing stems; the renderer's smallest size (below the smallest the program draws
        // legibly) still draws both panels and keeps every text inside the image
        auto display = test::makeSpatialSnapshot (layerFitFusion);
        display.layerFitFigure = "spatial_image";
        const auto small = test::printFigure (display, FigureStyle::light, 640, 420);
        test::writeFigure3dPng (small.image, "layer_fit_display_sources_small_light");
        EXPECT_EQ (small.image.getBounds(), juce::Rectangle<int> (0, 0, 640, 420));
        EXPECT_EQ (small.scenes.size(), 2u);

        for (const auto& fault : test::legibilityFaults (small, 0.0f, 0.0f))
            EXPECT_FALSE (fault.startsWith ("outside the image")) << fault;
    }

    TEST (LayerFitPictures, NoStemShowsTheMessage)
    {
        FigureSnapshot snapshot;
        snapshot.kind = layerFitFusion;
        const auto image = render (snapshot, FigureStyle::dark);
        test::writeFigure3dPng (image, "layer_fit_no_stem_dark");

        // nothing below the message: the detail panel area is plain card
        EXPECT_EQ (test::countPixelsNear (image, { 100, 860, 1600, 140 }, juce::Colour (0xFF0A0D13), 2), 1600 * 140);
    }

    TEST (LayerFitPictures, SameInputRendersIdenticallyTwice)
    {
        for (auto* key : subViews)
        {
            const auto snapshot = test::makeLayerFitSnapshot (key);
            EXPECT_TRUE (test::samePixels (render (snapshot, FigureStyle::dark), render (snapshot, FigureStyle::dark)))
                << key;
        }
    }

} // namespace
} // namespace veldranix::audio_doctor
