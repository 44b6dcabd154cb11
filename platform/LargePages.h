#pragma once

#include <cstddef>

namespace veldranix::platform
{

/** Asks the system to back the whole 2 MiB pages inside [start, start + bytes) of a large block that
    nothing has written yet with large pages where it can: the first write into each such page then
    costs one page fault instead of 512, which is most of the cost of filling hundreds of megabytes
    of freshly allocated memory. Only advice: the memory's contents and use stay as they are, and
    nothing happens where the system offers no large pages. */
void adviseLargePages (void* start, size_t bytes) noexcept;

} // namespace veldranix::platform
