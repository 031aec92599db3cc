// The layout of a RealFftSpec: the header at the start of its aligned block, followed by the
// tables the transforms read. Shared by the set-up code, the transform kernels and the tests.
#pragma once

#include <cstdint>

namespace sparvelune {

struct RealFftSpec;

// One build of the transform kernels of orders 3 and above (dsp/dsp_kernels.h). work is the
// aligned work buffer (orders 13 and above), otherwise unused.
struct FftTransforms {
  void (*forward)(const RealFftSpec& plan, double* x, double* work);
  void (*inverse)(const RealFftSpec& plan, double* x, double* work);
};

struct RealFftSpec {
  int32_t tag;           // 9 while valid, 0 after RealFftFree
  int32_t order;         // log2 N
  int32_t scaleForward;  // 1 when the forward result is multiplied by scale
  int32_t scaleInverse;  // 1 when the inverse result is multiplied by scale
  double scale;          // 1/N, 1/sqrt(N), or 0 when unused
  int32_t hint;          // stored, not used
  int32_t workSize;      // bytes of work buffer the transforms use; 0 for none
  int32_t owned;         // 1 when RealFftInit allocated the block
  void* block;           // the allocation holding this header and every table
  // Bit reversal of the half-length complex transform: index pairs to swap (orders up to 12),
  // or pairs of middle indices of 32 x 32 tiles (orders 13 and above).
  const uint32_t* bitReversal;
  // Stage twiddles of the half-length transform (orders up to 12) or of its rows.
  const double* twiddles;
  // Orders 13 and above: stage twiddles of the column transforms, the bit-reversed row index
  // of each column element, and the unit roots W_N^j = coarseRoots[j / 512] * fineRoots[j % 512].
  const double* columnTwiddles;
  const uint32_t* columnReversal;
  const double* coarseRoots;
  const double* fineRoots;
  // Split step tables for k = 0 .. N/4 - 1 (orders up to 12; larger orders use the roots).
  const double* splitForward;
  const double* splitInverse;
  int32_t bitReversalCount;  // number of pairs in bitReversal
  int32_t rowBits;           // log2 of the row length (orders 13 and above)
  int32_t columnGroup;       // columns gathered together into the work buffer
  // The build of the transform kernels the plan runs, chosen once by RealFftInit.
  const FftTransforms* transforms;
};

inline constexpr int32_t kRealFftTag = 9;
// Largest order transformed directly in place; above it rows of at least 2^kRowBits complex
// values and columns are joined through the work buffer.
inline constexpr int32_t kLargestDirectOrder = 12;
// Orders whose complex transform gathers its bit-reversed input in its first pass, through a
// scratch array on the stack (2^order doubles, at most 16 KiB), instead of a separate
// permutation pass: those with at least two passes and four groups in the first.
inline constexpr int32_t kSmallestGatheredOrder = 7;
inline constexpr int32_t kLargestGatheredOrder = 11;
inline constexpr int32_t kRowBits = 10;

// Rows of 1024 values up to order 21, then rows and columns of about equal length, so that
// neither outgrows the caches.
inline constexpr int32_t RowBitsForOrder(int32_t order) {
  const int32_t half = order / 2;  // ceil((order - 1) / 2)
  return half > kRowBits ? half : kRowBits;
}
inline constexpr int32_t kFineRootBits = 9;
inline constexpr int32_t kTileBits = 5;

}  // namespace sparvelune
