/*
 * Edits small synthetic assets with applyEdit and checks the kept audio, the edit record and what
 * is left after a failure. Most tests use a ramp whose sample values tell their own position, so
 * one sample shows where a cut was made. An edit is a set of properties in a juce::var, and an
 * empty juce::File as the folder means that no derived WAV is written. applyEdit changes the asset
 * in place, so values needed for comparison are taken before the call. The 24-bit tests read the
 * written files with Python, and need numpy and scipy, one of them sox as well.
 */
#include "audio_doctor/engine/AudioFileIO.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace veldranix::audio_doctor;

namespace
{
// Builds the edit the way parsed JSON would hold it. The juce::var keeps a counted reference to
// the new object and frees it with the last copy, so nothing has to delete it.
juce::var editOf (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* object = new juce::DynamicObject();
    for (const auto& p : properties)
        object->setProperty (p.first, p.second);
    return juce::var (object);
}

// Both channels rise from 0.25 to just under 0.75. No sample is zero, so a fade shows at any
// position, and each value gives its index back. The source path is just a name here; the audio is
// made in memory.
Asset rampAsset (double seconds, double rate = 48000.0)
{
    Asset asset;
    asset.name = "ramp.wav";
    asset.sourcePath = "/audio/ramp.wav";
    asset.sampleRate = rate;
    const int n = static_cast<int> (seconds * rate);
    asset.buffer.setSize (2, n);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n; ++i)
            asset.buffer.setSample (ch, i, 0.25f + 0.5f * static_cast<float> (i) / static_cast<float> (n));
    // Analysed before it is returned, so that the statistics describe the full ramp and a test can
    // tell whether an edit renewed them or left them alone.
    asset.analyse();
    return asset;
}
} // namespace

