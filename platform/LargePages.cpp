#include "platform/LargePages.h"

#include <cstdint>
#include <sys/mman.h>

namespace veldranix::platform
{

void adviseLargePages (void* start, size_t bytes) noexcept
{
   #ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t largePage = std::uintptr_t (2) << 20;
    const auto begin = reinterpret_cast<std::uintptr_t> (start);
    if (start == nullptr || bytes < largePage || begin > UINTPTR_MAX - bytes)
        return;

    const auto first = (begin + largePage - 1) & ~(largePage - 1);
    const auto last = (begin + bytes) & ~(largePage - 1);
    if (last > first)
        ::madvise (reinterpret_cast<void*> (first), last - first, MADV_HUGEPAGE);
   #else
    (void) start;
    (void) bytes;
   #endif
}

} // namespace veldranix::platform
