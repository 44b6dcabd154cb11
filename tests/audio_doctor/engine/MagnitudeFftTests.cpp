/*
 * Checks a magnitude-only FFT in two independent ways: bit for bit against the JUCE transform, and
 * within a tolerance against a direct DFT summed in double precision. For the first, frameKinds
 * supplies named makers of frames, each frame goes through both transforms, and firstDifferentBin
 * looks for a mismatch. The frames include signed zeros, denormals, overflowing sums, NaNs and
 * infinities, where a mere change in the order of float operations can show in the bits. The
 * random frames come from fixed seeds, so a failure repeats on the next run.
 */
#include "audio_doctor/engine/MagnitudeFft.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <limits>

using namespace veldranix::audio_doctor;

namespace
{
/** A frame of n samples; random draws from the given generator. */
using FrameMaker = std::function<std::vector<float> (int n, juce::Random& random)>;

// The name goes into the failure message. Makers that draw from the generator leave it advanced,
// so repeated calls give different frames; the others return the same frame again.
struct FrameKind
{
    const char* name;
    FrameMaker make;
};

float uniform (juce::Random& random) { return random.nextFloat() * 2.0f - 1.0f; }

std::vector<float> hannWindowed (std::vector<float> frame)
{
    std::vector<float> window (frame.size());
    juce::dsp::WindowingFunction<float>::fillWindowingTables (window.data(), frame.size(),
                                                              juce::dsp::WindowingFunction<float>::hann, true);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] *= window[i];
    return frame;
}

// Calls sample in index order, which fixes the sequence of random draws and with it the frame that
// a seed gives.
std::vector<float> filled (int n, const std::function<float (int)>& sample)
{
    std::vector<float> frame ((size_t) n);
    for (int i = 0; i < n; ++i)
        frame[(size_t) i] = sample (i);
    return frame;
}

