#pragma once

#include <cstdint>

namespace veldranix::audio_doctor
{

/** What the averaged spectrum of a rendered source is measured against: the source it was rendered
    from. A plug-in's output keeps sounding after its input ends (a reverb's decay, a filter's ringing,
    a float tail far below hearing), so averaging it over the part where it sounds would divide its
    energy by a longer span than its input's. Measured against this record the output is averaged
    over its input's span instead, placed where the output starts (a delay moves it), and whatever
    the output holds outside that span adds its energy, not its duration:
    - an input longer than half of the smallest transform (a steady sound, music): the frames over
      the span are averaged as the input's are; the energy outside them is added per half frame of
      the input's span;
    - a shorter one (an impulse, a click): the output's energy over all its sound, in frames of the
      largest transform (fine enough for a narrow filter), on the input's scale (energyScale): a pure
      delay reads as its input does, a filter as its gain, a reverb as its energy over the input's.
    Not valid: the spectrum is averaged over the source's own sound. */
struct SpectrumReference
{
    bool valid = false;
    std::int64_t spanSamples = 0; // how long the input sounds (above -120 dBFS)
    std::int64_t onsetOffset = 0; // where its onset lies within that span
    bool impulsive = false;       // the input sounds no longer than half of the smallest transform
    double energyScale = 0.0;     // impulsive input: its spectrum's mean square over its framed energy's mean

    bool operator== (const SpectrumReference& other) const noexcept
    {
        return valid == other.valid && spanSamples == other.spanSamples && onsetOffset == other.onsetOffset
               && impulsive == other.impulsive && energyScale == other.energyScale;
    }
    bool operator!= (const SpectrumReference& other) const noexcept { return ! (*this == other); }
};

} // namespace veldranix::audio_doctor
