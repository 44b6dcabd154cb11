/*
 * Resolves a freely written figure name to a template key, and a key to its figure kind, title and
 * note. The name goes through an ordered chain of substring tests in which the first match wins;
 * the key that comes out is then looked up in one constant table. A name that no test catches
 * becomes a key itself, so each lookup has a fallback for keys without a row. A new template needs
 * a row and, if its name contains a fragment tested here, a rule placed ahead of that test.
 */
#include "audio_doctor/jobs/JobThesisTemplates.h"

namespace veldranix::audio_doctor
{

namespace
{
    // Matches parts of words and is case-sensitive, so the caller lowercases the name first and
    // the parts must be written in lower case. "firework" matches "fire".
    bool hasAny (const juce::String& text, std::initializer_list<const char*> parts)
    {
        for (auto* part : parts)
            if (text.contains (part))
                return true;
        return false;
    }

    const char* const generalNote = "Template is rendered from Audio Doctor analysis curves and linked CSV data.";
    const char* const materialNote = "Material signature uses the 2.5D spectrogram terrain projection to show "
                                     "time-frequency energy texture; it is an offline visual summary, not a material "
                                     "classifier.";
    const char* const layerFitNote = "Layer Fit/Fusion is an approximate critical-band overlap and bounce-delta proxy. "
                                     "It visualizes stem overlap, dominance, and fitted bounce behavior; it is not a "
                                     "measured psychoacoustic threshold.";

    // The one table of thesis templates: each key, the figure kind it draws, its title and its
    // note (a key without a title of its own is titled from the key and takes the general note).
    struct Template
    {
        const char* key;
        FigureKind kind;
        const char* title;
        const char* note;
    };

    // Keys have to be unique, because the lookup stops at the first equal one. The rows with null
    // texts still matter for their kind: critical_band_crystal draws a Layer Fit figure under the
    // title "Thesis Figure - critical_band_crystal".
    const Template templates[] = {
        { "cst_spectrogram", cstSpectrogram, "Thesis Figure - CST Spectrogram",
          "Stage markers come from the generated signal spec or imported metadata when available." },
        { "group_delay_combo", groupDelayCombo, "Thesis Figure - Group Delay Combo",
          "Group-delay summary ignores bins more than 45 dB below the selected spectrum peak." },
        { "dynamics_apparent_ducking", dynamicsApparentDucking, "Thesis Figure - Dynamics Apparent Ducking",
          "Apparent attenuation is target RMS minus reference RMS; it is not plugin-internal gain reduction." },
        { "spatial_heatmap", spatialEnergyTerrain, "Thesis Figure - Spatial Energy Terrain",
          "Spatial width is derived from local Side/Mid ratio, L/R correlation, and L/R balance; the figure is a 2.5D "
          "terrain projection, not a plugin-internal meter." },
        { "spatial_impression", spatialImpression, "Thesis Figure - Spatial Image",
          "Spatial image integrates the selected time window into L-C-R by frequency energy using L/R balance, "
          "Side/Mid ratio, and correlation; it is a stereo-derived impression, not a multichannel bus meter." },
        { "material_fire", spatialEnergyTerrain, "Material Signature - Fire", materialNote },
        { "material_electric", spatialEnergyTerrain, "Material Signature - Electric", materialNote },
        { "material_water", spatialEnergyTerrain, "Material Signature - Water", materialNote },
        { "material_signature", spatialEnergyTerrain, "Material Signature - 2.5D", materialNote },
        { "dodecahedron_crystal", layerFitFusion, "Thesis Figure - Dodecahedron Crystal",
          "Dodecahedron crystal groups 24 critical bands into 12 pentagonal faces. Each face is split into five "
          "triangular wedges: the stronger band receives three wedges, the weaker band receives two, and wedge height "
          "is driven directly by that band's signal energy. It is a signal-energy proxy, not a measured "
          "psychoacoustic threshold." },
        { "masking_fusion", layerFitFusion, "Thesis Figure - Layer Fit / Fusion", layerFitNote },
        { "layer_fit_fusion", layerFitFusion, "Thesis Figure - Layer Fit / Fusion", layerFitNote },
        { "reverb_space_combo", reverbSpaceCombo, "Thesis Figure - Reverb Space Combo",
          "Direct and early windows are onset-aware; estimated RT60 is T30, or T20 (ISO 3382: the decay fitted over "
          "30 or 20 dB, extrapolated to 60 dB)." },
        { "harmonic_fusion", harmonicFusion, "Thesis Figure - Harmonic Fusion", generalNote },
        { "layering_spectrum", layeringSpectrum, "Thesis Figure - Layering Spectrum", generalNote },
        { "overlap_fusion", layerFitFusion, nullptr, nullptr },
        { "critical_band_terrain", layerFitFusion, nullptr, nullptr },
        { "time_frequency_terrain", layerFitFusion, nullptr, nullptr },
        { "layer_fit_spatial_image", layerFitFusion, nullptr, nullptr },
        { "critical_band_crystal", layerFitFusion, nullptr, nullptr },
    };

