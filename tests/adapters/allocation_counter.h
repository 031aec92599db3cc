// Counts heap allocations made on the counting thread while a Scope is open: every malloc,
// calloc, realloc and aligned allocation, and so every operator new, of the program and of
// the shared objects it loads. With AddressSanitizer the sanitizer's allocation hook counts;
// otherwise the program replaces the C allocation functions.
#pragma once

#include <cstdint>

namespace sparvelune::testing {

// Allocations counted since the program started.
uint64_t CountedAllocations();

// Counts the allocations of this thread while it lives. Scopes do not nest.
class AllocationScope {
 public:
  AllocationScope();
  ~AllocationScope();
  AllocationScope(const AllocationScope&) = delete;
  AllocationScope& operator=(const AllocationScope&) = delete;
};

}  // namespace sparvelune::testing
