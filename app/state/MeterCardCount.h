#pragma once

namespace veldranix::app
{

/** The editor's meter cards: levels, VU meter, three bands, spectrum, phase, stereo image,
    spectrogram and PSR. Every table of cards (layout, stow flags, intro orbs, card specs) holds
    this many, in this order. */
constexpr int numMeterCards = 8;

} // namespace veldranix::app
