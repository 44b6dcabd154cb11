#include "audio_doctor/engine/CstEventGenerator.h"

#include "audio_doctor/engine/EventSignalRendering.h"
#include "audio_doctor/engine/SignalGenerator.h"
#include "audio_doctor/engine/SignalSampleMath.h"

#include <algorithm>
#include <cmath>

namespace veldranix::audio_doctor
{

using namespace signal_math;
using namespace event_signals;

namespace
{
    /** A seed plus a stage offset with wrapping 32-bit arithmetic (no overflow near the limits). */
    int offsetSeed (int seed, unsigned int offset) noexcept
    {
        return static_cast<int> (static_cast<std::uint32_t> (seed) + offset);
    }

    /** Lower limit that also sends NaN to the limit. */
    double notBelow (double v, double lower) noexcept { return v >= lower ? v : lower; }
} // namespace

// -------------------------------------------------------------------------------------------

void renderCstStage (juce::AudioBuffer<float>& event, const juce::AudioBuffer<float>& stage, std::int64_t offset,
                     float gain)
{
    const std::int64_t eventLength = event.getNumSamples();
    const std::int64_t stageLength = stage.getNumSamples();
    const std::int64_t skip = offset < 0 ? -offset : 0; // stage samples before the event's start
    const std::int64_t first = offset < 0 ? 0 : offset; // first event sample written

    if (first >= eventLength || skip >= stageLength)
        return;

    const auto count = static_cast<int> (std::min (eventLength - first, stageLength - skip));
    const int channels = std::min (event.getNumChannels(), stage.getNumChannels());

    for (int c = 0; c < channels; ++c)
    {
        auto* dst = event.getWritePointer (c, static_cast<int> (first));
        const auto* src = stage.getReadPointer (c, static_cast<int> (skip));
        for (int k = 0; k < count; ++k)
            dst[k] = clampUnit (dst[k] + gain * src[k]);
    }
}

Asset generateCstEvent (GeneratedSignalSpec spec)
{
    spec = normaliseSignalSpec (std::move (spec));

    // The event's time line. Stage times are kept inside 0..T and in order Charge <= Shot <= Tail,
    // and T obeys the same limit as every generated signal, so no stage is written outside the
    // buffer whatever times the signal description holds. For ordinary times these limits change nothing.
    double T = notBelow (spec.tailStartSec + 0.35, spec.seconds);
    T = std::min (T, maxGeneratedSeconds);

    double S = spec.shotTimeSec < 0.04 ? 0.04 : std::min (spec.shotTimeSec, T - 0.08);
    S = juce::jlimit (0.0, T, notBelow (S, 0.0));

    double L = spec.tailStartSec < S + 0.015 ? S + 0.015 : std::min (spec.tailStartSec, T - 0.02);
    L = juce::jlimit (S, T, notBelow (L, S));

    double C = spec.chargeStartSec < 0.0 ? 0.0 : std::min (spec.chargeStartSec, S - 0.02);
    C = juce::jlimit (0.0, S, notBelow (C, 0.0));

    spec.seconds = T;
    spec = normaliseSignalSpec (std::move (spec));

    auto event = makeEventBuffer (spec);
    const double sr = spec.sampleRate;

    {
        auto charge = spec;
        charge.type = "charge_riser";
        charge.seconds = std::max (S - C, 0.08);
        charge.levelDb = spec.levelDb - 4.0;
        charge.seed = offsetSeed (spec.seed, 11u);
        renderCstStage (event, renderChargeRiser (normaliseSignalSpec (charge)), std::llround (C * sr),
                        static_cast<float> (spec.stageBalance));
    }
    {
        auto shot = spec;
        shot.type = "shot_impact";
        shot.seconds = std::max (T - S, 0.35);
        shot.seed = offsetSeed (spec.seed, 23u);
        renderCstStage (event, renderShotImpact (normaliseSignalSpec (shot)), std::llround (S * sr), 1.0f);
    }
    {
        auto tail = spec;
        tail.type = "tail_decay";
        tail.seconds = std::max (T - L, 0.25);
        tail.levelDb = spec.levelDb - 7.0;
        tail.seed = offsetSeed (spec.seed, 37u);
        renderCstStage (event, renderTailDecay (normaliseSignalSpec (tail)), std::llround (L * sr), 1.0f);
    }

    std::vector<StageMarker> markers { { "Charge", C, S }, { "Shot", S, L }, { "Tail", L, T } };
    return finishEventAs ("cst_event", std::move (event), spec, std::move (markers));
}

} // namespace veldranix::audio_doctor