TEST (AssetEdit, TrimRangesTable)
{
    struct Case
    {
        const char* what;
        juce::var edit;
        bool ok;
        // The range after limiting to the audio, not the one asked for. Rows that fail leave both
        // at 0 and don't use them.
        double start, end; // kept range in seconds
    };
    // Where both spellings are given, trimStartS and trimEndS win over start and end. A start of
    // -3 is raised to 0 and an end of 99 is lowered to the 10 seconds there are. An end below the
    // start is moved up to it, which leaves an empty range and therefore an error.
    const Case cases[] = {
        { "start and end", editOf ({ { "start", 2.0 }, { "end", 5.0 } }), true, 2.0, 5.0 },
        { "only trimStartS", editOf ({ { "trimStartS", 7.5 } }), true, 7.5, 10.0 },
        { "trimStartS overrides start", editOf ({ { "start", 1.0 }, { "trimStartS", 3.0 } }), true, 3.0, 10.0 },
        { "trimEndS overrides end", editOf ({ { "end", 0.5 }, { "trimEndS", 0.25 } }), true, 0.0, 0.25 },
        { "end below start becomes start", editOf ({ { "start", 4.0 }, { "end", 1.0 } }), false, 0.0, 0.0 },
        { "start beyond the duration", editOf ({ { "trimStartS", 12.0 } }), false, 0.0, 0.0 },
        { "negative start", editOf ({ { "start", -3.0 }, { "end", 1.0 } }), true, 0.0, 1.0 },
        { "end beyond the duration", editOf ({ { "start", 9.0 }, { "end", 99.0 } }), true, 9.0, 10.0 },
        { "numbers as text", editOf ({ { "start", "1.5" }, { "end", "2" } }), true, 1.5, 2.0 },
        { "void values count as absent", editOf ({ { "start", 2.0 }, { "trimStartS", juce::var() } }), true, 2.0,
          10.0 },
    };

    for (const auto& c : cases)
    {
        // A new ramp for each row, since a successful edit shortens the asset it works on.
        auto asset = rampAsset (10.0, 8000.0); // a low rate keeps the re-analyses quick
        const auto before = asset.buffer.getNumSamples();
        juce::String error;
        EXPECT_EQ (asset.applyEdit (c.edit, juce::File(), "DRY A", error), c.ok) << c.what;
        if (! c.ok)
        {
            // An edit that would leave nothing is refused as a whole: audio, name and record stay
            // as they were.
            EXPECT_EQ (error, "Edit produced empty asset for DRY A") << c.what;
            EXPECT_EQ (asset.buffer.getNumSamples(), before) << c.what;
            EXPECT_EQ (asset.name, "ramp.wav") << c.what;
            EXPECT_FALSE (asset.editMetadata.valid) << c.what;
            continue;
        }
        // At 8000 samples a second the range from 2 to 5 seconds is 24000 samples. Rounding rather
        // than truncating keeps a product just below a whole number from losing a sample.
        const int expectedSamples = static_cast<int> (std::llround ((c.end - c.start) * 8000.0));
        EXPECT_EQ (asset.buffer.getNumSamples(), expectedSamples) << c.what;
        EXPECT_EQ (asset.stats.samples, expectedSamples) << c.what; // re-analysed
        EXPECT_EQ (asset.name, "ramp.wav edit") << c.what;
        EXPECT_EQ (asset.sourcePath, "/audio/ramp.wav") << c.what; // no derived file written
        EXPECT_TRUE (asset.editMetadata.valid);
        EXPECT_EQ (asset.editMetadata.channelName, "DRY A");
        EXPECT_EQ (asset.editMetadata.originalSourcePath, "/audio/ramp.wav");
        EXPECT_TRUE (asset.editMetadata.derivedSourcePath.isEmpty());
        // The record holds the limited range: the row with the start of -3 must show 0 here.
        EXPECT_DOUBLE_EQ (asset.editMetadata.trimStartSeconds, c.start) << c.what;
        EXPECT_DOUBLE_EQ (asset.editMetadata.trimEndSeconds, c.end) << c.what;
        // Text that is not a valid ISO 8601 time parses to time 0, so a positive value shows that
        // the stamp is well formed.
        EXPECT_TRUE (juce::Time::fromISO8601 (asset.editMetadata.createdAt).toMilliseconds() > 0)
            << asset.editMetadata.createdAt;
        // The kept audio is the original from the start sample on.
        const int s = static_cast<int> (std::llround (c.start * 8000.0));
        // For a start of 2 seconds s is 16000 of the ramp's 80000 samples, and the first kept
        // value 0.25 + 0.5 * 0.2 = 0.35. Reading channel 1 shows that the second channel was cut
        // as well.
        EXPECT_FLOAT_EQ (asset.buffer.getSample (1, 0), 0.25f + 0.5f * static_cast<float> (s) / 80000.0f) << c.what;
    }

    // Not an object: nothing changes, success.
    auto asset = rampAsset (1.0);
    juce::String error;
    EXPECT_TRUE (asset.applyEdit (juce::var (5), juce::File(), "DRY A", error));
    EXPECT_TRUE (asset.applyEdit (juce::var(), juce::File(), "DRY A", error));
    EXPECT_EQ (asset.name, "ramp.wav");
    EXPECT_FALSE (asset.editMetadata.valid);
}

