/*
 * Pins what an Asset holds before, during and after analysis, and how its stats and stage markers
 * turn into JSON. The record tests build an asset by hand, run analyse() and then copy or move it,
 * to see which parts are shared, duplicated or emptied. The analysis tests run analyse() again on
 * changed audio, or on empty, zero-rate, silent and very long audio, and compare the stats,
 * envelopes, spectra and images it leaves. Buffer and sample rate are set before analyse(), while
 * group delay and markers are added after it, as separate data.
 */
#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/AssetJson.h"
#include "audio_doctor/engine/LevelAnalysis.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace veldranix::audio_doctor;

TEST (AssetRecord, DefaultAssetHoldsTheDocumentedDefaults)
{
    const Asset a;
    EXPECT_EQ (a.buffer.getNumChannels(), 0);
    EXPECT_EQ (a.buffer.getNumSamples(), 0);
    EXPECT_EQ (a.sampleRate, 48000.0);
    // The stats carry their own rate, 0.0 until an analysis has filled them, while the asset's
    // rate already starts at 48000.
    EXPECT_EQ (a.stats.sampleRate, 0.0);
    EXPECT_EQ (a.stats.peakDb, -120.0f);
    EXPECT_EQ (a.stats.rmsDb, -120.0f);
    EXPECT_EQ (a.stats.crestDb, 0.0f);
    EXPECT_FALSE (a.reverbSpace.valid);
    EXPECT_FALSE (a.dynamics.valid);
    EXPECT_FALSE (a.editMetadata.valid);
    EXPECT_FALSE (a.spatialHeatmap.valid);
    EXPECT_FALSE (a.generated);
    EXPECT_EQ (a.generatedSignalSpec.type, "impulse");
    EXPECT_EQ (a.spatialHeatmap.minFrequencyHz, 20.0f);
    EXPECT_EQ (a.spatialHeatmap.maxFrequencyHz, 20000.0f);
    EXPECT_EQ (a.spatialHeatmap.floorDb, -90.0f);
    EXPECT_EQ (a.spatialHeatmap.ceilingDb, 0.0f);
    for (const auto& image : a.spectrograms)
        EXPECT_TRUE (image.isNull());
    EXPECT_TRUE (a.spatialHeatmap.image.isNull());
}

TEST (AssetRecord, AudioStatsJsonKeysAndOrder)
{
    // Comparing the whole one-line text fixes the order of the keys as well as their names and
    // number format, which lookups by key would miss.
    const auto json = juce::JSON::toString (audioStatsToVar (AudioStats()), true);
    EXPECT_EQ (json, "{\"sampleRate\": 0.0, \"channels\": 0, \"durationSeconds\": 0.0, \"peakDb\": -120.0, "
                     "\"rmsDb\": -120.0, \"crestDb\": 0.0}");

    AudioStats s;
    s.sampleRate = 44100.0;
    s.channels = 2;
    // A non-zero count makes sure the field is left out of the JSON on purpose and not merely
    // because it is zero.
    s.samples = 44100;
    s.durationSeconds = 1.0;
    s.peakDb = -0.5f;
    const auto value = audioStatsToVar (s);
    auto* object = value.getDynamicObject();
    ASSERT_NE (object, nullptr);
    EXPECT_FALSE (object->hasProperty ("samples"));
    // -0.5 has an exact binary form, so widening the float to double keeps it equal; a value such
    // as -0.1f would not compare equal to -0.1.
    EXPECT_EQ (static_cast<double> (object->getProperty ("peakDb")), -0.5);
    EXPECT_EQ (static_cast<int> (object->getProperty ("channels")), 2);
}

TEST (AssetRecord, StageMarkersJson)
{
    // No markers must still give an array, not a void value, so that the JSON text is [] and a
    // reader can loop over it without a special case.
    const auto empty = stageMarkersToVar ({});
    ASSERT_TRUE (empty.isArray());
    EXPECT_EQ (empty.size(), 0);
    EXPECT_EQ (juce::JSON::toString (empty, true), "[]");

    const std::vector<StageMarker> markers { { "Charge", 0.0, 0.82 }, { "Shot", 0.82, 0.92 }, { "Tail", 0.92, 2.0 } };
    const auto json = stageMarkersToVar (markers);
    ASSERT_EQ (json.size(), 3);
    EXPECT_EQ (json[0]["label"].toString(), "Charge");
    EXPECT_EQ (json[1]["label"].toString(), "Shot");
    EXPECT_EQ (json[2]["label"].toString(), "Tail");
    EXPECT_EQ (juce::JSON::toString (json[1], true), "{\"label\": \"Shot\", \"startSec\": 0.82, \"endSec\": 0.92}");
}

