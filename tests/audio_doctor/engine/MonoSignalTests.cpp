/*
 * Checks that a mono view which mixes a buffer's channels while being read gives the same bits as
 * a mix made beforehand. burstBuffer makes the input and mixedByHand the reference mix; an
 * analysis then runs once on the view and once on the reference, held in a second MonoSignal or a
 * one-channel buffer. Results are compared without tolerance, since both sides should do the same
 * float operations in the same order. The tests therefore pin the agreement of the two paths
 * rather than the correctness of the analyses; the exception is the group delay, whose median is
 * also held against the known shift.
 */
#include "audio_doctor/engine/DryWetComparison.h"
#include "audio_doctor/engine/LevelAnalysis.h"
#include "audio_doctor/engine/MonoAnalysis.h"
#include "audio_doctor/engine/MonoSignal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace veldranix::audio_doctor;

namespace
{
constexpr double rate = 48000.0;

/** The mono mix written out sample by sample: the first channel times 1 / channels, then each
    further channel times 1 / channels added in channel order; one channel is itself. */
std::vector<float> mixedByHand (const juce::AudioBuffer<float>& buffer)
{
    const int channels = buffer.getNumChannels();
    std::vector<float> mixed ((size_t) buffer.getNumSamples(), 0.0f);
    if (channels == 1)
    {
        for (size_t i = 0; i < mixed.size(); ++i)
            mixed[i] = buffer.getSample (0, (int) i);
        return mixed;
    }
    // Without channels there is no sample to read and no finite gain, so the result is silence of
    // the buffer's length.
    if (channels < 1)
        return mixed;

    // The gain is applied to each channel before adding. With three channels 1/3 is inexact, so
    // scaling the finished sum instead could change the last bit and fail the comparisons.
    const float gain = 1.0f / (float) channels;
    for (size_t i = 0; i < mixed.size(); ++i)
    {
        float sum = buffer.getSample (0, (int) i) * gain;
        for (int ch = 1; ch < channels; ++ch)
            sum += buffer.getSample (ch, (int) i) * gain;
        mixed[i] = sum;
    }
    return mixed;
}

/** Quiet noise up to onset, then a decaying noise burst whose level and sign differ per channel
    (the second channel partly cancels the first, so the mix has exact zeros and sign changes). */
juce::AudioBuffer<float> burstBuffer (int channels, int length, int onset)
{
    juce::AudioBuffer<float> buffer (channels, length);
    // The seed depends on the channel count and length alone: the same arguments give the same
    // samples on each call.
    juce::Random random (0x5eed + channels * 1000 + length);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
        {
            const float noise = random.nextFloat() * 2.0f - 1.0f;
            // The level jumps from 0.001 to 0.8, about 58 dB, so the noise before the onset lies
            // well under a threshold 36 dB below the peak. The burst then falls by a factor e per
            // 2400 samples, 50 ms at 48 kHz.
            const float level = i < onset ? 0.001f : 0.8f * std::exp (-(float) (i - onset) / 2400.0f);
            // Factors are 1 for the first channel, -0.7 for the second and 1/3 for the third, and
            // the noise is drawn anew for each.
            buffer.setSample (ch, i, (ch == 1 ? -0.7f : 1.0f / (float) (ch + 1)) * level * noise);
        }
    // For ten samples the second channel is the exact negative of the first, so a two-channel mix
    // is zero there, and its detected onset comes later than the nominal one. The length check
    // keeps the loop inside short buffers: 4097 samples with onset 4095 skip it.
    if (channels >= 2 && length > onset + 10)
        for (int i = onset; i < onset + 10; ++i)
            buffer.setSample (1, i, -buffer.getSample (0, i));
    return buffer;
}

// Stricter than ==, which takes 0.0 and -0.0 for equal, and also usable on NaN results, which ==
// would reject. The double overload keeps sums from being narrowed to float before the comparison.
bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }
bool sameBits (double a, double b) { return std::memcmp (&a, &b, sizeof (double)) == 0; }

void expectSameCurve (const std::vector<CurvePoint>& a, const std::vector<CurvePoint>& b, const std::string& what)
{
    // A fatal assertion leaves this helper but not the calling test. It stops the loop from
    // indexing past a shorter b, while the test goes on to its next check.
    ASSERT_EQ (a.size(), b.size()) << what;
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_TRUE (sameBits (a[i].x, b[i].x) && sameBits (a[i].y, b[i].y)) << what << " point " << i;
}

