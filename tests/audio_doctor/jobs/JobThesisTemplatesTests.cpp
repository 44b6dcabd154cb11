/*
 * Pins two lookups of the thesis templates: from a free-form figure name to a template key, and
 * from a key to its figure kind, title and note. The first test feeds names in mixed spelling to
 * thesisTemplateForName, where the order of the keyword rules decides a name that fits several of
 * them. The second hands keys straight to the three key lookups without the name step, so it also
 * covers keys that the name step would have changed. Both walk a table with EXPECT checks, so a
 * failing row names itself and the remaining rows still run.
 */
#include "audio_doctor/jobs/JobThesisTemplates.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;

// Several rows contain more than one keyword on purpose, and reordering the rules changes their
// result. "fire water" must give water and "flame-electric spark" electric, so both of those rules
// come before fire. "2.5D reverb" goes to the heatmap although it names reverb, and "masking
// dodecahedron" to the crystal although it names masking.
TEST (JobThesisTemplates, NamesFollowTheFirstMatchingKeywordRule)
{
    struct Case
    {
        const char* name;
        const char* key;
    };
    // The last rows cover names that no keyword claims. An empty or blank name falls back to
    // layering_spectrum, while other text becomes a key of its own: " My Figure " is trimmed,
    // lower-cased and joined with an underscore to "my_figure".
    const Case cases[] = {
        { "Reverb tail", "cst_spectrogram" }, // "tail" comes before "reverb"
        { "overlap fusion", "masking_fusion" },
        { "Overlap_Fusion", "masking_fusion" },
        { "critical_band_terrain", "layer_fit_fusion" },
        { "LCR image", "spatial_impression" },
        { "spatial image", "spatial_impression" },
        { "2.5D reverb", "spatial_heatmap" },
        { "spectro-2_5d", "spatial_heatmap" },
        { "fire water", "material_water" },
        { "Material Fire", "material_fire" },
        { "flame-electric spark", "material_electric" },
        { "material", "material_signature" },
        { "liquid", "material_water" },
        { "spark", "material_electric" },
        { "Dodecahedron", "dodecahedron_crystal" },
        { "masking dodecahedron", "dodecahedron_crystal" },
        { "cst", "cst_spectrogram" },
        { "CST_Spectrogram", "cst_spectrogram" },
        { "group delay", "group_delay_combo" },
        { "ducking", "dynamics_apparent_ducking" },
        { "attenuation", "dynamics_apparent_ducking" },
        { "time-frequency terrain", "layer_fit_fusion" },
        { "heatmap", "spatial_heatmap" },
        { "width", "spatial_heatmap" },
        { "reverb space", "reverb_space_combo" },
        { "critical_band_crystal", "layer_fit_fusion" },
        { "layer fit", "layer_fit_fusion" },
        { "fit fusion", "layer_fit_fusion" },
        { "harmonic", "harmonic_fusion" },
        { "fusion", "harmonic_fusion" },
        { "layering", "layering_spectrum" },
        { "", "layering_spectrum" },
        { "   ", "layering_spectrum" },
        { "spectrogram", "spectrogram" },
        { " My Figure ", "my_figure" },
    };

    // The quotes around the name keep the empty row and the three-space row distinguishable in a
    // failure message.
    for (const auto& c : cases)
        EXPECT_EQ (thesisTemplateForName (c.name), c.key) << "name: '" << c.name << "'";
}

