// Layer Fit / Fusion: settings resolution, frame and band geometry, band levels against the
// window's known gain, the bounce modes, resampling, and the masking and fusion rules.
#include "audio_doctor/engine/CriticalBandLayout.h"
#include "audio_doctor/engine/LayerFitAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <limits>

using namespace veldranix::audio_doctor;

namespace
{
constexpr double twoPi = 6.283185307179586;

/** A stereo (or mono) sine asset. */
Asset sineAsset (double hz, float amplitude, double seconds, double rate, int channels = 2)
{
    Asset asset;
    asset.sampleRate = rate;
    // Rounded rather than truncated, because callers pass durations such as 300 / 48000 s and need
    // exactly 300 samples back even if the product lands a hair below.
    const auto length = (int) std::lround (seconds * rate);
    asset.buffer.setSize (channels, length);
    // The phase is worked out from the sample index in double precision, so no error builds up
    // over a long tone. All channels carry the same signal.
    for (int i = 0; i < length; ++i)
        for (int ch = 0; ch < channels; ++ch)
            asset.buffer.setSample (ch, i, amplitude * (float) std::sin (twoPi * hz * i / rate));
    return asset;
}

// Mixes b into a copy of a. The sum keeps the length, rate and channel count of a: samples of b
// past that length are dropped and a shorter b leaves the rest of a as it was, so the longest
// asset goes first. b needs at least as many channels as a, and the rates are not compared.
Asset sumOf (const Asset& a, const Asset& b)
{
    Asset sum = a;
    for (int ch = 0; ch < sum.buffer.getNumChannels(); ++ch)
        sum.buffer.addFrom (ch, 0, b.buffer, ch, 0, juce::jmin (sum.buffer.getNumSamples(), b.buffer.getNumSamples()));
    return sum;
}

// Stems are numbered from 0 here, while the cell fields and the "Stem n" texts count from 1. Any
// number other than 0 or 1 reads the third stem.
float density (const LayerFitCell& cell, int stem)
{
    return stem == 0 ? cell.energyDensityStem1Db : (stem == 1 ? cell.energyDensityStem2Db : cell.energyDensityStem3Db);
}

// Loudest density of one stem over all frames and bands, starting from the -120 dB that an unused
// stem holds. The tests measure the activity gate down from this value.
float peakDensity (const LayerFitResult& result, int stem)
{
    float peak = -120.0f;
    for (const auto& cell : result.cells)
        peak = std::max (peak, density (cell, stem));
    return peak;
}

// Cells lie frame after frame with one cell per band, so the frame count is the cell count divided
// by the bands: 4800 cells in 24 bands make 200 frames. The band count has to come from the
// resolved settings in the result, not from those passed in, as the analysis may replace the scale
// or the count.
int frameCount (const LayerFitResult& result)
{
    const auto bands = (int) computeBandEdges (result.summary.analysisSampleRate, result.settings).size();
    return bands > 0 ? (int) result.cells.size() / bands : 0;
}
} // namespace

TEST (LayerFit, NoValidStemGivesAnInvalidResultWithResolvedSettings)
{
    LayerFitSettings settings;
    settings.criticalBandScale = "ERB";
    Asset empty;

    // An asset without samples counts as no stem, just like a null pointer, so both rows have to
    // give the same outcome.
    for (const auto& stems : { std::array<const Asset*, 3> { nullptr, nullptr, nullptr },
                               std::array<const Asset*, 3> { &empty, nullptr, &empty } })
    {
        const auto result = analyseLayerFit (stems, nullptr, settings);
        EXPECT_FALSE (result.summary.valid);
        EXPECT_TRUE (result.cells.empty());
        EXPECT_EQ (result.summary.sourceCount, 0);
        // The mode reads "linear_sum" when nothing could be analysed. A valid run without an
        // external bounce reports "auto_bounce_linear_sum" instead, so the two texts tell the
        // cases apart.
        EXPECT_EQ (result.summary.bounceSourceMode, "linear_sum");
        EXPECT_EQ (result.summary.sampleRatePolicy, "analysis_sample_rate_first_valid_stem");
        EXPECT_EQ (result.summary.meanOverlapDb, -120.0f);
        // Settings are resolved even when there is nothing to analyse, so a caller can still show
        // the scale that would have been used.
        EXPECT_EQ (result.settings.criticalBandScale, "erb_like");
        EXPECT_EQ (result.settings.criticalBandMode, "bark_24"); // left as given for non-Bark scales
    }
}

