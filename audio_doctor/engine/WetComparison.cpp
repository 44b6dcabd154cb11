/*
 * Picks the asset a WET is measured against and brings the WET's spectrum, group delay and decay
 * in line with it. Two audio ids stored on the WET record what was compared, so a repeated call
 * can return early; they are written only after the last cancel check.
 */
#include "audio_doctor/engine/WetComparison.h"

#include "audio_doctor/engine/DryWetComparison.h"
#include "audio_doctor/engine/WetSpectrumScale.h"

#include <atomic>

namespace veldranix::audio_doctor
{

namespace
{
    std::atomic<WetComparisonWatch> comparisonWatch { nullptr };
} // namespace

const Asset* wetComparisonReference (const Asset* renderReference, const std::vector<SourceSlot>& routedInputs,
                                     const std::array<const Asset*, 3>& drySources)
{
    if (renderReference != nullptr)
        return renderReference;

    const auto first = routedInputs.empty() ? dryA : routedInputs.front();
    // The slot is checked before it serves as an index, so one that is no DRY gives null.
    return isDrySlot ((int) first) ? drySources[(size_t) first] : nullptr;
}

bool isWetComparedWith (const Asset& wet, const Asset& reference) noexcept
{
    // An id of 0 never matches, and new audio on either side, under a new id, makes the comparison
    // stale.
    return reference.audioId != 0 && wet.audioId != 0 && wet.comparedReferenceId == reference.audioId
           && wet.comparedOwnId == wet.audioId;
}

bool compareWetWithReference (const Asset& reference, Asset& wet, ProgressSpan progress)
{
    if (isWetComparedWith (wet, reference))
        return true;

    if (auto* watch = comparisonWatch.load())
        watch (wet);

    // Cleared before the first reading changes, so that a cancel between steps cannot leave the
    // old mark on mixed readings.
    wet.comparedReferenceId = wet.comparedOwnId = 0;
    readSpectrumOnDryScale (reference, wet);
    progress.set (0.2f);
    if (progress.isCancelled())
        return false;

    const auto rate = reference.sampleRate > 0.0 ? reference.sampleRate : wet.sampleRate;
    wet.groupDelay = computeGroupDelay (reference.buffer, wet.buffer, rate);
    progress.set (0.4f);
    if (progress.isCancelled())
        return false;

    readDecayAsResponseTo (reference, wet);
    progress.set (1.0f);
    if (progress.isCancelled())
        return false;

    wet.comparedReferenceId = reference.audioId;
    wet.comparedOwnId = wet.audioId;
    return true;
}

void setWetComparisonWatch (WetComparisonWatch watch) noexcept { comparisonWatch.store (watch); }

} // namespace veldranix::audio_doctor