const std::vector<FrameKind>& frameKinds()
{
    // Static, so that repeated calls return the same vector: the test subtracts its data pointer
    // from a kind's address to get the kind's index.
    static const std::vector<FrameKind> kinds {
        { "uniform noise", [] (int n, juce::Random& r) { return filled (n, [&] (int) { return uniform (r); }); } },
        { "Hann-windowed noise",
          [] (int n, juce::Random& r) { return hannWindowed (filled (n, [&] (int) { return uniform (r); })); } },
        { "quiet windowed noise (24-bit steps)",
          [] (int n, juce::Random& r) {
        // The upper end of the range is excluded, so the steps run from -64 to 63. Divided by 2^23
        // they stay within about -102 dB of full scale.
        return hannWindowed (filled (n, [&] (int) { return (float) r.nextInt ({ -64, 64 }) / 8388608.0f; }));
         } },
        { "sine on a bin", [] (int n, juce::Random&)
          {
        // Three whole cycles per frame: from n = 8 on this is bin 3, while at n = 4 it lies above
        // half the sampling rate and folds to bin 1.
        return filled (n,
                       [n] (int i) { return (float) std::sin (2.0 * juce::MathConstants<double>::pi * 3.0 * i / n); });
         } },
        { "windowed sine between bins", [] (int n, juce::Random&)
          {
        return hannWindowed (filled (n,
                                     [n] (int i) {
            // 0.3137 * 8 is about 2.51 cycles per frame, nearly midway between bins 2 and 3.
            return 0.5f * (float) std::cos (2.0 * juce::MathConstants<double>::pi * 0.3137 * i * 8.0 / n + 0.4);
        }));
         } },
        { "impulse at the start",
          [] (int n, juce::Random&) { return filled (n, [] (int i) { return i == 0 ? 1.0f : 0.0f; }); } },
        { "impulse in the middle",
          [] (int n, juce::Random&) { return filled (n, [n] (int i) { return i == n / 2 ? -0.75f : 0.0f; }); } },
        { "constant", [] (int n, juce::Random&) { return filled (n, [] (int) { return 0.25f; }); } },
        { "alternating",
          [] (int n, juce::Random&) { return filled (n, [] (int i) { return (i & 1) != 0 ? -1.0f : 1.0f; }); } },
        { "all zero", [] (int n, juce::Random&) { return filled (n, [] (int) { return 0.0f; }); } },
        { "negative zeros", [] (int n, juce::Random&) { return filled (n, [] (int) { return -0.0f; }); } },
        { "zeros of both signs",
          [] (int n, juce::Random& r) { return filled (n, [&] (int) { return r.nextBool() ? -0.0f : 0.0f; }); } },
        { "denormals",
          [] (int n, juce::Random& r) { return filled (n, [&] (int) { return uniform (r) * FLT_MIN * 0.5f; }); } },
        { "denormals and zeros", [] (int n, juce::Random& r)
          {
        return filled (n,
                       [&] (int) {
            // Multiples -20 to 19 of the smallest denormal, with about a third of the samples set
            // to zero outright.
            return r.nextInt (3) == 0 ? 0.0f : (float) r.nextInt ({ -20, 20 }) * FLT_TRUE_MIN;
        });
         } },
        { "large values",
          [] (int n, juce::Random& r) { return filled (n, [&] (int) { return uniform (r) * 1.0e33f; }); } },
        { "values that overflow in the sums", [] (int n, juce::Random& r)
          { return filled (n, [&] (int) { return (0.5f + 0.5f * r.nextFloat()) * FLT_MAX; }); } },
        { "mixed magnitudes",
          [] (int n, juce::Random& r) {
        // Scales from 1e-40, already a denormal, up to 1e29, so small terms vanish in the rounding
        // of large ones and the order of additions matters.
        return filled (n, [&] (int) { return uniform (r) * std::pow (10.0f, (float) r.nextInt ({ -40, 30 })); });
         } },
        { "a NaN among noise", [] (int n, juce::Random& r)
          {
        auto frame = filled (n, [&] (int) { return uniform (r); });
        // A NaN at one random place enters the sum of every bin, so this frame compares the bits
        // of the resulting NaNs.
        frame[(size_t) r.nextInt (n)] = std::numeric_limits<float>::quiet_NaN();
        return frame;
         } },
        { "an infinity among noise", [] (int n, juce::Random& r)
          {
        auto frame = filled (n, [&] (int) { return uniform (r); });
        frame[(size_t) r.nextInt (n)] = -std::numeric_limits<float>::infinity();
        return frame;
         } },
        { "infinities of both signs", [] (int n, juce::Random&)
          {
        auto frame = filled (n, [] (int) { return 0.0f; });
        frame[0] = std::numeric_limits<float>::infinity();
        // Bin 0 adds the two infinities of opposite sign, which gives a NaN from input that holds
        // none.
        frame[(size_t) (n - 1)] = -std::numeric_limits<float>::infinity();
        return frame;
         } },
        };
    return kinds;
}

/** The framework's magnitudes, bins 0 .. n/2. */
std::vector<float> frameworkMagnitudes (juce::dsp::FFT& fft, const std::vector<float>& frame)
{
    // The framework transforms in place and needs room for 2n floats. For n = 8 that is 16, of
    // which the first 5 are kept as bins 0 to 4.
    std::vector<float> data (2 * frame.size(), 0.0f);
    std::copy (frame.begin(), frame.end(), data.begin());
    fft.performFrequencyOnlyForwardTransform (data.data(), true);
    data.resize (frame.size() / 2 + 1);
    return data;
}

/** The first bin whose bits differ, or -1. */
int firstDifferentBin (const std::vector<float>& a, const std::vector<float>& b)
{
    // Comparing bytes tells 0.0 from -0.0 and accepts two NaNs of equal bits, neither of which ==
    // would do. b must be at least as long as a.
    for (size_t k = 0; k < a.size(); ++k)
        if (std::memcmp (&a[k], &b[k], sizeof (float)) != 0)
            return (int) k;
    return -1;
}
} // namespace