TEST (LayerFit, CrystalFiguresAnalyseTwentyFourBarkBands)
{
    const auto stem = sineAsset (440.0, 0.3f, 0.5, 48000.0);
    LayerFitSettings settings;
    // Scale and mode are set to values that the crystal figure has to override, since it forces 24
    // Bark bands whatever was asked for.
    settings.criticalBandScale = "erb_like";
    settings.criticalBandMode = "something";
    settings.figureType = "critical_band_crystal";

    const auto result = analyseLayerFit ({ &stem, nullptr, nullptr }, nullptr, settings);
    EXPECT_EQ (result.settings.criticalBandCount, 24);
    EXPECT_EQ (result.settings.criticalBandScale, "bark_24");
    EXPECT_EQ (result.settings.criticalBandMode, "bark_24");
    ASSERT_TRUE (result.summary.valid);
    EXPECT_EQ (result.cells.size() % 24, (size_t) 0);
    // The band index runs fastest: cell 23 is the last band of the first frame and cell 24 the
    // first band of the next. Code that steps from frame to frame relies on this layout.
    EXPECT_EQ (result.cells[23].bandIndex, 23);
    EXPECT_EQ (result.cells[24].bandIndex, 0);
    EXPECT_EQ (result.cells[0].bandScale, "bark_24");

    // A count already set is kept; an ERB layout at 72 bands gives 72 cells per frame.
    settings.figureType = "critical_band_terrain";
    settings.criticalBandScale = "erb";
    settings.criticalBandCount = 72;
    const auto erb = analyseLayerFit ({ &stem, nullptr, nullptr }, nullptr, settings);
    EXPECT_EQ (erb.settings.criticalBandScale, "erb_like");
    // "something" was set before the first call and not since, so finding it here also shows that
    // resolving the crystal settings did not write back into the caller's copy.
    EXPECT_EQ (erb.settings.criticalBandMode, "something");
    EXPECT_EQ (erb.cells.size() % 72, (size_t) 0);
    EXPECT_EQ (erb.cells[71].bandScale, "erb_like");
}

TEST (LayerFit, FrameGeometryFollowsTheBounceLengthAndHop)
{
    const struct
    {
        double seconds, rate;
        float integrationMs;
        int bounceSamples; // 0: no external bounce
        int expectedFrames, expectedHop, expectedFft;
    } cases[] = {
        { 10.0, 48000.0, 50.0f, 0, 200, 2400, 2048 },                        // the worked 10 s example
        { 1.0, 48000.0, 5.0f, 0, (48000 - 2048) / 720 + 1, 720, 2048 },      // 5 ms is treated as 15 ms
        { 1.0, 48000.0, 1000.0f, 0, (48000 - 2048) / 9600 + 1, 9600, 2048 }, // 1000 ms as 200 ms
        { 1.0, 4000.0, 15.0f, 0, (4000 - 2048) / 64 + 1, 64, 2048 },         // hop at least 64 samples
        { 1.0, 48000.0, 50.0f, 300, 1, 2400, 256 },                          // a 300-sample bounce: N = 256, one frame
        { 1.0, 48000.0, 50.0f, 600, 1, 2400, 512 },
        { 1.0, 48000.0, 50.0f, 1500, 1, 2400, 1024 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.seconds) + " s at " + juce::String (c.rate) + ", "
                      + juce::String (c.integrationMs) + " ms, bounce " + juce::String (c.bounceSamples));
        const auto stem = sineAsset (300.0, 0.2f, c.seconds, c.rate);
        Asset bounce;
        if (c.bounceSamples > 0)
        {
            bounce = sineAsset (300.0, 0.2f, (double) c.bounceSamples / c.rate, c.rate);
            // The expected N and frame count hang on the exact bounce length, so a rounding slip
            // in the helper stops the test here rather than showing up as a wrong frame count.
            ASSERT_EQ (bounce.buffer.getNumSamples(), c.bounceSamples);
        }

        LayerFitSettings settings;
        settings.integrationTimeMs = c.integrationMs;
        const auto result =
            analyseLayerFit ({ &stem, nullptr, nullptr }, c.bounceSamples > 0 ? &bounce : nullptr, settings);
        ASSERT_TRUE (result.summary.valid);
        ASSERT_EQ (frameCount (result), c.expectedFrames);
        EXPECT_EQ (result.cells.size(), (size_t) (c.expectedFrames * 24));
        EXPECT_FLOAT_EQ (result.cells[0].timeStartSeconds, 0.0f);
        // A frame ends N samples after it starts, whatever the hop: 2048 / 48000 is about 42.7 ms,
        // although frames start 50 ms apart in the first row.
        EXPECT_FLOAT_EQ (result.cells[0].timeEndSeconds, (float) (c.expectedFft / c.rate));
        // With a single frame there is no cell 24 to read, so the hop goes unchecked in the
        // short-bounce rows.
        if (c.expectedFrames > 1)
        {
            EXPECT_FLOAT_EQ (result.cells[24].timeStartSeconds, (float) (c.expectedHop / c.rate));
        }
        // An external bounce sets the analysed length even when the stem is longer: the one-second
        // stem with a 300-sample bounce is reported as 300 / 48000 s.
        const auto expectedLength = c.bounceSamples > 0 ? c.bounceSamples : stem.buffer.getNumSamples();
        EXPECT_FLOAT_EQ (result.summary.bounceDurationSeconds, (float) (expectedLength / c.rate));
    }
}

// 200 samples at 44.1 kHz come to about 218 at the stem's 48 kHz, too short even for the 256-point
// frame that a 300-sample bounce still gets. The analysis then ends early, after noting the source
// rates and the length policy.
TEST (LayerFit, ShortBounceGivesNoCellsButKeepsTheRecordedRates)
{
    const auto stem = sineAsset (300.0, 0.2f, 1.0, 48000.0);
    const auto shortBounce = sineAsset (300.0, 0.2f, 200.0 / 44100.0, 44100.0);
    ASSERT_EQ (shortBounce.buffer.getNumSamples(), 200);

    // The stem sits in the second slot, so its rate has to appear as source2SampleRate: slots keep
    // their place and are not packed together.
    const auto result = analyseLayerFit ({ nullptr, &stem, nullptr }, &shortBounce, {});
    EXPECT_FALSE (result.summary.valid);
    EXPECT_TRUE (result.cells.empty());
    EXPECT_EQ (result.summary.source2SampleRate, 48000.0);
    EXPECT_EQ (result.summary.bounceSampleRate, 44100.0);
    EXPECT_TRUE (result.summary.resampledBounce);
    // These fields are filled in only by a run that yields cells, so they keep their defaults
    // here. The warning stays empty too, although resampledBounce is already true.
    EXPECT_EQ (result.summary.sourceCount, 0);
    EXPECT_EQ (result.summary.bounceSourceMode, "linear_sum");
    EXPECT_EQ (result.summary.bounceLengthPolicy, "external_bounce_source_duration");
    EXPECT_EQ (result.summary.bounceDurationSeconds, 0.0f);
    EXPECT_EQ (result.summary.analysisSampleRate, 0.0);
    EXPECT_TRUE (result.summary.warning.isEmpty());
}