TEST (JobThesisTemplates, KindsTitlesAndNotesOfTheTemplateTable)
{
    // Fallback note: expected for keys without a text of their own, which includes the table keys
    // harmonic_fusion and layering_spectrum as well as keys outside the table.
    const juce::String general = "Template is rendered from Audio Doctor analysis curves and linked CSV data.";
    // Shared by the four material keys, which differ in title alone.
    const juce::String material = "Material signature uses the 2.5D spectrogram terrain projection to show "
                                  "time-frequency energy texture; it is an offline visual summary, not a material "
                                  "classifier.";
    // Expected for both masking_fusion and layer_fit_fusion. The crystal key has the same figure
    // kind but a note of its own, so the note cannot be chosen from the kind.
    const juce::String layerFit = "Layer Fit/Fusion is an approximate critical-band overlap and bounce-delta proxy. "
                                  "It visualizes stem overlap, dominance, and fitted bounce behavior; it is not a "
                                  "measured psychoacoustic threshold.";

    struct Case
    {
        const char* key;
        FigureKind kind;
        const char* title;
        juce::String note;
    };
    // The last three rows are keys outside the table. Their title is the prefix plus the key
    // exactly as given, and their note is the general one, but the kind is still worked out from
    // the text: "critical_band_terrain" gives layerFitFusion. "CST_Spectrogram" misses its table
    // entry because of its capitals, so a typed name has to pass through thesisTemplateForName
    // first.
    const Case cases[] = {
        { "cst_spectrogram", cstSpectrogram, "Thesis Figure - CST Spectrogram",
          "Stage markers come from the generated signal spec or imported metadata when available." },
        { "group_delay_combo", groupDelayCombo, "Thesis Figure - Group Delay Combo",
          "Group-delay summary ignores bins more than 45 dB below the selected spectrum peak." },
        { "dynamics_apparent_ducking", dynamicsApparentDucking, "Thesis Figure - Dynamics Apparent Ducking",
          "Apparent attenuation is target RMS minus reference RMS; it is not plugin-internal gain reduction." },
        { "spatial_heatmap", spatialEnergyTerrain, "Thesis Figure - Spatial Energy Terrain",
          "Spatial width is derived from local Side/Mid ratio, L/R correlation, and L/R balance; the figure is a "
          "2.5D terrain projection, not a plugin-internal meter." },
        { "spatial_impression", spatialImpression, "Thesis Figure - Spatial Image",
          "Spatial image integrates the selected time window into L-C-R by frequency energy using L/R balance, "
          "Side/Mid ratio, and correlation; it is a stereo-derived impression, not a multichannel bus meter." },
        { "material_fire", spatialEnergyTerrain, "Material Signature - Fire", material },
        { "material_electric", spatialEnergyTerrain, "Material Signature - Electric", material },
        { "material_water", spatialEnergyTerrain, "Material Signature - Water", material },
        { "material_signature", spatialEnergyTerrain, "Material Signature - 2.5D", material },
        { "dodecahedron_crystal", layerFitFusion, "Thesis Figure - Dodecahedron Crystal",
          "Dodecahedron crystal groups 24 critical bands into 12 pentagonal faces. Each face is split into five "
          "triangular wedges: the stronger band receives three wedges, the weaker band receives two, and wedge "
          "height is driven directly by that band's signal energy. It is a signal-energy proxy, not a measured "
          "psychoacoustic threshold." },
        { "masking_fusion", layerFitFusion, "Thesis Figure - Layer Fit / Fusion", layerFit },
        { "layer_fit_fusion", layerFitFusion, "Thesis Figure - Layer Fit / Fusion", layerFit },
        { "reverb_space_combo", reverbSpaceCombo, "Thesis Figure - Reverb Space Combo",
          "Direct and early windows are onset-aware; estimated RT60 is T30, or T20 (ISO 3382: the decay fitted over "
          "30 or 20 dB, extrapolated to 60 dB)." },
        { "harmonic_fusion", harmonicFusion, "Thesis Figure - Harmonic Fusion", general },
        { "layering_spectrum", layeringSpectrum, "Thesis Figure - Layering Spectrum", general },
        { "spectrogram", spectrumOverlay, "Thesis Figure - spectrogram", general },
        { "CST_Spectrogram", spectrumOverlay, "Thesis Figure - CST_Spectrogram", general }, // exact keys only
        { "critical_band_terrain", layerFitFusion, "Thesis Figure - critical_band_terrain", general },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (thesisTemplateFigureKind (c.key), c.kind) << c.key;
        EXPECT_EQ (thesisTemplateTitle (c.key), c.title) << c.key;
        EXPECT_EQ (thesisTemplateNote (c.key), c.note) << c.key;
    }
}
