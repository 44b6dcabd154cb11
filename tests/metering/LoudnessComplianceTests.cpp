// EBU Tech 3341 (minimum requirements of a stereo loudness meter) and EBU Tech 3342 (loudness range), with the test
// signals synthesised from their definitions and fed through processBlock in 512-sample blocks at 48 kHz, the
// loudness history appended every 96 ms of audio as the editor does.
#include "MeteringTestRig.h"

#include <gtest/gtest.h>

#include <complex>

using namespace metering_test;

namespace
{
constexpr double rate = 48000.0;

struct IntegratedCase
{
    const char* name;
    std::vector<ToneSegment> segments;
    double expectedLufs;
};
} // namespace

// Tech 3341 cases 1 to 5: the integrated loudness within +-0.1 LU; cases 1 and 2 also momentary and short-term.
TEST (Tech3341, IntegratedMomentaryAndShortTermOfSteadyAndSteppedTones)
{
    const std::vector<IntegratedCase> cases = {
        { "1: -23 dBFS 20 s", { { -23, 20 } }, -23.0 },
        { "2: -33 dBFS 20 s", { { -33, 20 } }, -33.0 },
        { "3: -36/-23/-36 dBFS", { { -36, 10 }, { -23, 60 }, { -36, 10 } }, -23.0 },
        { "4: -72/-36/-23/-36/-72 dBFS", { { -72, 10 }, { -36, 10 }, { -23, 60 }, { -36, 10 }, { -72, 10 } }, -23.0 },
        { "5: -26/-20/-26 dBFS", { { -26, 20 }, { -20, 20.1 }, { -26, 20 } }, -23.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MeterRig rig (rate, 512, true);
        const auto signal = makeTones (c.segments, rate);
        float minM = 1000, maxM = -1000, minS = 1000, maxS = -1000;
        const auto steadyOnly = c.segments.size() == 1;

        rig.run (signal,
                 [&] (double t)
                 {
            // A steady tone: momentary from 0.4 s, short-term from 3 s on.
            if (steadyOnly && t >= 0.41)
            {
                minM = std::min (minM, rig.processor->momentaryLufs.load());
                maxM = std::max (maxM, rig.processor->momentaryLufs.load());
            }
            if (steadyOnly && t >= 3.01)
            {
                minS = std::min (minS, rig.processor->shortTermLufs.load());
                maxS = std::max (maxS, rig.processor->shortTermLufs.load());
            }
        });

        EXPECT_NEAR (rig.processor->integratedLufs.load(), c.expectedLufs, 0.1);

        if (steadyOnly)
        {
            EXPECT_NEAR (minM, c.expectedLufs, 0.1);
            EXPECT_NEAR (maxM, c.expectedLufs, 0.1);
            EXPECT_NEAR (minS, c.expectedLufs, 0.1);
            EXPECT_NEAR (maxS, c.expectedLufs, 0.1);
        }
    }
}

// Tech 3341 case 9: 1.34 s at -20 dBFS and 1.66 s at -30 dBFS, five times: every 3 s window holds one of each, so
// the short-term loudness reads -23.0 +-0.1 throughout once 3 s have passed.
TEST (Tech3341, ShortTermOfAlternatingTonesIsConstant)
{
    std::vector<ToneSegment> segments;
    for (int i = 0; i < 5; ++i)
    {
        segments.push_back ({ -20, 1.34 });
        segments.push_back ({ -30, 1.66 });
    }

    MeterRig rig (rate, 512, true);
    float minS = 1000, maxS = -1000;

    rig.run (makeTones (segments, rate),
             [&] (double t)
             {
        if (t >= 3.0)
        {
            minS = std::min (minS, rig.processor->shortTermLufs.load());
            maxS = std::max (maxS, rig.processor->shortTermLufs.load());
        }
    });

    EXPECT_NEAR (minS, -23.0, 0.1);
    EXPECT_NEAR (maxS, -23.0, 0.1);
}

namespace
{
/** A sine of the given frequency and starting phase whose peak is at peakDbfs, faded in over 10 ms so that the
        onset adds no overshoot of its own. */
StereoSignal makePeakSine (double frequency, double phaseDegrees, double peakDbfs, double seconds)
{
    StereoSignal s;
    const auto count = (int) (seconds * rate);
    const auto amplitude = std::pow (10.0, peakDbfs / 20.0);
    const auto fade = (int) (0.01 * rate);

    for (int i = 0; i < count; ++i)
    {
        const auto gain = i < fade ? 0.5 - 0.5 * std::cos (M_PI * i / fade) : 1.0;
        const auto v =
            (float) (gain * amplitude * std::sin (2.0 * M_PI * frequency * i / rate + phaseDegrees * M_PI / 180.0));
        s.left.push_back (v);
        s.right.push_back (v);
    }

    return s;
}

struct TruePeakCase
{
    const char* name;
    double frequency, phaseDegrees, peakDbfs, expectedDbtp;
};

/** The largest sample magnitude of a sine at a fraction of the rate, in dB under its peak. */
double samplePeakUnderPeakDb (double frequency, double phaseDegrees)
{
    double largest = 0;
    for (int i = 0; i < 64; ++i)
        largest =
            std::max (largest, std::abs (std::sin (2.0 * M_PI * frequency * i / rate + phaseDegrees * M_PI / 180.0)));
    return 20.0 * std::log10 (largest);
}
} // namespace

// Tech 3341 true-peak cases: sines whose sample values fall short of the waveform's peak by known amounts. The
// true-peak reading must lie within +0.2 / -0.4 dB of the waveform peak, the sample peak stays the sample peak.
TEST (Tech3341, TruePeakOfInterSamplePeaks)
{
    const std::vector<TruePeakCase> cases = {
        // name, frequency, phase, waveform peak, expected dBTP
        { "fs/4, phase 0: samples on the peaks", rate / 4, 0.0, -6.0, -6.0 },
        { "fs/4, phase 45: samples 3 dB under the peaks", rate / 4, 45.0, -6.0, -6.0 },
        { "fs/6, phase 60: samples 1.25 dB under", rate / 6, 60.0, -6.0, -6.0 },
        { "fs/8, phase 67.5: samples 0.69 dB under", rate / 8, 67.5, -6.0, -6.0 },
        { "fs/4, phase 45, samples at 0 dBFS: +3 dBTP", rate / 4, 45.0, 3.0103, 3.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MeterRig rig (rate, 512, true);
        float maxTpL = -100, maxTpR = -100, maxPeak = -100;

        rig.run (makePeakSine (c.frequency, c.phaseDegrees, c.peakDbfs, 1.0),
                 [&] (double)
                 {
            maxTpL = std::max (maxTpL, rig.processor->truePeakLeftDb.load());
            maxTpR = std::max (maxTpR, rig.processor->truePeakRightDb.load());
            maxPeak = std::max (maxPeak, rig.processor->peakLeftDb.load());
        });

        EXPECT_LE (maxTpL, c.expectedDbtp + 0.2);
        EXPECT_GE (maxTpL, c.expectedDbtp - 0.4);
        EXPECT_FLOAT_EQ (maxTpL, maxTpR);
        // the maximum the processor holds since its reset is the largest of its block readings
        EXPECT_EQ (rig.processor->maxTruePeakLeftDb.load(), maxTpL);
        EXPECT_EQ (rig.processor->maxTruePeakRightDb.load(), maxTpR);
        EXPECT_NEAR (maxPeak, c.peakDbfs + samplePeakUnderPeakDb (c.frequency, c.phaseDegrees), 0.02);
    }
}

// Tech 3342 cases 1 to 4: loudness range within +-1 LU, computed from the editor-style history.
TEST (Tech3342, LoudnessRangeOfSteppedTones)
{
    const std::vector<IntegratedCase> cases = {
        { "1: -20 then -30 dBFS", { { -20, 20 }, { -30, 20 } }, 10.0 },
        { "2: -20 then -15 dBFS", { { -20, 20 }, { -15, 20 } }, 5.0 },
        { "3: -40 then -20 dBFS", { { -40, 20 }, { -20, 20 } }, 20.0 },
        { "4: -50/-35/-20/-35/-50 dBFS", { { -50, 20 }, { -35, 20 }, { -20, 20 }, { -35, 20 }, { -50, 20 } }, 15.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MeterRig rig (rate, 512, true);
        rig.run (makeTones (c.segments, rate));
        EXPECT_NEAR (rig.processor->loudnessRangeLu.load(), c.expectedLufs, 1.0);
    }
}

// The K-weighting pair against the two-stage filter of ITU-R BS.1770 (its published 48 kHz coefficients): the
// magnitude responses agree within 0.05 dB from 20 Hz to 20 kHz.
TEST (KWeighting, MagnitudeResponseMatchesBs1770)
{
    KWeightingFilter filter;
    filter.prepare (rate);

    const auto response = [] (const double* b, const double* a, double f)
    {
        const std::complex<double> z = std::polar (1.0, -2.0 * M_PI * f / rate);
        return std::abs ((b[0] + b[1] * z + b[2] * z * z) / (a[0] + a[1] * z + a[2] * z * z));
    };

    const double shelfB[] = { 1.53512485958697, -2.69169618940638, 1.19839281085285 };
    const double shelfA[] = { 1.0, -1.69065929318241, 0.73248077421585 };
    const double hpB[] = { 1.0, -2.0, 1.0 };
    const double hpA[] = { 1.0, -1.99004745483398, 0.99007225036621 };

    for (double f = 20.0; f <= 20000.0; f *= 1.05)
    {
        const auto reference = 20.0 * std::log10 (response (shelfB, shelfA, f) * response (hpB, hpA, f));
        const auto ours = 20.0
                          * std::log10 (filter.shelf.coefficients->getMagnitudeForFrequency (f, rate)
                                        * filter.highPass.coefficients->getMagnitudeForFrequency (f, rate));
        EXPECT_NEAR (ours, reference, 0.05) << f << " Hz";
    }
}
