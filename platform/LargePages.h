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

/** Gives the whole pages inside [start, start + bytes) of a large block that is about to be freed
    back to the system, a few megabytes at a time. Freeing a block of a gigabyte holds the process's
    memory map for the better part of a second, and every thread that maps memory meanwhile (a
    window allocating the image it paints into) waits; emptied slice by slice first, the block frees
    at once and others wait for one slice at most. The block's contents are lost (they read as
    zero): only its last owner may call this, just before it frees the block. Does nothing where the
    system cannot. */
void releasePagesBeforeFree (const void* start, size_t bytes) noexcept;

} // namespace veldranix::platform
