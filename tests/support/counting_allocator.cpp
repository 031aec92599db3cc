// The counting allocator of support/counting_allocator.h.
//
// With glibc the program defines malloc, calloc, realloc, free and the aligned variants
// itself; they forward to glibc's own entry points (__libc_malloc, ...), so every caller in
// the process, libraries included, is counted. Under AddressSanitizer the sanitizer's hooks
// count instead. Elsewhere, and under ThreadSanitizer, only operator new is counted.
#include "support/counting_allocator.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_THREAD__)
#define SPARVELUNE_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define SPARVELUNE_THREAD_SANITIZER 1
#endif
#endif

#if defined(__SANITIZE_ADDRESS__)
#define SPARVELUNE_COUNT_BY_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SPARVELUNE_COUNT_BY_SANITIZER 1
#endif
#endif

#if defined(SPARVELUNE_THREAD_SANITIZER)
// ThreadSanitizer owns malloc, and a definition of our own would hide the program's blocks
// from it (it would then take reused memory for a race). Its allocation hooks miss the blocks
// allocated while it ignores interceptors (inside the dynamic loader) but see their frees, so
// only operator new is counted.
#elif defined(SPARVELUNE_COUNT_BY_SANITIZER)
// The sanitizer runtime's allocator interface (declared here: not every compiler installs its
// header).
extern "C" {
size_t __sanitizer_get_current_allocated_bytes();
int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                              void (*onFree)(const volatile void*));
}
#elif defined(__GLIBC__)
#define SPARVELUNE_COUNT_BY_INTERPOSITION 1
#include <malloc.h>
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);
}
#endif

namespace {

std::atomic<bool> counting{false};       // a scope counts every thread
thread_local bool countingHere = false;  // a scope counts this thread
std::atomic<uint64_t> allocations{0};
std::atomic<int64_t> liveBytes{0};
std::atomic<int64_t> liveBlocks{0};
std::atomic<int64_t> liveNewBlocks{0};
std::atomic<long> newsUntilFailure{-1};  // negative: none fails

void NoteAllocation() {
  if (counting.load(std::memory_order_relaxed) || countingHere) {
    allocations.fetch_add(1, std::memory_order_relaxed);
  }
}

// Whether this operator new is the one a FailNthAllocation scope fails.
bool FailsNow() { return newsUntilFailure.load() >= 0 && newsUntilFailure.fetch_sub(1) == 0; }

#if defined(SPARVELUNE_COUNT_BY_SANITIZER)
constexpr bool kMallocCounted = true;
void OnMalloc(const volatile void*, size_t) {
  NoteAllocation();
  liveBlocks.fetch_add(1, std::memory_order_relaxed);
}
void OnFree(const volatile void*) { liveBlocks.fetch_sub(1, std::memory_order_relaxed); }
[[maybe_unused]] const int hooksInstalled =
    __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree);
#elif defined(SPARVELUNE_COUNT_BY_INTERPOSITION)
constexpr bool kMallocCounted = true;
void* Track(void* block) {
  if (block != nullptr) {
    NoteAllocation();
    liveBlocks.fetch_add(1, std::memory_order_relaxed);
    liveBytes.fetch_add(static_cast<int64_t>(malloc_usable_size(block)), std::memory_order_relaxed);
  }
  return block;
}
void Untrack(void* block) {
  if (block != nullptr) {
    liveBlocks.fetch_sub(1, std::memory_order_relaxed);
    liveBytes.fetch_sub(static_cast<int64_t>(malloc_usable_size(block)), std::memory_order_relaxed);
  }
}
#else
constexpr bool kMallocCounted = false;
#endif

void* Held(void* block) {
  if (block == nullptr) throw std::bad_alloc();
  liveNewBlocks.fetch_add(1, std::memory_order_relaxed);
  return block;
}

void* NewBlock(std::size_t size) {
  if (FailsNow()) throw std::bad_alloc();
  if (!kMallocCounted) NoteAllocation();
  return Held(std::malloc(size != 0 ? size : 1));
}

