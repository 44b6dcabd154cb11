#pragma once

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/SourceSlot.h"
#include "audio_doctor/engine/TaskProgress.h"

#include <array>
#include <vector>

namespace veldranix::audio_doctor
{

/** The asset a WET is compared with, the one rule of the workspace, its projects, its exports and the job runner:
    the exact input its render used (its render reference); without one, the DRY routed first to its plug-in slot
    (DRY A when nothing is routed), even when that slot is empty and a later routed one is not; null then.
    drySources holds DRY A, B and C; routedInputs the plug-in slot's routed DRY slots in DRY order. */
const Asset* wetComparisonReference (const Asset* renderReference, const std::vector<SourceSlot>& routedInputs,
                                     const std::array<const Asset*, 3>& drySources);

/** True when the WET holds its comparison with this reference as both are now (the same audio of each as when it
    was compared): comparing again would give the same readings. */
bool isWetComparedWith (const Asset& wet, const Asset& reference) noexcept;

/** Compares a WET with its reference, unless isWetComparedWith: its spectrum is read per the reference's seconds of
    sound (readSpectrumOnDryScale), its group delay measured against the reference at the reference's rate (the
    WET's when the reference has none), and its decay read as a response to the reference's excitation
    (readDecayAsResponseTo); then it is marked as compared with it. The span is looked at between the steps: once it
    is cancelled the WET is left unmarked, only fit to be thrown away, and the result is false. */
bool compareWetWithReference (const Asset& reference, Asset& wet, ProgressSpan progress = {});

/** Called, when set, on the thread that compares, at the start of every comparison that runs (not for one already
    held): for a test or a benchmark that asks where the comparisons run. */
using WetComparisonWatch = void (*) (const Asset& wet);
void setWetComparisonWatch (WetComparisonWatch watch) noexcept;

} // namespace veldranix::audio_doctor
