#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace veldranix::audio_files
{

/** Vorbis orders the channels of a stream of 3 to 8 channels otherwise than WAV does (5.1 as L C R Ls Rs LFE),
    while the rest of the program reads every file in the order of a WAV file's channel mask (L R C LFE, then
    the back and side channels: 5.1 as L R C LFE Ls Rs). A reader of an Ogg Vorbis file is given here in that
    order. */
class VorbisChannelOrder
{
public:
    /** The Vorbis channel that holds channel wavChannel of a stream of this many channels in WAV order: the
        same channel for 1, 2 and 4 channels, and for more than 8 (whose order Vorbis leaves to the
        application). */
    static int vorbisChannelFor (int wavChannel, int channels) noexcept;

    /** The reader of an Ogg Vorbis file with its channels in WAV order; a reader of any other format, or of a
        stream whose order is WAV's, as it is. */
    static std::unique_ptr<juce::AudioFormatReader> inWavOrder (std::unique_ptr<juce::AudioFormatReader> reader);
};

} // namespace veldranix::audio_files
