#pragma once

namespace veldranix::audio_lab
{

/** The views of the Audio Lab window. */
enum class AudioLabView
{
    waveform = 0,
    holoPsr = 1,
    spectro = 2
};

} // namespace veldranix::audio_lab