void expectSameImage (const juce::Image& a, const juce::Image& b, const std::string& what)
{
    // Two invalid images count as equal, which lets callers pass the slot of an image they did not
    // ask for; their pixels are not touched.
    ASSERT_EQ (a.isValid(), b.isValid()) << what;
    if (! a.isValid())
        return;
    ASSERT_EQ (a.getWidth(), b.getWidth()) << what;
    ASSERT_EQ (a.getHeight(), b.getHeight()) << what;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            ASSERT_EQ (da.getPixelColour (x, y).getARGB(), db.getPixelColour (x, y).getARGB())
                << what << " at " << x << "," << y;
}

/** channels channels taken in turn from the buffer's, at half the level, moved by delay samples
    (later when positive; samples from outside read 0) and cut or padded to length. */
juce::AudioBuffer<float> shifted (const juce::AudioBuffer<float>& in, int channels, int delay, int length)
{
    juce::AudioBuffer<float> out (channels, length);
    // The buffer's memory starts uninitialised, and the loop below skips positions whose source
    // lies outside the input, so the zeros there come from this call.
    out.clear();
    // With delay 700, output sample 700 is half of input sample 0; with delay -450, output sample
    // 0 is half of input sample 450. Three channels taken from two use channels 0, 1, 0, so the
    // input needs at least one.
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            if (i - delay >= 0 && i - delay < in.getNumSamples())
                out.setSample (ch, i, 0.5f * in.getSample (ch % in.getNumChannels(), i - delay));
    return out;
}

// Wraps a finished mix for the functions that take a buffer; with one channel they have nothing
// left to mix.
juce::AudioBuffer<float> monoBufferOf (const std::vector<float>& samples)
{
    juce::AudioBuffer<float> out (1, (int) samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        out.setSample (0, (int) i, samples[i]);
    return out;
}

std::string caseName (int channels, int length)
{
    return std::to_string (channels) + " channels, " + std::to_string (length) + " samples";
}
} // namespace

TEST (MonoSignal, ReadsTheMixOfTheChannelsInAnyPiece)
{
    // The longer lengths lie just beside 4096 and one past three times 4096, so that a last block
    // can hold a single sample.
    for (int channels : { 1, 2, 3 })
        for (int length : { 0, 1, 7, 4095, 4097, 12289 })
        {
            const auto name = caseName (channels, length);
            const auto buffer = burstBuffer (channels, length, length / 3);
            const auto expected = mixedByHand (buffer);
            const MonoSignal signal (buffer);
            ASSERT_EQ (signal.size(), (std::int64_t) length) << name;

            // Pieces of awkward sizes, the last running past the end (read as zeros).
            std::vector<float> piece (1000);
            // Steps of 997 with pieces of 1000 make neighbouring reads overlap by three samples.
            // At length 4095 the last read starts at 3988 and returns 107 samples followed by 893
            // zeros; at length 0 the one read is zeros throughout.
            for (std::int64_t start = 0; start <= length; start += 997)
            {
                // The filler shows up if read leaves a place unwritten, including those past the
                // end, which must be set to zero.
                std::fill (piece.begin(), piece.end(), 123.0f);
                signal.read (start, (int) piece.size(), piece.data());
                for (std::int64_t i = 0; i < (std::int64_t) piece.size(); ++i)
                {
                    const float want = start + i < length ? expected[(size_t) (start + i)] : 0.0f;
                    ASSERT_TRUE (sameBits (piece[(size_t) i], want)) << name << " at " << start + i;
                }
            }

            std::vector<float> visited;
            // The range sticks out by five samples at both ends and must be clipped: the visitor
            // sees exactly the signal's samples.
            signal.forEachBlock (-5, length + 5,
                                 [&visited] (const float* samples, std::int64_t first, std::int64_t count)
                                 {
                // Blocks must come in order without gap or overlap, with first counted from the
                // signal's start and not from the requested -5.
                EXPECT_EQ (first, (std::int64_t) visited.size());
                visited.insert (visited.end(), samples, samples + count);
            });
            ASSERT_EQ (visited.size(), expected.size()) << name;
            for (size_t i = 0; i < visited.size(); ++i)
                ASSERT_TRUE (sameBits (visited[i], expected[i])) << name << " at " << i;

            // A start value other than zero tells adding from overwriting. The expected 0.25f +
            // mix is one addition, so the channels must be mixed before they are added to the
            // target; adding them one by one would round differently.
            std::vector<float> summed ((size_t) length, 0.25f);
            signal.addTo (summed);
            for (size_t i = 0; i < summed.size(); ++i)
                ASSERT_TRUE (sameBits (summed[i], 0.25f + expected[i])) << name << " at " << i;

            std::vector<float> written;
            mono::mixInto (buffer, written);
            ASSERT_EQ (written.size(), expected.size()) << name;
            for (size_t i = 0; i < written.size(); ++i)
                ASSERT_TRUE (sameBits (written[i], expected[i])) << name << " at " << i;
        }
}