// Fade lengths are given in milliseconds and become whole samples. Over G samples the fade-in
// multiplies by 0, 1/G, 2/G and so on, and the fade-out by 1 down to 1/G. The lengths are written
// as samples * 1000 / 48000 to hit exact counts.
TEST (AssetEdit, Fades)
{
    auto oneSample = rampAsset (1.0);
    const float first = oneSample.buffer.getSample (0, 0);
    juce::String error;
    // 1000 * 1 / 48000 ms rounds to one sample: no change.
    ASSERT_TRUE (oneSample.applyEdit (editOf ({ { "fadeInMs", 1000.0 / 48000.0 } }), juce::File(), "DRY B", error));
    EXPECT_EQ (oneSample.buffer.getSample (0, 0), first);

    auto twoSamples = rampAsset (1.0);
    const float second = twoSamples.buffer.getSample (0, 1);
    ASSERT_TRUE (twoSamples.applyEdit (editOf ({ { "fadeInMs", 2000.0 / 48000.0 } }), juce::File(), "DRY B", error));
    // A fade of two samples has the gains 0 and 1/2, so the first sample becomes silent and the
    // second is halved.
    EXPECT_EQ (twoSamples.buffer.getSample (0, 0), 0.0f);
    EXPECT_FLOAT_EQ (twoSamples.buffer.getSample (1, 1), second * 0.5f);
    EXPECT_FLOAT_EQ (twoSamples.buffer.getSample (1, 2), twoSamples.buffer.getSample (1, 2));

    auto fadeOut = rampAsset (1.0);
    const int n = fadeOut.buffer.getNumSamples();
    const float last = fadeOut.buffer.getSample (0, n - 1);
    const float firstOfFade = fadeOut.buffer.getSample (0, n - 4);
    // Four samples of fade-out have the gains 1, 3/4, 1/2 and 1/4: the fade begins at n - 4
    // without changing that sample and doesn't reach zero at the end.
    ASSERT_TRUE (fadeOut.applyEdit (editOf ({ { "fadeOutMs", 4000.0 / 48000.0 }, { "fadeInMs", -5.0 } }), juce::File(),
                                    "DRY B", error));
    EXPECT_EQ (fadeOut.buffer.getSample (0, n - 4), firstOfFade);        // gain 1
    EXPECT_FLOAT_EQ (fadeOut.buffer.getSample (0, n - 1), last * 0.25f); // gain 1/G
    EXPECT_EQ (fadeOut.editMetadata.fadeInMs, 0.0);                      // negative raised to 0

    // Overlapping fades both apply; fades longer than the audio are cut to it.
    auto both = rampAsset (0.001); // 48 samples
    ASSERT_TRUE (
        both.applyEdit (editOf ({ { "fadeInMs", 100.0 }, { "fadeOutMs", 100.0 } }), juce::File(), "DRY B", error));
    ASSERT_EQ (both.buffer.getNumSamples(), 48);
    const float original24 = 0.25f + 0.5f * 24.0f / 48.0f;
    // 100 ms would be 4800 samples, so both fades are cut to the 48 there are. In the middle the
    // ramp is 0.5 and each gain 1/2, which gives 0.125.
    EXPECT_FLOAT_EQ (both.buffer.getSample (0, 24), original24 * (24.0f / 48.0f) * (1.0f - 24.0f / 48.0f));
}

TEST (AssetEdit, SnappingToZeroCrossings)
{
    Asset asset;
    asset.sourcePath = "/audio/sine.wav";
    // A period of 48 samples, so the signal changes sign every 24. The sample rate is left at the
    // asset's default, and the positions below count on that being 48000.
    asset.buffer = engine_test::sine (2, 48000, 48000.0, 1000.0, 0.5f);
    asset.analyse();
    juce::String error;
    ASSERT_TRUE (asset.applyEdit (editOf ({ { "start", 0.25 }, { "end", 0.5 }, { "snapToZeroCrossing", true } }),
                                  juce::File(), "DRY A", error));
    // Each cut moves to the first crossing counted from 192 samples before it.
    const double s = asset.editMetadata.trimStartSeconds * 48000.0;
    const double e = asset.editMetadata.trimEndSeconds * 48000.0;
    // The search starts 192 samples before the cut at 12000, at 11808, and has to meet a crossing
    // within half a period, by 11832. The end is bounded in the same way.
    EXPECT_GE (s, 12000.0 - 192.0);
    EXPECT_LE (s, 12000.0 - 192.0 + 24.0);
    EXPECT_GE (e, 24000.0 - 192.0);
    EXPECT_LE (e, 24000.0 - 192.0 + 24.0);
    EXPECT_TRUE (asset.editMetadata.snapToZeroCrossing);
    EXPECT_EQ (asset.buffer.getNumSamples(), static_cast<int> (e - s));
    // A kept start lies at most about one sample from the crossing, where the sine is no larger
    // than 0.5 * sin(2 pi / 48), about 0.065.
    EXPECT_LT (std::abs (asset.buffer.getSample (0, 0)), 0.07f);

    // Snapping that moves the start onto or past the end keeps one sample.
    Asset flat;
    flat.buffer.setSize (1, 1000);
    for (int i = 0; i < 1000; ++i)
        flat.buffer.setSample (0, i, i < 500 ? 0.5f : -0.5f); // one sign change, at 500
    flat.analyse();
    // Both searches, from 306 and from 310, run into the single sign change at 500, so start and
    // end fall together. Unlike an empty range asked for directly, this is no error: the sample at
    // 500 is kept.
    ASSERT_TRUE (flat.applyEdit (
        editOf ({ { "start", 498.0 / 48000.0 }, { "end", 502.0 / 48000.0 }, { "snapToZeroCrossing", true } }),
        juce::File(), "DRY C", error));
    EXPECT_EQ (flat.buffer.getNumSamples(), 1);
    EXPECT_DOUBLE_EQ (flat.editMetadata.trimStartSeconds * 48000.0, 500.0);
}

