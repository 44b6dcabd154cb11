#include "audio_doctor/engine/ContentHash.h"

#include "platform/FileAttributes.h"

namespace veldranix::audio_doctor
{

std::uint64_t fnv1a64Update (std::uint64_t hash, const void* data, std::size_t numBytes) noexcept
{
    const auto* bytes = static_cast<const unsigned char*> (data);
    for (std::size_t i = 0; i < numBytes; ++i)
    {
        hash ^= static_cast<std::uint64_t> (bytes[i]);
        hash *= contentHashPrime;
    }
    return hash;
}

std::uint64_t fnv1a64 (const void* data, std::size_t numBytes) noexcept
{
    return fnv1a64Update (contentHashInitialValue, data, numBytes);
}

juce::String hashToHexText (std::uint64_t hash)
{
    static constexpr char digits[] = "0123456789abcdef";
    char text[17];
    int pos = 16;
    text[pos] = 0;
    do
    {
        text[--pos] = digits[hash & 15u];
        hash >>= 4;
    } while (hash != 0);
    return juce::String (text + pos);
}

juce::String sourceHashForPath (const juce::String& path)
{
    // Only an absolute path is looked up on disk: tags such as "generated:sine:..." or
    // "mixed:..." are never handed to the file system.
    if (path.isNotEmpty() && platform::FileAttributes::isFile (path))
    {
        auto hash = contentHashInitialValue;
        const bool ok = platform::FileAttributes::readBlocks (path, 8192, [&hash] (const std::uint8_t* data, size_t size)
        {
            hash = fnv1a64Update (hash, data, size);
        });
        if (! ok)
            return {};  // unreadable: no id rather than the id of a partial read
        return "fnv1a64:" + hashToHexText (hash);
    }

    if (path.startsWith ("generated:"))
    {
        const char* utf8 = path.toRawUTF8();
        return "generated-fnv1a64:" + hashToHexText (fnv1a64 (utf8, path.getNumBytesAsUTF8()));
    }

    return {};
}

juce::String hashMemoryBlock (const juce::MemoryBlock& block)
{
    return "fnv1a64:" + hashToHexText (fnv1a64 (block.getData(), block.getSize()));
}

std::int64_t fileSizeBytes (const juce::String& path)
{
    if (path.isEmpty())
        return 0;
    const auto size = platform::FileAttributes::fileSize (path);
    return size > 0 ? size : 0;
}

} // namespace veldranix::audio_doctor