TEST (AssetRecord, CopiesAreDeepExceptImagesAndReanalysisKeepsTheSourceIntact)
{
    Asset source;
    source.name = "noise";
    source.sourcePath = "/tmp/noise.wav";
    source.buffer = engine_test::noise (2, 48000, 0.5f);
    source.analyse();
    source.groupDelay = { { 100.0f, 1.0f } };
    source.stageMarkers = { { "Shot", 0.1, 0.2 } };
    ASSERT_TRUE (source.spectrograms[0].isValid());

    Asset copy (source);
    EXPECT_EQ (copy.name, source.name);
    EXPECT_EQ (copy.buffer.getNumSamples(), source.buffer.getNumSamples());
    EXPECT_NE (copy.buffer.getReadPointer (0), source.buffer.getReadPointer (0)); // own audio
    EXPECT_EQ (copy.spectrum.size(), source.spectrum.size());
    EXPECT_EQ (copy.spatialHeatmap.cells.size(), source.spatialHeatmap.cells.size());
    EXPECT_EQ (copy.stats.rmsDb, source.stats.rmsDb);
    // A juce::Image is a counted handle to its pixels, so copying an asset shares the pixel data.
    // That is harmless as long as a new analysis makes new images instead of drawing into the old
    // ones, which the second half of this test checks.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (copy.spectrograms[static_cast<size_t> (i)].getPixelData(),
                   source.spectrograms[static_cast<size_t> (i)].getPixelData());
    EXPECT_EQ (copy.spatialHeatmap.image.getPixelData(), source.spatialHeatmap.image.getPixelData());

    const auto sourceSpectrum = source.spectrum;
    const auto sourceImage = source.spectrograms[0].getPixelData();
    // The identity of the pixel data would stay the same even if the copy's analysis painted over
    // the shared image, so one pixel's colour is kept as well.
    const auto sourcePixel = source.spectrograms[0].getPixelAt (10, 300);

    // The third argument keeps the first 4096 samples, so the copy analyses a shortened version of
    // the same noise.
    copy.buffer.setSize (2, 4096, true);
    copy.analyse();
    EXPECT_NE (copy.spectrograms[0].getPixelData(), sourceImage);
    EXPECT_EQ (source.spectrograms[0].getPixelData(), sourceImage);
    EXPECT_EQ (source.spectrograms[0].getPixelAt (10, 300), sourcePixel);
    // The sizes must match before the loop indexes both lists with the same i.
    ASSERT_EQ (source.spectrum.size(), sourceSpectrum.size());
    for (size_t i = 0; i < sourceSpectrum.size(); ++i)
        ASSERT_EQ (source.spectrum[i].y, sourceSpectrum[i].y);
    EXPECT_EQ (source.buffer.getNumSamples(), 48000);
}

TEST (AssetRecord, MovedFromAssetIsEmptied)
{
    Asset source;
    source.name = "noise";
    source.buffer = engine_test::noise (2, 8192, 0.5f);
    source.analyse();
    source.stageMarkers = { { "Tail", 0.0, 0.1 } };
    // Read before the move, because the last check compares the moved-from asset's level with it.
    const float rms = source.stats.rmsDb;

    Asset moved (std::move (source));
    EXPECT_EQ (moved.name, "noise");
    EXPECT_EQ (moved.buffer.getNumSamples(), 8192);
    EXPECT_TRUE (moved.spectrograms[0].isValid());

    // The handles and containers give up their contents, but plain numbers are just copied by a
    // move. A moved-from asset therefore has no audio yet still shows the old levels, until it is
    // analysed again.
    EXPECT_TRUE (source.name.isEmpty()); // NOLINT (use after move is the point)
    EXPECT_EQ (source.buffer.getNumSamples(), 0);
    EXPECT_TRUE (source.spectrum.empty());
    EXPECT_TRUE (source.stageMarkers.empty());
    EXPECT_TRUE (source.spatialHeatmap.cells.empty());
    EXPECT_TRUE (source.spectrograms[0].isNull());
    EXPECT_TRUE (source.spatialHeatmap.image.isNull());
    EXPECT_EQ (source.stats.rmsDb, rms); // numbers stay
}

