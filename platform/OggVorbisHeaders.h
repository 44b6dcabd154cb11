#pragma once

#include <juce_core/juce_core.h>

namespace veldranix::platform
{

/** The headers of every Vorbis stream of an Ogg file, held against what the Vorbis decoder needs
    before it decodes a packet. The decoder checks the shape of its headers, but not all of it:

    - a codebook whose code lengths do not make a whole tree is taken by its header parser and
      refused only when decoding starts, after which the decoder goes on with that codebook and
      every later one emptied, and divides by their dimension of 0;
    - a codebook of dimension 0 that a residue decodes its values with, or a floor of type 0, makes
      the decoder divide by 0 or never advance.

    Such a file ends any program that decodes it, whatever its audio bytes hold, so it is refused
    here before a reader sees it. Every logical stream of the file is looked at (a chained file has
    headers for each of its links). Runs on any thread. */
class OggVorbisHeaders
{
public:
    /** Reads the whole stream (the Ogg pages, not the audio). Empty when every Vorbis stream's headers
        can be decoded (or the stream holds no Vorbis headers at all: the readers then refuse it on their
        own), else why not. */
    static juce::String check (juce::InputStream& stream);
};

} // namespace veldranix::platform
