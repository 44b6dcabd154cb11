#pragma once

// What the decay families share: the names numpy's readings give the reasons, the check that a stated time is the
// slope of its own curve, and the workers that render and read the draws while the message thread dispatches.

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/CurvePoint.h"
#include "audio_doctor/engine/DecayReading.h"
#include "audio_doctor/engine/LevelAnalysis.h"
#include "audio_doctor/engine/ReverbSpaceMetrics.h"
#include "tests/audio_doctor/engine/hosting/HostingTestSupport.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace veldranix::audio_doctor::hosting_test
{

/** numpy's name for the reason a time is not given ("-": it is given). */
inline const char* reasonName (DecayFitProblem p)
{
    switch (p)
    {
        case DecayFitProblem::none:
            return "-";
        case DecayFitProblem::noiseFloor:
            return "floor";
        case DecayFitProblem::decayEnds:
            return "ends";
        case DecayFitProblem::sourceSounds:
            return "sounds";
        case DecayFitProblem::tooFewPoints:
            return "few";
        case DecayFitProblem::fallsAtOnce:
            return "falls";
        case DecayFitProblem::noSteadyState:
            return "steady";
        case DecayFitProblem::excitationFades:
            return "fades";
    }
    return "?";
}

/** An asset holding the buffer with the decay and reverb readings the analysis makes (nothing else). */
inline Asset decayAsset (juce::AudioBuffer<float> buffer, double rate)
{
    Asset a;
    a.sampleRate = rate;
    a.buffer = std::move (buffer);
    a.reverbSpace = computeReverbMetrics (a.buffer, rate);
    a.energyDecay = computeEnergyDecayCurve (a.buffer, rate);
    return a;
}

/** A stated decay time against the least-squares slope of its curve over the stated stretch. */
struct CurveFit
{
    double slope = 0.0;   // dB per second
    double seconds = 0.0; // the T60 that slope gives (0 where the curve does not fall)
    double error = 1.0;   // |stated / the curve's - 1| (1 where the curve does not fall)
};

inline CurveFit curveFit (float statedSeconds, const std::vector<CurvePoint>& curve, float fromSeconds, float toSeconds)
{
    CurveFit f;
    f.slope = decayCurveSlope (curve, fromSeconds, toSeconds);
    if (f.slope < 0.0)
    {
        f.seconds = -60.0 / f.slope;
        f.error = std::abs (statedSeconds / f.seconds - 1.0);
    }
    return f;
}

/** Runs work (0 .. count - 1) on a few threads while the message thread (the caller) dispatches. */
inline void forEachOnWorkers (int count, const std::function<void (int)>& work)
{
    std::atomic<int> next { 0 }, finished { 0 };
    const auto threads = std::clamp ((int) std::thread::hardware_concurrency(), 1, 4);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back (
            [&]
            {
            const Asset::ImagelessScope noImagesOnTheWorker;
            for (int i = next++; i < count; i = next++)
            {
                work (i);
                ++finished;
            }
        });
    pumpUntil ([&] { return finished.load() == count; }, 30 * 60 * 1000);
    for (auto& worker : workers)
        worker.join();
}

} // namespace veldranix::audio_doctor::hosting_test
