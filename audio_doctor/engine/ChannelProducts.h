#pragma once

namespace veldranix::audio_doctor
{

/** Sums over the whole of a buffer's first two channels, each added sample by sample in order
    in double precision: the squares of each channel (a one-channel buffer's channel is both),
    and for two channels or more the products behind the stereo correlation (left times right)
    and the side-to-mid ratio (the squares of half the difference and of half the sum); beside
    them each channel's peak (largest magnitude). The level, reverb and stereo-width analyses
    report them; one pass gives them all. */
struct ChannelProducts
{
    bool stereo = false; // the last three sums are only taken for two channels or more
    float leftPeak = 0.0f, rightPeak = 0.0f;
    double leftLeft = 0.0, rightRight = 0.0;
    double leftRight = 0.0, side = 0.0, mid = 0.0;
};

} // namespace veldranix::audio_doctor
