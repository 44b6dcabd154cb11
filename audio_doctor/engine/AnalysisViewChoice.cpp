/*
 * Translates between a choice made in the selectors and the names of a view, in both directions,
 * through one table. namesOf finds the row for a choice, and the token and export name are read
 * from it; the other two functions search the same rows by token. A new view or figure therefore
 * needs just a row here, placed with regard to the order of the rows.
 */
#include "audio_doctor/engine/AnalysisViewChoice.h"

#include "audio_doctor/engine/LayerFitFigure.h"

namespace veldranix::audio_doctor
{

namespace
{
    // figureId and projection are conditions when set and wildcards when not: a row with
    // projection false also matches a choice whose 2.5D toggle is on.
    struct ViewNames
    {
        AnalysisView view;
        int figureId;    // a Layer Fit figure of its own, or 0 for any other
        bool projection; // the 2.5D form
        const char* token;
        const char* exportName;
        const char* title;
    };

    constexpr int figure (LayerFitFigure f) noexcept { return (int) f; }

    // The one table of view names. A view's rows stand most particular first: the first row whose
    // view matches and whose figure and 2.5D form (where it has them) the choice holds names it.
    constexpr ViewNames viewNames[] = {
        { AnalysisView::spectrum, 0, false, "SpectrumOverlay", "spectrum", "Spectrum Overlay" },
        { AnalysisView::envelope, 0, false, "TransientEnvelope", "envelope", "Transient Envelope" },
        { AnalysisView::groupDelay, 0, false, "GroupDelay", "groupDelay", "Group Delay" },
        { AnalysisView::spectrogram, 0, true, "SpectrogramABC2_5D", "spectrogramABC2_5D", "Spectrogram A/B/C 2.5D" },
        { AnalysisView::spectrogram, 0, false, "SpectrogramABC", "spectrogramABC", "Spectrogram A/B/C" },
        { AnalysisView::reverbSpace, 0, true, "ReverbSpace2_5D", "reverbSpace2_5D", "Reverb / Space 2.5D" },
        { AnalysisView::reverbSpace, 0, false, "ReverbSpace", "reverbSpace", "Reverb / Space" },
        { AnalysisView::dynamics, 0, false, "DynamicsResponse", "dynamicsResponse", "Dynamics Response" },
        { AnalysisView::spatialImage, 0, false, "SpatialImage", "spatialImage", "Spatial Image" },
        { AnalysisView::layerFitFusion, figure (LayerFitFigure::spatialImage), false, "LayerFitSpatialImage",
          "layerFitFusion", "Layer Fit / Fusion - Spatial Image" },
        { AnalysisView::layerFitFusion, figure (LayerFitFigure::criticalBandCrystal), false, "CriticalBandCrystal",
          "layerFitFusion", "Layer Fit / Fusion - Critical Band Crystal" },
        { AnalysisView::layerFitFusion, figure (LayerFitFigure::dodecahedronCrystal), false, "DodecahedronCrystal",
          "layerFitFusion", "Dodecahedron Crystal" },
        { AnalysisView::layerFitFusion, 0, false, "LayerFitFusion", "layerFitFusion", "Layer Fit / Fusion" },
    };

    // View 4 with the toggle on stops at the 2.5D row; with it off that row is passed over and the
    // plain one matches. If the plain row stood first it would take both cases. View 6 has no 2.5D
    // row, so there the toggle changes nothing.
    const ViewNames& namesOf (const AnalysisViewChoice& choice)
    {
        for (const auto& names : viewNames)
            if ((int) names.view == choice.viewId && (names.figureId == 0 || names.figureId == choice.figureId)
                && (! names.projection || choice.projection))
                return names;

        // Reached for a view id that no row has, so the spectrum row must stay first in the table.
        return viewNames[0];
    }
} // namespace

juce::String analysisViewToken (const AnalysisViewChoice& choice) { return namesOf (choice).token; }

juce::String analysisViewExportName (const AnalysisViewChoice& choice) { return namesOf (choice).exportName; }

AnalysisViewChoice analysisViewForToken (const juce::String& token)
{
    const auto trimmed = token.trim();
    // Tokens are unique, so row order does not matter here. A toggle or figure that the view
    // ignores is lost on a round trip through the token: view 6 with the toggle on comes back with
    // it off.
    for (const auto& names : viewNames)
        if (trimmed.equalsIgnoreCase (names.token))
            return { (int) names.view, names.figureId, names.projection };

    // The defaults of AnalysisViewChoice are the spectrum, so changing them changes what an
    // unknown token gives.
    return {};
}

juce::String analysisViewTitle (const juce::String& token)
{
    // Unlike analysisViewForToken, this neither trims nor ignores case: "groupdelay" finds no
    // title.
    for (const auto& names : viewNames)
        if (token == names.token)
            return names.title;

    return {};
}

} // namespace veldranix::audio_doctor
