// Counts the heap allocations of a test program and the bytes it holds: every operator new
// and, where the C library lets a program replace them, every malloc-family call. Link
// support/counting_allocator.cpp into a program of its own (it replaces the global allocation
// functions of the whole program).
//
// Under AddressSanitizer the sanitizer owns malloc; the counts then come from its allocation
// hooks and its own tally of the bytes in use, which see the same calls.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sparvelune::testing {

// Allocations made on any thread while a CountAllocations scope is open.
uint64_t AllocationCount();
// Bytes currently allocated by the whole program: the requested sizes under the sanitizer,
// else the usable sizes of the live blocks, which depend a little on the allocator's state
// (a block taken from the heap or mapped on its own, a free chunk handed out whole).
int64_t LiveHeapBytes();
// Blocks currently allocated by the whole program (malloc-family calls counted only).
int64_t LiveHeapBlocks();
// True when malloc-family calls are counted too, not only operator new.
bool CountsMalloc();

// Counts from construction to destruction; scopes do not nest.
class CountAllocations {
 public:
  CountAllocations();
  ~CountAllocations();
  CountAllocations(const CountAllocations&) = delete;
  CountAllocations& operator=(const CountAllocations&) = delete;

  // Allocations since the scope opened.
  uint64_t count() const;

 private:
  uint64_t start;
};

}  // namespace sparvelune::testing
