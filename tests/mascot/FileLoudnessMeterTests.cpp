// The mascot's file loudness measurement on generated files, against worked values and against libebur128.
#include <gtest/gtest.h>

#include <ebur128.h>

#include "mascot/FileLoudnessMeter.h"
#include "tests/common/UniqueTempFolder.h"
#include "tests/mascot/MascotTestFiles.h"

#include <atomic>

namespace
{
// Writes audio files with known content into a temporary folder, measures them and compares the
// results with values worked out by hand, with libebur128 or with the same material in another
// format. The fixture owns the folder, which is created before a test and deleted after it. Tests
// build a file, through sineFile for plain tones, and hand it to measure, which also checks that
// the measurement ran to its end. A level of -100 means that there is no value, in LUFS and dBFS
// alike. The last test needs no files and feeds block powers straight into the static maths.
class FileLoudnessMeterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = veldranix::test::createUniqueTempFolder ("mascot_loudness_");
        // A fatal failure here skips the test body, so no test writes into an unusable folder;
        // TearDown still runs.
        ASSERT_TRUE (folder.isDirectory());
    }
    void TearDown() override { folder.deleteRecursively(); }

    // The checked bool says that the measurement was not stopped, not that the file was usable: it
    // is expected to be true for a missing file too, so tests must look at r.readable as well.
    FileLoudnessResult measure (const juce::File& f)
    {
        FileLoudnessResult r;
        EXPECT_TRUE (FileLoudnessMeter::measureFile (f, r));
        return r;
    }

    juce::File sineFile (const juce::String& name, int channels, double seconds, double rate = 48000.0)
    {
        auto f = folder.getChildFile (name);
        // Rounding rather than truncating keeps a product such as 0.35 * 48000 from losing a frame
        // should it land just under 16800.
        const auto frames = (juce::int64) std::llround (seconds * rate);
        EXPECT_TRUE (mascottest::writeFloatWav (f, channels, rate, frames, frames,
                                                [rate] (int, juce::int64 i)
                                                { return mascottest::sine (i, 1000.0, rate); }));
        return f;
    }

    juce::File folder;
};

TEST_F (FileLoudnessMeterTest, FullScaleSineReadsTheReferenceValues)
{
    // A full-scale sine has the mean square 0.5, or -3.01 dB; the -0.691 offset and the
    // K-weighting's gain at 1 kHz bring it to -3.045 LUFS. Channel powers add, so the same tone in
    // two channels reads 3.01 dB more: -0.035.
    struct Case
    {
        int channels;
        float loudness;
    };
    for (auto c : { Case { 2, -0.035f }, Case { 1, -3.045f } })
    {
        SCOPED_TRACE (c.channels);
        const auto r = measure (sineFile ("sine.wav", c.channels, 5.0));
        EXPECT_TRUE (r.readable);
        // At 48 kHz a 1 kHz cycle spans 48 samples, so a sine that starts at zero has a sample on
        // its crest and the peak can be checked almost exactly.
        EXPECT_FLOAT_EQ (r.peakDbfs, 0.0f);
        EXPECT_NEAR (r.maxMomentaryLufs, c.loudness, 0.01f);
        EXPECT_NEAR (r.maxShortTermLufs, c.loudness, 0.01f);
        EXPECT_NEAR (r.integratedLufs, c.loudness, 0.01f);
        EXPECT_EQ (r.centreChannelLufs, -100.0f);
        EXPECT_EQ (r.channelCount, c.channels);
        EXPECT_FALSE (r.truncated);
        EXPECT_NEAR (r.measuredSeconds, 5.0, 1e-9);
    }
}

