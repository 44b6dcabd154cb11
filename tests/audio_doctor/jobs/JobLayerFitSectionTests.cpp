/*
 * Checks the layer fit/fusion section that a job report carries: its key order, its values, and
 * the parts that appear only for some settings. The section tests go through one local helper,
 * which has layerFitFusionToVar write into an object that already holds a property, checks how the
 * section was stored, and returns it. The tests then compare keys as ordered lists and nested
 * values as JSON text, so a reordered or renamed key fails even when the values are right. The
 * crystal's time window is also tested directly through layerFitCrystalHalfWindow, which the
 * crystal test uses for its expected end time.
 */
#include "audio_doctor/export/JsonTextWriter.h"
#include "audio_doctor/jobs/JobLayerFitSection.h"

#include "JobReportsTestSupport.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;
using job_reports_test::keysOf;
using job_reports_test::textsOf;

namespace
{
// Writes one section and returns it, checking on the way what holds for every call: existing
// properties stay in front, and the section is stored under two names with the same content. The
// default time of -1 stands for no chosen time, which leaves the window keys out of a crystal. The
// yaw of -0.68 and pitch of 0.54 are fixed here and reappear in the dodecahedron's camera.
juce::var section (const LayerFitSettings& settings, std::array<juce::String, 3> stems, const juce::String& bounce,
                   const juce::String& note = {}, float timePosition = -1.0f, int camera = 2)
{
    juce::DynamicObject target;
    target.setProperty ("before", 1);
    layerFitFusionToVar (target, settings, stems, bounce, note, 44100.0, timePosition, camera, -0.68f, 0.54f);

    // The object lives on the stack, while a var takes shared ownership and deletes its object
    // when the last reference goes. The copy on the heap is what the var may own; passing the
    // address of target would end in deleting a stack object.
    EXPECT_EQ (keysOf (juce::var (new juce::DynamicObject (target))),
               (juce::StringArray { "before", "layerFitFusion", "maskingFusion" }));
    const auto value = target.getProperty ("layerFitFusion");
    // Compared as text because two vars holding objects are equal only when they refer to the same
    // object. The text also brings any difference in key order to light.
    EXPECT_EQ (JsonTextWriter::toText (value), JsonTextWriter::toText (target.getProperty ("maskingFusion")));
    return value;
}

} // namespace

