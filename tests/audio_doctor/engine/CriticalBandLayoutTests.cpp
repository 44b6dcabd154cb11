/*
 * Checks how settings and a sample rate become a list of adjoining frequency bands, and how that
 * list is reported as JSON. Free-text scale and figure names resolve to one of three scales, and
 * the range from 20 Hz up to half the sample rate, held between 200 Hz and 20 kHz, is split into
 * equal steps on that scale. Expected edges come from formulas restated in the tests, so an error
 * in the tested formulas cannot confirm itself. The JSON cases compare bandLayoutToVar with
 * computeBandEdges for the same rate and settings, so the two must stay in step.
 */
#include "audio_doctor/engine/CriticalBandLayout.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace veldranix::audio_doctor;

namespace
{
// Changes just the fields that decide the scale and the number of bands. A count of 0 leaves the
// number to the tested code.
LayerFitSettings settingsFor (const char* scale, int count = 0, const char* figure = "critical_band_terrain")
{
    LayerFitSettings s;
    s.criticalBandScale = scale;
    s.criticalBandCount = count;
    s.figureType = figure;
    return s;
}

// Zwicker's Bark formula, written out here independently of the code under test.
double zwicker (double f) { return 13.0 * std::atan (0.00076 * f) + 3.5 * std::atan ((f / 7500.0) * (f / 7500.0)); }

// Requires the bands to run from low to top without gap, overlap or empty band. The outer edges
// may differ by float rounding, but neighbours must share exactly the same edge value, or a
// frequency between them would fall into no band or into two. A failed ASSERT leaves this helper
// only; the calling test goes on.
void expectContiguousCover (const std::vector<CriticalBand>& bands, float low, float top, const char* what)
{
    ASSERT_FALSE (bands.empty()) << what;
    EXPECT_FLOAT_EQ (bands.front().lowHz, low) << what;
    EXPECT_FLOAT_EQ (bands.back().highHz, top) << what;
    for (size_t i = 0; i < bands.size(); ++i)
    {
        EXPECT_LT (bands[i].lowHz, bands[i].highHz) << what << " band " << i;
        if (i > 0)
        {
            EXPECT_EQ (bands[i].lowHz, bands[i - 1].highHz) << what << " gap before band " << i;
        }
    }
}
} // namespace

TEST (LayerFitSettings, Defaults)
{
    LayerFitSettings s;
    EXPECT_EQ (s.criticalBandScale, "bark_24");
    // The mode starts equal to the scale but is a text of its own: the scale is resolved to a
    // known name, while the mode reaches the JSON as it was set.
    EXPECT_EQ (s.criticalBandMode, "bark_24");
    EXPECT_EQ (s.figureType, "critical_band_terrain");
    EXPECT_EQ (s.maskingModel, "cross_band_bark_proxy");
    EXPECT_EQ (s.criticalBandCount, 0);
    EXPECT_EQ (s.integrationTimeMs, 50.0f);
    EXPECT_EQ (s.dominanceThresholdDb, 9.0f);
    EXPECT_EQ (s.gateDbBelowPeak, 48.0f);
    EXPECT_TRUE (s.upwardSpread);
    EXPECT_EQ (s.upwardSpreadWeight, 0.35f);
    EXPECT_EQ (s.upwardSlopeDbPerBark, 12.0f);
    EXPECT_EQ (s.downwardSlopeDbPerBark, 30.0f);
    EXPECT_EQ (s.maskingRiskRangeDb, 18.0f);
    EXPECT_EQ (s.interauralCoherenceWeight, 0.25f);
    EXPECT_FALSE (s.estimatedMaskedThreshold);
    EXPECT_TRUE (s.showPairwiseRisk && s.showDominantSource && s.showFusionTendency);
}