TEST (LayerFit, BandLevelsMatchTheWindowGainOfABinCentredSine)
{
    // A sine on bin 100 of a 2048-point transform: the normalised Hann window puts A/2 on the
    // bin and A/4 on each neighbour, so the band's summed power is 1.5 (A/2)^2.
    const double rate = 48000.0;
    // Bin 100 lies at 100 * 48000 / 2048 = 2343.75 Hz. A tone between two bins would leak into
    // more than three of them, and the closed form below would no longer hold.
    const double hz = 100.0 * rate / 2048.0;
    const float amplitude = 0.5f;
    const auto stem = sineAsset (hz, amplitude, 0.5, rate, 1);

    const auto result = analyseLayerFit ({ &stem, nullptr, nullptr }, nullptr, {});
    ASSERT_TRUE (result.summary.valid);

    const auto bands = computeBandEdges (rate, result.settings);
    // Bands are half-open, the low edge included and the high edge not, so a tone on a shared edge
    // belongs to one band only.
    int band = -1;
    for (int b = 0; b < (int) bands.size(); ++b)
        if (bands[(size_t) b].lowHz <= hz && hz < bands[(size_t) b].highHz)
            band = b;
    ASSERT_GE (band, 0);
    // The bins of a band run from the floor of its low edge to the ceiling of its high edge, both
    // included, and are held to 1..1023 so that the DC and Nyquist bins stay out.
    const auto lo = std::max (1, (int) std::floor (2048.0 * bands[(size_t) band].lowHz / rate));
    const auto hi = std::min (1023, (int) std::ceil (2048.0 * bands[(size_t) band].highHz / rate));
    // The factor 1.5 needs bins 99, 100 and 101 all inside the band: 1 + 1/4 + 1/4 of (A/2)^2. If
    // a neighbour fell outside, the expected level would be too high, so the test stops instead.
    ASSERT_LE (lo, 99);
    ASSERT_GE (hi, 101);

    // Total is the summed power of the band in dB, plus 54. For A = 0.5 that is 20 log10 (0.25 *
    // 1.2247) + 54, about 43.7 dB.
    const auto expectedTotal = 20.0f * std::log10 (amplitude * 0.5f * std::sqrt (1.5f)) + 54.0f;
    // Density divides the same power by the number of bins before taking the level, so a wide band
    // reads lower in density than in total for the same tone.
    const auto expectedDensity =
        20.0f * std::log10 (amplitude * 0.5f * std::sqrt (1.5f / (float) (hi - lo + 1))) + 54.0f;

    const auto& cell = result.cells[(size_t) (24 + band)]; // second frame: full of signal
    EXPECT_NEAR (cell.totalEnergyStem1Db, expectedTotal, 0.05f);
    EXPECT_NEAR (cell.energyDensityStem1Db, expectedDensity, 0.05f);
    EXPECT_FLOAT_EQ (cell.frequencyLowHz, bands[(size_t) band].lowHz);
    EXPECT_FLOAT_EQ (cell.frequencyHighHz, bands[(size_t) band].highHz);
    EXPECT_FLOAT_EQ (cell.barkLow, bands[(size_t) band].barkLow);

    // Unused stems stay at -120; a band far from the tone reads near the floor.
    EXPECT_EQ (cell.energyDensityStem2Db, -120.0f);
    EXPECT_EQ (cell.totalEnergyStem3Db, -120.0f);
    // Band 23 of the same second frame, the highest of the 24.
    EXPECT_LT (result.cells[24 + 23].energyDensityStem1Db, expectedDensity - 60.0f);
}

