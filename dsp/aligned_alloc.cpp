#include "dsp/aligned_alloc.h"

#include <cstdlib>
#include <cstring>

namespace sparvelune {
namespace {

constexpr uintptr_t kAlignment = 64;
// The heap's own address is kept in the pointer-sized word just before the aligned block
// (4 bytes on 32-bit builds, so a request costs size + 68 bytes there).
constexpr uintptr_t kHeader = sizeof(void*);

}  // namespace

void* AlignedAlloc(int64_t size) {
  if (size <= 0) return nullptr;
  const uint64_t total = static_cast<uint64_t>(size) + kAlignment + kHeader;
  if (total > SIZE_MAX) return nullptr;
  void* heap = std::malloc(static_cast<size_t>(total));
  if (heap == nullptr) return nullptr;
  const uintptr_t address = reinterpret_cast<uintptr_t>(heap);
  const uintptr_t aligned = (address + kHeader + kAlignment - 1) & ~(kAlignment - 1);
  std::memcpy(reinterpret_cast<void*>(aligned - kHeader), &heap, sizeof heap);
  return reinterpret_cast<void*>(aligned);
}

void AlignedFree(void* block) {
  if (block == nullptr) return;
  void* heap;
  std::memcpy(&heap, static_cast<char*>(block) - kHeader, sizeof heap);
  std::free(heap);
}

}  // namespace sparvelune