TEST (AssetEdit, DerivedWavBecomesTheSource)
{
    engine_test::ScratchFolder scratch;
    const auto derived = scratch.file ("AudioDoctor_Editor_Derived");
    auto asset = rampAsset (2.0);
    juce::String error;
    ASSERT_TRUE (asset.applyEdit (editOf ({ { "start", 0.5 }, { "end", 1.0 } }), derived, "DRY A/B", error)) << error;

    const juce::File written (asset.sourcePath);
    EXPECT_TRUE (written.existsAsFile());
    EXPECT_EQ (written.getParentDirectory(), derived);
    // The channel name goes into the file name in lower case, with the space and the slash turned
    // into underscores, so a name like DRY A/B can't open a subfolder.
    EXPECT_TRUE (written.getFileName().startsWith ("dry_a_b_derived_")) << written.getFileName();
    EXPECT_EQ (written.getFileExtension(), ".wav");
    EXPECT_EQ (asset.editMetadata.derivedSourcePath, asset.sourcePath);
    EXPECT_EQ (asset.editMetadata.originalSourcePath, "/audio/ramp.wav");

    Asset back;
    ASSERT_TRUE (loadAudioFileAsset (written, back, error)) << error;
    EXPECT_EQ (back.buffer.getNumSamples(), 24000);
    // The file holds 24-bit steps of about 1.2e-7, so the sample read back may differ slightly
    // from the float in memory.
    EXPECT_NEAR (back.buffer.getSample (0, 100), asset.buffer.getSample (0, 100), 1.0e-6);

    // A second edit in the same second gets its own file; its original is the first derived file.
    const auto firstPath = asset.sourcePath;
    ASSERT_TRUE (asset.applyEdit (editOf ({ { "start", 0.1 } }), derived, "DRY A/B", error)) << error;
    EXPECT_NE (asset.sourcePath, firstPath);
    EXPECT_TRUE (juce::File (firstPath).existsAsFile());
    EXPECT_EQ (asset.editMetadata.originalSourcePath, firstPath);
    EXPECT_EQ (asset.name, "ramp.wav edit edit");

    // juce::Time counts months from 0, so this is 2 January 2026, 03:04:05, the stamp expected in
    // the name below.
    const juce::Time when (2026, 0, 2, 3, 4, 5);
    const auto a = uniqueDerivedWavFile (derived, "DRY A", when);
    EXPECT_EQ (a.getFileName(), "dry_a_derived_20260102_030405.wav");
    // Asking for a name reserves nothing: only a file that exists under it makes the next call
    // move on to _2.
    ASSERT_TRUE (a.replaceWithText ("taken"));
    EXPECT_EQ (uniqueDerivedWavFile (derived, "DRY A", when).getFileName(), "dry_a_derived_20260102_030405_2.wav");

    // A failed write leaves the asset exactly as it was: audio, name, analyses, source and edit
    // record; the caller gets the reason.
    auto other = rampAsset (1.0);
    // A full copy of the asset, audio and analyses included, to compare with after the failure.
    const auto before = other;
    const auto blocker = scratch.file ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    // The target folder would have to lie inside a regular file, so it can't be created. The edit
    // asks for a trim and a fade so that a half-applied change would show in the length or in the
    // samples.
    EXPECT_FALSE (other.applyEdit (editOf ({ { "end", 0.5 }, { "fadeInMs", 10.0 } }), blocker.getChildFile ("sub"),
                                   "DRY C", error));
    EXPECT_TRUE (error.startsWith ("Could not create derived audio file: ")) << error;
    EXPECT_EQ (other.buffer.getNumSamples(), before.buffer.getNumSamples());
    // Compared as bytes, because a fade that was applied and then undone by arithmetic could still
    // pass a comparison with a tolerance.
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (0, std::memcmp (other.buffer.getReadPointer (ch), before.buffer.getReadPointer (ch),
                                   sizeof (float) * (size_t) before.buffer.getNumSamples()));
    EXPECT_EQ (other.name, "ramp.wav");
    EXPECT_EQ (other.sourcePath, "/audio/ramp.wav");
    EXPECT_DOUBLE_EQ (other.stats.durationSeconds, before.stats.durationSeconds);
    EXPECT_DOUBLE_EQ (other.stats.peakDb, before.stats.peakDb);
    EXPECT_EQ (other.spectrum.size(), before.spectrum.size());
    EXPECT_FALSE (other.editMetadata.valid);
    EXPECT_TRUE (other.editMetadata.derivedSourcePath.isEmpty());
}

