#pragma once
// Heap allocations made by this process, counted by the benchmark binary's global operator new.

#include <cstddef>
#include <cstdint>

namespace vm::bench {

uint64_t AllocationCount();

// Called on every counted allocation with its size while set (null to stop); a program that
// hunts its allocations sets one to print where they come from. It must not allocate itself
// through operator new on every call, or guard against its own re-entry.
using AllocationHook = void (*)(std::size_t size);
void SetAllocationHook(AllocationHook hook);

}  // namespace vm::bench
