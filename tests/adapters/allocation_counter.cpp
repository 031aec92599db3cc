/*
 * Counts heap allocations by one of two routes picked at compile time: a hook registered with the
 * sanitizer, or replacements of the C allocation functions that pass each call on to glibc. Both
 * routes go through Note, which adds to one program-wide total only if the calling thread's flag
 * is set. An AllocationScope turns that flag on and off.
 */
#include "allocation_counter.h"

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define SPARVELUNE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SPARVELUNE_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(SPARVELUNE_ADDRESS_SANITIZER)
// The sanitizer runtime's hook interface (its header does not come with every compiler).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onAllocate)(const volatile void*,
                                                                            size_t),
                                                         void (*onFree)(const volatile void*));
#endif

namespace {

std::atomic<uint64_t> allocations{0};
// Per thread, so allocations that other threads make during a scope stay out of the total.
thread_local bool counting = false;

void Note() {
  if (counting) allocations.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

#if defined(SPARVELUNE_ADDRESS_SANITIZER)

namespace {

void OnAllocate(const volatile void*, size_t) { Note(); }
void OnFree(const volatile void*) {}

// Initialising this constant installs the hooks during static initialisation; the comma expression
// yields true whatever the call returns.
[[maybe_unused]] const bool hooked =
    (__sanitizer_install_malloc_and_free_hooks(OnAllocate, OnFree), true);

}  // namespace

#else

// glibc's allocator under its internal names; the replacements below forward to it.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);

void* malloc(size_t size) {
  Note();
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  Note();
  return __libc_calloc(count, size);
}
void* realloc(void* block, size_t size) {
  Note();
  return __libc_realloc(block, size);
}
void* memalign(size_t alignment, size_t size) {
  Note();
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
  Note();
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** block, size_t alignment, size_t size) {
  Note();
  void* result = __libc_memalign(alignment, size);
  // Failure is reported by the return value alone, and *block keeps its old value.
  if (result == nullptr) return 12;  // ENOMEM
  *block = result;
  return 0;
}
void free(void* block) { __libc_free(block); }
}

#endif

namespace sparvelune::testing {

uint64_t CountedAllocations() { return allocations.load(std::memory_order_relaxed); }

AllocationScope::AllocationScope() { counting = true; }
// Clears the flag instead of restoring it, so the end of an inner scope would also stop the outer
// one.
AllocationScope::~AllocationScope() { counting = false; }

}  // namespace sparvelune::testing