TEST (JobLayerFitSection, KeysAndValuesOfATerrainSection)
{
    LayerFitSettings settings;
    // The middle slot is left empty and the first name is written loosely, to show how gaps and
    // spelling variants are treated.
    const auto s = section (settings, { juce::String ("dry a"), juce::String(), juce::String ("wetB") }, {});

    // The comparison depends on order, so a new key has to be added at its exact place. With no
    // note and the default figure type, neither "warning" nor a crystal object is present.
    EXPECT_EQ (keysOf (s), (juce::StringArray { "mode",
                                                "algorithmName",
                                                "algorithmVersion",
                                                "psychoacousticMode",
                                                "sourceCount",
                                                "sources",
                                                "stemSources",
                                                "source1",
                                                "source2",
                                                "source3",
                                                "bounceSource",
                                                "bounceSourceMode",
                                                "bounceLengthPolicy",
                                                "sampleRatePolicy",
                                                "analysisSampleRate",
                                                "figureType",
                                                "bandScale",
                                                "criticalBandScale",
                                                "criticalBandMode",
                                                "maskingModel",
                                                "preferredBandCount",
                                                "integrationTimeMs",
                                                "dominanceThresholdDb",
                                                "gateDbBelowPeak",
                                                "upwardSpread",
                                                "upwardSpreadWeight",
                                                "upwardSpreadSlopeDbPerBark",
                                                "downwardSpreadSlopeDbPerBark",
                                                "maskingRiskRangeDb",
                                                "interauralCoherenceWeight",
                                                "estimatedMaskedThreshold",
                                                "overlay",
                                                "boundaryNote" }));

    EXPECT_EQ (s["mode"].toString(), "layer_fit_fusion");
    EXPECT_EQ (s["algorithmName"].toString(), "critical_band_layer_fit_fusion");
    // Checks the stored type as well as the value, since the cast on the next line would also
    // accept a real 3.0.
    EXPECT_TRUE (s["algorithmVersion"].isInt());
    EXPECT_EQ ((int) s["algorithmVersion"], 3);
    EXPECT_EQ (s["psychoacousticMode"].toString(), "bark_24_proxy");
    EXPECT_EQ ((int) s["sourceCount"], 2);
    // "dry a" is listed under its canonical name dryA, and the empty slot is skipped rather than
    // listed as blank.
    EXPECT_EQ (textsOf (s["sources"]), (juce::StringArray { "dryA", "wetB" }));
    // The slot keeps its original position: wetB is the second entry but remains "Stem 3".
    EXPECT_EQ (
        JsonTextWriter::toText (s["stemSources"]),
        R"([{"slot": "Stem 1", "source": "dryA", "label": "DRY A"}, {"slot": "Stem 3", "source": "wetB", "label": "WET B"}])");
    // The source1 to source3 fields echo the text as given, unlike the canonical names in
    // "sources", and an empty slot stays an empty string.
    EXPECT_EQ (s["source1"].toString(), "dry a");
    EXPECT_EQ (s["source2"].toString(), "");
    // An empty bounce name selects the automatic sum of the stems. The mode and length policy
    // below follow from the same choice.
    EXPECT_EQ (s["bounceSource"].toString(), "auto_bounce_selected_stems");
    EXPECT_EQ (s["bounceSourceMode"].toString(), "auto_bounce_linear_sum");
    EXPECT_EQ (s["bounceLengthPolicy"].toString(), "max_selected_stem_length_zero_padded");
    EXPECT_EQ (s["sampleRatePolicy"].toString(), "analysis_sample_rate_first_valid_stem_resample_linear_if_needed");
    EXPECT_EQ ((double) s["analysisSampleRate"], 44100.0);
    EXPECT_EQ (s["bandScale"].toString(), "bark_24");
    EXPECT_EQ (s["criticalBandScale"].toString(), "bark_24");
    EXPECT_EQ ((int) s["preferredBandCount"], 24);
    // As a double, 0.35f is about 0.349999994, so comparing with a plain 0.35 would fail. The
    // slopes 12 and 30 are exact in both precisions and need no such cast.
    EXPECT_EQ ((double) s["upwardSpreadWeight"], (double) 0.35f); // widened single precision
    EXPECT_EQ ((double) s["upwardSpreadSlopeDbPerBark"], 12.0);
    EXPECT_EQ ((double) s["downwardSpreadSlopeDbPerBark"], 30.0);
    EXPECT_EQ (
        JsonTextWriter::toText (s["overlay"]),
        R"({"selectedStemDisplay": "same_coordinate_overlay", "timeFrequencyTerrain": "shared_2_5d_time_frequency_energy_renderer", )"
        R"("spatialImage": "same_lcr_frequency_space_overlay", "criticalBandRiskOverlay": "contour_ribbons_no_point_markers", )"
        R"("bandSoloGhostMode": "LayerFitBandSoloGhostMode"})");
    EXPECT_EQ (s["boundaryNote"].toString(),
               "Approximate critical-band layer fit/fusion risk proxy; not a measured psychoacoustic threshold.");
}

TEST (JobLayerFitSection, BounceWarningAndBandScale)
{
    LayerFitSettings settings;
    settings.criticalBandScale = "ERB";
    settings.criticalBandCount = 100;
    // An unknown stem name is dropped without an error, leaving a count of zero and an empty list.
    // Naming a bounce switches all three bounce fields to their external form.
    const auto s = section (settings, { juce::String ("nonsense"), juce::String(), juce::String() }, "wetC",
                            "Auto Bounce note: x");
    EXPECT_EQ ((int) s["sourceCount"], 0);
    EXPECT_EQ (textsOf (s["sources"]), juce::StringArray());
    EXPECT_EQ (s["bounceSource"].toString(), "wetC");
    EXPECT_EQ (s["bounceSourceMode"].toString(), "external_bounce_source");
    EXPECT_EQ (s["bounceLengthPolicy"].toString(), "external_bounce_source_duration");
    EXPECT_EQ (s["warning"].toString(), "Auto Bounce note: x");
    // The warning key exists only when there is a note, and then sits between "analysisSampleRate"
    // and "figureType".
    EXPECT_EQ (keysOf (s).indexOf ("warning"), keysOf (s).indexOf ("analysisSampleRate") + 1);
    EXPECT_EQ (s["bandScale"].toString(), "erb_like");
    // The 100 bands asked for are limited to 72.
    EXPECT_EQ ((int) s["preferredBandCount"], 72);
}

