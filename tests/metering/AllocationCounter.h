#pragma once

#include <cstdint>

// Counts heap allocations made by the calling thread while counting is switched on. The counting operators new and
// delete replace the global ones for the whole test executable (AllocationCounter.cpp).
namespace allocation_counter
{
void start();
std::uint64_t stop(); // returns the allocations made by this thread since start()
} // namespace allocation_counter