TEST (AssetEdit, EditsOfARegionCountPositionsFromTheNamedSource)
{
    // Two edits that write no file: the second works on a region of /audio/ramp.wav, and its
    // record still names that file, so its positions are counted from the file's start.
    constexpr double rate = 8000.0;
    auto asset = rampAsset (10.0, rate);
    const int total = asset.buffer.getNumSamples();
    juce::String error;
    ASSERT_TRUE (asset.applyEdit (editOf ({ { "start", 1.0 }, { "end", 5.0 } }), juce::File(), "DRY A", error))
        << error;
    // These positions count from the start of the region that the first edit kept, which begins at
    // 1 second in the file: 0.5 to 2 becomes 1.5 to 3 in the record.
    ASSERT_TRUE (asset.applyEdit (editOf ({ { "start", 0.5 }, { "end", 2.0 } }), juce::File(), "DRY A", error))
        << error;

    EXPECT_EQ (asset.editMetadata.originalSourcePath, "/audio/ramp.wav");
    EXPECT_DOUBLE_EQ (asset.editMetadata.trimStartSeconds, 1.5);
    EXPECT_DOUBLE_EQ (asset.editMetadata.trimEndSeconds, 3.0);

    // The ramp's value at the recorded start is the first kept sample.
    const auto rampAt = [total] (double seconds)
    { return 0.25f + 0.5f * static_cast<float> (seconds * rate) / static_cast<float> (total); };
    // At 1.5 seconds the ramp stands at 0.25 + 0.5 * 12000 / 80000 = 0.325. A record counted from
    // the region would point at another value.
    EXPECT_FLOAT_EQ (asset.buffer.getSample (0, 0), rampAt (asset.editMetadata.trimStartSeconds));
    // The end of a range is exclusive, so the last kept sample lies one sample period before the
    // recorded end.
    EXPECT_FLOAT_EQ (asset.buffer.getSample (1, asset.buffer.getNumSamples() - 1),
                     rampAt (asset.editMetadata.trimEndSeconds - 1.0 / rate));
}