TEST (MonoSignal, ABufferWithoutChannelsReadsAsSilenceOfItsLength)
{
    juce::AudioBuffer<float> none (0, 300);
    const MonoSignal signal (none);
    ASSERT_EQ (signal.size(), 300);
    // Longer than the signal and filled with ones, so both the 300 silent samples and the 100 past
    // the end have to be written as zeros.
    std::vector<float> piece (400, 1.0f);
    signal.read (0, 400, piece.data());
    for (float v : piece)
        ASSERT_EQ (v, 0.0f);
    EXPECT_EQ (mono::onsetSample (signal, 36.0f), 0);
    EXPECT_EQ (mono::sumOfSquares (signal, 0, 300), 0.0);
}

TEST (MonoSignal, AnalysesReadingTheMixAsTheyGoEqualThoseOfTheMixedSamples)
{
    // Lengths: empty, one sample, shorter than the spectrogram's and the smallest spectrum's
    // transform, odd lengths across the view's block size, and long enough for the largest
    // spectrum transform with the onset several blocks in.
    struct Case
    {
        int length;
        int onset;
    };
    const Case cases[] = { { 0, 0 },       { 1, 0 },        { 999, 100 },    { 2047, 1500 },
                           { 4097, 4095 }, { 20001, 9000 }, { 70001, 13001 } };

    for (int channels : { 1, 2, 3 })
        for (const auto& c : cases)
        {
            const auto name = caseName (channels, c.length);
            const auto buffer = burstBuffer (channels, c.length, c.onset);
            const auto mixed = mixedByHand (buffer);
            const MonoSignal view (buffer);
            // Reads the finished mix through the same class, so both sides run the same analysis
            // code and differ just in where the samples come from.
            const MonoSignal samples (mixed.data(), (std::int64_t) mixed.size());

            const auto onset = mono::onsetSample (samples, 36.0f);
            ASSERT_EQ (mono::onsetSample (view, 36.0f), onset) << name;
            // A threshold 6 dB under the peak is higher than one at 36 dB, so the search may have
            // to go further into the burst.
            ASSERT_EQ (mono::onsetSample (view, 6.0f), mono::onsetSample (samples, 6.0f)) << name;
            if (c.length > 1)
            {
                // Guards the test itself: with the onset at sample 0, the calls that start from it
                // would repeat those that start from 0.
                EXPECT_GT (onset, 0) << name;
            }

            expectSameCurve (mono::peakEnvelope (view, rate), mono::peakEnvelope (samples, rate),
                             name + " peak envelope");
            // Both sides get the onset found in the reference, so a difference in the curves comes
            // from the curve code and not from onset detection.
            const auto decay = mono::energyDecayCurve (samples, rate, onset);
            expectSameCurve (mono::energyDecayCurve (view, rate, onset), decay, name + " energy decay");
            expectSameCurve (mono::energyDecayCurve (view, rate, 0), mono::energyDecayCurve (samples, rate, 0),
                             name + " energy decay from 0");
            const auto rms = mono::rmsEnvelope (samples, rate, 50.0);
            expectSameCurve (mono::rmsEnvelope (view, rate, 50.0), rms, name + " rms envelope");
            // At 48 kHz a window of 0.1 ms is under five samples, against 2400 for 50 ms, so the
            // reads become very short.
            expectSameCurve (mono::rmsEnvelope (view, rate, 0.1), mono::rmsEnvelope (samples, rate, 0.1),
                             name + " short rms envelope");

            // The ranges begin before the start, cover the whole signal, run past its end, begin
            // in the middle, and lie wholly outside. At length 0 the third is reversed, 17 to 9,
            // and the two sides must agree there too.
            for (const auto& range : { std::pair<std::int64_t, std::int64_t> { -3, 5 },
                                       { 0, c.length },
                                       { 17, c.length + 9 },
                                       { c.length / 2, c.length / 2 + 4099 },
                                       { c.length + 1, c.length + 3 } })
                ASSERT_TRUE (sameBits (mono::sumOfSquares (view, range.first, range.second),
                                       mono::sumOfSquares (samples, range.first, range.second)))
                    << name << " sum of squares " << range.first << ".." << range.second;

            // The buffer goes to both calls because a mono mix cannot provide the stereo fields;
            // the signal argument is what differs.
            const auto r1 = mono::reverbMetrics (view, buffer, rate, onset);
            const auto r2 = mono::reverbMetrics (samples, buffer, rate, onset);
            EXPECT_EQ (r1.valid, r2.valid) << name;
            // Pointers to members let one loop compare the fields. They must share one type for
            // the list to compile, and a new field is compared once it is added here.
            for (auto field :
                 { &ReverbSpaceMetrics::onsetSeconds, &ReverbSpaceMetrics::tailEndSeconds,
                   &ReverbSpaceMetrics::directEnergyDb, &ReverbSpaceMetrics::earlyEnergyDb,
                   &ReverbSpaceMetrics::lateEnergyDb, &ReverbSpaceMetrics::drrDb, &ReverbSpaceMetrics::earlyLateDb,
                   &ReverbSpaceMetrics::rt20Seconds, &ReverbSpaceMetrics::rt30Seconds, &ReverbSpaceMetrics::rt60Seconds,
                   &ReverbSpaceMetrics::stereoCorrelation, &ReverbSpaceMetrics::sideToMidDb })
                ASSERT_TRUE (sameBits (r1.*field, r2.*field)) << name << " reverb metrics";

            // Both calls take the same envelope, so a mismatch points to what the function reads
            // from the signal itself.
            const auto d1 = mono::dynamicsMetrics (view, rate, onset, rms);
            const auto d2 = mono::dynamicsMetrics (samples, rate, onset, rms);
            EXPECT_EQ (d1.valid, d2.valid) << name;
            EXPECT_EQ (d1.warning, d2.warning) << name;
            for (auto field :
                 { &DynamicsMetrics::rmsRangeDb, &DynamicsMetrics::rmsP10Db, &DynamicsMetrics::rmsP50Db,
                   &DynamicsMetrics::rmsP90Db, &DynamicsMetrics::transientToSustainDb,
                   &DynamicsMetrics::actualTransientWindowStartSeconds,
                   &DynamicsMetrics::actualTransientWindowEndSeconds, &DynamicsMetrics::actualSustainWindowStartSeconds,
                   &DynamicsMetrics::actualSustainWindowEndSeconds })
                ASSERT_TRUE (sameBits (d1.*field, d2.*field)) << name << " dynamics metrics";

            // Transforms of 16384 and 2048 samples: the lengths 20001 and 70001 exceed both, while
            // 2047 is one short of the smaller.
            for (int order : { 14, 11 })
            {
                const auto b1 = mono::averageSpectrumBins (view, rate, order);
                const auto b2 = mono::averageSpectrumBins (samples, rate, order);
                ASSERT_EQ (b1.fftSize, b2.fftSize) << name;
                ASSERT_EQ (b1.power.size(), b2.power.size()) << name;
                for (size_t k = 0; k < b1.power.size(); ++k)
                    ASSERT_TRUE (sameBits (b1.power[k], b2.power[k])) << name << " spectrum bin " << k;
                expectSameCurve (mono::averageSpectrum (view, rate, order),
                                 mono::averageSpectrum (samples, rate, order), name + " spectrum");
            }

            // The middle image is left out of the request; its slot is still compared, for
            // validity first.
            const auto i1 = mono::spectrogramImages (view, rate, onset, { true, false, true });
            const auto i2 = mono::spectrogramImages (samples, rate, onset, { true, false, true });
            for (size_t p = 0; p < 3; ++p)
                expectSameImage (i1[p], i2[p], name + " spectrogram");

            // The buffer-based forms read the same mix.
            expectSameCurve (computePeakEnvelope (buffer, rate), mono::peakEnvelope (samples, rate),
                             name + " buffer peak envelope");
            EXPECT_EQ (findOnsetSample (buffer, 36.0f), (int) onset) << name;
        }
}

