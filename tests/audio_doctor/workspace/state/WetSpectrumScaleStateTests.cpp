// A WET the workspace holds without its render (loaded from a file, as a reopened project loads it) is read on the
// scale of the DRY it is compared with: against an impulse its band energies give its energy ratio, against a steady
// DRY its own audible span, and it follows a change of route.
#include "audio_doctor/workspace/state/AudioDoctorWorkspaceState.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace veldranix::audio_doctor;

namespace
{
std::unique_ptr<Asset> analysedAsset (const juce::String& name, juce::AudioBuffer<float> buffer)
{
    auto asset = std::make_unique<Asset>();
    asset->name = name;
    asset->sourcePath = "/tmp/" + name + ".wav";
    asset->sampleRate = 48000.0;
    asset->buffer = std::move (buffer);
    asset->analyse();
    return asset;
}

double sumOfSquares (const juce::AudioBuffer<float>& buffer)
{
    double sum = 0.0;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        sum += (double) buffer.getSample (0, i) * buffer.getSample (0, i);
    return sum;
}

/** The power sum of the three band energies, in dB. */
double bandsTotalDb (const Asset& asset)
{
    double sum = 0.0;
    for (const auto db : asset.spectrumBandsDb)
        sum += std::pow (10.0, db / 10.0);
    return 10.0 * std::log10 (sum);
}
} // namespace

// A -6 dBFS impulse (DRY A) and its response through a reverberation with its direct sound leading (white noise
// decaying 60 dB in 1.2 s from 5 ms on, 2.5 s long), held as a loaded WET A: after the comparison the WET's band
// energies over the DRY's read the energy ratio of the two files (their sums of squares; both are white, so every band
// holds the same share) within 0.3 dB. Routed from a steady noise instead (DRY B), the WET is read per that DRY's
// duration, so WET minus DRY is that energy ratio; routed back, the impulse's energy ratio again.
TEST (WetSpectrumScaleState, ALoadedWetFollowsTheDryItIsComparedWith)
{
    AudioDoctorWorkspaceState state;
    const int length = 120000;
    juce::AudioBuffer<float> impulse (1, length);
    impulse.clear();
    impulse.setSample (0, 4800, 0.5f);

    juce::AudioBuffer<float> response (1, length);
    response.clear();
    juce::Random random (64);
    response.setSample (0, 4800, 0.5f);
    for (int i = 240; i + 4800 < length; ++i)
    {
        const auto t = (double) (i - 240) / 48000.0;
        response.setSample (0, 4800 + i,
                            (float) (0.5 * 0.08 * (random.nextFloat() * 2.0 - 1.0) * std::pow (10.0, -3.0 * t / 1.2)));
    }
    const auto truthDb = 10.0 * std::log10 (sumOfSquares (response) / sumOfSquares (impulse));

    juce::AudioBuffer<float> steady (1, 96000);
    for (int i = 0; i < steady.getNumSamples(); ++i)
        steady.setSample (0, i, 0.2f * (random.nextFloat() * 2.0f - 1.0f));

    state.sources[dryA] = analysedAsset ("impulse", impulse);
    state.sources[dryB] = analysedAsset ("steady", steady);
    state.sources[wetA] = analysedAsset ("response", response);
    const auto loadedBands = state.sources[wetA]->spectrumBandsDb;
    const auto loadedRatio = bandsTotalDb (*state.sources[wetA]) - bandsTotalDb (*state.sources[dryA]);
    EXPECT_LT (loadedRatio, truthDb - 6.0) << "the loaded WET read per its own long span";

    state.routing.routes[pluginA] = { true, false, false };
    state.refreshWetComparisons();
    EXPECT_NEAR (bandsTotalDb (*state.sources[wetA]) - bandsTotalDb (*state.sources[dryA]), truthDb, 0.3);
    for (size_t b = 0; b < 3; ++b)
        EXPECT_NEAR (state.sources[wetA]->spectrumBandsDb[b] - state.sources[dryA]->spectrumBandsDb[b], truthDb, 0.5)
            << "band " << b;

    // Routed from the steady noise, the WET is read per that DRY's duration: WET minus DRY is again the energy ratio.
    state.routing.routes[pluginA] = { false, true, false };
    state.refreshWetComparisons();
    const auto steadyTruthDb = 10.0 * std::log10 (sumOfSquares (response) / sumOfSquares (steady));
    EXPECT_NEAR (bandsTotalDb (*state.sources[wetA]) - bandsTotalDb (*state.sources[dryB]), steadyTruthDb, 0.3);
    EXPECT_NE (state.sources[wetA]->spectrumBandsDb, loadedBands);

    state.routing.routes[pluginA] = { true, false, false };
    state.refreshWetComparisons();
    EXPECT_NEAR (bandsTotalDb (*state.sources[wetA]) - bandsTotalDb (*state.sources[dryA]), truthDb, 0.3);
}