void* NewAlignedBlock(std::size_t size, std::align_val_t alignment) {
  if (FailsNow()) throw std::bad_alloc();
  if (!kMallocCounted) NoteAllocation();
  const std::size_t align = static_cast<std::size_t>(alignment);
  const std::size_t rounded = (size + align - 1) / align * align;
#if defined(_WIN32)
  // The Windows C runtime has no aligned_alloc; its aligned blocks need _aligned_free.
  return Held(_aligned_malloc(rounded != 0 ? rounded : align, align));
#else
  return Held(std::aligned_alloc(align, rounded != 0 ? rounded : align));
#endif
}

void FreeBlock(void* block) {
  if (block != nullptr) liveNewBlocks.fetch_sub(1, std::memory_order_relaxed);
  std::free(block);
}

void FreeAlignedBlock(void* block) {
  if (block != nullptr) liveNewBlocks.fetch_sub(1, std::memory_order_relaxed);
#if defined(_WIN32)
  _aligned_free(block);
#else
  std::free(block);
#endif
}

}  // namespace

#if defined(SPARVELUNE_COUNT_BY_INTERPOSITION)
extern "C" {
void* malloc(size_t size) { return Track(__libc_malloc(size)); }
void* calloc(size_t count, size_t size) { return Track(__libc_calloc(count, size)); }
void* realloc(void* block, size_t size) {
  Untrack(block);
  void* moved = __libc_realloc(block, size);
  if (moved == nullptr && block != nullptr && size != 0) {
    liveBlocks.fetch_add(1);  // the block is kept
    liveBytes.fetch_add(static_cast<int64_t>(malloc_usable_size(block)));
    return nullptr;
  }
  return Track(moved);
}
void free(void* block) {
  Untrack(block);
  __libc_free(block);
}
void* memalign(size_t alignment, size_t size) { return Track(__libc_memalign(alignment, size)); }
void* aligned_alloc(size_t alignment, size_t size) {
  return Track(__libc_memalign(alignment, size));
}
int posix_memalign(void** out, size_t alignment, size_t size) {
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* block = Track(__libc_memalign(alignment, size));
  if (block == nullptr) return ENOMEM;
  *out = block;
  return 0;
}
}
#endif

void* operator new(std::size_t size) { return NewBlock(size); }
void* operator new[](std::size_t size) { return NewBlock(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return NewAlignedBlock(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return NewAlignedBlock(size, alignment);
}
void operator delete(void* block) noexcept { FreeBlock(block); }
void operator delete[](void* block) noexcept { FreeBlock(block); }
void operator delete(void* block, std::size_t) noexcept { FreeBlock(block); }
void operator delete[](void* block, std::size_t) noexcept { FreeBlock(block); }
void operator delete(void* block, std::align_val_t) noexcept { FreeAlignedBlock(block); }
void operator delete[](void* block, std::align_val_t) noexcept { FreeAlignedBlock(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
  FreeAlignedBlock(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
  FreeAlignedBlock(block);
}

namespace sparvelune::testing {

uint64_t AllocationCount() { return allocations.load(); }

int64_t LiveHeapBytes() {
#if defined(SPARVELUNE_COUNT_BY_SANITIZER)
  return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
  return liveBytes.load();
#endif
}

int64_t LiveHeapBlocks() { return liveBlocks.load(); }

int64_t LiveNewBlocks() { return liveNewBlocks.load(); }

bool CountsMalloc() { return kMallocCounted; }

CountAllocations::CountAllocations(CountedThreads threads)
    : start(allocations.load()), counted(threads) {
  if (counted == CountedThreads::All) {
    counting = true;
  } else {
    countingHere = true;
  }
}
CountAllocations::~CountAllocations() {
  if (counted == CountedThreads::All) {
    counting = false;
  } else {
    countingHere = false;
  }
}
uint64_t CountAllocations::count() const { return allocations.load() - start; }

FailNthAllocation::FailNthAllocation(long n) { newsUntilFailure = n; }
FailNthAllocation::~FailNthAllocation() { newsUntilFailure = -1; }
bool FailNthAllocation::fired() const { return newsUntilFailure.load() < 0; }

}  // namespace sparvelune::testing