TEST (MonoSignal, GroupDelayOfMixedChannelsEqualsThatOfTheMixedSamples)
{
    // A delayed target (bulk delay found and its frames read past the target's end) and an
    // early one (its frames start before the target's start), each shorter or longer than the
    // reference, with three and two channels.
    struct Case
    {
        int referenceChannels, targetChannels, delay, targetLength;
    };
    // In milliseconds the delays are about 14.58, -9.375 and 0. Where the channel counts differ,
    // the target's mix is not just a scaled copy of the reference's, since channels are dropped or
    // used twice.
    const Case cases[] = { { 3, 2, 700, 38001 }, { 2, 3, -450, 45003 }, { 2, 2, 0, 40001 } };

    for (const auto& c : cases)
    {
        const auto reference = burstBuffer (c.referenceChannels, 40001, 3000);
        const auto target = shifted (reference, c.targetChannels, c.delay, c.targetLength);
        const auto viewed = computeGroupDelay (reference, target, rate);
        const auto premixed =
            computeGroupDelay (monoBufferOf (mixedByHand (reference)), monoBufferOf (mixedByHand (target)), rate);
        // The median below indexes into the delays, so an empty curve has to end the test here.
        ASSERT_FALSE (premixed.empty());
        std::vector<float> delays;
        for (const auto& p : premixed)
            delays.push_back (p.y);
        // Takes the median on a copy, as nth_element reorders its input and premixed is still
        // needed in order. A few stray frequencies do not move it, and the tolerance of 1 ms is 48
        // samples.
        std::nth_element (delays.begin(), delays.begin() + (long) delays.size() / 2, delays.end());
        EXPECT_NEAR (delays[delays.size() / 2], c.delay * 1000.0 / rate, 1.0) << "the target's delay is found";
        expectSameCurve (viewed, premixed, "group delay, delay " + std::to_string (c.delay));
    }
}