TEST_F (FileLoudnessMeterTest, ShortFilesLackTheWindowsTheyCannotFill)
{
    // 0.35 s: three blocks, no 400 ms window; 2.9 s: no 3 s window.
    const auto tiny = measure (sineFile ("tiny.wav", 2, 0.35));
    EXPECT_TRUE (tiny.readable);
    // The peak needs no full window, so it is present even where the three loudness values are
    // not.
    EXPECT_FLOAT_EQ (tiny.peakDbfs, 0.0f);
    EXPECT_EQ (tiny.maxMomentaryLufs, -100.0f);
    EXPECT_EQ (tiny.maxShortTermLufs, -100.0f);
    EXPECT_EQ (tiny.integratedLufs, -100.0f);

    // 2.9 s hold 29 blocks of 100 ms: enough for 26 overlapping windows of four blocks, but one
    // block short of the 30 in a short-term window.
    const auto shortFile = measure (sineFile ("short.wav", 2, 2.9));
    EXPECT_EQ (shortFile.maxShortTermLufs, -100.0f);
    EXPECT_NEAR (shortFile.maxMomentaryLufs, -0.035f, 0.01f);
    EXPECT_NEAR (shortFile.integratedLufs, -0.035f, 0.01f);
}

TEST_F (FileLoudnessMeterTest, SilenceMeasuresNothingButCountsChannels)
{
    auto f = folder.getChildFile ("silence.wav");
    ASSERT_TRUE (
        mascottest::writeFloatWav (f, 2, 48000.0, 48000 * 4, 48000 * 4, [] (int, juce::int64) { return 0.0f; }));
    const auto r = measure (f);
    // Silence is a valid measurement. Its levels are -100 just as for an unreadable file, so only
    // this flag and the channel count tell the two apart.
    EXPECT_TRUE (r.readable);
    EXPECT_EQ (r.peakDbfs, -100.0f);
    EXPECT_EQ (r.maxMomentaryLufs, -100.0f);
    EXPECT_EQ (r.maxShortTermLufs, -100.0f);
    EXPECT_EQ (r.integratedLufs, -100.0f);
    EXPECT_EQ (r.channelCount, 2);
}

TEST_F (FileLoudnessMeterTest, SurroundWeightsAndCentreChannel)
{
    // Six channels: L and R at -20 dBFS, C at -10 dBFS, the LFE at full scale (left out of energy and peak), the
    // surrounds at -20 dBFS with +1.5 dB. Expected power is the sum of the channels' 1 kHz sine powers.
    const double rate = 48000.0;
    const std::array<double, 6> amplitude { 0.1, 0.1, std::pow (10.0, -0.5), 1.0, 0.1, 0.1 };
    auto f = folder.getChildFile ("six.wav");
    ASSERT_TRUE (mascottest::writeFloatWav (f, 6, rate, 48000 * 5, 48000 * 5,
                                            [&] (int c, juce::int64 i)
                                            { return mascottest::sine (i, 1000.0, rate, amplitude[(size_t) c]); }));

    const auto r = measure (f);
    // A full-scale sine reads -3.045 LUFS alone; the others scale with their power.
    const double unit = std::pow (10.0, (-3.045 + 0.691) / 10.0);
    // 1.41253754 is +1.5 dB as a power factor. The bracket comes to 0.14825, or -8.29 dB, which
    // puts the expected loudness at -3.045 - 8.29 = -11.335 LUFS. The -0.691 offset is taken out
    // of unit because it applies once, after the channels are summed.
    const double power = unit * (0.01 + 0.01 + 0.1 + 1.41253754 * (0.01 + 0.01));
    EXPECT_NEAR (r.integratedLufs, 10.0 * std::log10 (power) - 0.691, 0.01);
    EXPECT_NEAR (r.centreChannelLufs, 10.0 * std::log10 (unit * 0.1) - 0.691, 0.01);
    EXPECT_NEAR (r.peakDbfs, -10.0f, 0.01f); // the LFE at full scale does not count
    EXPECT_EQ (r.channelCount, 6);

    // Five channels: all weighted 1.0, no centre value.
    auto five = folder.getChildFile ("five.wav");
    ASSERT_TRUE (mascottest::writeFloatWav (five, 5, rate, 48000 * 5, 48000 * 5,
                                            [&] (int c, juce::int64 i)
                                            { return mascottest::sine (i, 1000.0, rate, amplitude[(size_t) c]); }));
    const auto r5 = measure (five);
    // With five channels the fourth amplitude no longer belongs to an LFE: its full-scale tone
    // enters the sum with 1.0 and sets the peak. The bracket is 1.13, or +0.53 dB, hence about
    // -2.51 LUFS.
    EXPECT_NEAR (r5.integratedLufs, 10.0 * std::log10 (unit * (0.01 + 0.01 + 0.1 + 1.0 + 0.01)) - 0.691, 0.01);
    EXPECT_EQ (r5.centreChannelLufs, -100.0f);
    EXPECT_FLOAT_EQ (r5.peakDbfs, 0.0f);
}

