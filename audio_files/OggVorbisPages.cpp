#include "audio_files/OggVorbisPages.h"

#include "audio_files/OggVorbisHeaders.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace veldranix::audio_files
{

namespace
{
    juce::String damaged (const juce::String& what) { return "The audio file is damaged: " + what; }

    /** No real file begins more streams at once. */
    constexpr size_t maxStreamsAtOnce = 64;

    /** No real stream's position reaches 2^61 frames (millions of years at any rate). */
    constexpr std::int64_t farthestPosition = std::int64_t (1) << 61;

    /** The codec whose identification packet begins a stream's first page, or empty when it is none of those
        named here. */
    juce::String codecOf (const ogg_page& page)
    {
        struct Magic
        {
            const char* bytes;
            size_t size;
            const char* name;
        };
        static const Magic magics[] = {
            { "\x01vorbis", 7, "Vorbis" },
            { "OpusHead", 8, "Opus" },
            { "Speex   ", 8, "Speex" },
            { "\x7f"
              "FLAC",
              5, "FLAC" },
            { "\x80theora", 7, "Theora video" },
            { "CELT    ", 8, "CELT" },
            { "PCM     ", 8, "PCM" },
        };
        for (const auto& magic : magics)
            if (page.body_len >= (long) magic.size && std::memcmp (page.body, magic.bytes, magic.size) == 0)
                return magic.name;
        return {};
    }

    /** The message for a file of only another codec's streams. */
    juce::String otherCodecMessage (const juce::String& codec)
    {
        if (codec == "Opus" || codec == "Speex")
            return "Ogg " + codec + " audio is not supported on this platform: there is no decoder for it here.";
        if (codec == "FLAC")
            return "FLAC audio in an Ogg file is not supported on this platform: only FLAC files of their own "
                   "(.flac) are read here.";
        return "The Ogg file holds " + codec + " and no Vorbis audio, the only audio read from Ogg files here.";
    }

    juce::String channelsAt (int channels, long rate)
    {
        return juce::String (channels) + (channels == 1 ? " channel" : " channels") + " at " + juce::String (rate)
               + " Hz";
    }

    /** One Vorbis stream of a link, and what its pages have told so far. */
    struct VorbisStream
    {
        explicit VorbisStream (long serial)
        {
            ogg_stream_init (&state, (int) serial);
            vorbis_info_init (&info);
            vorbis_comment_init (&comment);
        }

        ~VorbisStream()
        {
            vorbis_comment_clear (&comment);
            vorbis_info_clear (&info);
            ogg_stream_clear (&state);
        }

        VorbisStream (const VorbisStream&) = delete;
        VorbisStream& operator= (const VorbisStream&) = delete;

        ogg_stream_state state;
        vorbis_info info;
        vorbis_comment comment;
        std::array<std::vector<unsigned char>, 3> headers;
        int headerCount = 0;
        bool decodable = false; // the decoder took its three headers
        bool decoded = false;   // the stream that the readers decode in its link (the link's first Vorbis stream)
        long nextPage = 0;      // the sequence number its next page must carry
        long previousBlock = 0; // the block size of its last audio packet, 0 before the first
        std::int64_t packetFrames = 0;   // the frames its audio packets decode to so far
        std::int64_t lastPacket = 0;     // the frames of its last audio packet
        bool positioned = false;         // a page that ends an audio packet has given its position
        std::int64_t shift = 0;          // that first position less the packet frames up to it
        std::int64_t position = 0;       // the last position given
        std::int64_t framesAtLast = 0;   // the packet frames up to the last page that gave a position
        std::int64_t framesBeforeIt = 0; // the same up to the page before that one
        std::int64_t excess = 0;         // the last position less the packet frames it ends (shifted)
        std::int64_t firstTrim = 0;      // the frames that the decoder drops at the first position

        // The decoder's own count, packet by packet (see decodePacket).
        std::int64_t decoderSamples = -1;  // the frames its packets made so far, before any trim (-1 before the first)
        std::int64_t decoderPosition = -1; // the position the decoder holds (-1 until a packet gives one)
        std::int64_t decoderFrames = 0;    // the frames it gives

        /** One audio packet of block frames, after one of previousBlock (0 for the first), as the Vorbis decoder
            takes it: it gives a quarter of each of the two blocks; the first packet that carries a position trims
            the start of its own audio where the packets so far made more than the position (a stream cut out of a
            longer one), and a later one trims the end of its own audio where it ends the stream (the packet that
            ends a page marked last) and its position lies below what the packets made. Any other position is
            taken as it stands. No trim reaches beyond the packet's own audio. */
        void decodePacket (long block, std::int64_t granule, bool endOfStream)
        {
            // A position farther than any stream counts (see takePosition) is taken as that far, so that what is
            // counted with it stays within range.
            if (granule != -1)
                granule = std::clamp<std::int64_t> (granule, -farthestPosition, farthestPosition);
            auto given = previousBlock > 0 ? (std::int64_t) (previousBlock / 4 + block / 4) : 0;
            decoderSamples = decoderSamples < 0 ? 0 : decoderSamples + given;
            const auto trim = [&given] (std::int64_t extra) { given -= std::clamp<std::int64_t> (extra, 0, given); };
            if (decoderPosition == -1)
            {
                if (granule != -1)
                {
                    decoderPosition = granule;
                    trim (decoderSamples - granule);
                }
            }
            else
            {
                decoderPosition += previousBlock / 4 + block / 4;
                if (granule != -1 && decoderPosition != granule)
                {
                    if (endOfStream)
                        trim (decoderPosition - granule);
                    decoderPosition = granule;
                }
            }
            decoderFrames += given;
        }

        /** The frames its packets decode to up to the last page that gave a position, the first page's trim left out. */
        std::int64_t audioFrames() const { return std::max<std::int64_t> (0, framesAtLast - firstTrim); }
    };

    /** The walk over the pages, link by link. The first problem found ends it. */
    class PageWalk
    {
    public:
        juce::String problem;

        /** A page that the sync layer found whole and sound, which begins at the byte offset at. */
        void take (ogg_page& page, std::int64_t at)
        {
            const auto serial = (long) ogg_page_serialno (&page);
            if (! linkHasPages && ogg_page_bos (&page) == 0 && vorbis.empty() && others.empty() && link == 1)
            {
                problem = damaged ("its first Ogg page does not begin a stream (its beginning-of-stream flag is not "
                                   "set), so that the Vorbis decoder cannot open it.");
                return;
            }
            // A page marked as a stream's first that continues the Vorbis stream being decoded (it begins no
            // identification header) is one of its pages: its decoder reads it as such.
            const bool continuesDecoded = decodedStream != nullptr && serial == (long) decodedStream->state.serialno
                                          && codecOf (page) != "Vorbis";
            if (ogg_page_bos (&page) != 0 && ! continuesDecoded)
            {
                begin (serial, page, at);
                return;
            }
            linkHasPages = true;
            if (const auto found = vorbis.find (serial); found != vorbis.end())
                takeVorbisPage (*found->second, page);
        }

        /** Bytes skipped between pages: a whole page that fails its checksum, or bytes that are no page. */
        void skipped (bool failedChecksum, long bytes)
        {
            if (failedChecksum)
                problem = damaged ("an Ogg page after " + secondsSoFar() + " s of its audio fails its checksum.");
            else
                junkBytes += bytes;
        }

        /** A page follows skipped bytes that were no page: they lie in the midst of the audio. */
        bool junkBeforePage() const { return junkBytes > 0; }

        void reportJunk()
        {
            problem = damaged (juce::String (junkBytes) + " bytes after " + secondsSoFar()
                               + " s of its audio are no Ogg page.");
        }

        OggVorbisPages::Survey finish()
        {
            endLink();
            OggVorbisPages::Survey survey;
            survey.problem = problem;
            if (survey.problem.isEmpty() && linksWithVorbis == 0 && firstOtherCodec.isNotEmpty())
                survey.problem = otherCodecMessage (firstOtherCodec);
            else if (survey.problem.isEmpty() && linksWithVorbis > 0 && firstLinkWithoutVorbis > 0)
                survey.problem =
                    "The audio file chains Ogg streams of which link " + juce::String (firstLinkWithoutVorbis)
                    + " holds no Vorbis audio"
                    + (codecOfLinkWithoutVorbis.isNotEmpty() ? " (it holds " + codecOfLinkWithoutVorbis + ")"
                                                             : juce::String())
                    + "; only Ogg Vorbis audio is read here.";
            if (survey.problem.isEmpty() && anyDecodable)
            {
                survey.frames = heldFrames;
                survey.restarts = restarts;
            }
            return survey;
        }

    private:
        void begin (long serial, ogg_page& page, std::int64_t at)
        {
            // A beginning after pages of audio starts the next link of a chain. Every link is decoded from its own
            // headers, the decoder opened anew where it begins: a link that gives a stream the serial number of an
            // earlier one (a file joined to itself, files whose encoders write one serial number) is a link of its
            // own all the same, and the sound library's own search for the links of a chain took the first of a
            // short link and a longer one for none (it read 0.54 s of 8 kHz stereo at quality 1 before a link of
            // its own serial number as the second link's audio).
            if (linkHasPages)
            {
                endLink();
                linkStart = at;
                restarts.push_back (linkStart);
                earlierSerials.clear();
            }
            if (problem.isNotEmpty())
                return;
            if (vorbis.count (serial) != 0 || others.count (serial) != 0)
            {
                problem = damaged ("an Ogg stream of it begins twice.");
                return;
            }
            if (vorbis.size() + others.size() >= maxStreamsAtOnce)
            {
                problem = "The audio file's header is damaged or false: more than "
                          + juce::String ((int) maxStreamsAtOnce) + " of its Ogg streams begin at once.";
                return;
            }

            const auto codec = codecOf (page);
            if (codec != "Vorbis")
            {
                others.emplace (serial, codec);
                return;
            }
            auto stream = std::make_unique<VorbisStream> (serial);
            stream->decoded = decodedStream == nullptr;
            if (stream->decoded)
                decodedStream = stream.get();
            auto& taken = *vorbis.emplace (serial, std::move (stream)).first->second;
            takeVorbisPage (taken, page);
        }

        void takeVorbisPage (VorbisStream& stream, ogg_page& page)
        {
            const auto sequence = (long) ogg_page_pageno (&page);
            if (stream.decoded && sequence != stream.nextPage)
            {
                const auto missing = (std::int64_t) sequence - stream.nextPage;
                problem = damaged (missing > 0
                                       ? juce::String (missing) + (missing == 1 ? " Ogg page is" : " Ogg pages are")
                                             + " missing after " + secondsSoFar() + " s of its audio."
                                       : "its Ogg pages after " + secondsSoFar() + " s of its audio are out of order.");
                return;
            }
            stream.nextPage = sequence + 1;

            if (ogg_stream_pagein (&stream.state, &page) != 0)
                return;

            int audioPackets = 0;
            ogg_packet packet;
            while (problem.isEmpty() && ogg_stream_packetout (&stream.state, &packet) == 1)
            {
                if (stream.headerCount < 3)
                {
                    stream.headers[(size_t) stream.headerCount++].assign (packet.packet, packet.packet + packet.bytes);
                    if (stream.headerCount == 3)
                        takeHeaders (stream);
                    continue;
                }
                if (! stream.decoded || ! stream.decodable)
                    continue;

                // The decoder gives a quarter of each of two neighbouring blocks once it has two; a packet that is
                // no audio is passed by.
                const auto block = vorbis_packet_blocksize (&stream.info, &packet);
                if (block <= 0)
                    continue;
                stream.decodePacket (block, (std::int64_t) packet.granulepos, packet.e_o_s != 0);
                stream.lastPacket = stream.previousBlock > 0 ? stream.previousBlock / 4 + block / 4 : 0;
                stream.packetFrames += stream.lastPacket;
                stream.previousBlock = block;
                ++audioPackets;
            }

            // A position of -1 says that no packet ends on the page. The first may lie below 0 (a stream cut out of
            // another counts from the cut), no later one.
            const auto granule = (std::int64_t) ogg_page_granulepos (&page);
            if (problem.isEmpty() && stream.decoded && stream.decodable && granule < -1 && stream.positioned)
                problem = positionMismatch();
            if (problem.isEmpty() && stream.decoded && stream.decodable && granule != -1
                && (stream.positioned || audioPackets > 0))
                takePosition (stream, granule);
        }

        void takeHeaders (VorbisStream& stream)
        {
            problem = OggVorbisHeaders::check (stream.headers);
            if (problem.isNotEmpty())
                return;

            stream.decodable = true;
            for (size_t i = 0; i < stream.headers.size(); ++i)
            {
                ogg_packet header {};
                header.packet = stream.headers[i].data();
                header.bytes = (long) stream.headers[i].size();
                header.b_o_s = i == 0 ? 1 : 0;
                header.packetno = (ogg_int64_t) i;
                stream.decodable =
                    stream.decodable && vorbis_synthesis_headerin (&stream.info, &stream.comment, &header) == 0;
            }
            if (! stream.decodable || ! stream.decoded)
                return;

            anyDecodable = true;
            if (firstChannels == 0)
            {
                firstChannels = stream.info.channels;
                firstRate = stream.info.rate;
                rate = (double) firstRate;
            }
            else if (stream.info.channels != firstChannels || stream.info.rate != firstRate)
            {
                // A file's audio is held as one stream: one rate and one number of channels throughout.
                problem = "The audio file chains Ogg Vorbis streams of different formats, which cannot be read as "
                          "one stream (a file's audio is read at one sample rate and one number of channels "
                          "throughout): its link "
                          + juce::String (link) + " holds " + channelsAt (stream.info.channels, stream.info.rate)
                          + ", its link 1 " + channelsAt (firstChannels, firstRate) + ".";
            }
        }

        /** A page's position (granule) against the audio of the packets it ends. The first such page sets where the
            stream starts (a stream may start beyond 0, or trim its first frames); every later one must match its
            packets exactly, but the last, which may trim the end of its own audio and no more. */
        void takePosition (VorbisStream& stream, std::int64_t granule)
        {
            // No real stream counts 2^61 frames (millions of years at any rate): a first position beyond that is false,
            // and a later one is counted as that far, so that what is counted with it stays within range.
            constexpr auto farthest = farthestPosition;
            if (! stream.positioned && (granule < -farthest || granule > farthest))
            {
                problem = positionMismatch();
                return;
            }
            granule = std::min (granule, farthest);
            if (! stream.positioned)
            {
                stream.positioned = true;
                stream.shift = granule - stream.packetFrames;
                stream.firstTrim = std::clamp<std::int64_t> (-stream.shift, 0, stream.lastPacket);
                stream.position = granule;
                stream.framesAtLast = stream.framesBeforeIt = stream.packetFrames;
                return;
            }
            if (stream.excess != 0)
            {
                problem = positionMismatch();
                return;
            }
            stream.framesBeforeIt = stream.framesAtLast;
            stream.framesAtLast = stream.packetFrames;
            stream.position = granule;
            stream.excess = granule - (stream.packetFrames + stream.shift);
        }

        /** A stream ends with its link (a page marked last may come before its end: its decoder reads on). */
        void endStream (VorbisStream& stream)
        {
            if (! stream.decoded || ! stream.decodable)
                return;
            if (! stream.positioned)
            {
                heldFrames += stream.decoderFrames;
                return;
            }

            if (stream.excess > 0)
                problem = "The audio file's header is damaged or false: its last Ogg page declares "
                          + juce::String (heldFrames + stream.position - std::max<std::int64_t> (0, stream.shift))
                          + " frames, but its audio holds only " + juce::String (heldFrames + stream.audioFrames())
                          + ".";
            else if (-stream.excess > stream.framesAtLast - stream.framesBeforeIt)
                problem = damaged ("its last Ogg page cuts off more audio than the page holds.");
            else
                heldFrames += stream.decoderFrames;
        }

        void endLink()
        {
            for (auto& entry : vorbis)
                if (problem.isEmpty())
                    endStream (*entry.second);

            if (decodedStream != nullptr)
                ++linksWithVorbis;
            else if (! vorbis.empty() || ! others.empty())
            {
                if (firstLinkWithoutVorbis == 0)
                {
                    firstLinkWithoutVorbis = link;
                    for (const auto& entry : others)
                        if (codecOfLinkWithoutVorbis.isEmpty())
                            codecOfLinkWithoutVorbis = entry.second;
                }
                if (firstOtherCodec.isEmpty())
                    for (const auto& entry : others)
                        if (firstOtherCodec.isEmpty())
                            firstOtherCodec = entry.second;
            }

            for (const auto& entry : vorbis)
                earlierSerials.insert (entry.first);
            for (const auto& entry : others)
                earlierSerials.insert (entry.first);
            vorbis.clear();
            others.clear();
            decodedStream = nullptr;
            linkHasPages = false;
            ++link;
        }

        juce::String positionMismatch() const
        {
            return damaged ("an Ogg page after " + secondsSoFar()
                            + " s of its audio gives a position that does not match its audio.");
        }

        /** Where the audio read so far ends, in seconds, as text: the packets' audio, not what positions claim. */
        juce::String secondsSoFar() const
        {
            auto frames = heldFrames;
            if (decodedStream != nullptr && decodedStream->positioned)
                frames += decodedStream->audioFrames();
            return juce::String (rate > 0.0 ? (double) frames / rate : 0.0, 3);
        }

        int link = 1;
        bool linkHasPages = false;
        std::int64_t linkStart = 0;                           // the byte offset of the link's first page
        std::vector<std::int64_t> restarts;                   // see Survey::restarts
        std::map<long, std::unique_ptr<VorbisStream>> vorbis; // this link's Vorbis streams
        std::map<long, juce::String> others;                  // this link's streams of other codecs
        VorbisStream* decodedStream = nullptr;
        std::set<long> earlierSerials; // the serial numbers of the links before, since the last restart

        int firstChannels = 0;
        long firstRate = 0;
        double rate = 0.0;
        bool anyDecodable = false;
        std::int64_t heldFrames = 0; // the frames of the streams ended so far
        int linksWithVorbis = 0;
        int firstLinkWithoutVorbis = 0;
        juce::String codecOfLinkWithoutVorbis, firstOtherCodec;
        std::int64_t junkBytes = 0;
    };
} // namespace

OggVorbisPages::Survey OggVorbisPages::survey (juce::InputStream& stream, const ReadControl& control)
{
    if (! stream.setPosition (0))
        return {};
    ReadWatch watch (control, stream.getTotalLength());

    ogg_sync_state sync;
    ogg_sync_init (&sync);
    PageWalk walk;
    std::int64_t offset = 0; // where the sync layer's next page or skip begins in the stream
    constexpr int blockBytes = 1 << 16;
    for (bool more = true; walk.problem.isEmpty();)
    {
        // Where the sync layer stands, to tell a page that fails its checksum from bytes that are no page.
        const auto* at = sync.data != nullptr ? sync.data + sync.returned : nullptr;
        const auto available = sync.fill - sync.returned;

        ogg_page page;
        const auto step = ogg_sync_pageseek (&sync, &page);
        if (step == 0)
        {
            if (! more)
                break;
            if (! watch.carryOn (stream.getPosition()))
                break;
            auto* buffer = ogg_sync_buffer (&sync, blockBytes);
            const auto got = buffer != nullptr ? stream.read (buffer, blockBytes) : -1;
            more = got > 0;
            ogg_sync_wrote (&sync, std::max (got, 0));
        }
        else if (step < 0)
        {
            walk.skipped (at != nullptr && available >= 4 && std::memcmp (at, "OggS", 4) == 0, -step);
            offset -= step;
        }
        else if (walk.junkBeforePage())
        {
            walk.reportJunk();
        }
        else
        {
            walk.take (page, offset);
            offset += step;
        }
    }

    ogg_sync_clear (&sync);
    stream.setPosition (0);
    if (watch.stopped())
    {
        Survey stopped;
        stopped.stopped = true;
        return stopped;
    }
    return walk.finish();
}

} // namespace veldranix::audio_files
