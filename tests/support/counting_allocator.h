// The test allocator: counts the heap allocations of a test program and the bytes it holds
// (every operator new and, where the C library lets a program replace them, every
// malloc-family call), and can make the n-th operator new fail. Link
// support/counting_allocator.cpp into a program of its own (it replaces the global allocation
// functions of the whole program; a program that loads a plug-in exports them to it with
// ENABLE_EXPORTS).
//
// Under AddressSanitizer the sanitizer owns malloc; the counts then come from its allocation
// hooks and its own tally of the bytes in use, which see the same calls. Under ThreadSanitizer
// only operator new is counted.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sparvelune::testing {

// Allocations counted while a CountAllocations scope is open.
uint64_t AllocationCount();
// Bytes currently allocated by the whole program: the requested sizes under the sanitizer,
// else the usable sizes of the live blocks, which depend a little on the allocator's state
// (a block taken from the heap or mapped on its own, a free chunk handed out whole).
int64_t LiveHeapBytes();
// Blocks currently allocated by the whole program (malloc-family calls counted only).
int64_t LiveHeapBlocks();
// Blocks currently held from operator new (every build, whatever the C library).
int64_t LiveNewBlocks();
// True when malloc-family calls are counted too, not only operator new.
bool CountsMalloc();

// Which threads' allocations a CountAllocations scope counts.
enum class CountedThreads { All, ThisThread };

// Counts from construction to destruction; scopes do not nest.
class CountAllocations {
 public:
  explicit CountAllocations(CountedThreads threads = CountedThreads::All);
  ~CountAllocations();
  CountAllocations(const CountAllocations&) = delete;
  CountAllocations& operator=(const CountAllocations&) = delete;

  // Allocations since the scope opened.
  uint64_t count() const;

 private:
  uint64_t start;
  CountedThreads counted;
};

// While it lives, the n-th operator new from its construction on (counting from 0) throws
// std::bad_alloc, and every other one succeeds; malloc-family calls never fail.
class FailNthAllocation {
 public:
  explicit FailNthAllocation(long n);
  ~FailNthAllocation();
  // Whether the n-th operator new came and failed: an operation that catches its failure
  // shows no exception.
  bool fired() const;
  FailNthAllocation(const FailNthAllocation&) = delete;
  FailNthAllocation& operator=(const FailNthAllocation&) = delete;
};

}  // namespace sparvelune::testing