TEST (JobLayerFitSection, CrystalObjects)
{
    LayerFitSettings critical;
    critical.figureType = "critical_band_crystal";
    {
        const auto s = section (critical, { juce::String ("dryA"), juce::String(), juce::String() }, {}, {}, -1.0f, 0);
        ASSERT_TRUE (s.hasProperty ("criticalBandCrystal"));
        EXPECT_FALSE (s.hasProperty ("dodecahedronCrystal"));
        // The crystal object goes between "overlay" and "boundaryNote".
        EXPECT_EQ (keysOf (s).indexOf ("criticalBandCrystal"), keysOf (s).indexOf ("overlay") + 1);
        const auto crystal = s["criticalBandCrystal"];
        const auto keys = keysOf (crystal);
        EXPECT_EQ (keys[0], "bandCount");
        // Second from the end, directly before "camera", which leaves no room for window keys when
        // no time is chosen.
        EXPECT_EQ (keys.indexOf ("timeSeconds"), keys.size() - 2);
        EXPECT_EQ (keys[keys.size() - 1], "camera");
        EXPECT_EQ ((double) crystal["timeSeconds"], -1.0);
        EXPECT_FALSE (crystal.hasProperty ("windowStartSeconds"));
        // This crystal names its camera with a plain string, whereas the dodecahedron below writes
        // an object with angles. Index 0 gives front_high and index 3 gives side_low.
        EXPECT_EQ (crystal["camera"].toString(), "front_high");
    }

    LayerFitSettings dodecahedron;
    // The mixed case is deliberate: the figure type must be recognised whatever its capitals.
    dodecahedron.figureType = "Dodecahedron_Crystal";
    {
        const auto s =
            section (dodecahedron, { juce::String ("wetA"), juce::String ("dryB"), juce::String() }, {}, {}, 0.02f, 3);
        ASSERT_TRUE (s.hasProperty ("dodecahedronCrystal"));
        EXPECT_FALSE (s.hasProperty ("criticalBandCrystal"));
        const auto crystal = s["dodecahedronCrystal"];
        const auto keys = keysOf (crystal);
        const auto at = keys.indexOf ("timeSeconds");
        // Pins the order of everything from "timeSeconds" to the end while leaving the keys before
        // it free. The later check that its index is above 0 shows that such keys exist.
        EXPECT_EQ (keys.joinIntoString (",").fromFirstOccurrenceOf ("timeSeconds", true, false),
                   "timeSeconds,windowStartSeconds,windowEndSeconds,camera,selectedStems,bounce");
        EXPECT_GT (at, 0);
        EXPECT_EQ ((double) crystal["timeSeconds"], (double) 0.02f);
        EXPECT_EQ ((double) crystal["windowStartSeconds"], 0.0); // 0.02 - 0.04 limited to 0
        // The end is 0.02 + 0.04 = 0.06 s. Limiting the start to 0 does not move it, so the window
        // is shorter than the usual 0.08 s. The sum is made in single precision and then widened,
        // so that it matches exactly.
        EXPECT_EQ ((double) crystal["windowEndSeconds"], (double) (0.02f + layerFitCrystalHalfWindow (50.0f)));
        // The angles go through formatReal because the widened single-precision values do not
        // print as -0.68 and 0.54. The roll is written as a bare 0.
        EXPECT_EQ (JsonTextWriter::toText (crystal["camera"]),
                   R"({"preset": "side_low", "yaw": )" + JsonTextWriter::formatReal ((double) -0.68f) + R"(, "pitch": )"
                       + JsonTextWriter::formatReal ((double) 0.54f) + R"(, "roll": 0})");
        EXPECT_EQ (JsonTextWriter::toText (crystal["selectedStems"]), JsonTextWriter::toText (s["stemSources"]));
        EXPECT_EQ (crystal["bounce"].toString(), "auto_bounce_selected_stems");
    }
}

TEST (JobLayerFitSection, HalfWindowFollowsTheIntegrationTime)
{
    // 50 ms x 1.6 is 0.08 s, exactly at the floor, so rounding in the product may shift the last
    // digits; hence the tolerant comparison.
    EXPECT_FLOAT_EQ (layerFitCrystalHalfWindow (50.0f), 0.04f); // 0.08 s is the floor
    // 10 ms would give only 0.016 s, so the floor of 0.08 s applies and half of it is exact.
    EXPECT_EQ (layerFitCrystalHalfWindow (10.0f), 0.04f);
    // 100 ms gives 0.16 s, well above the floor, and half of that is 0.08 s. The expected value is
    // written out as an expression because exact equality depends on the same order of
    // single-precision steps.
    EXPECT_EQ (layerFitCrystalHalfWindow (100.0f), 0.5f * (100.0f * 0.001f * 1.6f));
}
