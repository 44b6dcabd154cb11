#pragma once

#include "audio_doctor/engine/TaskProgress.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

namespace veldranix::audio_doctor
{

/** Initial value of the content hash (note: not the standard FNV-1a 64 offset basis). */
constexpr std::uint64_t contentHashInitialValue = 1469598103934665603ull;
/** The standard FNV 64 prime. */
constexpr std::uint64_t contentHashPrime = 1099511628211ull;

/** Feeds bytes into an FNV-1a 64 hash value (bytes taken as unsigned 0..255). */
std::uint64_t fnv1a64Update (std::uint64_t hash, const void* data, std::size_t numBytes) noexcept;

/** FNV-1a 64 of a block of bytes, starting from contentHashInitialValue. */
std::uint64_t fnv1a64 (const void* data, std::size_t numBytes) noexcept;

/** Lower-case hexadecimal digits of a hash value without leading zeros ("0" for 0). */
juce::String hashToHexText (std::uint64_t hash);

/** "fnv1a64:" + hash of the bytes of an existing file; "generated-fnv1a64:" + hash of the
    text's UTF-8 bytes for a text beginning "generated:"; otherwise an empty text.
    Only an absolute path text is ever handed to the file system. */
juce::String sourceHashForPath (const juce::String& path);

/** Reads the file a source path names for its hash while a SourceHashScope is alive, so that the
    scope's next sourceHashForPath of that path answers at once: the part of the work shows in
    progress (by bytes read), and a cancel stops the read (nothing is remembered then). False only
    when it was cancelled. Does nothing for a path that is no file, outside a scope, or when the
    scope already holds the hash. */
bool readSourceHashAhead (const juce::String& path, ProgressSpan progress);

/** "fnv1a64:" + the hash of the block's bytes. */
juce::String hashMemoryBlock (const juce::MemoryBlock& block);

/** Size in bytes of the existing file the path names; 0 for an empty or non-absolute path,
    a folder, a missing file or a size that cannot be read. */
std::int64_t fileSizeBytes (const juce::String& path);

} // namespace veldranix::audio_doctor
