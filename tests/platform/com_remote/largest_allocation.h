#pragma once
// The largest single operator new this test program made since the last reset, on any thread:
// the transport must never let a length or count it was told turn into a big allocation.

#include <cstddef>

namespace platform {

void ResetLargestAllocation();
std::size_t LargestAllocation();

}  // namespace platform