TEST_F (FileLoudnessMeterTest, SeventyTwoChannelsAreReadAsSixtyFour)
{
    // Channels 64 to 71 hold a full-scale tone that must not count; the first 64 hold -40 dBFS.
    const double rate = 8000.0;
    auto f = folder.getChildFile ("many.wav");
    ASSERT_TRUE (mascottest::writeFloatWav (f, 72, rate, 8000 * 2, 8000 * 2,
                                            [&] (int c, juce::int64 i)
                                            { return mascottest::sine (i, 1000.0, rate, c >= 64 ? 1.0 : 0.01); }));
    const auto r = measure (f);
    EXPECT_TRUE (r.readable);
    // The result counts the channels measured, not the 72 in the file.
    EXPECT_EQ (r.channelCount, 64);
    EXPECT_NEAR (r.peakDbfs, -40.0f, 0.05f);
}

TEST_F (FileLoudnessMeterTest, LongFilesAreMeasuredOverTheirFirstTenMinutes)
{
    // 20 minutes: a -20 dBFS tone for the first 10 s, a sparse silence, and a full-scale tone in the last 10 s,
    // which lies past the limit and must not be seen.
    const double rate = 48000.0;
    const juce::int64 total = (juce::int64) (20 * 60 * rate);
    auto f = folder.getChildFile ("long.wav");
    // The file's length comes first, then the number of frames generated from the start; the last
    // two arguments are the start and length of a second generated stretch. The generator tells
    // the two tones apart by the absolute frame index, the loud one starting at 1190 s.
    ASSERT_TRUE (mascottest::writeFloatWav (
        f, 2, rate, total, (juce::int64) (10 * rate),
        [&] (int, juce::int64 i)
        { return mascottest::sine (i, 1000.0, rate, i < total - (juce::int64) (10 * rate) ? 0.1 : 1.0); },
        total - (juce::int64) (10 * rate), (juce::int64) (10 * rate)));
    const auto r = measure (f);
    EXPECT_TRUE (r.readable);
    EXPECT_TRUE (r.truncated);
    EXPECT_NEAR (r.measuredSeconds, 600.0, 1e-9);
    EXPECT_NEAR (r.peakDbfs, -20.0f, 0.01f);
    // A maximum is not diluted by the 590 s of silence that are measured too: the stereo reading
    // of -0.035 just drops by 20 dB.
    EXPECT_NEAR (r.maxMomentaryLufs, -20.035f, 0.02f);
}

TEST_F (FileLoudnessMeterTest, FilesThatCannotBeReadAreReportedAsSuch)
{
    auto text = folder.getChildFile ("notes.wav");
    ASSERT_TRUE (text.replaceWithText ("not audio at all"));
    auto empty = folder.getChildFile ("empty.wav");
    // A file with no frames counts as unreadable, unlike one that holds silence. There is nothing
    // to generate, so the generator is left empty.
    ASSERT_TRUE (mascottest::writeFloatWav (empty, 2, 48000.0, 0, 0, {}));

    for (auto& f : { text, empty, folder.getChildFile ("missing.wav") })
    {
        SCOPED_TRACE (f.getFileName());
        const auto r = measure (f);
        EXPECT_FALSE (r.readable);
        EXPECT_EQ (r.peakDbfs, -100.0f);
        EXPECT_EQ (r.integratedLufs, -100.0f);
        EXPECT_EQ (r.channelCount, 0);
    }
}

TEST_F (FileLoudnessMeterTest, StopRequestEndsTheMeasurementWithoutAResult)
{
    auto f = sineFile ("sine.wav", 2, 5.0);
    FileLoudnessResult r;
    int asked = 0;
    // The first call compares 1 > 1 and lets a chunk through, the second compares 2 > 1 and stops.
    // The file must be longer than one chunk, or the second question would never be asked.
    EXPECT_FALSE (FileLoudnessMeter::measureFile (f, r, [&] { return ++asked > 1; }));
    EXPECT_EQ (asked, 2); // checked before each chunk: the second chunk never starts
}

