#include "audio_files/StreamedWav.h"

#include <algorithm>
#include <cstring>

namespace veldranix::audio_files
{

namespace
{
    /** sox's "data" size for a length it does not know: whole frames up to this many bytes. */
    constexpr std::uint32_t soxUnknownDataBytes = 0x7ffff000u;

    constexpr std::uint32_t unknownSize = 0xffffffffu;

    /** sox's AIFF frames for a length it does not know: whole frames up to this many bytes. */
    constexpr std::uint32_t soxUnknownAiffBytes = 0x7f000000u;

    /** The source's bytes, with a few at one position replaced. */
    class HeaderPatchedStream final : public juce::InputStream
    {
    public:
        HeaderPatchedStream (std::unique_ptr<juce::InputStream> sourceStream, std::int64_t position,
                             std::vector<std::uint8_t> replacement)
            : source (std::move (sourceStream)), patchStart (position), patch (std::move (replacement))
        {
        }

        juce::int64 getTotalLength() override { return source->getTotalLength(); }
        bool isExhausted() override { return source->isExhausted(); }
        juce::int64 getPosition() override { return source->getPosition(); }
        bool setPosition (juce::int64 position) override { return source->setPosition (position); }

        int read (void* destination, int maxBytes) override
        {
            const auto start = source->getPosition();
            const auto count = source->read (destination, maxBytes);
            const auto from = std::max<std::int64_t> (start, patchStart);
            const auto to =
                std::min<std::int64_t> (start + std::max (count, 0), patchStart + (std::int64_t) patch.size());
            if (from < to)
                std::memcpy (static_cast<char*> (destination) + (from - start), patch.data() + (from - patchStart),
                             (size_t) (to - from));
            return count;
        }

    private:
        std::unique_ptr<juce::InputStream> source;
        std::int64_t patchStart;
        std::vector<std::uint8_t> patch;
    };
} // namespace

bool StreamedWav::hasUnknownDataSize (std::uint32_t dataBytes, std::uint32_t riffBytes, int blockAlign,
                                      std::int64_t dataStart)
{
    const bool marker =
        dataBytes == unknownSize
        || (blockAlign > 0
            && dataBytes == soxUnknownDataBytes / (std::uint32_t) blockAlign * (std::uint32_t) blockAlign);

    // The RIFF size is a marker too, or ends where the audio does: no chunk was written after it. A file whose
    // audio is whole reads the same either way.
    const auto dataEnd = dataStart + (std::int64_t) dataBytes + (std::int64_t) (dataBytes & 1);
    return marker && (riffBytes == unknownSize || 8 + (std::int64_t) riffBytes == dataEnd);
}

bool StreamedWav::hasUnknownRf64DataSize (std::uint64_t ds64DataBytes, std::uint32_t dataBytes)
{
    return ds64DataBytes == 0 && dataBytes == unknownSize;
}

bool StreamedWav::hasUnknownAiffSoundSize (std::uint32_t formBytes, std::uint32_t commonFrames, int bytesPerFrame,
                                           std::uint32_t soundBytes, std::int64_t soundChunkStart)
{
    if (formBytes == 0 && soundBytes == 0)
        return true;

    // The sound chunk's size counts its offset and block size fields (8 bytes) before the frames.
    if (bytesPerFrame <= 0 || commonFrames != soxUnknownAiffBytes / (std::uint32_t) bytesPerFrame)
        return false;
    const auto frameBytes = (std::uint64_t) commonFrames * (std::uint64_t) bytesPerFrame;
    const auto soundEnd = soundChunkStart + 8 + (std::int64_t) soundBytes;
    return soundBytes == frameBytes + 8 && 8 + (std::int64_t) formBytes == soundEnd;
}

std::unique_ptr<juce::InputStream> StreamedWav::withHeaderBytes (std::unique_ptr<juce::InputStream> source,
                                                                 std::int64_t position, std::vector<std::uint8_t> bytes)
{
    return std::make_unique<HeaderPatchedStream> (std::move (source), position, std::move (bytes));
}

} // namespace veldranix::audio_files
