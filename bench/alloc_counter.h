#pragma once
// Heap allocations made by this process, counted by the benchmark binary's global operator new.

#include <cstdint>

namespace vm::bench {

uint64_t AllocationCount();

}  // namespace vm::bench
