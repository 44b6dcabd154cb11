#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

/** Single-producer, single-consumer ring of 256 fixed slots of 8192 bytes (2048 floats).

    The producer (the audio thread) copies a frame into the slot at the write index and only then publishes the new
    write index; the consumer copies the slot at the read index and only then publishes the new read index. At most
    255 frames wait; a push into a full queue drops the new frame. Neither index is reset after construction.

    The slots live inside the object (2 MiB), so a queue never allocates; keep queues inside heap objects. */
class FrameQueue
{
public:
    static constexpr int numSlots = 256;
    static constexpr std::size_t slotBytes = 8192;
    static constexpr int slotFloats = (int) (slotBytes / sizeof (float));

    FrameQueue() noexcept = default;
    FrameQueue (const FrameQueue&) = delete;
    FrameQueue& operator= (const FrameQueue&) = delete;

    /** Producer side. Copies numBytes (at most slotBytes) into the next slot; bytes of the slot past numBytes keep
        what an earlier frame left there. Returns false when the queue was full and the frame was dropped. */
    bool push (const void* data, std::size_t numBytes) noexcept
    {
        const auto write = writeIndex.load (std::memory_order_relaxed);
        const auto next = (write + 1) & (std::uint64_t) (numSlots - 1);

        if (next == readIndex.load (std::memory_order_acquire))
            return false;

        std::memcpy (slots[write], data, numBytes < slotBytes ? numBytes : slotBytes);
        writeIndex.store (next, std::memory_order_release);
        return true;
    }

    /** Consumer side. Copies the whole 8192-byte slot at the read index into destination (room for slotBytes).
        Returns false when the queue is empty. */
    bool pop (void* destination) noexcept
    {
        const auto read = readIndex.load (std::memory_order_relaxed);

        if (read == writeIndex.load (std::memory_order_acquire))
            return false;

        std::memcpy (destination, slots[read], slotBytes);
        readIndex.store ((read + 1) & (std::uint64_t) (numSlots - 1), std::memory_order_release);
        return true;
    }

    /** Frames waiting; exact only on the consumer's thread (the producer may add more meanwhile). */
    int getNumReady() const noexcept
    {
        const auto write = writeIndex.load (std::memory_order_acquire);
        const auto read = readIndex.load (std::memory_order_acquire);
        return (int) ((write - read) & (std::uint64_t) (numSlots - 1));
    }

    std::atomic<std::uint64_t> writeIndex { 0 };
    std::atomic<std::uint64_t> readIndex { 0 };

private:
    alignas (16) float slots[numSlots][slotFloats] {};
};
