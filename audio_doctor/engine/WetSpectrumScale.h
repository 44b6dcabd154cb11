#pragma once

#include "audio_doctor/engine/Asset.h"

namespace veldranix::audio_doctor
{

/** Whether an asset's audio is a short sound to its spectrum (an impulse, a click: mono::isShortSound). */
bool isShortSoundForSpectrum (const Asset& asset);

/** Reads a WET's spectrum on the scale of the DRY it is compared with: where the DRY is a short sound the WET reads
    its whole energy per half of the smallest transform as the DRY does, whatever its own length or level shape (a
    reverberation's tail, a fully wet response that builds up), so that WET minus DRY is its energy ratio per bin and
    per band; otherwise it reads its own audible span. Its spectrum is computed again only when that changes. */
void readSpectrumOnDryScale (const Asset& dry, Asset& wet);

} // namespace veldranix::audio_doctor
