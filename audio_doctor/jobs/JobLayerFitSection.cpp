/*
 * Writes the Layer Fit part of a job manifest as one JSON object, built by four helpers that each
 * add their own group of keys. The stem and bounce helpers run first because their return values,
 * the stem objects and the bounce text, feed the crystal helper. The order of the calls is also
 * the order of the keys, since a DynamicObject keeps its properties as they were inserted. The
 * finished object is set on the target under two names.
 */
#include "audio_doctor/jobs/JobLayerFitSection.h"

#include "audio_doctor/engine/CriticalBandLayout.h"
#include "audio_doctor/export/LayerFitSectionParts.h"
#include "audio_doctor/figures/TerrainCamera.h"
#include "audio_doctor/jobs/JobViewOptions.h"

#include <algorithm>

namespace veldranix::audio_doctor
{

namespace
{
    // A var stores floating-point values as double. The widening is exact, so 0.1f is stored as
    // about 0.100000001, not as 0.1.
    juce::var number (float value) { return juce::var ((double) value); }

    /** The stems' keys; hands back the stem objects. */
    juce::Array<juce::var> addStemKeys (juce::DynamicObject& section, const std::array<juce::String, 3>& stems)
    {
        // Both arrays grow together, one entry for each stem that names a source slot, so their
        // indices match each other but not always the stem positions.
        juce::Array<juce::var> tokens, stemObjects;
        for (size_t i = 0; i < stems.size(); ++i)
        {
            // A stem that is no slot key is skipped here but still appears as given under source1
            // to source3. With only the first and third stems valid, sourceCount is 2 and the
            // objects are named "Stem 1" and "Stem 3".
            if (! isSourceSlotKey (stems[i]))
                continue;

            const auto token = normaliseSlotToken (stems[i]);
            tokens.add (token);

            auto* stem = new juce::DynamicObject();
            // Numbered by position among the three stems, not by place in the list, so a gap stays
            // visible.
            stem->setProperty ("slot", "Stem " + juce::String ((int) i + 1));
            stem->setProperty ("source", token);
            stem->setProperty ("label", slotTokenLabel (token));
            // The var takes a counted reference to the new object, which frees it with the last
            // holder.
            stemObjects.add (juce::var (stem));
        }

        section.setProperty ("sourceCount", tokens.size());
        section.setProperty ("sources", tokens);
        section.setProperty ("stemSources", stemObjects);
        // The texts go in unnormalised, empty ones included, so these three keys are present
        // whatever the stems hold.
        section.setProperty ("source1", stems[0]);
        section.setProperty ("source2", stems[1]);
        section.setProperty ("source3", stems[2]);
        return stemObjects;
    }

    /** The bounce's keys and the analysis rate; hands back the bounce text. */
    juce::String addBounceKeys (juce::DynamicObject& section, const juce::String& bounce, const juce::String& note,
                                double sampleRate)
    {
        // An empty bounce text selects the automatic bounce. This one flag drives the source, mode
        // and length policy, so the three keys cannot disagree.
        const bool autoBounce = bounce.isEmpty();
        const juce::String bounceText = autoBounce ? juce::String ("auto_bounce_selected_stems") : bounce;
        section.setProperty ("bounceSource", bounceText);
        section.setProperty ("bounceSourceMode", autoBounce ? "auto_bounce_linear_sum" : "external_bounce_source");
        section.setProperty ("bounceLengthPolicy",
                             autoBounce ? "max_selected_stem_length_zero_padded" : "external_bounce_source_duration");
        section.setProperty ("sampleRatePolicy", "analysis_sample_rate_first_valid_stem_resample_linear_if_needed");
        section.setProperty ("analysisSampleRate", sampleRate);
        // The key is left out, not written empty, when there is nothing to warn about.
        if (note.isNotEmpty())
            section.setProperty ("warning", note);
        return bounceText;
    }