TEST_F (FileLoudnessMeterTest, IntegratedLoudnessAgreesWithLibebur128)
{
    // Programme-like stereo material: noise and tones whose level changes every 1.5 s, with pauses, at two rates.
    for (double rate : { 48000.0, 44100.0 })
    {
        SCOPED_TRACE (rate);
        const auto frames = (juce::int64) (40 * rate);
        std::vector<float> left ((size_t) frames), right ((size_t) frames);
        // The fixed seed makes each run measure the same material, so a failure can be repeated.
        juce::Random random (7);
        double gain = 0.1, frequency = 300.0, phaseAcc = 0.0;
        for (juce::int64 i = 0; i < frames; ++i)
        {
            if (i % (juce::int64) (1.5 * rate) == 0)
            {
                const auto section = i / (juce::int64) (1.5 * rate);
                // Sections 2, 7, 12, 17 and 22 are pauses; the others lie between -3 and -38 dB.
                // That spread gives both the absolute and the relative gate something to drop.
                gain = section % 5 == 2 ? 0.0 : std::pow (10.0, -(3.0 + 35.0 * random.nextDouble()) / 20.0);
                frequency = 60.0 + 6000.0 * random.nextDouble();
            }
            // The phase is accumulated, not computed from i, so a new frequency continues the wave
            // where the old one left it instead of jumping.
            phaseAcc += juce::MathConstants<double>::twoPi * frequency / rate;
            const double tone = std::sin (phaseAcc);
            // The tone and noise shares add up to 1 in both channels, so no sample exceeds gain,
            // which is at most about 0.71.
            left[(size_t) i] = (float) (gain * (0.7 * tone + 0.3 * (2.0 * random.nextDouble() - 1.0)));
            right[(size_t) i] = (float) (gain * (0.4 * tone + 0.6 * (2.0 * random.nextDouble() - 1.0)));
        }

        auto f = folder.getChildFile ("programme.wav");
        ASSERT_TRUE (mascottest::writeFloatWav (f, 2, rate, frames, frames,
                                                [&] (int c, juce::int64 i)
                                                { return c == 0 ? left[(size_t) i] : right[(size_t) i]; }));

        auto* st = ebur128_init (2, (unsigned long) rate, EBUR128_MODE_I);
        ASSERT_NE (st, nullptr);
        std::vector<float> interleaved ((size_t) frames * 2);
        for (juce::int64 i = 0; i < frames; ++i)
        {
            interleaved[(size_t) i * 2] = left[(size_t) i];
            interleaved[(size_t) i * 2 + 1] = right[(size_t) i];
        }
        // The length is given in frames, not samples: interleaved holds twice as many floats.
        // libebur128 gets the same values that went into the file.
        ASSERT_EQ (ebur128_add_frames_float (st, interleaved.data(), (size_t) frames), EBUR128_SUCCESS);
        double reference = 0.0;
        ASSERT_EQ (ebur128_loudness_global (st, &reference), EBUR128_SUCCESS);
        ebur128_destroy (&st);

        const auto r = measure (f);
        EXPECT_NEAR (r.integratedLufs, reference, 0.1);
    }
}

