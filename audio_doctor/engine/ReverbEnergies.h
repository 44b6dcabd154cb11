#pragma once

namespace veldranix::audio_doctor
{

/** What the reverb metrics read from the whole signal: the mono mix's energy in the direct
    (onset to 20 ms), early (20 to 80 ms) and late (80 ms to the end) windows, and the products
    of the first two channels behind the stereo correlation and side-to-mid ratio. */
struct ReverbEnergies
{
    double direct = 0.0, early = 0.0, late = 0.0;

    bool stereo = false;  // the products below are only summed for two channels or more
    double leftRight = 0.0, leftLeft = 0.0, rightRight = 0.0, side = 0.0, mid = 0.0;
};

} // namespace veldranix::audio_doctor
