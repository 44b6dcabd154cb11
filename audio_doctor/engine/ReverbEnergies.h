#pragma once

#include "audio_doctor/engine/ChannelProducts.h"

#include <vector>

namespace veldranix::audio_doctor
{

/** What the reverb metrics read from the whole signal: the mono mix's energy in the direct
    (onset to 20 ms), early (20 to 80 ms) and late (80 ms to the end) windows, and the products
    of the first two channels behind the stereo correlation and side-to-mid ratio. */
struct ReverbEnergies
{
    double direct = 0.0, early = 0.0, late = 0.0;

    ChannelProducts products;
};

} // namespace veldranix::audio_doctor
