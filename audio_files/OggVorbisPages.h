#pragma once

#include "audio_files/ReadControl.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace veldranix::audio_files
{

/** An Ogg file walked page by page before a reader is given it, as its Vorbis decoder will meet it. The
    framework's reader trusts what the pages say: it takes the first link's channels and rate for the whole
    of a chained file (a link with more channels then writes past its buffers, one of another rate plays
    at the wrong speed), reads a page that fails its checksum or a gap of missing pages as silence and then
    seeks back into audio it has already read, and reads the length that the last page's position claims,
    as silence where the audio ends before it. So every page is checked here, and the file is refused,
    the same for every reader, where it is:

    - damaged: a page that fails its checksum, bytes that are no page between pages, pages missing from
      a Vorbis stream or out of order, a page whose position does not match the audio of the packets
      before it, or a last page that cuts off more than its own audio;
    - false: a last page whose position lies beyond its audio (the audio is counted from each packet's
      block size, as the decoder counts it);
    - a chain whose links differ in channels or rate (the readers hold a file's audio as one stream of one
      rate and one number of channels), or whose link holds no Vorbis stream;
    - of a Vorbis stream whose headers cannot be decoded safely (OggVorbisHeaders);
    - of no Vorbis audio at all but of another codec: Opus, Speex, FLAC in Ogg, which are named.

    The length is what the Vorbis decoder gives, as oggdec reads the file: a page marked last before the
    link ends does not end its stream, only the packet that ends a page marked last trims the end of its
    audio to the page's position, and a last page without a position (or not marked last) is read whole.
    A page marked as a stream's first that continues the stream being decoded is read as one of its pages;
    a file whose first page begins no stream is refused (its decoder cannot open it). A page marked as a
    stream's first after pages of audio begins the next link of a chain, whatever its serial number: a link
    that gives its stream the serial number of an earlier link's (a file joined to itself, two files whose
    encoders wrote one serial number) is decoded from its own headers as any link is, the decoder opened anew
    where it begins (see restarts).

    A file that ends inside a page (cut short) holds its audio up to its last whole page, which is what
    its readers read; bytes that are no page after the last page (a tag) are not audio. Only the Vorbis
    stream that the decoder reads in each link (the first) is held to its positions; the streams of
    other codecs beside it are passed by. Reads the whole file (its pages, not its audio). Runs on any
    thread. */
class OggVorbisPages
{
public:
    struct Survey
    {
        /** Why no reader may be given the file; empty when one may (or when the file holds no Vorbis
            stream the decoder takes and no other codec can be named: the readers then refuse it). */
        juce::String problem;

        /** The frames that the Vorbis audio of every link decodes to, as the decoder gives them (positions
            trim them as it trims them), or -1 where there is no such audio. */
        std::int64_t frames = -1;

        /** The walk was ended by its caller's stop request before the end of the file (no problem is given). */
        bool stopped = false;

        /** Where the decoder must be opened anew: the byte offsets in the stream (ascending) of the links that
            give a stream the serial number of an earlier link since the last such offset (or the file's start).
            The decoder tells a chain's links apart by their serial numbers alone: from one opening it would read
            such a link's pages as pages of the link before, its headers as a hole in the audio and its audio with
            the other link's setup. Each stretch between them is a chain of its own. Empty where there is none. */
        std::vector<std::int64_t> restarts;
    };

    static Survey survey (juce::InputStream& stream, const ReadControl& control = {});
};

} // namespace veldranix::audio_files