TEST (CriticalBandLayout, ScaleNamesResolve)
{
    struct Case
    {
        const char* scale;
        const char* figure;
        const char* expected;
    };
    // Case, outer spaces and the choice of hyphen, space or underscore do not matter. Empty or
    // unknown names fall back to erb_like, although the default settings ask for bark_24. A
    // dodecahedron or crystal figure overrides the scale, so "log" with "Dodecahedron Crystal"
    // gives bark_24.
    const Case cases[] = {
        { "Bark-24", "critical_band_terrain", "bark_24" },
        { " BARK 24 ", "", "bark_24" },
        { "bark", "", "bark_24" },
        { "Critical Bands", "", "bark_24" },
        { "critical-band", "", "bark_24" },
        { "critical", "", "bark_24" },
        { "", "", "erb_like" },
        { "erb", "", "erb_like" },
        { "nonsense", "", "erb_like" },
        { "LOG", "", "log_like" },
        { "log-like", "", "log_like" },
        { "log", "Dodecahedron Crystal", "bark_24" },
        { "erb_like", "critical_band_crystal", "bark_24" },
        { "", "layer_fit_dodecahedron", "bark_24" },
        { "bark_24", "", "bark_24" },
        { "erb_like", "", "erb_like" },
        { "log_like", "", "log_like" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (resolveBandScale (c.scale, c.figure), c.expected) << "'" << c.scale << "' / '" << c.figure << "'";
}

TEST (CriticalBandLayout, BandCounts)
{
    struct Case
    {
        const char* scale;
        int count;
        const char* figure;
        int expected;
    };
    // For erb_like, zero and negative counts mean the default of 40. Other counts are limited to
    // 12 to 72, so 5 gives 12 and 100 gives 72. Bark stays at 24 whatever is asked, and so does
    // the dodecahedron figure, because it forces the Bark scale.
    const Case cases[] = {
        { "erb_like", 0, "critical_band_terrain", 40 },  { "erb_like", -4, "critical_band_terrain", 40 },
        { "erb_like", 5, "critical_band_terrain", 12 },  { "erb_like", 11, "critical_band_terrain", 12 },
        { "erb_like", 12, "critical_band_terrain", 12 }, { "log_like", 33, "critical_band_terrain", 33 },
        { "log_like", 72, "critical_band_terrain", 72 }, { "erb_like", 100, "critical_band_terrain", 72 },
        { "bark_24", 100, "critical_band_terrain", 24 }, { "erb_like", 40, "dodecahedron_crystal", 24 },
    };
    for (const auto& c : cases)
    {
        const auto s = settingsFor (c.scale, c.count, c.figure);
        EXPECT_EQ (resolveBandCount (s), c.expected) << c.scale << " " << c.count;
        // The settings go in unresolved, so the length of the returned list, not
        // criticalBandCount, says how many bands there are.
        EXPECT_EQ ((int) computeBandEdges (48000, s).size(), c.expected) << c.scale << " " << c.count;
    }
}

TEST (CriticalBandLayout, BarkFormula)
{
    EXPECT_NEAR (barkOfFrequency (1000.0), 8.51, 0.01); // the published value of the formula at 1 kHz
    // Negative input is held at 0; the bare formula would give about -0.49 here.
    EXPECT_EQ (barkOfFrequency (-50.0), 0.0);
    EXPECT_NEAR (barkOfFrequency (7500.0), zwicker (7500.0), 1e-12);
    // 1 + 0.00437 * 20 = 1.0874, which puts 20 Hz at about 0.78 on the ERB-rate scale.
    EXPECT_NEAR (erbRateOfFrequency (20.0), 21.4 * std::log10 (1.0874), 1e-12);
}

TEST (CriticalBandLayout, BarkBandsAreEqualIntervalsUpToTheAnalysedTop)
{
    for (double rate : { 48000.0, 44100.0, 96000.0, 32000.0, 16000.0, 400.0, 100.0 })
    {
        const auto bands = computeBandEdges (rate, LayerFitSettings());
        ASSERT_EQ (bands.size(), (size_t) 24);
        // Rates from 44100 up reach the 20 kHz limit, 32000 gives 16000 and 16000 gives 8000. At
        // 100 the half rate of 50 Hz is raised to 200, which keeps the top above the 20 Hz start.
        const float top = (float) juce::jlimit (200.0, 20000.0, rate / 2.0);
        const auto what = juce::String (rate).toStdString();
        expectContiguousCover (bands, 20.0f, top, what.c_str());

        // With a top of 20 kHz the span is about 24.58 - 0.20 = 24.38 Bark, so each band is about
        // 1.02 Bark wide. Band numbers therefore do not coincide with whole Bark values.
        const double z0 = zwicker (20.0), span = zwicker (top) - z0;
        for (int i = 0; i < 24; ++i)
        {
            const auto& b = bands[(size_t) i];
            EXPECT_EQ (b.scale, "bark_24");
            EXPECT_NEAR (b.barkLow, z0 + i * span / 24.0, 1e-5) << what << " " << i;
            EXPECT_NEAR (b.barkHigh, z0 + (i + 1) * span / 24.0, 1e-5) << what << " " << i;
            // The edges lie where the formula reaches those Bark values.
            EXPECT_NEAR (zwicker (b.lowHz), b.barkLow, 1e-4) << what << " " << i;
            EXPECT_NEAR (zwicker (b.highHz), b.barkHigh, 1e-4) << what << " " << i;
        }
    }
}

TEST (CriticalBandLayout, BarkLayoutCoversEveryFrequencyOfTheRange)
{
    // Above about 31 kHz sample rate the top (20 kHz or Nyquist) lies above Bark 24: energy between
    // Bark 24 (about 15.5 kHz) and the top must still fall inside a band.
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        const auto bands = computeBandEdges (rate, LayerFitSettings());
        const float top = (float) std::min (20000.0, rate / 2.0);
        // Steps of one percent are much finer than the bands and give about 700 test frequencies
        // for each rate.
        for (float f = 20.0f; f <= top; f *= 1.01f)
        {
            int hits = 0;
            // A band includes its low edge but not its high one, so a shared edge counts for the
            // upper band. Only the very top of the range belongs to the band it closes.
            for (const auto& b : bands)
                if (f >= b.lowHz && (f < b.highHz || (f == top && f == b.highHz)))
                    ++hits;
            // A count of 0 would mean a gap, and 2 an overlap.
            ASSERT_EQ (hits, 1) << rate << " Hz rate, " << f << " Hz";
        }
        EXPECT_EQ (bands.back().highHz, top);
    }

    // At 16 kHz the top is 8000 Hz.
    EXPECT_EQ (computeBandEdges (16000, LayerFitSettings()).back().highHz, 8000.0f);
}

TEST (CriticalBandLayout, ErbBandsAreEqualIntervalsOfTheErbRate)
{
    const auto s = settingsFor ("erb_like", 30);
    const auto bands = computeBandEdges (48000, s);
    ASSERT_EQ (bands.size(), (size_t) 30);
    expectContiguousCover (bands, 20.0f, 20000.0f, "erb");

    auto erb = [] (double f) { return 21.4 * std::log10 (1.0 + 0.00437 * f); };
    // About (41.65 - 0.78) / 30 = 1.36 ERB-rate units for each band.
    const double step = (erb (20000.0) - erb (20.0)) / 30.0;
    for (size_t i = 0; i < bands.size(); ++i)
    {
        EXPECT_NEAR (erb (bands[i].highHz) - erb (bands[i].lowHz), step, 1e-4) << i;
        // The Bark values are filled in from Zwicker's formula even when the bands were split on
        // another scale.
        EXPECT_NEAR (bands[i].barkLow, zwicker (bands[i].lowHz), 1e-4);
        EXPECT_EQ (bands[i].scale, "erb_like");
    }
}

TEST (CriticalBandLayout, LogBandsAreEqualIntervalsOfLogFrequency)
{
    // The short name "log" goes in, and the bands carry the resolved name log_like.
    const auto bands = computeBandEdges (16000, settingsFor ("log", 12));
    ASSERT_EQ (bands.size(), (size_t) 12);
    // Half of 16000 is 8000 Hz, so twelve equal ratios must multiply to 400, which makes each high
    // edge about 1.65 times the low one.
    const double ratio = std::pow (8000.0 / 20.0, 1.0 / 12.0);
    for (size_t i = 0; i < bands.size(); ++i)
    {
        EXPECT_NEAR (bands[i].highHz / bands[i].lowHz, ratio, 1e-4) << i;
        EXPECT_EQ (bands[i].scale, "log_like");
    }
    EXPECT_NEAR (bands.front().lowHz, 20.0f, 1e-3);
    EXPECT_NEAR (bands.back().highHz, 8000.0f, 0.01);
}

TEST (CriticalBandLayout, JsonMatchesTheBandsUsed)
{
    for (const char* scale : { "bark_24", "erb_like", "log_like" })
    {
        for (double rate : { 48000.0, 44100.0, 16000.0 })
        {
            // The count of 20 takes effect for the ERB and log scales, while Bark keeps its 24
            // bands. The checks below therefore compare with the size of the list, not with 20.
            const auto s = settingsFor (scale, 20);
            const auto bands = computeBandEdges (rate, s);
            const auto v = bandLayoutToVar (rate, s);
            auto* obj = v.getDynamicObject();
            ASSERT_NE (obj, nullptr);

            const auto& props = obj->getProperties();
            // The order of the keys is checked as well, since JUCE keeps properties in the order
            // they were set. Only the log scale has no formula entry.
            const juce::StringArray expectedKeys =
                juce::String (scale) == "log_like"
                    ? juce::StringArray { "bandCount", "bandScale", "criticalBandScale", "criticalBandMode", "bands" }
                    : juce::StringArray { "bandCount",        "bandScale", "criticalBandScale",
                                          "criticalBandMode", "formula",   "bands" };
            ASSERT_EQ (props.size(), expectedKeys.size()) << scale;
            for (int i = 0; i < props.size(); ++i)
                EXPECT_EQ (props.getName (i).toString(), expectedKeys[i]) << scale;

            EXPECT_EQ ((int) v["bandCount"], (int) bands.size());
            EXPECT_EQ (v["bandScale"].toString(), scale);
            EXPECT_EQ (v["criticalBandScale"].toString(), scale);

            const auto* array = v["bands"].getArray();
            ASSERT_NE (array, nullptr);
            ASSERT_EQ (array->size(), (int) bands.size());
            for (int i = 0; i < array->size(); ++i)
            {
                const auto& b = (*array)[i];
                const auto& band = bands[(size_t) i];
                // Band numbers in the JSON start at 1, while the list starts at 0.
                EXPECT_EQ ((int) b["index"], i + 1);
                // Widening a float to double is exact, so the edges can be compared without a
                // tolerance.
                EXPECT_EQ ((double) b["lowHz"], (double) band.lowHz);
                EXPECT_EQ ((double) b["highHz"], (double) band.highHz);
                // The centre is the geometric mean, not the midpoint: a band from 100 to 400 Hz
                // would have its centre at 200 Hz. The cast makes the product double before the
                // root is taken.
                EXPECT_DOUBLE_EQ ((double) b["centerHz"], std::sqrt ((double) band.lowHz * band.highHz));
                EXPECT_EQ ((double) b["barkLow"], (double) band.barkLow);
                EXPECT_EQ ((double) b["barkHigh"], (double) band.barkHigh);
                EXPECT_EQ (b["scale"].toString(), scale);
            }
        }
    }

    const auto bark = bandLayoutToVar (48000, LayerFitSettings());
    // The text is compared word for word, so a change to its wording must be repeated here.
    EXPECT_EQ (bark["formula"].toString(),
               "z = 13 atan(0.00076 f_Hz) + 3.5 atan((f_Hz / 7500)^2); 24 equal z-interval bands over the analysed "
               "Nyquist-limited range");
    EXPECT_EQ (bandLayoutToVar (48000, settingsFor ("erb"))["formula"].toString(),
               "ERB-rate-like proxy, not Bark; 21.4 log10(1 + 0.00437 f_Hz)");
}

TEST (CriticalBandLayout, JsonReportsTheResolvedScaleAndTheSettingsMode)
{
    auto s = settingsFor ("Bark-24");
    s.criticalBandMode = "my_mode";
    const auto v = bandLayoutToVar (48000, s);
    EXPECT_EQ (v["criticalBandScale"].toString(), "bark_24");
    EXPECT_EQ (v["criticalBandMode"].toString(), "my_mode");
}

TEST (CriticalBandLayout, ZeroSampleRateUses48kHz)
{
    const auto s = settingsFor ("erb_like");
    // A rate of zero or below is replaced before the range is worked out; otherwise the lower
    // limit would leave a top of 200 Hz. Comparing the whole JSON text covers each key and edge at
    // once.
    EXPECT_EQ (juce::JSON::toString (bandLayoutToVar (0, s)), juce::JSON::toString (bandLayoutToVar (48000, s)));
    EXPECT_EQ (juce::JSON::toString (bandLayoutToVar (-5, s)), juce::JSON::toString (bandLayoutToVar (48000, s)));
}

TEST (CriticalBandLayout, DodecahedronFaces)
{
    // The figure overrides both the log scale and the count of 40, and its name is trimmed and put
    // in lower case in the output.
    const auto v = bandLayoutToVar (48000, settingsFor ("log", 40, "  Dodecahedron_Crystal "));
    EXPECT_EQ (v["bandScale"].toString(), "bark_24");
    EXPECT_EQ ((int) v["bandCount"], 24);
    EXPECT_EQ (v["figureType"].toString(), "dodecahedron_crystal");
    EXPECT_EQ (v["criticalBandGrouping"].toString(), "pairwise_24_to_12");
    const auto* faces = v["faces"].getArray();
    ASSERT_NE (faces, nullptr);
    ASSERT_EQ (faces->size(), 12);
    // Face k joins the neighbouring bands 2k - 1 and 2k, counted from 1: face 1 holds 1 and 2,
    // face 12 holds 23 and 24. Each of the 24 bands thus belongs to exactly one face.
    for (int k = 1; k <= 12; ++k)
    {
        const auto& face = (*faces)[k - 1];
        EXPECT_EQ ((int) face["face"], k);
        ASSERT_EQ (face["bands"].size(), 2);
        EXPECT_EQ ((int) face["bands"][0], 2 * k - 1);
        EXPECT_EQ ((int) face["bands"][1], 2 * k);
    }

    // A crystal figure uses the Bark scale but gets no faces.
    const auto crystal = bandLayoutToVar (48000, settingsFor ("log", 40, "critical_band_crystal"));
    EXPECT_EQ (crystal["bandScale"].toString(), "bark_24");
    EXPECT_FALSE (crystal.getDynamicObject()->hasProperty ("faces"));
}

TEST (CriticalBandLayout, TinySampleRate)
{
    // 400 Hz: top 200 Hz, 24 narrow bands between 20 and 200 Hz.
    const auto bands = computeBandEdges (400, LayerFitSettings());
    ASSERT_EQ (bands.size(), (size_t) 24);
    // The bands average (200 - 20) / 24 = 7.5 Hz in width, and their edges must still rise
    // strictly and join exactly.
    expectContiguousCover (bands, 20.0f, 200.0f, "400 Hz");
}