TEST_F (FileLoudnessMeterTest, EveryReadableFormatMeasuresTheSame)
{
    // The same programme written through the framework's writers: PCM formats agree closely, Ogg Vorbis within
    // what a lossy codec changes.
    const double rate = 48000.0;
    juce::AudioBuffer<float> audio (2, 48000 * 6);
    juce::Random random (5);
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        // The level switches every half second between two values 15.6 dB apart. Even with the
        // noise added the sum stays at or below 0.32, so the integer formats do not clip.
        const float level = (i / 24000) % 2 == 0 ? 0.3f : 0.05f;
        audio.setSample (0, i, level * (float) std::sin (0.05 * i) + 0.02f * (2.0f * random.nextFloat() - 1.0f));
        audio.setSample (1, i, level * (float) std::sin (0.031 * i));
    }

    struct Case
    {
        std::unique_ptr<juce::AudioFormat> format;
        const char* name;
        int bits;
        double tolerance;
    };
    // Case holds a unique_ptr and can only be moved, so the entries are pushed one by one; an
    // initializer list would have to copy them.
    std::vector<Case> cases;
    cases.push_back ({ std::make_unique<juce::WavAudioFormat>(), "a.wav", 24, 0.001 });
    cases.push_back ({ std::make_unique<juce::WavAudioFormat>(), "b.wav", 16, 0.01 });
    cases.push_back ({ std::make_unique<juce::AiffAudioFormat>(), "c.aiff", 24, 0.001 });
    cases.push_back ({ std::make_unique<juce::FlacAudioFormat>(), "d.flac", 24, 0.001 });
    cases.push_back ({ std::make_unique<juce::OggVorbisAudioFormat>(), "e.ogg", 16, 0.2 });

    auto floatFile = folder.getChildFile ("ref.wav");
    ASSERT_TRUE (mascottest::writeFloatWav (floatFile, 2, rate, audio.getNumSamples(), audio.getNumSamples(),
                                            [&] (int c, juce::int64 i) { return audio.getSample (c, (int) i); }));
    const auto reference = measure (floatFile);
    // Without this check a reference of -100 could match equally empty results and the comparisons
    // below would prove nothing.
    ASSERT_GT (reference.integratedLufs, -30.0f);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto f = folder.getChildFile (c.name);
        {
            // The inner scope destroys the writer before the file is measured, so that its buffers
            // are flushed and its header is completed. The last quality option is chosen; formats
            // that offer none get index 0 rather than -1.
            const auto options = c.format->getQualityOptions();
            std::unique_ptr<juce::AudioFormatWriter> writer (c.format->createWriterFor (
                new juce::FileOutputStream (f), rate, 2, c.bits, {}, options.isEmpty() ? 0 : options.size() - 1));
            ASSERT_NE (writer, nullptr);
            ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
        }
        const auto r = measure (f);
        EXPECT_TRUE (r.readable);
        EXPECT_EQ (r.channelCount, 2);
        EXPECT_NEAR (r.integratedLufs, reference.integratedLufs, c.tolerance);
        EXPECT_NEAR (r.maxMomentaryLufs, reference.maxMomentaryLufs, c.tolerance);
    }
}

TEST (FileLoudnessMeterMath, WindowsAndGates)
{
    // Block powers of 1.0 read -0.691; a window needs its full count of blocks.
    EXPECT_NEAR (FileLoudnessMeter::loudnessOfPower (1.0), -0.691, 1e-12);
    EXPECT_EQ (FileLoudnessMeter::loudnessOfPower (0.0), -100.0);
    EXPECT_EQ (FileLoudnessMeter::maxWindowLoudness (std::vector<double> (3, 1.0), 4), -100.0);
    // The window takes the mean of its blocks, not their sum, which would read about 5.33 here.
    EXPECT_NEAR (FileLoudnessMeter::maxWindowLoudness (std::vector<double> (4, 1.0), 4), -0.691, 1e-12);

    // The relative gate drops the quiet half: 20 loud blocks and 20 blocks 30 dB down.
    std::vector<double> blocks (20, 1.0);
    blocks.insert (blocks.end(), 20, 0.001);
    // Ungated, the mean power is about 0.5, or -3.70 LUFS, so the relative gate lies near -13.7
    // and drops the quiet blocks at -30.69. With overlapping windows of four blocks, the three
    // that straddle the step still pass and pull the result to about -1.03, which is why the lower
    // bound leaves room below -0.691.
    const double gated = FileLoudnessMeter::gatedIntegratedLoudness (blocks);
    EXPECT_GT (gated, -1.5);
    EXPECT_LT (gated, -0.691 + 1e-9);

    // Everything under -70 LUFS: nothing passes.
    EXPECT_EQ (FileLoudnessMeter::gatedIntegratedLoudness (std::vector<double> (40, 1e-8)), -100.0);
}
} // namespace
