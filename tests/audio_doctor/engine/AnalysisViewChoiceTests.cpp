// The names of the Audio Doctor's views: a project's "view" token read back into the selectors'
// choice, and every choice named by one token, one export view name and one figure title.

#include "audio_doctor/engine/AnalysisViewChoice.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;

// Reading a token is forgiving: case and surrounding spaces don't matter, and an unknown or empty
// token falls back to view 1. The ending 2_5D turns the projection on, and the figures 3 to 5 of
// view 8 have tokens of their own.
TEST (AnalysisViewChoice, TokensReadBackAsTheViewTheyName)
{
    const struct
    {
        const char* token;
        int view;
        int figure;
        bool projection;
    } cases[] = {
        { "SpectrumOverlay", 1, 0, false },
        { "unknown", 1, 0, false },
        { "", 1, 0, false },
        { " transientenvelope ", 2, 0, false },
        { "GroupDelay", 3, 0, false },
        { "SpectrogramABC", 4, 0, false },
        { "SpectrogramABC2_5D", 4, 0, true },
        { "ReverbSpace2_5D", 5, 0, true },
        { "DynamicsResponse", 6, 0, false },
        { "SpatialImage", 7, 0, false },
        { "LayerFitSpatialImage", 8, 3, false },
        { "CriticalBandCrystal", 8, 4, false },
        { "DodecahedronCrystal", 8, 5, false },
        { "LayerFitFusion", 8, 0, false },
        { "REVERBSPACE", 5, 0, false },
    };
    for (const auto& c : cases)
    {
        const auto view = analysisViewForToken (c.token);
        EXPECT_EQ (view.viewId, c.view) << c.token;
        EXPECT_EQ (view.figureId, c.figure) << c.token;
        EXPECT_EQ (view.projection, c.projection) << c.token;
    }
}

// Each choice has its names, even one the selectors could not show. View ids outside 1 to 8 are
// named as view 1, the projection counts only for views 4 and 5, and the figure only for view 8,
// where 0, 1, 2 and 6 share the plain layer fit names. The export name ignores the figure
// altogether.
TEST (AnalysisViewChoice, NamesOfChoices)
{
    const struct
    {
        AnalysisViewChoice choice;
        const char* token;
        const char* exportName;
        const char* title;
    } cases[] = {
        { { 1, 0, false }, "SpectrumOverlay", "spectrum", "Spectrum Overlay" },
        { { 1, 4, true }, "SpectrumOverlay", "spectrum", "Spectrum Overlay" },
        { { 0, 0, false }, "SpectrumOverlay", "spectrum", "Spectrum Overlay" },
        { { 9, 0, false }, "SpectrumOverlay", "spectrum", "Spectrum Overlay" },
        { { 2, 0, true }, "TransientEnvelope", "envelope", "Transient Envelope" },
        { { 3, 0, false }, "GroupDelay", "groupDelay", "Group Delay" },
        { { 4, 0, false }, "SpectrogramABC", "spectrogramABC", "Spectrogram A/B/C" },
        { { 4, 0, true }, "SpectrogramABC2_5D", "spectrogramABC2_5D", "Spectrogram A/B/C 2.5D" },
        { { 5, 3, false }, "ReverbSpace", "reverbSpace", "Reverb / Space" },
        { { 5, 0, true }, "ReverbSpace2_5D", "reverbSpace2_5D", "Reverb / Space 2.5D" },
        { { 6, 0, false }, "DynamicsResponse", "dynamicsResponse", "Dynamics Response" },
        { { 7, 0, true }, "SpatialImage", "spatialImage", "Spatial Image" },
        { { 8, 1, false }, "LayerFitFusion", "layerFitFusion", "Layer Fit / Fusion" },
        { { 8, 2, true }, "LayerFitFusion", "layerFitFusion", "Layer Fit / Fusion" },
        { { 8, 3, false }, "LayerFitSpatialImage", "layerFitFusion", "Layer Fit / Fusion - Spatial Image" },
        { { 8, 4, false }, "CriticalBandCrystal", "layerFitFusion", "Layer Fit / Fusion - Critical Band Crystal" },
        { { 8, 5, true }, "DodecahedronCrystal", "layerFitFusion", "Dodecahedron Crystal" },
        { { 8, 6, false }, "LayerFitFusion", "layerFitFusion", "Layer Fit / Fusion" },
    };
    for (const auto& c : cases)
    {
        // The choice in short form, such as 8/3/flat, since several rows expect the same token and
        // could not be told apart by it.
        SCOPED_TRACE (juce::String (c.choice.viewId) + "/" + juce::String (c.choice.figureId) + "/"
                      + (c.choice.projection ? "2.5D" : "flat"));
        EXPECT_EQ (analysisViewToken (c.choice), c.token);
        EXPECT_EQ (analysisViewExportName (c.choice), c.exportName);
        EXPECT_EQ (analysisViewTitle (c.token), c.title);
    }

    // A title needs the exact token: the lower-case spelling that analysisViewForToken would
    // accept gives an empty string here, as does an unknown one.
    EXPECT_EQ (analysisViewTitle ("spectrumoverlay"), juce::String());
    EXPECT_EQ (analysisViewTitle ("SpatialTerrain"), juce::String());
}

TEST (AnalysisViewChoice, EveryChoiceReadsBackFromItsToken)
{
    // The loops go one step past the valid view ids on both sides and past the last figure, 140
    // choices in total, so the fallbacks make the round trip too.
    for (int viewId = 0; viewId <= 9; ++viewId)
        for (int figureId = 0; figureId <= 6; ++figureId)
            for (const bool projection : { false, true })
            {
                const AnalysisViewChoice choice { viewId, figureId, projection };
                const auto token = analysisViewToken (choice);
                const auto back = analysisViewForToken (token);
                SCOPED_TRACE (token);
                // Names are compared, not fields, because reading back can't restore what the
                // token doesn't hold: view 1 with figure 4 and projection gives SpectrumOverlay,
                // which reads back as figure 0 without projection. Both must still lead to the
                // same token and export name.
                EXPECT_EQ (analysisViewToken (back), token);
                EXPECT_EQ (analysisViewExportName (back), analysisViewExportName (choice));
                EXPECT_TRUE (analysisViewTitle (token).isNotEmpty());
            }
}
