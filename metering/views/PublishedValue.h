#pragma once

#include <atomic>

/** Reads one of the processor's published values on the message thread. Each is a single 32-bit value written by
    the audio thread once per block; no reader relies on two values belonging to the same block, so relaxed order
    is enough. */
inline float readPublished (const std::atomic<float>& value) noexcept { return value.load (std::memory_order_relaxed); }
inline float readPublished (float value) noexcept { return value; }
inline bool readPublished (const std::atomic<bool>& value) noexcept { return value.load (std::memory_order_relaxed); }
inline bool readPublished (bool value) noexcept { return value; }