TEST (AssetAnalysisPass, ShortenedAudioReplacesEveryResultAndGroupDelayStays)
{
    Asset asset;
    asset.buffer = engine_test::noise (2, 48000 * 3, 0.5f);
    asset.analyse();
    // Set between the two analyses: the second one must leave it alone, as the last two checks
    // confirm.
    asset.groupDelay = { { 1000.0f, 2.5f } };
    // The envelope has 1200 points for 144,000 samples, 120 samples to a point. The 1000 samples
    // left after the cut are fewer than 1200, so there the envelope has one point per sample.
    ASSERT_EQ (asset.peakEnvelope.size(), 1200u);
    ASSERT_TRUE (asset.spatialHeatmap.valid);
    ASSERT_EQ (asset.stats.samples, 48000 * 3);

    const auto longSpectrum = asset.spectrum;
    asset.buffer.setSize (2, 1000, true);
    asset.analyse();
    EXPECT_EQ (asset.stats.samples, 1000);
    EXPECT_EQ (asset.stats.channels, 2);
    EXPECT_EQ (asset.stats.sampleRate, 48000.0);
    EXPECT_EQ (asset.peakEnvelope.size(), 1000u);
    EXPECT_EQ (asset.rmsEnvelope.size(), 1000u);
    // the spectrum and its peaks are those of the 1000 samples (a file of any length has one), not the long file's
    Asset fresh;
    // The fresh asset has the same samples and the same default rate but no earlier results, so
    // whatever differs from it would be left over from the long audio.
    fresh.buffer = asset.buffer;
    fresh.analyse();
    ASSERT_EQ (asset.spectrum.size(), fresh.spectrum.size());
    bool differsFromLong = false;
    for (size_t i = 0; i < asset.spectrum.size(); ++i)
    {
        EXPECT_EQ (asset.spectrum[i].y, fresh.spectrum[i].y);
        differsFromLong = differsFromLong || asset.spectrum[i].y != longSpectrum[i].y;
    }
    // Shows that the comparison with the fresh asset can tell the two apart: the spectrum really
    // changed with the shortened audio.
    EXPECT_TRUE (differsFromLong);
    EXPECT_EQ (asset.spectrumPeaks.size(), fresh.spectrumPeaks.size());
    EXPECT_EQ (asset.harmonicPeaks.size(), fresh.harmonicPeaks.size());
    // so are the spectrogram and the heatmap: the one frame of a file shorter than a frame, as the fresh asset reads
    for (size_t p = 0; p < asset.spectrograms.size(); ++p)
    {
        ASSERT_TRUE (asset.spectrograms[p].isValid());
        EXPECT_EQ (asset.spectrograms[p].getWidth(), 1);
        EXPECT_EQ (asset.spectrograms[p].getBounds(), fresh.spectrograms[p].getBounds());
    }
    EXPECT_EQ (asset.spectrogramSize, juce::Point<int> (1, 512));
    ASSERT_TRUE (asset.spatialHeatmap.valid);
    EXPECT_EQ (asset.spatialHeatmap.timeBins, 1);
    EXPECT_EQ (asset.spatialHeatmap.cells.size(), fresh.spatialHeatmap.cells.size());
    EXPECT_EQ (asset.spatialHeatmap.ceilingDb, fresh.spatialHeatmap.ceilingDb);
    EXPECT_EQ (asset.spatialHeatmap.image.getWidth(), 1);
    ASSERT_EQ (asset.groupDelay.size(), 1u);
    EXPECT_EQ (asset.groupDelay[0].y, 2.5f);
}

TEST (AssetAnalysisPass, EmptyAndDegenerateAudioNeverFails)
{
    Asset empty;
    empty.analyse();
    EXPECT_EQ (empty.stats.peakDb, -120.0f);
    EXPECT_EQ (empty.stats.durationSeconds, 0.0);
    EXPECT_TRUE (empty.peakEnvelope.empty());
    EXPECT_FALSE (empty.reverbSpace.valid);
    EXPECT_FALSE (empty.dynamics.valid);
    EXPECT_FALSE (empty.spatialHeatmap.valid);

    Asset zeroRate;
    zeroRate.buffer = engine_test::noise (2, 4096, 0.5f);
    // Without a rate, samples cannot be turned into seconds or hertz, so the duration is 0 and the
    // curves and images stay empty. Peak level needs no rate: noise of amplitude 0.5 peaks near
    // 20·log10(0.5) = -6 dB, above the -10 limit.
    zeroRate.sampleRate = 0.0;
    zeroRate.analyse();
    EXPECT_GT (zeroRate.stats.peakDb, -10.0f); // levels are still measured
    EXPECT_EQ (zeroRate.stats.durationSeconds, 0.0);
    EXPECT_TRUE (zeroRate.peakEnvelope.empty());
    EXPECT_TRUE (zeroRate.spectrum.empty());
    EXPECT_TRUE (zeroRate.spectrograms[0].isNull());
    EXPECT_FALSE (zeroRate.reverbSpace.valid);

    Asset silent;
    silent.buffer.setSize (2, 48000);
    // setSize leaves new memory uninitialised, so the silence has to be written.
    silent.buffer.clear();
    silent.analyse();
    EXPECT_EQ (silent.stats.peakDb, -120.0f);
    EXPECT_EQ (silent.stats.crestDb, 0.0f);
    EXPECT_FALSE (silent.dynamics.valid);
    // Silence, unlike an empty asset, does have a decay curve, lying wholly at its floor of -100
    // dB, whereas the level stats stop at -120 dB. The check for emptiness keeps the loop from
    // passing without looking at a point.
    ASSERT_FALSE (silent.energyDecay.empty());
    for (const auto& p : silent.energyDecay)
        ASSERT_EQ (p.y, -100.0f);
}

