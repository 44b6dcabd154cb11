#pragma once

#include "audio_doctor/engine/Asset.h"

namespace veldranix::audio_doctor
{

/** The seconds of sound an asset's spectrum reads its energy per (Asset::spectrumSeconds; measured when it has not
    been analysed yet): what a WET rendered from it is read per. */
double spectrumSecondsOf (const Asset& asset);

/** Reads a WET's spectrum per the duration of the DRY it is compared with (its energy per the DRY's seconds of
    sound), whatever its own length or level shape (a reverberation's tail, a fully wet response that builds up), so
    that WET minus DRY is its energy ratio per bin and per band at every length of the DRY. Its spectrum is computed
    again only when that changes. */
void readSpectrumOnDryScale (const Asset& dry, Asset& wet);

} // namespace veldranix::audio_doctor
