/*
 * Sizes and fills the lookup tables of a real FFT inside one block of memory. LayoutForOrder first
 * works out the byte offset of each table and the total size, then BuildTables writes the tables
 * at those offsets and points the plan at them. Both choose between a direct form and a
 * row-and-column form by comparing the order with kLargestDirectOrder, and they must agree on
 * table sizes. Sines and cosines come from UnitCircle, and forward twiddles are stored as (cos,
 * -sin).
 */
#include "dsp/fft_tables.h"

#include <cmath>
#include <numbers>

namespace sparvelune {
namespace {

constexpr int64_t kTableAlignment = 64;

// Rounding by mask works because the alignment is a power of two: 64 stays 64 and 65 becomes 128.
int64_t AlignUp(int64_t bytes) { return (bytes + kTableAlignment - 1) & ~(kTableAlignment - 1); }

uint32_t ReverseBits(uint32_t value, int32_t bits) {
  uint32_t reversed = 0;
  // Bit b moves to position bits - 1 - b, so 001 becomes 100 over three bits. Zero bits give 0.
  for (int32_t b = 0; b < bits; ++b) reversed |= ((value >> b) & 1u) << (bits - 1 - b);
  return reversed;
}

// cos and sin of 2 pi j / length (length a power of two, at least 4), from the library sine
// below an eighth of a turn and the cosine of the complementary angle above it, then folded
// into the quadrant of j, so that each value is as exact as the library makes it.
void UnitCircle(int64_t j, int64_t length, double& c, double& s) {
  const int64_t quarter = length / 4;
  j &= length - 1;
  const int64_t quadrant = j / quarter, r = j % quarter;
  const double step = 2.0 * std::numbers::pi / static_cast<double>(length);
  double cr, sr;
  // With length 16, quarter is 4. r = 3 lies past the eighth of a turn, so its sine is taken as
  // cos(step * 1) and its cosine as sin(step * 1), keeping the library's argument small.
  if (2 * r <= quarter) {
    sr = std::sin(step * static_cast<double>(r));
    cr = std::cos(step * static_cast<double>(r));
  } else {
    sr = std::cos(step * static_cast<double>(quarter - r));
    cr = std::sin(step * static_cast<double>(quarter - r));
  }
  // Each further quadrant turns the point by 90 degrees, (c, s) to (-s, c). For j = 6 of 16,
  // quadrant is 1 and r is 2, so the result is (-sr, cr).
  const double cs[4][2] = {{cr, sr}, {-sr, cr}, {-cr, -sr}, {sr, -cr}};
  c = cs[quadrant][0];
  s = cs[quadrant][1];
}

// Doubles in the stage twiddle table of a 2^bits-point transform (see RunPasses).
int64_t StageTableDoubles(int32_t bits) {
  // The steps here must mirror FillStageTable, or the fill would run past its reservation. For
  // bits = 5 the odd first stage takes 16 doubles and length 8 takes 96, 112 in all; for bits = 4
  // length 4 alone takes 48.
  const int64_t count = int64_t{1} << bits;
  int64_t doubles = 0, length = 4;
  if (bits % 2 == 1) {
    doubles += 16;
    length = 8;
  }
  for (; length < count; length *= 4) doubles += 12 * length;
  return doubles;
}

// Stores W_length^j = (cos, -sin) duplicated at table[offset] (re) and table[offset + 4] (im).
void PutTwiddle(double* table, int64_t offset, int64_t j, int64_t length) {
  double c, s;
  UnitCircle(j, length, c, s);
  table[offset] = table[offset + 1] = c;
  table[offset + 4] = table[offset + 5] = -s;
}

// Indices 2m and 2m + 1 share a block, in which four real slots are followed by four imaginary
// ones, so one four-double load gets both twiddles. With 24-double blocks, i = 2 starts at 24 and
// i = 3 at 26.
int64_t TwiddleBlockOffset(int64_t i, int64_t blockDoubles) {
  return blockDoubles / 2 * (i & ~int64_t{1}) + 2 * (i & 1);
}

void FillStageTable(double* table, int32_t bits) {
  const int64_t count = int64_t{1} << bits;
  int64_t length = 4;
  if (bits % 2 == 1) {
    for (int64_t i = 0; i < 4; ++i) PutTwiddle(table, TwiddleBlockOffset(i, 8), i, 8);
    table += 16;
    length = 8;
  }
  for (; length < count; length *= 4) {
    for (int64_t i = 0; i < length; ++i) {
      const int64_t offset = TwiddleBlockOffset(i, 24);
      // Each block holds three groups of 8 doubles, for the first, second and third powers of the
      // twiddle. Two indices share 24 doubles, hence the advance by 12 * length.
      for (int64_t t = 1; t <= 3; ++t) PutTwiddle(table, offset + 8 * (t - 1), t * i, 4 * length);
    }
    table += 12 * length;
  }
}

// Index pairs (a, reverse(a)) with a < reverse(a) (or <= when selfPairs), over bits bits.
int32_t CountReversalPairs(int32_t bits, bool selfPairs) {
  // Over three bits the swaps are (1, 4) and (3, 6), so the count is 2. With selfPairs the fixed
  // indices 0, 2, 5 and 7 join them, making 6.
  int32_t count = 0;
  for (uint32_t a = 0; a < (uint32_t{1} << bits); ++a) {
    const uint32_t r = ReverseBits(a, bits);
    if (a < r || (selfPairs && a == r)) ++count;
  }
  return count;
}

// Writes two words per pair and checks no bound, so the space must come from CountReversalPairs
// with the same arguments.
void FillReversalPairs(uint32_t* pairs, int32_t bits, bool selfPairs) {
  for (uint32_t a = 0; a < (uint32_t{1} << bits); ++a) {
    const uint32_t r = ReverseBits(a, bits);
    if (a < r || (selfPairs && a == r)) {
      *pairs++ = a;
      *pairs++ = r;
    }
  }
}

void FillRoots(double* roots, int64_t count, int64_t stride, int64_t n) {
  for (int64_t j = 0; j < count; ++j) {
    double c, s;
    UnitCircle(j * stride, n, c, s);
    roots[2 * j] = c;
    roots[2 * j + 1] = -s;
  }
}

// Split coefficients in the duplicated stage-table layout: forward (g, -f) with
// (f, g) = (0.5 cos, 0.5 - 0.5 sin), inverse (e, b) with (b, e) = (cos, -sin).
void FillSplitTables(double* forward, double* inverse, int64_t n) {
  // Two indices fill 8 doubles, so n / 4 of them take n doubles per table. At k = 0 the forward
  // pair is (0.5, -0.5).
  for (int64_t k = 0; k < n / 4; ++k) {
    double c, s;
    UnitCircle(k, n, c, s);
    const int64_t offset = TwiddleBlockOffset(k, 8);
    forward[offset] = forward[offset + 1] = 0.5 - 0.5 * s;
    forward[offset + 4] = forward[offset + 5] = -0.5 * c;
    inverse[offset] = inverse[offset + 1] = -s;
    inverse[offset + 4] = inverse[offset + 5] = c;
  }
}

// Reserves bytes on the next 64-byte boundary and returns their offset.
int64_t Reserve(int64_t& size, int64_t bytes) {
  const int64_t offset = AlignUp(size);
  size = offset + bytes;
  return offset;
}

}  // namespace

FftBlockLayout LayoutForOrder(int32_t order) {
  FftBlockLayout layout;
  // Offsets count from the start of the block, whose first sizeof(RealFftSpec) bytes are left free
  // of tables. Orders below 3 get no tables.
  layout.size = static_cast<int64_t>(sizeof(RealFftSpec));
  if (order < 3) return layout;
  const int64_t n = int64_t{1} << order;
  const int32_t bits = order - 1;
  constexpr int64_t kPair = 2 * sizeof(uint32_t), kComplex = 2 * sizeof(double);
  if (order <= kLargestDirectOrder) {
    layout.bitReversalCount = CountReversalPairs(bits, false);
    layout.bitReversal = Reserve(layout.size, kPair * layout.bitReversalCount);
    layout.twiddles = Reserve(layout.size, 8 * StageTableDoubles(bits));
    layout.splitForward = Reserve(layout.size, 2 * kComplex * (n / 4));
    layout.splitInverse = Reserve(layout.size, 2 * kComplex * (n / 4));
  } else {
    layout.rowBits = RowBitsForOrder(order);
    const int32_t columnBits = bits - layout.rowBits;
    const int64_t rows = int64_t{1} << columnBits;
    // Just the middle bits are paired here. An index whose middle bits read the same reversed can
    // still move through its outer kTileBits at either end, so self pairs are kept.
    layout.bitReversalCount = CountReversalPairs(bits - 2 * kTileBits, true);
    layout.bitReversal = Reserve(layout.size, kPair * layout.bitReversalCount);
    layout.twiddles = Reserve(layout.size, 8 * StageTableDoubles(layout.rowBits));
    layout.columnTwiddles = Reserve(layout.size, 8 * StageTableDoubles(columnBits));
    layout.columnReversal = Reserve(layout.size, sizeof(uint32_t) * rows);
    layout.coarseRoots = Reserve(layout.size, kComplex * (n >> kFineRootBits));
    layout.fineRoots = Reserve(layout.size, kComplex * (int64_t{1} << kFineRootBits));
    layout.columnGroup = rows > 2048 ? 32 : 16;
    // The multiplication binds before the shift, so this is the bytes of two square tiles with
    // 2^kTileBits complex values a side. The work size is the larger of this and one column group.
    const int64_t tiles = 2 * kComplex << (2 * kTileBits);
    const int64_t columns = kComplex * layout.columnGroup * rows;
    layout.workSize = static_cast<int32_t>(columns > tiles ? columns : tiles);
  }
  layout.size = AlignUp(layout.size);
  return layout;
}

// The layout must come from LayoutForOrder for plan.order, and block must hold layout.size bytes.
// The plan keeps pointers into block, so the block has to stay in place as long as the plan is
// used.
void BuildTables(RealFftSpec& plan, uint8_t* block, const FftBlockLayout& layout) {
  plan.workSize = layout.workSize;
  plan.bitReversalCount = layout.bitReversalCount;
  plan.columnGroup = layout.columnGroup;
  plan.rowBits = layout.rowBits;
  if (plan.order < 3) return;
  const int64_t n = int64_t{1} << plan.order;
  const int32_t bits = plan.order - 1;
  auto doubles = [block](int64_t offset) { return reinterpret_cast<double*>(block + offset); };
  auto words = [block](int64_t offset) { return reinterpret_cast<uint32_t*>(block + offset); };
  uint32_t* pairs = words(layout.bitReversal);
  double* twiddles = doubles(layout.twiddles);
  plan.bitReversal = pairs;
  plan.twiddles = twiddles;
  if (plan.order <= kLargestDirectOrder) {
    FillReversalPairs(pairs, bits, false);
    FillStageTable(twiddles, bits);
    double* forward = doubles(layout.splitForward);
    double* inverse = doubles(layout.splitInverse);
    FillSplitTables(forward, inverse, n);
    plan.splitForward = forward;
    plan.splitInverse = inverse;
    return;
  }
  const int32_t columnBits = bits - layout.rowBits;
  FillReversalPairs(pairs, bits - 2 * kTileBits, true);
  FillStageTable(twiddles, layout.rowBits);
  double* columnTwiddles = doubles(layout.columnTwiddles);
  FillStageTable(columnTwiddles, columnBits);
  uint32_t* columnReversal = words(layout.columnReversal);
  for (uint32_t b = 0; b < (uint32_t{1} << columnBits); ++b) {
    columnReversal[b] = ReverseBits(b, columnBits);
  }
  double* coarse = doubles(layout.coarseRoots);
  double* fine = doubles(layout.fineRoots);
  // Coarse entries step by 2^kFineRootBits and fine entries by 1, so the root for k below n is
  // coarse[k >> kFineRootBits] times the fine entry for the low bits of k. This takes far less
  // room than n separate roots.
  FillRoots(coarse, n >> kFineRootBits, int64_t{1} << kFineRootBits, n);
  FillRoots(fine, int64_t{1} << kFineRootBits, 1, n);
  plan.columnTwiddles = columnTwiddles;
  plan.columnReversal = columnReversal;
  plan.coarseRoots = coarse;
  plan.fineRoots = fine;
}

}  // namespace sparvelune
