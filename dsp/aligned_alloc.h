// 64-byte aligned blocks from the C heap. AlignedAlloc returns null for a size of 0 or less or
// when the heap refuses; AlignedFree ignores null.
#pragma once

#include <cstdint>

namespace sparvelune {

void* AlignedAlloc(int64_t size);
void AlignedFree(void* block);

}  // namespace sparvelune
