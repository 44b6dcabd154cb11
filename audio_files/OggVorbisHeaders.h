#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace veldranix::audio_files
{

/** The three headers of a Vorbis stream, held against what the Vorbis decoder needs before it
    decodes a packet. The decoder checks the shape of its headers, but not all of it:

    - a codebook whose code lengths do not make a whole tree is taken by its header parser and
      refused only when decoding starts, after which the decoder goes on with that codebook and
      every later one emptied, and divides by their dimension of 0;
    - a codebook of dimension 0 that a residue decodes its values with, or a floor of type 0, makes
      the decoder divide by 0 or never advance.

    Such a file ends any program that decodes it, whatever its audio bytes hold, so it is refused
    before a reader sees it (OggVorbisPages hands every Vorbis stream of a file, each link of a
    chain included, to this check). Runs on any thread. */
class OggVorbisHeaders
{
public:
    /** Empty when the decoder can decode with these three header packets (identification, comment,
        setup), or when they are no Vorbis headers that the decoder takes (no reader then opens the
        stream); else why not. */
    static juce::String check (const std::array<std::vector<unsigned char>, 3>& packets);
};

} // namespace veldranix::audio_files