TEST (LayerFit, OneStemWithoutBounce)
{
    // Placed in the third slot on purpose, so the checks also show that an empty first slot
    // neither shifts the naming nor stops the analysis.
    const auto stem = sineAsset (700.0, 0.4f, 0.6, 48000.0);
    const auto result = analyseLayerFit ({ nullptr, nullptr, &stem }, nullptr, {});
    ASSERT_TRUE (result.summary.valid);

    for (const auto& cell : result.cells)
    {
        EXPECT_EQ (cell.energyDensityStem1Db, -120.0f);
        // The automatic bounce of a single stem is that stem, so mix and stem levels agree and
        // neither gain nor loss appears.
        EXPECT_FLOAT_EQ (cell.mixDensityDb, cell.energyDensityStem3Db);
        EXPECT_FLOAT_EQ (cell.mixTotalDb, cell.totalEnergyStem3Db);
        // Overlap falls back to the one stem's own density. A high overlap alone therefore does
        // not mean that two stems meet, and risk and fusion have to stay 0 here.
        EXPECT_FLOAT_EQ (cell.overlapDb, cell.energyDensityStem3Db);
        EXPECT_EQ (cell.dominanceDb, 0.0f);
        EXPECT_EQ (cell.maskingRiskIndex, 0.0f);
        EXPECT_EQ (cell.fusionTendency, 0.0f);
        EXPECT_EQ (cell.crossBandRiskIndex, 0.0f);
        EXPECT_EQ (cell.dominantSource, "Stem 3");
        EXPECT_EQ (cell.maskedCandidate, "None");
        EXPECT_EQ (cell.targetSource, "None");
        EXPECT_NEAR (cell.mixGainDb, 0.0f, 1.0e-4f);
        EXPECT_NEAR (cell.mixLossDb, 0.0f, 1.0e-4f);
    }

    const auto& s = result.summary;
    EXPECT_EQ (s.riskAreaPercent, 0.0f);
    // Index 0 and 0 Hz stand for "no risk found" here, not for the lowest band.
    EXPECT_EQ (s.strongestRiskBandIndex, 0);
    EXPECT_EQ (s.strongestRiskFrequencyHz, 0.0f);
    EXPECT_EQ (s.sourceCount, 1);
    EXPECT_EQ (s.source3SampleRate, 48000.0);
    EXPECT_EQ (s.source1SampleRate, 0.0);
    EXPECT_EQ (s.analysisSampleRate, 48000.0);
    EXPECT_EQ (s.bounceSourceMode, "auto_bounce_linear_sum");
    EXPECT_EQ (s.bounceLengthPolicy, "max_selected_stem_length_zero_padded");
    EXPECT_EQ (s.sampleRatePolicy, "analysis_sample_rate_first_valid_stem_resample_linear_if_needed");
    EXPECT_EQ (s.maskingModel, "cross_band_bark_proxy");
    EXPECT_FALSE (s.resampledSources);
    EXPECT_TRUE (s.warning.isEmpty());
    EXPECT_NEAR (s.meanMixGainDb, 0.0f, 1.0e-4f);
}

TEST (LayerFit, ABounceThatIsTheSumOfTheStemsFitsIdeally)
{
    // Two stems in separate bands, one of them shorter: the external bounce that is exactly
    // their sum gives the automatic bounce's result, with no gain or loss where a stem plays.
    const auto low = sineAsset (200.0, 0.3f, 1.0, 48000.0);
    const auto high = sineAsset (3000.0, 0.2f, 0.7, 48000.0);
    // Starts from the longer stem, so the sum is as long as the automatic bounce, which pads
    // shorter stems with zeros. Equal lengths give equal frames, and the cells can be compared by
    // index.
    auto sum = low;
    sum.buffer.addFrom (0, 0, high.buffer, 0, 0, high.buffer.getNumSamples());
    sum.buffer.addFrom (1, 0, high.buffer, 1, 0, high.buffer.getNumSamples());

    const auto automatic = analyseLayerFit ({ &low, &high, nullptr }, nullptr, {});
    const auto external = analyseLayerFit ({ &low, &high, nullptr }, &sum, {});
    ASSERT_TRUE (automatic.summary.valid);
    ASSERT_EQ (automatic.cells.size(), external.cells.size());
    EXPECT_EQ (external.summary.bounceSourceMode, "external_bounce_source");
    EXPECT_EQ (external.summary.bounceLengthPolicy, "external_bounce_source_duration");
    EXPECT_EQ (external.summary.bounceSampleRate, 48000.0);

    int checked = 0;
    for (size_t i = 0; i < automatic.cells.size(); ++i)
    {
        const auto& a = automatic.cells[i];
        const auto& e = external.cells[i];
        EXPECT_NEAR (a.mixDensityDb, e.mixDensityDb, 1.0e-3f);
        EXPECT_NEAR (a.mixLossDb, e.mixLossDb, 1.0e-3f);
        EXPECT_NEAR (a.maskingRiskIndex, e.maskingRiskIndex, 1.0e-5f);

        // Where one stem clearly carries the band, the bounce neither gains nor loses.
        if (a.dominanceDb > 30.0f && std::max (a.energyDensityStem1Db, a.energyDensityStem2Db) > 0.0f)
        {
            EXPECT_NEAR (a.mixGainDb, 0.0f, 0.05f);
            EXPECT_NEAR (a.mixLossDb, 0.0f, 0.05f);
            ++checked;
        }
    }
    // Keeps the check above from passing empty-handed: without enough cells where one stem
    // dominates, the gain and loss rules would not have been tried at all.
    EXPECT_GT (checked, 20);
    EXPECT_NEAR (automatic.summary.meanMixLossDb, external.summary.meanMixLossDb, 1.0e-3f);

    // A bounce at half the level loses 6 dB where the stems play.
    auto half = sum;
    half.buffer.applyGain (0.5f);
    const auto quieter = analyseLayerFit ({ &low, &high, nullptr }, &half, {});
    // Levels of the stems do not depend on the bounce, so the automatic run can pick the cells.
    // Loss is signed as bounce minus stems: 20 log10 (0.5) = -6.02 dB.
    for (size_t i = 0; i < quieter.cells.size(); ++i)
    {
        if (automatic.cells[i].dominanceDb > 30.0f
            && std::max (automatic.cells[i].energyDensityStem1Db, automatic.cells[i].energyDensityStem2Db) > 0.0f)
        {
            EXPECT_NEAR (quieter.cells[i].mixLossDb, -6.0206f, 0.05f);
        }
    }
}

