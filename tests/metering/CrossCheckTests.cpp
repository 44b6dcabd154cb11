// The meter against libebur128, an independent implementation of ITU-R BS.1770 / EBU R 128, on programme-like audio
// (chords with a wandering level and pauses) at several rates and block sizes.
#include "MeteringTestRig.h"

#include <gtest/gtest.h>
#include <ebur128.h>

#include <complex>

using namespace metering_test;

namespace
{
/** Programme-like audio: chords of eight partials (below 0.4 of the rate, so that the interpolation filters
        of both meters agree on their peaks) that change every 8 s, a level that wanders smoothly over 25 LU, and a
        pause in every fifth part. */
StereoSignal makeProgramme (double rate, double seconds, int seed)
{
    StereoSignal s;
    juce::Random random (seed);
    const auto total = (int) (seconds * rate);
    const auto segment = (int) (8.0 * rate);
    bool pause = false;
    std::complex<double> left[8], right[8], step[8];

    for (int i = 0; i < total; ++i)
    {
        if (i % segment == 0)
        {
            pause = (i / segment) % 5 == 3;
            for (int k = 0; k < 8; ++k)
            {
                const auto frequency = 40.0 + 0.4 * rate * random.nextDouble() * random.nextDouble();
                step[k] = std::polar (1.0, 2.0 * M_PI * frequency / rate);
                left[k] = std::polar (1.0, 2.0 * M_PI * random.nextDouble());
                right[k] = std::polar (1.0, 2.0 * M_PI * random.nextDouble());
            }
        }

        const auto t = i / rate;
        const auto levelDb = -22.0 + 9.0 * std::sin (2.0 * M_PI * t / 37.0) + 4.0 * std::sin (2.0 * M_PI * t / 11.0);
        const auto gain = pause ? 0.0 : std::pow (10.0, levelDb / 20.0) / 4.0;

        double l = 0, r = 0;
        for (int k = 0; k < 8; ++k)
        {
            left[k] *= step[k];
            right[k] *= step[k];
            l += left[k].imag();
            r += right[k].imag();
        }
        s.left.push_back ((float) (gain * l));
        s.right.push_back ((float) (gain * r));
    }
    return s;
}

struct Reference
{
    double momentary = 0, shortTerm = 0, integrated = 0, range = 0, truePeakL = 0, truePeakR = 0;
};

Reference measureWithLibebur128 (const StereoSignal& s, double rate)
{
    auto* st =
        ebur128_init (2, (unsigned long) rate,
                      EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
    std::vector<float> interleaved;
    for (int i = 0; i < s.size(); ++i)
    {
        interleaved.push_back (s.left[(size_t) i]);
        interleaved.push_back (s.right[(size_t) i]);
    }
    ebur128_add_frames_float (st, interleaved.data(), (size_t) s.size());

    Reference r;
    ebur128_loudness_momentary (st, &r.momentary);
    ebur128_loudness_shortterm (st, &r.shortTerm);
    ebur128_loudness_global (st, &r.integrated);
    ebur128_loudness_range (st, &r.range);
    ebur128_true_peak (st, 0, &r.truePeakL);
    ebur128_true_peak (st, 1, &r.truePeakR);
    ebur128_destroy (&st);
    return r;
}
} // namespace

TEST (CrossCheck, AgreesWithLibebur128OnProgrammeMaterial)
{
    struct Case
    {
        double rate;
        int blockSize;
        int seed;
    };

    for (const auto c : { Case { 48000.0, 512, 1 }, Case { 44100.0, 441, 2 }, Case { 96000.0, 1024, 3 } })
    {
        SCOPED_TRACE (c.rate);
        const auto signal = makeProgramme (c.rate, 58.0, c.seed); // ends 2 s into a sounding part
        const auto reference = measureWithLibebur128 (signal, c.rate);

        MeterRig rig (c.rate, c.blockSize, true);
        float truePeakL = -100, truePeakR = -100;
        rig.run (signal,
                 [&] (double)
                 {
            truePeakL = std::max (truePeakL, rig.processor->truePeakLeftDb.load());
            truePeakR = std::max (truePeakR, rig.processor->truePeakRightDb.load());
        });

        // The K-weighting pair differs from the standard's by up to 0.043 dB.
        EXPECT_NEAR (rig.processor->momentaryLufs.load(), reference.momentary, 0.1);
        EXPECT_NEAR (rig.processor->shortTermLufs.load(), reference.shortTerm, 0.1);
        EXPECT_NEAR (rig.processor->integratedLufs.load(), reference.integrated, 0.1);
        EXPECT_NEAR (truePeakL, 20.0 * std::log10 (reference.truePeakL), 0.15);
        EXPECT_NEAR (truePeakR, 20.0 * std::log10 (reference.truePeakR), 0.15);

        // The range comes from the short-term values the editor samples every 96 ms, libebur128 takes its own 3 s
        // blocks at its own pace, and both pick percentiles by their own rounding: they agree within the tolerance
        // EBU Tech 3342 sets for a loudness-range meter (+-1 LU).
        EXPECT_NEAR (rig.processor->loudnessRangeLu.load(), reference.range, 1.0);
    }
}
