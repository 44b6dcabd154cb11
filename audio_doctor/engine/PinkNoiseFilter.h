#pragma once

#include <array>
#include <vector>

namespace veldranix::audio_doctor
{

/** Shapes white noise into pink noise: a power density falling by 3 dB per octave (10 dB per
    decade) from the low tens of hertz to close below the Nyquist frequency.

    Up to 192 kHz the filter is the refined parallel form published by Paul Kellet (six
    first-order sections and a one-sample term, within about 0.05 dB of the ideal slope from
    0.0002 of the sample rate up to the Nyquist frequency). Above 192 kHz, where that design's
    lower edge rises above 40 Hz, a cascade of first-order pole-zero pairs, three per decade from
    2 Hz, is used instead. The output level is arbitrary: callers scale the finished signal. */
class PinkNoiseFilter
{
public:
    explicit PinkNoiseFilter (double sampleRate);

    /** Filters one white sample. */
    double process (double white) noexcept;

private:
    bool parallelForm = true;
    std::array<double, 7> state {}; // parallel form: six sections and the one-sample term
    struct Section
    {
        double zero = 0.0, pole = 0.0, previousIn = 0.0, previousOut = 0.0;
    };
    std::vector<Section> cascade; // cascade form
};

} // namespace veldranix::audio_doctor
