#include "audio_files/Id3v2Tags.h"

namespace veldranix::audio_files
{

std::int64_t Id3v2Tags::tagBytes (const std::uint8_t* id3) noexcept
{
    if (id3[0] != 'I' || id3[1] != 'D' || id3[2] != '3')
        return 0;
    if (((id3[6] | id3[7] | id3[8] | id3[9]) & 0x80) != 0)
        return -1;
    const std::int64_t size = (std::int64_t (id3[6]) << 21) | (std::int64_t (id3[7]) << 14)
                              | (std::int64_t (id3[8]) << 7) | std::int64_t (id3[9]);
    return 10 + size + ((id3[5] & 0x10) != 0 ? 10 : 0);
}

std::int64_t Id3v2Tags::end (juce::InputStream& stream)
{
    std::int64_t position = 0;
    std::uint8_t tag[10] {};
    while (stream.setPosition (position) && stream.read (tag, 10) == 10)
    {
        const auto bytes = tagBytes (tag);
        if (bytes <= 0)
            break;
        position += bytes;
    }
    return position;
}

std::unique_ptr<juce::InputStream> Id3v2Tags::skipped (std::unique_ptr<juce::InputStream> stream)
{
    const auto start = end (*stream);
    if (start <= 0 || start >= stream->getTotalLength())
        return stream;
    return std::make_unique<juce::SubregionStream> (stream.release(), start, -1, true);
}

} // namespace veldranix::audio_files
