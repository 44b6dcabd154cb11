/*
 * Checks the calculations behind the layer-fit figure against small inputs whose answers can be
 * worked out by hand, so nothing here renders a picture. One group feeds hand-built cells through
 * focus filtering, summarising, band ranking and axis scaling. The other builds sine assets, sums
 * them into an automatic bounce and reads samples back. The tests share no state, but within a
 * test one snapshot is often changed step by step, so the order of those assignments decides which
 * filter each check sees.
 */
#include "Figure3dTestSignals.h"

#include "audio_doctor/figures/CriticalBandTerrain.h"
#include "audio_doctor/figures/FigureLook.h"
#include "audio_doctor/figures/LayerFitFigure.h"
#include "audio_doctor/figures/LayerFitSpatialViews.h"
#include "audio_doctor/figures/LayerFitSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace veldranix::audio_doctor
{
namespace
{

    // Fields without a parameter, such as the stem and mix densities, keep the defaults of
    // LayerFitCell. A test that depends on those has to set them itself.
    LayerFitCell makeCell (float start, float end, int band, float lowHz, float highHz, float risk, float fusion = 0.0f,
                           float mixGain = 0.0f)
    {
        LayerFitCell c;
        c.timeStartSeconds = start;
        c.timeEndSeconds = end;
        c.bandIndex = band;
        c.frequencyLowHz = lowHz;
        c.frequencyHighHz = highHz;
        c.maskingRiskIndex = risk;
        c.fusionTendency = fusion;
        c.mixGainDb = mixGain;
        return c;
    }

    /** Two frames (0..0.1 s and 1..1.1 s) of four bands around 100, 500, 1000 and 5000 Hz. */
    LayerFitResult makeResult()
    {
        LayerFitResult r;
        r.summary.valid = true;
        // The stored 12.5 % deliberately disagrees with the cells, which give 37.5 % unfiltered. A
        // check can therefore tell a percentage recomputed from cells from one copied out of the
        // summary.
        r.summary.riskAreaPercent = 12.5f;
        r.summary.strongestRiskFrequencyHz = 1000.0f;
        r.summary.strongestRiskTimeSeconds = 1.05f;
        r.summary.strongestRiskBandIndex = 2;
        r.summary.sourceCount = 2;
        const float lows[4] = { 80, 400, 900, 4500 }, highs[4] = { 120, 600, 1100, 5500 };

        // Band 0 carries risk 0.2 in both frames and band 2 carries 0.6 in the second frame only;
        // the other five cells are zero. The strongest cell thus depends on which frames and bands
        // are in focus.
        for (int frame = 0; frame < 2; ++frame)
            for (int b = 0; b < 4; ++b)
                r.cells.push_back (makeCell ((float) frame, (float) frame + 0.1f, b, lows[b], highs[b],
                                             frame == 1 && b == 2 ? 0.6f : (b == 0 ? 0.2f : 0.0f)));

        return r;
    }

    TEST (LayerFitFigureParts, BandLabelsAndSubViewChoice)
    {
        // Indices count from zero while labels count from one and are padded to two digits, so 8
        // gives B09 and 9 gives B10. A negative index means no band.
        EXPECT_EQ (bandLabel (-1), juce::String ("band --"));
        EXPECT_EQ (bandLabel (0), juce::String ("B01"));
        EXPECT_EQ (bandLabel (8), juce::String ("B09"));
        EXPECT_EQ (bandLabel (9), juce::String ("B10"));
        EXPECT_EQ (bandLabel (23), juce::String ("B24"));

        struct Case
        {
            const char* key;
            int view;
        };
        // Several keys contain more than one telling word, so these rows pin precedence:
        // "spatial_band" gives 3 although "Band" gives 4, and "critical_band_crystal" gives 2. The
        // padded upper-case row shows that surrounding spaces and case are ignored.
        const Case cases[] = { { "critical_band_terrain", 4 },
                               { "terrain", 5 },
                               { "", 5 },
                               { "spatial_image", 3 },
                               { "critical_band_crystal", 2 },
                               { "dodecahedron_crystal", 1 },
                               { "  DODECAHEDRON_CRYSTAL  ", 1 },
                               { "spatial_band", 3 },
                               { "Band", 4 } };

        for (const auto& c : cases)
            EXPECT_EQ (layerFitSubView (c.key), c.view) << c.key;
    }

    TEST (LayerFitFigureParts, FocusWindowAndSummary)
    {
        const auto result = makeResult();
        FigureSnapshot snapshot;

        // no filter: every cell counts; 2 of 8 cells above 0.15 at band 0, plus the 0.6 cell -> 3 of 8
        auto s = summariseLayerFitFocus (result, snapshot);
        EXPECT_FALSE (s.filtered);
        EXPECT_TRUE (s.found);
        EXPECT_FLOAT_EQ (s.riskAreaPercent, 37.5f);
        EXPECT_EQ (s.bandIndex, 2);
        EXPECT_FLOAT_EQ (s.frequencyHz, 1000.0f);
        // The reported time is the middle of the winning cell: (1.0 + 1.1) / 2 = 1.05 s. The
        // frequency is likewise the middle of 900 and 1100 Hz.
        EXPECT_FLOAT_EQ (s.timeSeconds, 1.05f);

        // time position: a window of 1.6 x 50 ms = 80 ms (0.08 s) around it; 100 ms gives 0.16 s
        snapshot.timePositionSeconds = 0.05f;
        auto focus = layerFitFocus (result, snapshot);
        EXPECT_TRUE (focus.timeFilter);
        // The window is centred on the position, 40 ms to each side: 0.05 - 0.04 = 0.01 and 0.05 +
        // 0.04 = 0.09.
        EXPECT_NEAR (focus.startSeconds, 0.01f, 1.0e-6f);
        EXPECT_NEAR (focus.endSeconds, 0.09f, 1.0e-6f);

        auto slower = result;
        // The window scales with the integration time stored in the result, so a copy is changed
        // and the original keeps its 80 ms window for the checks that follow.
        slower.settings.integrationTimeMs = 100.0f;
        snapshot.timePositionSeconds = 0.5f;
        focus = layerFitFocus (slower, snapshot);
        EXPECT_NEAR (focus.endSeconds - focus.startSeconds, 0.16f, 1.0e-6f);

        snapshot.timePositionSeconds = 30.0f; // clamped to the duration 1.1 s
        focus = layerFitFocus (result, snapshot);
        // The position is clamped before the window is laid around it, giving 1.1 - 0.04 = 1.06.
        // The end would be 1.14 and is cut at the duration, so this window is only half as wide.
        EXPECT_NEAR (focus.startSeconds, 1.06f, 1.0e-6f);
        EXPECT_NEAR (focus.endSeconds, 1.1f, 1.0e-6f);

        // the first frame only: one of four cells at risk, the strongest at band 0
        snapshot.timePositionSeconds = 0.05f;
        s = summariseLayerFitFocus (result, snapshot);
        EXPECT_TRUE (s.filtered);
        EXPECT_FLOAT_EQ (s.riskAreaPercent, 25.0f);
        EXPECT_EQ (s.bandIndex, 0);
        EXPECT_FLOAT_EQ (s.frequencyHz, 100.0f);

        // a focus that excludes every cell keeps the summary's percentage and finds nothing
        snapshot.timePositionSeconds = 0.5f;
        s = summariseLayerFitFocus (result, snapshot);
        EXPECT_FALSE (s.found);
        EXPECT_FLOAT_EQ (s.riskAreaPercent, 12.5f);
        EXPECT_EQ (s.bandIndex, -1);

        // band focus: Mid only (200..2000 Hz by arithmetic centre)
        snapshot.timePositionSeconds = -1.0f;
        snapshot.bandHighlight = defaultBandHighlight();
        snapshot.bandHighlight.enabled = true;
        snapshot.bandHighlight.bands[0].active = false;
        snapshot.bandHighlight.bands[2].active = false;
        // Only the middle entry stays active. Bands 1 and 2, centred on 500 and 1000 Hz, pass in
        // both frames, which makes four cells, and one of them is at risk.
        s = summariseLayerFitFocus (result, snapshot);
        EXPECT_FLOAT_EQ (s.riskAreaPercent, 25.0f); // 1 of the 4 mid cells
        EXPECT_EQ (s.bandIndex, 2);
        EXPECT_FALSE (isFrequencyInFocus (snapshot.bandHighlight, 30000.0f)); // in no band
        EXPECT_TRUE (isFrequencyInFocus (defaultBandHighlight(), 30000.0f));  // highlighting off
    }

    TEST (LayerFitFigureParts, TopBandsText)
    {
        FigureSnapshot snapshot;
        LayerFitResult none;
        // Both values sit just under what counts: a risk of 0.01 and a mix gain of 0.04 yield the
        // placeholder instead of a weak band.
        none.cells.push_back (makeCell (0, 1, 0, 80, 120, 0.01f, 0.0f, 0.04f));
        EXPECT_EQ (topBandsText (none, snapshot, 0), juce::String ("B--"));
        EXPECT_EQ (topBandsText (none, snapshot, 1), juce::String ("B--")); // mix gain needs more than 0.05

        LayerFitResult five;
        const float risks[5] = { 0.3f, 0.9f, 0.5f, 0.5f, 0.2f };

        // Mix gain climbs with the band index from 0.06 to 0.30 while risk follows its own order,
        // so the two metrics must produce different rankings from the same cells.
        for (int b = 0; b < 5; ++b)
            five.cells.push_back (makeCell (0, 1, b, 100, 200, risks[b], 0.0f, 0.06f * (float) (b + 1)));

        // This cell has a mix gain of 0, yet band 4 still leads the gain ranking below with its
        // earlier 0.30. Each band is therefore ranked by its maximum over time, not by its latest
        // cell.
        five.cells.push_back (makeCell (1, 2, 4, 100, 200, 0.95f)); // a later frame raises band 4
        EXPECT_EQ (topBandsText (five, snapshot, 0),
                   juce::String ("B05 / B02 / B03 and 2 more")); // B03 before B04 on a tie
        EXPECT_EQ (topBandsText (five, snapshot, 1), juce::String ("B05 / B04 / B03 and 2 more"));
        // No cell sets a fusion tendency, and metric 2 finds nothing to rank.
        EXPECT_EQ (topBandsText (five, snapshot, 2), juce::String ("B--"));

        auto negative = five;
        // At risk 1.0 this cell would head the list if it were counted.
        negative.cells.push_back (makeCell (0, 1, -1, 100, 200, 1.0f)); // no band: skipped
        EXPECT_EQ (topBandsText (negative, snapshot, 0), juce::String ("B05 / B02 / B03 and 2 more"));
    }

    TEST (LayerFitFigureParts, StemSeriesAndDbRange)
    {
        Asset a, empty, c;
        a.buffer.setSize (2, 10);
        c.buffer.setSize (1, 5);
        const std::array<const Asset*, 3> stems { &a, &empty, &c };
        const std::array<juce::String, 3> labels { "one", "two", "three" };

        {
            const auto look = FigureLook { FigureStyle::academic };
            const auto series = buildStemSeries (stems, labels, look);
            ASSERT_EQ (series.size(), 2u);
            // The stem without samples is dropped, but the survivor keeps its original slot, 2,
            // rather than its position in the vector, 1. Later code needs the slot to pick the
            // matching per-stem density.
            EXPECT_EQ (series[1].seriesIndex, 2);
            EXPECT_EQ (series[1].label, juce::String ("three"));
            EXPECT_EQ (series[0].colour, juce::Colour (0xFF0077A3));
            EXPECT_EQ (series[1].colour, juce::Colour (0xFFC2185B));
            EXPECT_EQ (layerFitBounceColour (look), juce::Colour (0xFF4F7D36));
        }

        EXPECT_EQ (layerFitBounceColour (FigureLook { FigureStyle::dark }), juce::Colour (0xFFBEEA8A));
        EXPECT_EQ (layerFitBounceColour (FigureLook { FigureStyle::light }), juce::Colour (0xFF5F8E3D));

        LayerFitResult result;
        const std::vector<FigureSeries> series { { &a, "one", {}, 0 }, { &c, "three", {}, 2 } };
        // With no cells there is no level to scale to, so a fixed range 75 dB wide is returned.
        EXPECT_EQ (layerFitDbRange (result, series, true), std::make_pair (-72.0f, 3.0f));

        LayerFitCell cell;
        cell.energyDensityStem1Db = -120.0f;
        cell.energyDensityStem3Db = -10.0f;
        cell.mixDensityDb = 2.0f;
        result.cells.push_back (cell);
        // The top is 3 dB above the loudest level considered and the bottom 75 dB below that: -10
        // + 3 = -7 and -7 - 75 = -82. Passing true brings in the mix at 2 dB, which moves the
        // range to -70..5.
        EXPECT_EQ (layerFitDbRange (result, series, false), std::make_pair (-82.0f, -7.0f));
        EXPECT_EQ (layerFitDbRange (result, series, true), std::make_pair (-70.0f, 5.0f));
        EXPECT_EQ (layerFitDbRange (result, { series[0] }, false), std::make_pair (-72.0f, 3.0f)); // silent stem only
    }

    // The second channel is inverted, so a bounce that folded stereo stems to mono or swapped
    // channels would give visibly different samples. No analysis is run here; any statistics found
    // on a bounce were computed while building it.
    Asset toneAsset (double rate, double seconds, int channels, double hz, float gain)
    {
        Asset asset;
        asset.sampleRate = rate;
        asset.buffer.setSize (channels, (int) std::lround (rate * seconds));

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < asset.buffer.getNumSamples(); ++i)
                asset.buffer.setSample (ch, i,
                                        gain * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate)
                                            * (ch == 1 ? -1.0f : 1.0f));

        return asset;
    }

    TEST (LayerFitAutoBounce, SumsStemsLikeTheAnalysis)
    {
        // 1 s stereo, 2 s mono, 1.5 s stereo at 48 kHz: a 2 s stereo bounce
        const auto a = toneAsset (48000.0, 1.0, 2, 100.0, 0.2f);
        const auto b = toneAsset (48000.0, 2.0, 1, 300.0, 0.3f);
        const auto c = toneAsset (48000.0, 1.5, 2, 700.0, 0.1f);
        const std::vector<FigureSeries> series { { &a, "a", {}, 0 }, { &b, "b", {}, 1 }, { &c, "c", {}, 2 } };

        const auto bounce = buildAutoBounceAsset (series);
        ASSERT_NE (bounce, nullptr);
        EXPECT_EQ (bounce->name, juce::String ("Auto Bounce Selected Stems"));
        EXPECT_EQ (bounce->sourcePath, juce::String ("auto_bounce_selected_stems"));
        EXPECT_EQ (bounce->sampleRate, 48000.0);
        ASSERT_EQ (bounce->buffer.getNumChannels(), 2);
        ASSERT_EQ (bounce->buffer.getNumSamples(), 96000);

        // The first stem ends at index 48000 and the third at 72000, so 47999 is the last index
        // where all three sound and 72000 the first with the mono stem alone. That stem goes into
        // both channels at full level.
        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i : { 100, 40000, 47999 })
                EXPECT_FLOAT_EQ (bounce->buffer.getSample (ch, i),
                                 a.buffer.getSample (ch, i) + b.buffer.getSample (0, i) + c.buffer.getSample (ch, i));

            for (int i : { 72000, 80000, 95999 }) // the last half second: only the 2 s stem
                EXPECT_FLOAT_EQ (bounce->buffer.getSample (ch, i), b.buffer.getSample (0, i));
        }

        // A bounce has to arrive already analysed, because the figure code reads these results as
        // it would from a loaded asset.
        EXPECT_TRUE (bounce->spatialHeatmap.valid);
        EXPECT_NEAR (bounce->stats.durationSeconds, 2.0, 1.0e-9);

        // identical stems add up unscaled and unclipped
        const auto loud = toneAsset (48000.0, 0.5, 2, 100.0, 0.8f);
        const auto twice = buildAutoBounceAsset ({ { &loud, "x", {}, 0 }, { &loud, "y", {}, 1 } });
        ASSERT_NE (twice, nullptr);
        // Two peaks of 0.8 add up to 1.6, about 4.1 dB above full scale. Normalising or clipping
        // to 1.0 would fail both this check and the next.
        EXPECT_GT (twice->buffer.getMagnitude (0, 0, twice->buffer.getNumSamples()), 1.5f);
        EXPECT_GT (twice->stats.peakDb, 3.0f);

        // nothing to sum
        Asset silent;
        EXPECT_EQ (buildAutoBounceAsset ({}), nullptr);
        EXPECT_EQ (buildAutoBounceAsset ({ { &silent, "s", {}, 0 } }), nullptr);
        // This stem has samples, so it is the zero sample rate alone that rules it out.
        auto noRate = toneAsset (48000.0, 0.1, 1, 100.0, 0.1f);
        noRate.sampleRate = 0.0;
        EXPECT_EQ (buildAutoBounceAsset ({ { &noRate, "n", {}, 0 } }), nullptr);
    }

    // Counts whole cycles of a tone. The earlier sample must be strictly negative, so a sample of
    // exactly zero is counted once, and a tone starting at zero gets no count for its first
    // sample.
    int countUpwardZeroCrossings (const juce::AudioBuffer<float>& buffer, int channel, int start, int end)
    {
        int count = 0;

        for (int i = start + 1; i < end; ++i)
            if (buffer.getSample (channel, i - 1) < 0.0f && buffer.getSample (channel, i) >= 0.0f)
                ++count;

        return count;
    }

    // A 44.1 kHz stem joining a 48 kHz one is resampled, as the analysis does: its 1 kHz tone stays
    // 1 kHz and its second stays a second in the bounce.
    TEST (LayerFitAutoBounce, ResamplesStemsAtOtherRates)
    {
        const auto first = toneAsset (48000.0, 0.5, 2, 100.0, 0.0f); // silent, sets the rate
        const auto other = toneAsset (44100.0, 1.0, 1, 1000.0, 0.5f);
        const auto bounce = buildAutoBounceAsset ({ { &first, "a", {}, 0 }, { &other, "b", {}, 1 } });
        ASSERT_NE (bounce, nullptr);
        EXPECT_EQ (bounce->sampleRate, 48000.0);
        // The longer stem's 44100 samples become 48000 at the new rate; left alone they would fall
        // far outside the tolerance of two.
        EXPECT_NEAR (bounce->buffer.getNumSamples(), 48000, 2);

        // Stopping 10 samples early keeps the reads inside a bounce that came out a sample or two
        // short.
        const auto crossings = countUpwardZeroCrossings (bounce->buffer, 0, 0, 48000 - 10);
        EXPECT_NEAR (crossings, 1000, 2); // summed sample by sample it would read about 1088
    }

} // namespace
} // namespace veldranix::audio_doctor