TEST (AssetAnalysisPass, OneHourOfAudio)
{
    // One hour of one-channel audio at 8 kHz (28.8 million samples): every curve spans the
    // whole hour and the frame positions of the spectra stay in range.
    const int length = 8000 * 3600;
    // A product such as 28,800,000 × 1200 = 34,560,000,000 does not fit a 32-bit int, so this
    // length brings out positions calculated in too small a type.
    Asset asset;
    asset.sampleRate = 8000.0;
    asset.buffer.setSize (1, length);
    float* data = asset.buffer.getWritePointer (0);
    // The fixed seed gives the same noise on each run.
    juce::Random random (5);
    for (int i = 0; i < length; ++i)
        data[i] = 0.25f * (random.nextFloat() * 2.0f - 1.0f);
    // The noise stays within 0.25, about -12 dB, so the last envelope point can read 0 dB only if
    // its slice reaches this sample. A slice is 28,800,000 / 1200 = 24,000 samples, or 3 s, and
    // the last one starts at 3597 s.
    data[length - 10] = 1.0f; // the peak at the very end
    asset.analyse();

    EXPECT_EQ (asset.stats.samples, length);
    EXPECT_DOUBLE_EQ (asset.stats.durationSeconds, 3600.0);
    ASSERT_EQ (asset.peakEnvelope.size(), 1200u);
    EXPECT_NEAR (asset.peakEnvelope.back().x, 3600.0 * 1199.0 / 1200.0, 0.01);
    EXPECT_EQ (asset.peakEnvelope.back().y, 0.0f);
    EXPECT_NEAR (asset.rmsEnvelope.back().x, 3600.0 * 1199.0 / 1200.0, 0.01);
    // A steady noise is read as an interrupted noise: its decay curve is the level of blocks from the onset, 10 ms
    // long within 20 s of the end (where the noise stops) and longer in proportion to the distance beyond (2,000
    // blocks, and 2,000 more each time the distance grows e-fold: about 12,400 over the hour), so its last point
    // starts 10 ms before the end.
    ASSERT_GT (asset.energyDecay.size(), 12000u);
    // The count follows from 2,000 + 2,000·ln(3600 / 20) = 2,000 + 10,386 = 12,386 blocks.
    ASSERT_LT (asset.energyDecay.size(), 13000u);
    // The decay curve counts its time from the onset, not from the start of the file, so the
    // expected end is shortened by the onset position.
    const auto afterOnset = length - findOnsetSample (asset.buffer, 36.0f);
    EXPECT_NEAR (asset.energyDecay.back().x, afterOnset / 8000.0 - 0.01, 0.002);
    EXPECT_EQ (asset.energyDecay.front().x, 0.0f);
    EXPECT_EQ (asset.spectrum.size(), 2200u);
    EXPECT_EQ (asset.spectrograms[0].getWidth(), 2048);
    ASSERT_TRUE (asset.spatialHeatmap.valid);
    EXPECT_EQ (asset.spatialHeatmap.timeBins, 1536);
    ASSERT_FALSE (asset.spatialHeatmap.cells.empty());
    // A bin lasts 3600 / 1536 = 2.34 s, so bin 1530 starts at 3585.9 s and even the last one,
    // 1535, starts before 3600 s.
    EXPECT_GT (asset.spatialHeatmap.cells.back().timeStartSeconds, 3580.0f); // time bin 1530 of 1536
    EXPECT_LT (asset.spatialHeatmap.cells.back().timeStartSeconds, 3600.0f);
}