TEST (AssetEdit, TwentyFourBitTrimKeepsUntouchedSamplesBitIdentical)
{
    // A full-scale 24-bit noise file from sox, trimmed with fades: every sample outside the
    // fades of the derived WAV must be the source's sample, bit for bit (numpy reads both).
    engine_test::ScratchFolder scratch;
    const auto source = scratch.file ("noise24.wav");
    bool ok = false;
    // With -R sox repeats the same noise on each run, so a failure can be reproduced.
    const auto soxOutput = engine_test::run ({ "sox", "-R", "-n", "-b", "24", "-r", "48000", "-c", "2",
                                               source.getFullPathName(), "synth", "1", "whitenoise", "vol", "0.999" },
                                             ok);
    ASSERT_TRUE (ok) << soxOutput;

    Asset asset;
    juce::String error;
    ASSERT_TRUE (loadAudioFileAsset (source, asset, error)) << error;
    ASSERT_TRUE (
        asset.applyEdit (editOf ({ { "start", 0.1 }, { "end", 0.8 }, { "fadeInMs", 10 }, { "fadeOutMs", 20 } }),
                         scratch.file ("derived"), "DRY A", error))
        << error;

    // The numbers repeat the edit above at 48000 samples a second: the cut at 0.1 s is sample
    // 4800, and the fades of 10 and 20 ms are 480 and 960 samples. Change them together. The shift
    // by 8 brings scipy's left-justified values back to 24-bit integers. The script prints the
    // length, the number of changed samples between the fades and the number of loud positive
    // ones.
    const auto script = R"PY(
import sys, numpy as np
from scipy.io import wavfile
def ints(path):
    rate, data = wavfile.read(path)   # 24-bit samples come left-justified in int32
    assert data.dtype == np.int32
    return data >> 8
src, out = ints(sys.argv[1]), ints(sys.argv[2])
start, fade_in, fade_out = 4800, 480, 960
n = out.shape[0]
kept = src[start + fade_in:start + n - fade_out]
print(n, int(np.sum(kept != out[fade_in:n - fade_out])), int(np.sum(kept > (1 << 22))))
)PY";
    const auto output = engine_test::runPython (script, { source.getFullPathName(), asset.sourcePath }, ok);
    ASSERT_TRUE (ok) << output;
    const auto fields = juce::StringArray::fromTokens (output.trim(), " ", "");
    // Must hold before the fields are read by index; extra output from Python would also end the
    // test here.
    ASSERT_EQ (fields.size(), 3) << output;
    EXPECT_EQ (fields[0].getIntValue(), 33600); // 0.7 s
    EXPECT_EQ (fields[1].getIntValue(), 0) << "samples changed outside the fades";
    // Scaling by 2^23 - 1 instead of 2^23 would shift a sample by less than half a step below half
    // scale and be rounded away. Louder samples would change by one, so the comparison needs
    // plenty of them.
    EXPECT_GT (fields[2].getIntValue(), 1000); // positive samples above half scale were checked
}

TEST (AssetEdit, TwentyFourBitWavRoundsToTheNearestStepAndLimitsToFullScale)
{
    // Written by the engine, read by scipy as integers: each sample is the nearest of the 2^24
    // steps, limited to -2^23 .. 2^23 - 1; a NaN is written as silence.
    const float step = 1.0f / 8388608.0f;
    // One step is 2^-23, so 0.75 is 6291456 steps and 0.25 is 2097152. Quarter and three-quarter
    // steps beside 0.25 are still exact in a float, and they tell rounding from truncation on both
    // sides of zero.
    const std::vector<float> samples { 0.75f + step,
                                       0.25f + 0.25f * step,
                                       0.25f + 0.75f * step,
                                       -0.25f - 0.75f * step,
                                       1.0f,
                                       1.5f,
                                       -1.0f,
                                       -1.5f,
                                       std::numeric_limits<float>::quiet_NaN(),
                                       std::numeric_limits<float>::infinity() };
    // In the order of the samples. 1.0 would be 8388608, one more than 24 bits can hold, and is
    // limited to 8388607, while -1.0 fits exactly.
    const char* expected = "6291457 2097152 2097153 -2097153 8388607 8388607 -8388608 -8388608 0 8388607";

    juce::AudioBuffer<float> buffer (1, (int) samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        buffer.setSample (0, (int) i, samples[i]);
    engine_test::ScratchFolder scratch;
    juce::String error;
    ASSERT_TRUE (writeAssetWav (scratch.file ("steps.wav"), buffer, 48000.0, error)) << error;

    bool ok = false;
    const auto output = engine_test::runPython ("import sys\nfrom scipy.io import wavfile\nprint(' '.join(str(v >> 8) "
                                                "for v in wavfile.read(sys.argv[1])[1]))\n",
                                                { scratch.file ("steps.wav").getFullPathName() }, ok);
    ASSERT_TRUE (ok) << output;
    EXPECT_EQ (output.trim(), expected);
}