TEST (LayerFit, StemsAtDifferentRatesAreResampledToTheFirst)
{
    const auto first = sineAsset (500.0, 0.3f, 0.5, 44100.0);
    const auto second = sineAsset (500.0, 0.3f, 0.5, 48000.0);
    // Twice the second stem, at its 48 kHz, so the bounce differs in rate from the first stem that
    // sets the analysis rate.
    const auto bounce = sumOf (second, second); // 48 kHz

    const auto result = analyseLayerFit ({ &first, &second, nullptr }, nullptr, {});
    ASSERT_TRUE (result.summary.valid);
    EXPECT_EQ (result.summary.analysisSampleRate, 44100.0);
    EXPECT_EQ (result.summary.source1SampleRate, 44100.0);
    EXPECT_EQ (result.summary.source2SampleRate, 48000.0);
    EXPECT_TRUE (result.summary.resampledSources);
    EXPECT_FALSE (result.summary.resampledBounce);
    EXPECT_EQ (result.summary.warning,
               "Layer Fit/Fusion: selected stems were linearly resampled to the analysis sample rate.");
    EXPECT_TRUE (result.summary.sampleRatePolicy.endsWith ("_resample_linear_if_needed"));
    // The resampled stem keeps its duration: 0.5 s at 44.1 kHz.
    EXPECT_NEAR (result.summary.bounceDurationSeconds, 0.5f, 1.0e-4f);

    // Same tone, same level: the two stems agree in every band carrying the tone.
    for (const auto& cell : result.cells)
    {
        // Limited to bands that carry the tone. Linear interpolation leaves small errors elsewhere
        // in the spectrum, where the two stems need not agree.
        if (cell.energyDensityStem1Db > 20.0f)
        {
            EXPECT_NEAR (cell.energyDensityStem1Db, cell.energyDensityStem2Db, 0.5f);
        }
    }

    const auto withBounce = analyseLayerFit ({ &first, &second, nullptr }, &bounce, {});
    EXPECT_TRUE (withBounce.summary.resampledBounce);
    // The stem sentence comes first and the bounce sentence follows after a space, so the two
    // warnings can be told apart by their text and order.
    EXPECT_EQ (withBounce.summary.warning,
               "Layer Fit/Fusion: selected stems were linearly resampled to the analysis sample rate. "
               "External bounce was linearly resampled to the analysis sample rate.");

    // Only the bounce resampled: its sentence alone.
    const auto sameRate = sineAsset (500.0, 0.3f, 0.5, 44100.0);
    const auto onlyBounce = analyseLayerFit ({ &first, &sameRate, nullptr }, &bounce, {});
    EXPECT_EQ (onlyBounce.summary.warning, "External bounce was linearly resampled to the analysis sample rate.");

    // Rates within 0.5 Hz are taken as equal.
    auto close = sineAsset (500.0, 0.3f, 0.5, 44100.4);
    const auto near = analyseLayerFit ({ &first, &close, nullptr }, nullptr, {});
    EXPECT_FALSE (near.summary.resampledSources);
}

// The same asset is passed in both slots, so each cell has a dominance of exactly 0 and what
// remains is the overlap. Expected values are rebuilt here from the cell's own levels and the peak
// over all cells.
TEST (LayerFit, TwoEqualStemsFuseByTheirOverlap)
{
    const auto stem = sineAsset (1000.0, 0.25f, 0.5, 48000.0);
    const LayerFitSettings settings;
    const auto result = analyseLayerFit ({ &stem, &stem, nullptr }, nullptr, settings);
    ASSERT_TRUE (result.summary.valid);

    const auto peak = peakDensity (result, 0);
    const auto gate = settings.gateDbBelowPeak;
    int activeCells = 0;

    for (const auto& cell : result.cells)
    {
        EXPECT_EQ (cell.dominanceDb, 0.0f);
        EXPECT_EQ (cell.energyDensityStem1Db, cell.energyDensityStem2Db);
        EXPECT_EQ (cell.dominantSource, "Stem 1"); // ties go to the first stem
        // The search for the weaker stem also takes the first on a tie, so both names can be the
        // same stem. A reader of maskedCandidate cannot assume that it differs from
        // dominantSource.
        EXPECT_EQ (cell.maskedCandidate, "Stem 1");
        // The bounce is twice each stem: +6 dB over the loudest, and the power sum of two
        // equal stems is 3 dB over one.
        if (cell.energyDensityStem1Db > -60.0f)
        {
            EXPECT_NEAR (cell.mixGainDb, 6.0206f, 0.01f);
            EXPECT_NEAR (cell.mixLossDb, 3.0103f, 0.01f);
        }

        if (cell.energyDensityStem1Db >= peak - gate)
        {
            // Maps the overlap level to 0 at the gate, which lies gate dB under the peak, and to 1
            // at the peak itself. With a dominance of 0 the fusion factor 1 - dominance / 9 is 1,
            // so fusion equals this value.
            const auto overlap = juce::jlimit (0.0f, 1.0f, (cell.overlapDb - peak + gate) / gate);
            EXPECT_NEAR (cell.fusionTendency, overlap, 1.0e-5f);
            // Only a lower bound, because the low-frequency spread term and the cross-band pass
            // may add to the overlap share of 0.25.
            EXPECT_GE (cell.maskingRiskIndex, 0.25f * overlap - 1.0e-5f);
            ++activeCells;
        }
        else
        {
            EXPECT_EQ (cell.fusionTendency, 0.0f);
        }
    }
    EXPECT_GT (activeCells, 0);
}