TEST (MagnitudeFft, GivesTheFrameworksBitsForEveryOrderAndKindOfFrame)
{
    for (int order = 1; order <= 15; ++order)
    {
        const int n = 1 << order;
        MagnitudeFft ours (order); // one object for every frame: nothing may carry over
        juce::dsp::FFT theirs (order);
        ASSERT_EQ (ours.getSize(), n);

        for (const auto& kind : frameKinds())
        {
            // The seed joins order and kind: kind 4 at order 3 starts from 3004. The generator
            // lives outside the repeat loop, so its later frames differ from the first.
            juce::Random random ((juce::int64) order * 1000 + (juce::int64) (&kind - frameKinds().data()));
            const int repeats = order <= 11 ? 3 : 1;

            for (int repeat = 0; repeat < repeats; ++repeat)
            {
                const auto frame = kind.make (n, random);
                // No magnitude is -1, so a bin that perform leaves unwritten is reported as
                // different.
                std::vector<float> magnitudes ((size_t) (n / 2 + 1), -1.0f);
                ours.perform (frame.data(), magnitudes.data());
                const auto expected = frameworkMagnitudes (theirs, frame);

                const auto bin = firstDifferentBin (magnitudes, expected);
                ASSERT_EQ (bin, -1) << kind.name << ", order " << order << ", frame " << repeat << ": bin " << bin
                                    << " is " << magnitudes[(size_t) std::max (bin, 0)] << ", the framework gives "
                                    << expected[(size_t) std::max (bin, 0)];
            }
        }
    }
}

TEST (MagnitudeFft, SizeOnePassesTheSampleThroughAsTheFrameworkDoes)
{
    MagnitudeFft ours (0);
    ASSERT_EQ (ours.getSize(), 1);
    // The negative sample and the negative zero tell a plain copy from an absolute value, which
    // would clear their sign bit.
    for (float sample : { 0.5f, -0.25f, -0.0f })
    {
        float magnitude = 99.0f;
        ours.perform (&sample, &magnitude);

        std::vector<float> data { sample, 0.0f };
        juce::dsp::FFT (0).performFrequencyOnlyForwardTransform (data.data(), true);
        EXPECT_EQ (std::memcmp (&magnitude, data.data(), sizeof (float)), 0) << sample;
    }
}

TEST (MagnitudeFft, AgreesWithADirectTransformInDoublePrecision)
{
    // Independent of the framework: |X[k]| of a direct DFT, for the sizes the analyses use.
    for (int order : { 8, 9, 10, 11 })
    {
        const int n = 1 << order;
        juce::Random random (order);
        const auto frame = hannWindowed (filled (n, [&] (int) { return uniform (random); }));

        MagnitudeFft fft (order);
        std::vector<float> magnitudes ((size_t) (n / 2 + 1));
        fft.perform (frame.data(), magnitudes.data());

        double energy = 0.0;
        // Summed in double, so that the tolerance itself carries no float rounding of note.
        for (float x : frame)
            energy += (double) x * x;
        const double scale = std::sqrt (energy * n); // Parseval: the size of a typical bin

        for (int k = 0; k <= n / 2; ++k)
        {
            std::complex<double> sum = 0.0;
            for (int i = 0; i < n; ++i)
                sum += (double) frame[(size_t) i]
                       * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * ((double) k * i / n));
            // The tolerance is absolute and shared by the bins of a frame, so a nearly empty bin
            // is not judged by its own tiny size. It grows with the order, as rounding does with
            // the number of stages: 1.6e-5 of scale at order 8.
            ASSERT_NEAR (magnitudes[(size_t) k], std::abs (sum), 2.0e-6 * scale * order)
                << "order " << order << ", bin " << k;
        }
    }
}