    /** The settings' keys. */
    void addSettingsKeys (juce::DynamicObject& section, const LayerFitSettings& settings)
    {
        // The scale is resolved from both the setting and the figure type, then written under two
        // keys, so both show the scale in effect and not the raw setting.
        const auto scale = resolveBandScale (settings.criticalBandScale, settings.figureType);
        section.setProperty ("figureType", settings.figureType);
        section.setProperty ("bandScale", scale);
        section.setProperty ("criticalBandScale", scale);
        section.setProperty ("criticalBandMode", settings.criticalBandMode);
        section.setProperty ("maskingModel", settings.maskingModel);
        // Resolved from the settings as a whole, so it can differ from a count stored in them.
        section.setProperty ("preferredBandCount", resolveBandCount (settings));
        section.setProperty ("integrationTimeMs", number (settings.integrationTimeMs));
        section.setProperty ("dominanceThresholdDb", number (settings.dominanceThresholdDb));
        section.setProperty ("gateDbBelowPeak", number (settings.gateDbBelowPeak));
        section.setProperty ("upwardSpread", settings.upwardSpread);
        section.setProperty ("upwardSpreadWeight", number (settings.upwardSpreadWeight));
        section.setProperty ("upwardSpreadSlopeDbPerBark", number (settings.upwardSlopeDbPerBark));
        section.setProperty ("downwardSpreadSlopeDbPerBark", number (settings.downwardSlopeDbPerBark));
        section.setProperty ("maskingRiskRangeDb", number (settings.maskingRiskRangeDb));
        section.setProperty ("interauralCoherenceWeight", number (settings.interauralCoherenceWeight));
        section.setProperty ("estimatedMaskedThreshold", settings.estimatedMaskedThreshold);
        section.setProperty ("overlay", layerFitOverlayToVar());
    }

    /** The crystal object of a crystal figure; nothing for the other figures. */
    void addCrystalKeys (juce::DynamicObject& section, const LayerFitSettings& settings, double sampleRate,
                         float timePositionSeconds, int terrainCamera, float yaw, float pitch,
                         const juce::Array<juce::var>& stemObjects, const juce::String& bounceText)
    {
        // Matching ignores case and outer blanks, whereas the figureType key keeps the text as it
        // was given.
        const auto figureType = settings.figureType.trim().toLowerCase();
        if (figureType.contains ("crystal"))
        {
            // Tested only within crystal figures: a type that contains "dodecahedron" without
            // "crystal" gets no crystal object at all.
            const bool dodecahedron = figureType.contains ("dodecahedron");

            LayerFitCrystalView view;
            view.sampleRate = sampleRate;
            view.timeSeconds = timePositionSeconds;
            // A negative time position means that no time is chosen; the window fields then keep
            // their defaults.
            view.hasWindow = timePositionSeconds >= 0.0f;
            if (view.hasWindow)
            {
                const float h = layerFitCrystalHalfWindow (settings.integrationTimeMs);
                // Only the start is clamped, so a window near the beginning gets shorter instead
                // of moving. With a position of 0.05 s and h = 0.2 s it runs from 0 to 0.25 s, not
                // over the full 0.4 s.
                view.windowStartSeconds = std::max (0.0f, timePositionSeconds - h);
                view.windowEndSeconds = timePositionSeconds + h;
            }
            view.dodecahedron = dodecahedron;
            view.terrainCamera = terrainCamera;
            view.yaw = yaw;
            view.pitch = pitch;
            view.selectedStems = stemObjects;
            // The resolved text, so an automatic bounce shows up here by its marker and not as an
            // empty string.
            view.bounce = bounceText;
            const auto crystal = layerFitCrystalToVar (settings, view);

            // Exactly one of the two keys is written for a crystal figure, chosen by the same flag
            // that the view carries.
            section.setProperty (dodecahedron ? "dodecahedronCrystal" : "criticalBandCrystal", crystal);
        }
    }
} // namespace

void layerFitFusionToVar (juce::DynamicObject& target, const LayerFitSettings& settings,
                          const std::array<juce::String, 3>& stems, const juce::String& bounce,
                          const juce::String& note, double sampleRate, float timePositionSeconds, int terrainCamera,
                          float yaw, float pitch)
{
    // The counted pointer keeps the section alive while the helpers fill it by reference.
    juce::DynamicObject::Ptr section (new juce::DynamicObject());
    section->setProperty ("mode", "layer_fit_fusion");
    section->setProperty ("algorithmName", "critical_band_layer_fit_fusion");
    section->setProperty ("algorithmVersion", 3);
    section->setProperty ("psychoacousticMode", "bark_24_proxy");

    const auto stemObjects = addStemKeys (*section, stems);
    const auto bounceText = addBounceKeys (*section, bounce, note, sampleRate);
    addSettingsKeys (*section, settings);
    addCrystalKeys (*section, settings, sampleRate, timePositionSeconds, terrainCamera, yaw, pitch, stemObjects,
                    bounceText);

    section->setProperty ("boundaryNote", "Approximate critical-band layer fit/fusion risk proxy; not a measured "
                                          "psychoacoustic threshold.");

    // Both names hold the same object, not two copies: a later change made through one would show
    // under the other.
    const juce::var value (section.get());
    target.setProperty ("layerFitFusion", value);
    target.setProperty ("maskingFusion", value);
}

} // namespace veldranix::audio_doctor