TEST (LayerFit, InBandRiskFollowsExcessOverlapAndSpread)
{
    // Stem 1 loud and stem 2 quiet on the same 300 Hz tone: in that band the dominance is
    // their level difference (20 dB), so the in-band risk has all three terms.
    const auto loud = sineAsset (300.0, 0.5f, 0.5, 48000.0);
    const auto quiet = sineAsset (300.0, 0.05f, 0.5, 48000.0);
    LayerFitSettings settings;
    // Switches the cross-band pass off, so the risk in a cell comes from its own band alone and
    // can be compared with the closed form below.
    settings.maskingModel = "in_band_only";
    const auto result = analyseLayerFit ({ &loud, &quiet, nullptr }, nullptr, settings);
    ASSERT_TRUE (result.summary.valid);

    const auto peak1 = peakDensity (result, 0);
    const auto peak2 = peakDensity (result, 1);
    // Overlap is scaled against the quieter of the two peaks. Scaled against the loud stem's peak,
    // a stem 20 dB lower could not reach full overlap.
    const auto reference = std::min (peak1, peak2);
    const auto gate = settings.gateDbBelowPeak;

    std::optional<LayerFitCell> toneCell;
    for (const auto& cell : result.cells)
    {
        // Without the cross-band pass these fields keep their empty values. A masker band of -1
        // means none, as 0 is a real band.
        EXPECT_EQ (cell.crossBandRiskIndex, 0.0f);
        EXPECT_EQ (cell.targetSource, "None");
        EXPECT_EQ (cell.dominantMasker, "None");
        EXPECT_EQ (cell.dominantMaskerBandIndex, -1);
        EXPECT_EQ (cell.estimatedMaskedThresholdDb, -120.0f);

        // Each stem is gated against its own peak, so a stem that is quiet throughout still counts
        // as active where it plays.
        const bool bothActive = cell.energyDensityStem1Db >= peak1 - gate && cell.energyDensityStem2Db >= peak2 - gate;
        if (! bothActive)
        {
            EXPECT_EQ (cell.maskingRiskIndex, 0.0f);
            continue;
        }

        // For the tone's band: a dominance of 20 dB exceeds 9 by 11, which gives 0.68 * 11 / 18 =
        // 0.416. A centre under 500 Hz adds 0.18 * 0.35 = 0.063, and the overlap adds up to 0.25.
        // Between 500 and 2000 Hz the spread drops to 0.1575, and above that to 0.
        const auto centre = (cell.frequencyLowHz + cell.frequencyHighHz) * 0.5f;
        const auto overlap = juce::jlimit (0.0f, 1.0f, (cell.overlapDb - reference + gate) / gate);
        const auto excess = std::max (cell.dominanceDb - 9.0f, 0.0f);
        const auto spread = centre < 500.0f ? 0.35f : (centre < 2000.0f ? 0.45f * 0.35f : 0.0f);
        EXPECT_NEAR (cell.maskingRiskIndex,
                     juce::jlimit (0.0f, 1.0f, 0.68f * excess / 18.0f + 0.25f * overlap + 0.18f * spread), 1.0e-5f);
        EXPECT_NEAR (cell.fusionTendency, juce::jlimit (0.0f, 1.0f, 1.0f - cell.dominanceDb / 9.0f) * overlap, 1.0e-5f);

        // Takes the first cell of the tone's band after the opening frame, and ! toneCell keeps
        // later frames from replacing it.
        if (cell.frequencyLowHz <= 300.0f && 300.0f < cell.frequencyHighHz && cell.timeStartSeconds > 0.0f
            && ! toneCell)
            toneCell = cell;
    }

    ASSERT_TRUE (toneCell.has_value());
    // The amplitudes 0.5 and 0.05 are a factor of 10 apart, hence 20 dB. That is past the 9 dB
    // where fusion reaches 0.
    EXPECT_NEAR (toneCell->dominanceDb, 20.0f, 0.01f);
    EXPECT_EQ (toneCell->dominantSource, "Stem 1");
    EXPECT_EQ (toneCell->maskedCandidate, "Stem 2");
    EXPECT_GT (toneCell->maskingRiskIndex, 0.68f * 11.0f / 18.0f);
    EXPECT_EQ (toneCell->fusionTendency, 0.0f);
    EXPECT_GT (result.summary.riskAreaPercent, 0.0f);
    EXPECT_GT (result.summary.strongestRiskFrequencyHz, 0.0f);
}