TEST (MonoSignal, ResamplingTheMixAsItIsReadEqualsResamplingTheMixedSamples)
{
    struct Rates
    {
        double from, to;
    };
    // Small ratios both ways, where the read position drifts slowly against the samples, and a
    // factor of 12 both ways.
    const Rates rates[] = { { 44100.0, 48000.0 }, { 48000.0, 44100.0 }, { 96000.0, 8000.0 }, { 8000.0, 96000.0 } };

    for (int channels : { 2, 3 })
        for (int length : { 1, 2, 4097, 12289 })
            for (const auto& r : rates)
            {
                const auto name = caseName (channels, length) + ", " + std::to_string ((int) r.from) + " to "
                                  + std::to_string ((int) r.to) + " Hz";
                const auto buffer = burstBuffer (channels, length, length / 4);
                const auto expected = resampleLinear (monoBufferOf (mixedByHand (buffer)), r.from, r.to);
                const auto resampled = mono::resampleLinear (MonoSignal (buffer), r.from, r.to);
                // Lengths must agree first, also for one sample reduced twelvefold, where the
                // exact output length would be a fraction of a sample.
                ASSERT_EQ ((int) resampled.size(), expected.getNumSamples()) << name;
                for (size_t i = 0; i < resampled.size(); ++i)
                    ASSERT_TRUE (sameBits (resampled[i], expected.getSample (0, (int) i))) << name << " at " << i;
            }

    // Rates that need no resampling give the mix itself.
    const auto buffer = burstBuffer (3, 999, 10);
    const auto mixed = mixedByHand (buffer);
    // A difference of 0.3 Hz counts as the same rate, so no interpolation may touch the samples
    // and their bits must survive.
    const auto unchanged = mono::resampleLinear (MonoSignal (buffer), 48000.0, 48000.3);
    ASSERT_EQ (unchanged.size(), mixed.size());
    for (size_t i = 0; i < mixed.size(); ++i)
        ASSERT_TRUE (sameBits (unchanged[i], mixed[i])) << i;
}