    // Returns a pointer into the constant table, valid for the whole run of the program, or null
    // for a key without a row, which callers must test for.
    const Template* findTemplate (const juce::String& key)
    {
        for (const auto& row : templates)
            if (key == row.key)
                return &row;
        return nullptr;
    }
} // namespace

// The order of the tests is part of the result: specific names stand before the broad fragments
// that would also match them, so moving a rule can change the template of existing names.
juce::String thesisTemplateForName (const juce::String& name)
{
    // Trimming comes first, so outer spaces do not turn into underscores. " Layer-Fit Fusion "
    // becomes "layer_fit_fusion". Dots are left alone, which is why both "2_5d" and "2.5d" are
    // tested below.
    const auto n = name.trim().toLowerCase().replaceCharacter ('-', '_').replaceCharacter (' ', '_');

    const bool electric = hasAny (n, { "electric", "electricity", "spark" });
    const bool water = hasAny (n, { "water", "liquid", "splash" });

    if (n.contains ("dodecahedron"))
        return "dodecahedron_crystal";
    // Has to stand before the harmonic rule, whose "fusion" would also match "overlap_fusion" and
    // "masking_fusion".
    if (hasAny (n, { "masking", "overlap_fusion" }))
        return "masking_fusion";
    // Within the materials, electric goes before water and water before fire: "fire_splash" gives
    // material_water. A name with only the word material gets the general signature.
    if (hasAny (n, { "material", "fire", "flame" }))
    {
        if (electric)
            return "material_electric";
        if (water)
            return "material_water";
        if (hasAny (n, { "fire", "flame" }))
            return "material_fire";
        return "material_signature";
    }
    // Reached by names without a material or fire word, so "spark_burst" still becomes
    // material_electric.
    if (electric)
        return "material_electric";
    if (water)
        return "material_water";
    // Tested before the plain "spatial" rule further down: "spatial_image" ends here, while
    // "spatial_width" goes on to spatial_heatmap.
    if ((n.contains ("spatial") && hasAny (n, { "image", "impression" })) || n.contains ("lcr"))
        return "spatial_impression";
    // Needs a fragment from both groups. "reverb_terrain" becomes spatial_heatmap here, whereas
    // "reverb_space" passes on to the reverb rule.
    if (hasAny (n, { "2_5d", "2.5d", "terrain" }) && hasAny (n, { "spectro", "reverb", "space" }))
        return "spatial_heatmap";
    // Precedes the reverb rule, so "reverb_tail" is drawn as a CST spectrogram.
    if (hasAny (n, { "cst", "charge", "shot", "tail" }))
        return "cst_spectrogram";
    if (hasAny (n, { "group", "delay" }))
        return "group_delay_combo";
    if (hasAny (n, { "dynamic", "duck", "attenuation" }))
        return "dynamics_apparent_ducking";
    // Catches critical_band_terrain and time_frequency_terrain before "terrain" in the next rule
    // can claim them. The returned key no longer tells which view was named, which is why
    // snapshotFor also hands on the request's own name.
    if (hasAny (n, { "critical_band_terrain", "time_frequency_terrain", "layer_fit_spatial_image" }))
        return "layer_fit_fusion";
    if (hasAny (n, { "spatial", "heatmap", "terrain", "width" }))
        return "spatial_heatmap";
    if (hasAny (n, { "reverb", "space" }))
        return "reverb_space_combo";
    if (hasAny (n, { "critical_band_crystal", "layer_fit" }))
        return "layer_fit_fusion";
    // Covers names in which the two words stand apart, such as "fit_by_fusion"; the next rule
    // would take them for harmonic fusion.
    if (n.contains ("fusion") && n.contains ("fit"))
        return "layer_fit_fusion";
    if (hasAny (n, { "harmonic", "fusion" }))
        return "harmonic_fusion";
    if (n.contains ("layer"))
        return "layering_spectrum";
    // "My Plot" comes back as "my_plot", which has no row: it is drawn as a spectrum overlay,
    // titled "Thesis Figure - my_plot", with the general note. The replacement for an empty name
    // keeps the key from ever being empty.
    return n.isEmpty() ? juce::String ("layering_spectrum") : n;
}

// Tells a real template from a name that thesisTemplateForName merely passed through.
bool isThesisTemplateKey (const juce::String& key) { return findTemplate (key) != nullptr; }

FigureKind thesisTemplateFigureKind (const juce::String& key)
{
    if (const auto* row = findTemplate (key))
        return row->kind;
    return spectrumOverlay;
}

juce::String thesisTemplateTitle (const juce::String& key)
{
    // A missing row and a row with a null title end in the same fallback, built from the key as
    // given.
    if (const auto* row = findTemplate (key); row != nullptr && row->title != nullptr)
        return row->title;
    return "Thesis Figure - " + key;
}

juce::String thesisTemplateNote (const juce::String& key)
{
    if (const auto* row = findTemplate (key); row != nullptr && row->note != nullptr)
        return row->note;
    return generalNote;
}

} // namespace veldranix::audio_doctor