TEST (LayerFit, EstimatedMaskedThresholdWhenAsked)
{
    const auto loud = sineAsset (300.0, 0.5f, 0.3, 48000.0);
    const auto quiet = sineAsset (300.0, 0.05f, 0.3, 48000.0);
    LayerFitSettings settings;
    // Shows that the threshold is estimated on request even with masking switched off: the two
    // settings are independent.
    settings.maskingModel = "none";
    settings.estimatedMaskedThreshold = true;
    const auto result = analyseLayerFit ({ &loud, &quiet, nullptr }, nullptr, settings);
    ASSERT_TRUE (result.summary.valid);

    for (const auto& cell : result.cells)
    {
        const auto centre = (cell.frequencyLowHz + cell.frequencyHighHz) * 0.5f;
        // The offset under the loudest stem is 9 + 0.35 * 12 = 13.2 dB below 500 Hz, 10.75 dB up
        // to 2000 Hz and 9 dB above. In the 300 Hz band, with the quiet stem 20 dB down, the
        // margin is 13.2 - 20 = -6.8 dB; a negative margin puts the stem under the threshold.
        const auto t = 9.0f + (centre < 2000.0f ? 0.35f * (centre < 500.0f ? 12.0f : 5.0f) : 0.0f);
        const auto loudest = std::max (cell.energyDensityStem1Db, cell.energyDensityStem2Db);
        const auto weakest = std::min (cell.energyDensityStem1Db, cell.energyDensityStem2Db);
        EXPECT_NEAR (cell.estimatedMaskedThresholdDb, loudest - juce::jlimit (6.0f, 24.0f, t), 1.0e-4f);
        EXPECT_NEAR (cell.maskingMarginDb, weakest - cell.estimatedMaskedThresholdDb, 1.0e-4f);
    }
}

TEST (LayerFit, CellsReadOneByOneAreTheCellsReadInOrder)
{
    // Three stems and an external bounce, with the cross-band pass: every value a cell holds.
    const auto quiet = sineAsset (450.0, 0.01f, 0.4, 48000.0);
    const auto loud = sineAsset (250.0, 0.7f, 0.4, 48000.0);
    const auto high = sineAsset (3000.0, 0.2f, 0.3, 48000.0);
    // high is the shortest of the three, so adding it last to the longer sum loses nothing.
    const auto bounce = sumOf (sumOf (quiet, loud), high);
    const auto result = analyseLayerFit ({ &quiet, &loud, &high }, &bounce, LayerFitSettings());
    ASSERT_TRUE (result.summary.valid);

    std::vector<LayerFitCell> inOrder;
    for (const auto& cell : result.cells)
        inOrder.push_back (cell);
    ASSERT_EQ (inOrder.size(), result.cells.size());
    ASSERT_GT (frameCount (result), 2);

    int crossBandCells = 0;
    // Walks backwards, so a cell whose value depended on the one read before it would differ from
    // the forward pass. The test on i before the decrement keeps the unsigned counter from
    // wrapping at 0.
    for (auto i = inOrder.size(); i-- > 0;)
    {
        const auto cell = result.cells[i];
        const auto& expected = inOrder[i];
        crossBandCells += expected.dominantMasker != "None" ? 1 : 0;
        // Compared exactly, without a tolerance: both ways of reading have to give the very same
        // floats, not merely close ones.
        const float values[][2] = { { cell.timeStartSeconds, expected.timeStartSeconds },
                                    { cell.frequencyLowHz, expected.frequencyLowHz },
                                    { cell.energyDensityStem1Db, expected.energyDensityStem1Db },
                                    { cell.energyDensityStem3Db, expected.energyDensityStem3Db },
                                    { cell.totalEnergyStem2Db, expected.totalEnergyStem2Db },
                                    { cell.mixDensityDb, expected.mixDensityDb },
                                    { cell.mixTotalDb, expected.mixTotalDb },
                                    { cell.overlapDb, expected.overlapDb },
                                    { cell.dominanceDb, expected.dominanceDb },
                                    { cell.maskingRiskIndex, expected.maskingRiskIndex },
                                    { cell.crossBandRiskIndex, expected.crossBandRiskIndex },
                                    { cell.targetEnergyDb, expected.targetEnergyDb },
                                    { cell.maskingMarginDb, expected.maskingMarginDb },
                                    { cell.mixGainDb, expected.mixGainDb },
                                    { cell.mixLossDb, expected.mixLossDb },
                                    { cell.fusionTendency, expected.fusionTendency },
                                    { cell.estimatedMaskedThresholdDb, expected.estimatedMaskedThresholdDb } };
        for (const auto& pair : values)
            ASSERT_EQ (pair[0], pair[1]) << i;
        ASSERT_EQ (cell.bandIndex, expected.bandIndex) << i;
        ASSERT_EQ (cell.dominantSource, expected.dominantSource) << i;
        ASSERT_EQ (cell.maskedCandidate, expected.maskedCandidate) << i;
        ASSERT_EQ (cell.dominantMasker, expected.dominantMasker) << i;
        ASSERT_EQ (cell.dominantMaskerBandIndex, expected.dominantMaskerBandIndex) << i;
    }
    // Makes sure that the comparison covered cells filled by the cross-band pass and not just the
    // empty values.
    EXPECT_GT (crossBandCells, 0);

    // The bounce's levels are measured, not the stems': a quieter bounce reads lower.
    auto halfBounce = bounce;
    halfBounce.buffer.applyGain (0.5f);
    const auto quieter = analyseLayerFit ({ &quiet, &loud, &high }, &halfBounce, LayerFitSettings());
    // Cell 30 is band 6 of the second frame, as each frame holds 24. Halving the bounce lowers the
    // mix by 6.02 dB there and leaves the stem level untouched.
    const auto cell = quieter.cells[30];
    EXPECT_NEAR (cell.mixDensityDb, inOrder[30].mixDensityDb - 6.0206f, 1.0e-3f);
    EXPECT_EQ (cell.energyDensityStem2Db, inOrder[30].energyDensityStem2Db);
}

