/*
 * Both functions shrink the given range inwards to whole pages before advising the kernel, so
 * bytes of neighbouring blocks are never touched.
 */
#include "platform/LargePages.h"

#include <algorithm>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace veldranix::platform
{

void adviseLargePages (void* start, size_t bytes) noexcept
{
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t largePage = std::uintptr_t (2) << 20;
    const auto begin = reinterpret_cast<std::uintptr_t> (start);
    if (start == nullptr || bytes < largePage || begin > UINTPTR_MAX - bytes)
        return;

    // Rounds the start up and the end down: 6 MiB starting at 3 MiB gives 4 to 8 MiB, two large
    // pages.
    const auto first = (begin + largePage - 1) & ~(largePage - 1);
    const auto last = (begin + bytes) & ~(largePage - 1);
    if (last > first)
        ::madvise (reinterpret_cast<void*> (first), last - first, MADV_HUGEPAGE);
#else
    (void) start;
    (void) bytes;
#endif
}

void releasePagesBeforeFree (const void* start, size_t bytes) noexcept
{
#ifdef MADV_DONTNEED
    const auto page = (std::uintptr_t)::sysconf (_SC_PAGESIZE);
    const auto begin = reinterpret_cast<std::uintptr_t> (start);
    if (start == nullptr || page == 0 || begin > UINTPTR_MAX - bytes)
        return;

    constexpr std::uintptr_t slice = std::uintptr_t (8) << 20;
    // Rounding inwards matters here, since a page shared with another block would lose that
    // block's data too.
    const auto first = (begin + page - 1) & ~(page - 1);
    const auto last = (begin + bytes) & ~(page - 1);
    // The last slice is cut to what remains: 20 MiB goes as 8, 8 and 4.
    for (auto at = first; at < last; at += slice)
        ::madvise (reinterpret_cast<void*> (at), (size_t) std::min (slice, last - at), MADV_DONTNEED);
#else
    (void) start;
    (void) bytes;
#endif
}

} // namespace veldranix::platform
