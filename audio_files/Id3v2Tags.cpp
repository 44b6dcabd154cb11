/*
 * Measures the run of ID3v2 tags at the head of a stream and wraps the stream so that it begins
 * after them. The walk sizes each tag from its ten header bytes and adds that to its position,
 * which so stays at the end of the last whole tag. It moves the stream's read position and does
 * not put it back.
 */
#include "audio_files/Id3v2Tags.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace veldranix::audio_files
{

std::int64_t Id3v2Tags::tagBytes (const std::uint8_t* id3) noexcept
{
    if (id3[0] != 'I' || id3[1] != 'D' || id3[2] != '3')
        return 0;
    if (((id3[6] | id3[7] | id3[8] | id3[9]) & 0x80) != 0)
        return -1;
    // Seven bits count in each byte: 0, 0, 2, 1 give 2 * 128 + 1 = 257, so the tag takes 267
    // bytes, or 277 with a footer.
    const std::int64_t size = (std::int64_t (id3[6]) << 21) | (std::int64_t (id3[7]) << 14)
                              | (std::int64_t (id3[8]) << 7) | std::int64_t (id3[9]);
    return 10 + size + ((id3[5] & 0x10) != 0 ? 10 : 0);
}

Id3v2Tags::Walk Id3v2Tags::walk (juce::InputStream& stream, const ReadControl& control)
{
    Walk walked;
    const auto total = stream.getTotalLength();
    std::uint8_t first[10] {};
    if (total < 10 || ! stream.setPosition (0) || stream.read (first, 10) != 10 || tagBytes (first) <= 0)
        return walked; // no tag: nothing to walk
    ReadWatch watch (control, total);

    // A block of the stream at a time: a tag's ten first bytes come from it, and a tag that ends beyond it is jumped
    // over (its bytes are never read).
    constexpr int blockBytes = 1 << 16;
    std::vector<std::uint8_t> block ((size_t) blockBytes);
    std::int64_t blockStart = 0;
    int held = 0;
    std::int64_t position = 0;
    while (position + 10 <= total)
    {
        if (position < blockStart || position + 10 > blockStart + held)
        {
            if (! watch.carryOn (position))
            {
                walked.stopped = true;
                break;
            }
            blockStart = position;
            // A failed seek or read leaves held at 0, which ends the walk with the tags passed so
            // far.
            held = stream.setPosition (position) ? std::max (
                       0, stream.read (block.data(), (int) std::min<std::int64_t> (blockBytes, total - position)))
                                                 : 0;
            if (held < 10)
                break;
        }
        const auto bytes = tagBytes (block.data() + (position - blockStart));
        // A positive size is at least 10, so each pass moves forward and the loop ends.
        if (bytes <= 0 || position + bytes > total)
            break;
        position += bytes;
    }
    walked.end = position;
    return walked;
}

std::int64_t Id3v2Tags::end (juce::InputStream& stream) { return walk (stream).end; }

std::unique_ptr<juce::InputStream> Id3v2Tags::from (std::unique_ptr<juce::InputStream> stream, std::int64_t start)
{
    if (start <= 0 || start >= stream->getTotalLength())
        return stream;
    // The new stream deletes the released one; -1 lets it run to the source's end.
    return std::make_unique<juce::SubregionStream> (stream.release(), start, -1, true);
}

} // namespace veldranix::audio_files
