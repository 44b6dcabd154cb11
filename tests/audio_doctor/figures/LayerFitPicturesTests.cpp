#include "Figure3dTestSignals.h"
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

    TEST (LayerFitPictures, CamerasAndRotations)
    {
        for (auto* key : { "critical_band_terrain", "terrain", "spatial_image", "critical_band_crystal" })
        {
            for (int camera = frontHigh; camera <= sideHigh; ++camera)
            {
                auto snapshot = test::makeLayerFitSnapshot (key);
                snapshot.terrainCamera = camera;

                for (const bool dark : { true, false })
                    test::writeFigure3dPng (render (snapshot, dark ? FigureStyle::dark : FigureStyle::light),
                                            juce::String ("layer_fit_") + key + "_" + terrainCameraToken (camera)
                                                + (dark ? "_dark" : "_light"));
            }
        }

        const std::pair<float, float> rotations[] = { { 0.0f, 0.0f }, { 0.6f, 1.1f }, { 2.4f, -0.4f } };

        for (const auto& [yaw, pitch] : rotations)
        {
            auto snapshot = test::makeLayerFitSnapshot ("dodecahedron_crystal");
            snapshot.yaw = yaw;
            snapshot.pitch = pitch;
            test::writeFigure3dPng (render (snapshot, FigureStyle::dark), "layer_fit_dodecahedron_yaw_"
                                                                              + juce::String (yaw, 1) + "_pitch_"
                                                                              + juce::String (pitch, 1) + "_dark");
        }
    }

    TEST (LayerFitPictures, StylesFocusAndBounceVariants)
    {
        for (auto* key : subViews)
        {
            auto snapshot = test::makeLayerFitSnapshot (key);
            test::writeFigure3dPng (render (snapshot, FigureStyle::academic),
                                    juce::String ("layer_fit_") + key + "_academic");
            test::writeFigure3dPng (render (snapshot, FigureStyle::uiDark),
                                    juce::String ("layer_fit_") + key + "_uidark");

            // a time position and the mid band in focus, time reversed
            snapshot.timePositionSeconds = 0.75f;
            snapshot.terrainTimeReversed = true;
            snapshot.bandHighlight = defaultBandHighlight();
            snapshot.bandHighlight.enabled = true;
            snapshot.bandHighlight.bands[0].active = false;
            snapshot.bandHighlight.bands[2].active = false;
            test::writeFigure3dPng (render (snapshot, FigureStyle::dark),
                                    juce::String ("layer_fit_") + key + "_focus_mid_0.75s_dark");
            test::writeFigure3dPng (render (snapshot, FigureStyle::light),
                                    juce::String ("layer_fit_") + key + "_focus_mid_0.75s_light");
        }

        // an external bounce: the right panels name it
        const auto& assets = test::Figure3dAssets::get();
        auto external = test::makeLayerFitSnapshot ("terrain");
        external.autoBounce = false;
        external.bounceAsset = &assets.burstWide;
        external.bounceLabel = juce::String::fromUTF8 ("外部混音 external mix");
        test::writeFigure3dPng (render (external, FigureStyle::dark), "layer_fit_terrain_external_bounce_dark");
        external.layerFitFigure = "critical_band_terrain";
        test::writeFigure3dPng (render (external, FigureStyle::light),
                                "layer_fit_critical_band_terrain_external_bounce_light");

        // one stem: no fins, the warning line in the detail panel
        auto single = test::makeLayerFitSnapshot ("critical_band_terrain");
        single.stemAssets = { &assets.stems[1], nullptr, nullptr };
        test::writeFigure3dPng (render (single, FigureStyle::dark), "layer_fit_single_stem_dark");

        // display sources stand in for missing stems; small sizes still draw
        auto display = test::makeSpatialSnapshot (layerFitFusion);
        display.layerFitFigure = "spatial_image";
        test::writeFigure3dPng (render (display, FigureStyle::light, 640, 420),
                                "layer_fit_display_sources_small_light");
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
