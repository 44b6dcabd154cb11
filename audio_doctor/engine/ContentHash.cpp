/*
 * Gives files, memory blocks and generated-signal tags a text id made from a hash of their bytes.
 * File hashes pass through one process-wide memory, which keeps results only while at least one
 * SourceHashScope is alive; outside a scope each request reads the file again. readSourceHashAhead
 * fills that memory with a read that can be cancelled, so it helps only inside a scope and before
 * the lookup. A single mutex guards the scope count and the map.
 */
#include "audio_doctor/engine/ContentHash.h"

#include "audio_doctor/engine/SourceHashScope.h"

#include "platform/FileAttributes.h"

#include <atomic>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace veldranix::audio_doctor
{

// The returned value can be passed back in with the next bytes, so hashing a file block by block
// gives the same result as hashing it whole, whatever the block size. The multiplication wraps
// modulo 2^64, which is well defined for unsigned types. Zero bytes leave the hash unchanged.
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
    // Room for the 16 hex digits of a 64-bit value and the terminator. Digits are filled in from
    // the right: 0x1f writes f, then 1. The do loop runs at least once, which yields "0" for zero.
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

namespace
{
    std::atomic<int> filesHashed { 0 };

    juce::String hashFileContents (const juce::String& path)
    {
        // Counted before the read, so an unreadable file counts as well.
        ++filesHashed;
        auto hash = contentHashInitialValue;
        const bool ok = platform::FileAttributes::readBlocks (path, 1 << 16,
                                                              [&hash] (const std::uint8_t* data, size_t size)
                                                              { hash = fnv1a64Update (hash, data, size); });
        if (! ok)
            return {}; // unreadable: no id rather than the id of a partial read
        return "fnv1a64:" + hashToHexText (hash);
    }

    /** The hashes remembered while a SourceHashScope is alive. A file being hashed by one
        thread is waited for by any other that asks for it. */
    class SourceHashMemory
    {
    public:
        static SourceHashMemory& get()
        {
            static SourceHashMemory memory;
            return memory;
        }

        void enter()
        {
            const std::lock_guard<std::mutex> guard (lock);
            ++scopes;
        }

        void leave()
        {
            const std::lock_guard<std::mutex> guard (lock);
            // Scopes may nest or overlap across threads; only the end of the last one empties the
            // map. A thread still waiting holds its own shared future and gets its result
            // regardless.
            if (--scopes == 0)
                hashes.clear();
        }

        juce::String hashOf (const juce::String& path)
        {
            const auto key = keyOf (path);

            std::shared_future<juce::String> result;
            std::promise<juce::String> promise;
            bool mine = false;
            {
                const std::lock_guard<std::mutex> guard (lock);
                if (scopes == 0)
                    return hashFileContents (path);

                const auto found = hashes.find (key);
                if (found != hashes.end())
                {
                    result = found->second;
                }
                else
                {
                    // The future enters the map before the file is read, so a second thread asking
                    // for the same key finds it and waits instead of reading the file again.
                    result = promise.get_future().share();
                    hashes.emplace (key, result);
                    mine = true;
                }
            }

            // Runs after the lock is released, so requests for other files are not held up by this
            // read. It must come before the get() below, which would otherwise wait forever on
            // this thread's own promise.
            if (mine)
                promise.set_value (hashFileContents (path));

            return result.get();
        }

        /** Whether hashOf would answer path from memory: false outside a scope. */
        bool holds (const juce::String& path, bool& inScope)
        {
            const std::lock_guard<std::mutex> guard (lock);
            inScope = scopes > 0;
            // An entry counts as held even while another thread is still computing it, so a read
            // ahead does not repeat that work.
            return inScope && hashes.find (keyOf (path)) != hashes.end();
        }

        /** Keeps a hash read elsewhere while a scope is alive (one already kept stays). */
        void remember (const juce::String& path, const juce::String& hash)
        {
            const std::lock_guard<std::mutex> guard (lock);
            if (scopes == 0 || hashes.find (keyOf (path)) != hashes.end())
                return;
            // Wraps the known value in a promise that is already fulfilled, so hashOf can treat it
            // like a hash computed on demand.
            std::promise<juce::String> promise;
            promise.set_value (hash);
            hashes.emplace (keyOf (path), promise.get_future().share());
        }

    private:
        using Key = std::tuple<std::string, juce::int64, juce::int64>;

        // Size and modification time belong to the key, so a file seen to have changed within a
        // scope is hashed anew rather than answered from its old entry.
        static Key keyOf (const juce::String& path)
        {
            const juce::File file (path);
            return { path.toStdString(), file.getSize(), file.getLastModificationTime().toMilliseconds() };
        }

        std::mutex lock;
        int scopes = 0;
        std::map<Key, std::shared_future<juce::String>> hashes;
    };
} // namespace

SourceHashScope::SourceHashScope() { SourceHashMemory::get().enter(); }
SourceHashScope::~SourceHashScope() { SourceHashMemory::get().leave(); }
int SourceHashScope::getNumFilesHashed() { return filesHashed.load(); }

juce::String sourceHashForPath (const juce::String& path)
{
    // Only an absolute path is looked up on disk: tags such as "generated:sine:..." or
    // "mixed:..." are never handed to the file system.
    if (path.isNotEmpty() && platform::FileAttributes::isFile (path))
        return SourceHashMemory::get().hashOf (path);

    if (path.startsWith ("generated:"))
    {
        // The byte count leaves out the terminating zero, so only the text itself is hashed.
        const char* utf8 = path.toRawUTF8();
        return "generated-fnv1a64:" + hashToHexText (fnv1a64 (utf8, path.getNumBytesAsUTF8()));
    }

    return {};
}

bool readSourceHashAhead (const juce::String& path, ProgressSpan progress)
{
    auto& memory = SourceHashMemory::get();
    bool inScope = false;
    // The order matters: holds() sets inScope, which the last test then reads. The earlier tests
    // return before the map is consulted for a path that is no file.
    if (path.isEmpty() || ! platform::FileAttributes::isFile (path) || memory.holds (path, inScope) || ! inScope)
        return ! progress.isCancelled();

    auto stream = platform::FileAttributes::openRegularFile (path);
    if (stream == nullptr)
        return ! progress.isCancelled(); // unreadable: the manifest's own read says so

    ++filesHashed;
    const auto total = stream->getTotalLength();
    std::vector<std::uint8_t> block ((size_t) 1 << 16);
    auto hash = contentHashInitialValue;
    juce::int64 done = 0;
    for (;;)
    {
        // Checked before each block of 64 KiB, so a cancel takes effect after at most one more
        // read.
        if (progress.isCancelled())
            return false;
        const auto got = stream->read (block.data(), (int) block.size());
        if (got <= 0)
            break;
        hash = fnv1a64Update (hash, block.data(), (size_t) got);
        done += got;
        // An empty file has a total of 0 and must not be divided by.
        if (total > 0)
            progress.set ((float) ((double) done / (double) total));
    }

    // A read that ended early gives no id, as a whole read would.
    if (done == total)
        memory.remember (path, "fnv1a64:" + hashToHexText (hash));
    progress.set (1.0f);
    return ! progress.isCancelled();
}

// Uses the same prefix and hash as a file, so a block and a file with equal bytes get equal ids.
juce::String hashMemoryBlock (const juce::MemoryBlock& block)
{
    return "fnv1a64:" + hashToHexText (fnv1a64 (block.getData(), block.getSize()));
}

std::int64_t fileSizeBytes (const juce::String& path)
{
    if (path.isEmpty())
        return 0;
    const auto size = platform::FileAttributes::fileSize (path);
    // An empty file and a missing one both give 0; callers cannot tell them apart here.
    return size > 0 ? size : 0;
}

} // namespace veldranix::audio_doctor
