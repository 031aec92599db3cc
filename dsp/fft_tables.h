// Building the tables of a RealFftSpec: the layout of the block for an order, and the
// contents of every table (the only place where the real FFT evaluates sines and cosines).
#pragma once

#include <cstdint>

#include "dsp/real_fft_plan.h"

namespace sparvelune {

// Byte offsets of every table in the block of one order (0 where the order has no such
// table), each on a 64-byte boundary, and the block's total size.
struct FftBlockLayout {
  int64_t bitReversal = 0;
  int64_t twiddles = 0;
  int64_t columnTwiddles = 0;
  int64_t columnReversal = 0;
  int64_t coarseRoots = 0;
  int64_t fineRoots = 0;
  int64_t splitForward = 0;
  int64_t splitInverse = 0;
  int32_t bitReversalCount = 0;
  int32_t rowBits = 0;
  int32_t columnGroup = 0;
  int32_t workSize = 0;
  int64_t size = 0;
};

FftBlockLayout LayoutForOrder(int32_t order);

// Sets the table pointers, counts and work size of plan (whose header lies at the start of
// block) and fills the tables.
void BuildTables(RealFftSpec& plan, uint8_t* block, const FftBlockLayout& layout);

}  // namespace sparvelune