TEST (LayerFit, CrossBandPassFindsAMaskerBelowTheTarget)
{
    // A loud low tone (stem 2) and a quiet tone a little higher (stem 1): the quiet one is the
    // target, masked across bands by the loud one.
    const auto quiet = sineAsset (450.0, 0.01f, 0.5, 48000.0);
    const auto loud = sineAsset (250.0, 0.7f, 0.5, 48000.0);
    const LayerFitSettings settings;
    const auto result = analyseLayerFit ({ &quiet, &loud, nullptr }, nullptr, settings);
    ASSERT_TRUE (result.summary.valid);

    const auto bandCount = (int) computeBandEdges (48000.0, result.settings).size();
    std::optional<LayerFitCell> targetCell;
    // The cell's position has to be counted by hand, since it is needed later to find the masker
    // in the same frame.
    size_t targetIndex = 0, index = 0;

    for (const auto& cell : result.cells)
    {
        const auto cellIndex = index++;
        if (cell.targetSource == "None")
        {
            EXPECT_EQ (cell.crossBandRiskIndex, 0.0f);
            EXPECT_EQ (cell.dominantMaskerBandIndex, -1);
            continue;
        }

        // The recorded values are consistent with the rule.
        EXPECT_NEAR (cell.maskingMarginDb, cell.targetEnergyDb - cell.maskingThresholdProxyDb, 1.0e-4f);
        // Risk grows with the depth of the target under the threshold and is full at 18 dB: a
        // margin of -9 dB gives 0.5, and a margin of 0 or more gives none.
        EXPECT_NEAR (cell.crossBandRiskIndex, juce::jlimit (0.0f, 1.0f, -cell.maskingMarginDb / 18.0f), 1.0e-5f);
        // When the cross-band pass finds a target, its threshold also becomes the estimated one,
        // although the settings did not ask for an estimate.
        EXPECT_EQ (cell.estimatedMaskedThresholdDb, cell.maskingThresholdProxyDb);
        EXPECT_GE (cell.maskingRiskIndex, cell.crossBandRiskIndex);
        EXPECT_GE (cell.dominantMaskerBandIndex, 0);
        EXPECT_LT (cell.dominantMaskerBandIndex, bandCount);
        // A stem is not reported as masked by itself, even if its own level in a neighbouring band
        // is high.
        EXPECT_NE (cell.targetSource, cell.dominantMasker);

        if (cell.frequencyLowHz <= 450.0f && 450.0f < cell.frequencyHighHz && cell.timeStartSeconds > 0.0f
            && ! targetCell)
        {
            targetCell = cell;
            targetIndex = cellIndex;
        }
    }

    ASSERT_TRUE (targetCell.has_value());
    EXPECT_EQ (targetCell->targetSource, "Stem 1");
    EXPECT_EQ (targetCell->dominantMasker, "Stem 2");
    EXPECT_GT (targetCell->crossBandRiskIndex, 0.5f);
    EXPECT_EQ (targetCell->dominantSource, "Stem 2");
    EXPECT_EQ (targetCell->maskedCandidate, "Stem 1");

    // The masker's level at the target band: its own band level lowered by the upward slope.
    const auto frameStart = targetIndex / (size_t) bandCount * (size_t) bandCount;
    const auto& maskerCell = result.cells[frameStart + (size_t) targetCell->dominantMaskerBandIndex];
    // Distance in Bark between the band centres, positive when the target lies above the masker.
    // Masking falls by 12 dB per Bark upwards and 30 dB downwards, so two Bark cost 24 dB above
    // the masker but 60 dB below it.
    const auto dz =
        (targetCell->barkLow + targetCell->barkHigh) * 0.5f - (maskerCell.barkLow + maskerCell.barkHigh) * 0.5f;
    EXPECT_NEAR (targetCell->maskingThresholdProxyDb,
                 maskerCell.energyDensityStem2Db - std::abs (dz) * (dz >= 0.0f ? 12.0f : 30.0f), 1.0e-3f);

    EXPECT_GT (result.summary.riskAreaPercent, 0.0f);
    EXPECT_GT (result.summary.strongestRiskFrequencyHz, 0.0f);
}

TEST (LayerFit, RatesThatAreNotFiniteOrPositiveGiveNoCells)
{
    for (const double rate :
         { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        SCOPED_TRACE (rate);
        // Built at a normal rate and relabelled afterwards, because the helper needs a usable rate
        // to work out its length. The samples are fine, so only the rate can be the reason for the
        // empty result.
        auto stem = sineAsset (300.0, 0.2f, 0.2, 48000.0);
        stem.sampleRate = rate;
        const auto result = analyseLayerFit ({ &stem, nullptr, nullptr }, nullptr, {});
        EXPECT_FALSE (result.summary.valid);
        EXPECT_TRUE (result.cells.empty());
    }

    // A later valid stem with a usable rate becomes the analysis rate.
    auto broken = sineAsset (300.0, 0.2f, 0.2, 48000.0);
    broken.sampleRate = std::numeric_limits<double>::quiet_NaN();
    const auto good = sineAsset (300.0, 0.2f, 0.2, 48000.0);
    const auto result = analyseLayerFit ({ &broken, &good, nullptr }, nullptr, {});
    EXPECT_TRUE (result.summary.valid);
    EXPECT_EQ (result.summary.analysisSampleRate, 48000.0);
    // The stem with the NaN rate still counts as a source because it holds samples; it is merely
    // passed over when the analysis rate is chosen.
    EXPECT_EQ (result.summary.sourceCount, 2);
}
