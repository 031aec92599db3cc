// The transform kernels of the real FFT for orders 3 and above, written once over a small
// vector-operations policy (Ops) and instantiated by each kernel build (scalar, SSE2, AVX2).
// Everything here has internal linkage: each build gets its own copy compiled for its
// instruction set, and no build can pick up another's code at link time.
//
// Data are M = N/2 interleaved complex values. Ops::V holds Ops::kWidth of them; Ops::Narrow
// is the one-value policy of the same build. Twiddle tables hold each value duplicated
// ((re, re), (im, im)) in blocks that cover two consecutive indices, so that a two-value
// vector loads its twiddles with one aligned read and needs no shuffle.
#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "dsp/real_fft_plan.h"

namespace sparvelune {
namespace {

// Offset of index i's twiddle in a stage table whose two-index blocks are blockDoubles long.
inline int32_t TwiddleOffset(int32_t i, int32_t blockDoubles) {
  return blockDoubles / 2 * (i & ~1) + 2 * (i & 1);
}

// The radix-4 butterfly of four values already multiplied by their twiddles, given as the
// residues 0, 2, 1, 3: out[j] is output j of the 4-point transform.
template <class O, bool kInverse, class V>
inline void Butterfly4(V a0, V a1, V a2, V a3, V* out) {
  const V t0 = O::Add(a0, a1), t1 = O::Sub(a0, a1), t2 = O::Add(a2, a3);
  const V t3 = O::template Rotate<kInverse>(O::Sub(a2, a3));
  out[0] = O::Add(t0, t2);
  out[1] = O::Add(t1, t3);
  out[2] = O::Sub(t0, t2);
  out[3] = O::Sub(t1, t3);
}

// The 8-point transform of a group in bit-reversed order: two 4-point butterflies, joined
// with W_8^i (w[i] = (re, re), (im, im)).
template <class O, bool kInverse, class V>
inline void Butterfly8(const V (&a)[8], const V (&w)[4][2], V (&out)[8]) {
  V r[8];
  Butterfly4<O, kInverse>(a[0], a[1], a[2], a[3], r);
  Butterfly4<O, kInverse>(a[4], a[5], a[6], a[7], r + 4);
  for (int32_t i = 0; i < 4; ++i) {
    const V b = O::template MulTwiddlePair<kInverse>(r[4 + i], w[i][0], w[i][1]);
    out[i] = O::Add(r[i], b);
    out[i + 4] = O::Sub(r[i], b);
  }
}

// Radix-4 butterflies over groups of 4 consecutive values; after bit reversal the four are
// the residues 0, 2, 1, 3 of a 4-point transform, and no twiddle is needed.
template <class Ops, bool kInverse>
void FirstRadix4Pass(double* x, int32_t count) {
  using N = typename Ops::Narrow;
  using V = typename N::V;
  for (int32_t g = 0; g < count; g += 4) {
    double* p = x + 2 * g;
    V out[4];
    Butterfly4<N, kInverse>(N::Load(p), N::Load(p + 2), N::Load(p + 4), N::Load(p + 6), out);
    for (int32_t j = 0; j < 4; ++j) N::Store(p + 2 * j, out[j]);
  }
}

// Radix-2 butterflies joining pairs of 4-point results into 8-point results.
template <class Ops, bool kInverse>
void Radix2Pass(double* x, int32_t count, const double* table) {
  for (int32_t g = 0; g < count; g += 8) {
    double* p = x + 2 * g;
    for (int32_t i = 0; i < 4; i += Ops::kWidth) {
      const double* w = table + TwiddleOffset(i, 8);
      const auto a = Ops::Load(p + 2 * i);
      const auto b = Ops::template MulTwiddle<kInverse>(Ops::Load(p + 2 * i + 8), w, w + 4);
      Ops::Store(p + 2 * i, Ops::Add(a, b));
      Ops::Store(p + 2 * i + 8, Ops::Sub(a, b));
    }
  }
}

// Radix-4 butterflies joining four q-point results (residues 0, 2, 1, 3 in memory order)
// into 4q-point results, with the twiddles W^i, W^2i, W^3i of the table. The results go to
// dst, which is either src itself or an array that does not overlap it.
template <class Ops, bool kInverse>
void Radix4Pass(const double* src, double* dst, int32_t count, int32_t q, const double* table) {
  const int32_t span = 2 * q;
  for (int32_t g = 0; g < count; g += 4 * q) {
    for (int32_t i = 0; i < q; i += Ops::kWidth) {
      const double* r = src + 2 * (g + i);
      double* o = dst + 2 * (g + i);
      const double* w = table + TwiddleOffset(i, 24);
      const auto a0 = Ops::Load(r);
      const auto b2 = Ops::template MulTwiddle<kInverse>(Ops::Load(r + span), w + 8, w + 12);
      const auto b1 = Ops::template MulTwiddle<kInverse>(Ops::Load(r + 2 * span), w, w + 4);
      const auto b3 = Ops::template MulTwiddle<kInverse>(Ops::Load(r + 3 * span), w + 16, w + 20);
      typename Ops::V out[4];
      Butterfly4<Ops, kInverse>(a0, b2, b1, b3, out);
      for (int32_t j = 0; j < 4; ++j) Ops::Store(o + j * span, out[j]);
    }
  }
}

// The first radix-4 pass and the radix-2 pass in one, over groups of 8 values held in
// registers: two 4-point butterflies, then the pairs joined with W_8^i from the radix-2 table.
template <class Ops, bool kInverse>
void FirstRadix8Pass(double* x, int32_t count, const double* table) {
  using N = typename Ops::Narrow;
  using V = typename N::V;
  V w[4][2];
  for (int32_t i = 0; i < 4; ++i) {
    const double* t = table + TwiddleOffset(i, 8);
    w[i][0] = N::Load(t);  // (re, re)
    w[i][1] = N::Load(t + 4);
  }
  for (int32_t g = 0; g < count; g += 8) {
    double* p = x + 2 * g;
    V a[8], out[8];
    for (int32_t j = 0; j < 8; ++j) a[j] = N::Load(p + 2 * j);
    Butterfly8<N, kInverse>(a, w, out);
    for (int32_t j = 0; j < 8; ++j) N::Store(p + 2 * j, out[j]);
  }
}

// Decimation-in-time passes over 2^bits values already in bit-reversed order (bits >= 2).
template <class Ops, bool kInverse>
void RunPasses(double* x, int32_t bits, const double* table) {
  const int32_t count = int32_t{1} << bits;
  int32_t length = 4;
  if (bits % 2 == 1) {
    FirstRadix8Pass<Ops, kInverse>(x, count, table);
    table += 16;
    length = 8;
  } else {
    FirstRadix4Pass<Ops, kInverse>(x, count);
  }
  for (; length < count; length *= 4) {
    Radix4Pass<Ops, kInverse>(x, x, count, length, table);
    table += 12 * length;
  }
}

// The first pass of RunPasses with the bit-reversal permutation built in: each group of 4 (or
// 8) values is read straight from its bit-reversed places in src and written in order to dst,
// which must not overlap src. After bit reversal, element j of group g is source element
// rev(j) * stride + rev(g), both indices reversed over their own bits. Where a vector holds
// two values, groups g and g + 1 (g even) go side by side: rev(g + 1) = rev(g) + stride / 2...
// in units of the groups' own reversed index, that is half the distance between the groups'
// first elements' rows. Every value gets the same operations as in the separate passes.
template <class Ops, bool kInverse, int32_t kRadix>
void GatherFirstPass(const double* src, double* dst, int32_t bits, const double* table) {
  constexpr int32_t kPartBits = kRadix == 8 ? 3 : 2;
  constexpr int32_t kPairs = Ops::kWidth;  // groups per vector: 1 or 2
  using N = typename Ops::Narrow;
  using O = std::conditional_t<kPairs == 2, Ops, N>;
  using V = typename O::V;
  const int32_t groupBits = bits - kPartBits;
  const int32_t stride = int32_t{1} << groupBits;  // between the rows of one group's elements
  const int32_t partner = stride / 2;              // rev(g + 1) - rev(g) for even g
  V w[4][2];
  if constexpr (kRadix == 8) {
    for (int32_t i = 0; i < 4; ++i) {
      const double* t = table + TwiddleOffset(i, 8);
      if constexpr (kPairs == 2) {
        w[i][0] = O::Broadcast(t);  // (re, re) for both groups
        w[i][1] = O::Broadcast(t + 4);
      } else {
        w[i][0] = O::Load(t);
        w[i][1] = O::Load(t + 4);
      }
    }
  }
  const auto load = [&](int32_t element, int32_t reversedGroup) {
    constexpr int32_t kReversed8[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    constexpr int32_t kReversed4[4] = {0, 2, 1, 3};
    const int32_t row = kRadix == 8 ? kReversed8[element] : kReversed4[element];
    const double* p = src + 2 * (row * stride + reversedGroup);
    if constexpr (kPairs == 2) {
      return O::LoadTwo(p, p + 2 * partner);
    } else {
      return O::Load(p);
    }
  };
  const auto store = [&](double* p, int32_t element, V v) {
    if constexpr (kPairs == 2) {
      O::StoreTwo(p + 2 * element, p + 2 * (element + kRadix), v);
    } else {
      O::Store(p + 2 * element, v);
    }
  };
  uint32_t reversedGroup = 0;  // rev(g), counted in reversed order
  for (int32_t g = 0; g < stride; g += kPairs) {
    double* p = dst + 2 * kRadix * g;
    const auto rg = static_cast<int32_t>(reversedGroup);
    V a[kRadix], out[kRadix];
    for (int32_t j = 0; j < kRadix; ++j) a[j] = load(j, rg);
    if constexpr (kRadix == 8) {
      Butterfly8<O, kInverse>(a, w, out);
    } else {
      Butterfly4<O, kInverse>(a[0], a[1], a[2], a[3], out);
    }
    for (int32_t j = 0; j < kRadix; ++j) store(p, j, out[j]);
    // The next group's reversed index (g + kPairs is even again for pairs).
    for (uint32_t bit = static_cast<uint32_t>(stride) >> (kPairs == 2 ? 2 : 1);; bit >>= 1) {
      if (bit == 0) break;
      reversedGroup ^= bit;
      if ((reversedGroup & bit) != 0) break;
    }
  }
}

// Orders up to kLargestGatheredOrder: the complex transform of the 2^bits values of x through
// scratch (2^(bits + 1) doubles): the first pass gathers the bit-reversed input from x into
// scratch, the passes run there, and the last writes its results back into x.
template <class Ops, bool kInverse>
void GatheredComplexTransform(double* x, int32_t bits, const double* table, double* scratch) {
  const int32_t count = int32_t{1} << bits;
  int32_t length = 4;
  if (bits % 2 == 1) {
    GatherFirstPass<Ops, kInverse, 8>(x, scratch, bits, table);
    table += 16;
    length = 8;
  } else {
    GatherFirstPass<Ops, kInverse, 4>(x, scratch, bits, table);
  }
  for (; length < count; length *= 4) {
    double* dst = 4 * length < count ? scratch : x;
    Radix4Pass<Ops, kInverse>(scratch, dst, count, length, table);
    table += 12 * length;
  }
}

template <class Ops>
void SwapBitReversedPairs(double* x, const uint32_t* pairs, int32_t count) {
  using N = typename Ops::Narrow;
  for (int32_t i = 0; i < count; ++i) {
    double* a = x + 2 * pairs[2 * i];
    double* b = x + 2 * pairs[2 * i + 1];
    const auto va = N::Load(a), vb = N::Load(b);
    N::Store(a, vb);
    N::Store(b, va);
  }
}

// Copies count complex values (a multiple of the vector width) with vector moves; short
// fixed-size runs are not worth a library call.
template <class Ops>
void CopyComplex(double* dst, const double* src, int32_t count) {
  for (int32_t i = 0; i < 2 * count; i += 2 * Ops::kWidth) Ops::Store(dst + i, Ops::Load(src + i));
}

// Bit reversal of 2^bits values (bits >= 2 * kTileBits) by tiles: with the index split into
// high, middle and low parts, the square tile of one middle value moves, transposed and with
// both small indices reversed, to the tile of the reversed middle value. Tile rows are
// contiguous runs, so every cache line and page is visited once per tile.
template <class Ops>
void TileBitReversal(double* x, int32_t bits, const uint32_t* pairs, int32_t count, double* work) {
  using N = typename Ops::Narrow;
  constexpr int32_t kSide = 1 << kTileBits;
  uint32_t reverse[kSide];
  for (uint32_t i = 0; i < kSide; ++i) {
    reverse[i] = 0;
    for (int32_t b = 0; b < kTileBits; ++b) reverse[i] |= ((i >> b) & 1u) << (kTileBits - 1 - b);
  }
  const int64_t stride = int64_t{1} << (bits - kTileBits);
  double* tileA = work;
  double* tileB = work + 2 * kSide * kSide;
  for (int32_t n = 0; n < count; ++n) {
    const int64_t midA = int64_t{pairs[2 * n]} * kSide, midB = int64_t{pairs[2 * n + 1]} * kSide;
    for (int32_t hi = 0; hi < kSide; ++hi) {
      CopyComplex<Ops>(tileA + 2 * kSide * reverse[hi], x + 2 * (hi * stride + midA), kSide);
      CopyComplex<Ops>(tileB + 2 * kSide * reverse[hi], x + 2 * (hi * stride + midB), kSide);
    }
    // Row hi of a tile is now at reverse[hi]: element (lo, column c) goes to row reverse[lo],
    // column c of the other tile.
    for (int32_t lo = 0; lo < kSide; ++lo) {
      double* rowB = x + 2 * (reverse[lo] * stride + midB);
      double* rowA = x + 2 * (reverse[lo] * stride + midA);
      for (int32_t c = 0; c < kSide; ++c) {
        N::Store(rowB + 2 * c, N::Load(tileA + 2 * (kSide * c + lo)));
        N::Store(rowA + 2 * c, N::Load(tileB + 2 * (kSide * c + lo)));
      }
    }
  }
}

// W_N^e from the two-level root tables (with one fused multiply-add per part in the builds
// that fuse).
template <class Ops>
void RootOf(const RealFftSpec& plan, int64_t e, double& c, double& d) {
  const double* coarse = plan.coarseRoots + 2 * (e >> kFineRootBits);
  const double* fine = plan.fineRoots + 2 * (e & ((int64_t{1} << kFineRootBits) - 1));
  if constexpr (Ops::kFused) {
    c = std::fma(coarse[0], fine[0], -(coarse[1] * fine[1]));
    d = std::fma(coarse[0], fine[1], coarse[1] * fine[0]);
  } else {
    c = coarse[0] * fine[0] - coarse[1] * fine[1];
    d = coarse[0] * fine[1] + coarse[1] * fine[0];
  }
}

// Radix-4 butterflies between four rows of width values each (the column transforms work on
// groups of columns side by side, so one twiddle serves a whole row); with kTwiddled, rows 2,
// 1 and 3 are first multiplied by W^i, W^2i and W^3i, given duplicated in w[0..5].
template <class Ops, bool kInverse, bool kTwiddled>
void RowsRadix4(double* p0, double* p1, double* p2, double* p3, int32_t width,
                const typename Ops::V* w) {
  for (int32_t j = 0; j < 2 * width; j += 2 * Ops::kWidth) {
    auto a0 = Ops::Load(p0 + j), a1 = Ops::Load(p1 + j), a2 = Ops::Load(p2 + j);
    auto a3 = Ops::Load(p3 + j);
    if constexpr (kTwiddled) {
      a1 = Ops::template MulTwiddlePair<kInverse>(a1, w[2], w[3]);
      a2 = Ops::template MulTwiddlePair<kInverse>(a2, w[0], w[1]);
      a3 = Ops::template MulTwiddlePair<kInverse>(a3, w[4], w[5]);
    }
    const auto t0 = Ops::Add(a0, a1), t1 = Ops::Sub(a0, a1), t2 = Ops::Add(a2, a3);
    const auto t3 = Ops::template Rotate<kInverse>(Ops::Sub(a2, a3));
    Ops::Store(p0 + j, Ops::Add(t0, t2));
    Ops::Store(p1 + j, Ops::Add(t1, t3));
    Ops::Store(p2 + j, Ops::Sub(t0, t2));
    Ops::Store(p3 + j, Ops::Sub(t1, t3));
  }
}

template <class Ops, bool kInverse>
void RowsRadix2(double* p0, double* p1, int32_t width, typename Ops::V re, typename Ops::V im) {
  for (int32_t j = 0; j < 2 * width; j += 2 * Ops::kWidth) {
    const auto a = Ops::Load(p0 + j);
    const auto b = Ops::template MulTwiddlePair<kInverse>(Ops::Load(p1 + j), re, im);
    Ops::Store(p0 + j, Ops::Add(a, b));
    Ops::Store(p1 + j, Ops::Sub(a, b));
  }
}

// The passes of RunPasses over 2^bits rows of width complex values (a group of columns laid
// side by side), so that every butterfly is a run of full vectors.
template <class Ops, bool kInverse>
void RunColumnPasses(double* rows, int32_t bits, const double* table, int32_t width) {
  using V = typename Ops::V;
  const int32_t count = int32_t{1} << bits;
  auto row = [rows, width](int32_t b) { return rows + 2 * int64_t{b} * width; };
  for (int32_t g = 0; g < count; g += 4) {
    RowsRadix4<Ops, kInverse, false>(row(g), row(g + 1), row(g + 2), row(g + 3), width, nullptr);
  }
  int32_t length = 4;
  if (bits % 2 == 1) {
    for (int32_t g = 0; g < count; g += 8) {
      for (int32_t i = 0; i < 4; ++i) {
        const double* t = table + TwiddleOffset(i, 8);
        RowsRadix2<Ops, kInverse>(row(g + i), row(g + i + 4), width, Ops::Broadcast(t),
                                  Ops::Broadcast(t + 4));
      }
    }
    table += 16;
    length = 8;
  }
  for (; length < count; length *= 4) {
    const int32_t q = length;
    for (int32_t g = 0; g < count; g += 4 * q) {
      for (int32_t i = 0; i < q; ++i) {
        const double* t = table + TwiddleOffset(i, 24);
        const V w[6] = {Ops::Broadcast(t),      Ops::Broadcast(t + 4),  Ops::Broadcast(t + 8),
                        Ops::Broadcast(t + 12), Ops::Broadcast(t + 16), Ops::Broadcast(t + 20)};
        RowsRadix4<Ops, kInverse, true>(row(g + i), row(g + i + q), row(g + i + 2 * q),
                                        row(g + i + 3 * q), width, w);
      }
    }
    table += 12 * q;
  }
}

// Multiplies element k of a transformed row by W_M^(r k) (the conjugate for the inverse),
// r being the row's bit-reversed index. W_M^(r k) with k = 32 a + c is the product of
// W_M^(32 r a) and W_M^(r c), each from the root tables, so every element costs two complex
// multiplications and the root tables are read 32 + length / 32 times per row.
template <class Ops, bool kInverse>
void TwiddleRow(const RealFftSpec& plan, double* row, int64_t r) {
  constexpr int32_t kSteps = 32;
  alignas(64) double fine[2 * kSteps], coarse[2];
  for (int32_t c = 0; c < kSteps; ++c) RootOf<Ops>(plan, 2 * r * c, fine[2 * c], fine[2 * c + 1]);
  for (int32_t a = 0; a < (int32_t{1} << plan.rowBits) / kSteps; ++a) {
    RootOf<Ops>(plan, 2 * r * kSteps * a, coarse[0], coarse[1]);
    const auto step = Ops::Broadcast(coarse);
    double* p = row + 2 * kSteps * a;
    for (int32_t c = 0; c < kSteps; c += Ops::kWidth) {
      const auto w = Ops::template MulComplex<false>(Ops::Load(fine + 2 * c), step);
      Ops::Store(p + 2 * c, Ops::template MulComplex<kInverse>(Ops::Load(p + 2 * c), w));
    }
  }
}

// Orders 13 and above, M = M1 M2 with rows of M1 = 2^rowBits values. After the bit reversal
// each row is the bit-reversed input of an M1-point transform (of every M2-th value); the rows are
// transformed in place and twiddled. The column of all rows' element k is then an M2-point
// transform in bit-reversed order whose result, written back down the column, is the spectrum in
// natural order. Columns are gathered a group at a time into the work buffer.
template <class Ops, bool kInverse>
void LargeComplexTransform(const RealFftSpec& plan, double* x, double* work) {
  const int32_t bits = plan.order - 1;
  const int32_t columnBits = bits - plan.rowBits;
  const int32_t rows = int32_t{1} << columnBits;
  const int32_t rowLength = int32_t{1} << plan.rowBits;
  TileBitReversal<Ops>(x, bits, plan.bitReversal, plan.bitReversalCount, work);
  for (int32_t b = 0; b < rows; ++b) {
    double* row = x + 2 * int64_t{b} * rowLength;
    RunPasses<Ops, kInverse>(row, plan.rowBits, plan.twiddles);
    TwiddleRow<Ops, kInverse>(plan, row, plan.columnReversal[b]);
  }
  const int32_t group = plan.columnGroup;
  for (int32_t k = 0; k < rowLength; k += group) {
    for (int32_t b = 0; b < rows; ++b) {
      CopyComplex<Ops>(work + 2 * int64_t{b} * group, x + 2 * (int64_t{b} * rowLength + k), group);
    }
    RunColumnPasses<Ops, kInverse>(work, columnBits, plan.columnTwiddles, group);
    for (int32_t b = 0; b < rows; ++b) {
      CopyComplex<Ops>(x + 2 * (int64_t{b} * rowLength + k), work + 2 * int64_t{b} * group, group);
    }
  }
}

template <class Ops, bool kInverse>
void ComplexTransform(const RealFftSpec& plan, double* x, double* work) {
  if (plan.order > kLargestDirectOrder) {
    LargeComplexTransform<Ops, kInverse>(plan, x, work);
    return;
  }
  if (plan.order >= kSmallestGatheredOrder && plan.order <= kLargestGatheredOrder) {
    alignas(64) double scratch[int32_t{1} << kLargestGatheredOrder];
    GatheredComplexTransform<Ops, kInverse>(x, plan.order - 1, plan.twiddles, scratch);
    return;
  }
  SwapBitReversedPairs<Ops>(x, plan.bitReversal, plan.bitReversalCount);
  RunPasses<Ops, kInverse>(x, plan.order - 1, plan.twiddles);
}

// Split-step coefficients for k .. k + width - 1 as duplicated vectors (re, re), (im, im):
// forward (g, -f) = (0.5 - 0.5 sin, -0.5 cos), inverse (e, b) = (-sin, cos) of 2 pi k / N.
// Orders up to 12 read them from the split tables (laid out as stage tables, blocks of 8);
// larger orders form W_N^k = coarse * fine from the roots, one complex product per vector
// (k is even for two-value vectors, so both share the coarse root).
struct SplitTable {
  const double* table;
  template <class O>
  void At(int32_t k, typename O::V& re, typename O::V& im) const {
    const double* t = table + TwiddleOffset(k, 8);
    re = O::Load(t);
    im = O::Load(t + 4);
  }
};

template <bool kInverse>
struct SplitRoots {
  const RealFftSpec* plan;
  template <class O>
  void At(int32_t k, typename O::V& re, typename O::V& im) const {
    constexpr int32_t kMask = (1 << kFineRootBits) - 1;
    const auto w =
        O::template MulComplex<false>(O::Load(plan->fineRoots + 2 * (k & kMask)),
                                      O::Broadcast(plan->coarseRoots + 2 * (k >> kFineRootBits)));
    const auto c = O::DupRe(w), d = O::DupIm(w);  // W = (cos, -sin)
    if constexpr (kInverse) {
      re = d;
      im = c;
    } else {
      re = O::Add(O::Mul(d, 0.5), O::Splat(0.5));
      im = O::Mul(c, -0.5);
    }
  }
};

// One step of the split for the values of k (p) and of N/2 - k (q, in the same lane order),
// both results multiplied by s. Forward: (h, t) = (A - C, B + D)(g - i f), X_k = (h, t) +
// conj(q) and X_(N/2-k) = conj(p - (h, t)). Inverse: (h, u) = (d - c, g + f)(e + i b) and,
// with S = p + conj(q), 2 Z_k = S + (h, u) and 2 Z_(N/2-k) = conj(S - (h, u)).
template <class Ops, bool kInverse, class V>
void SplitPair(V p, V q, V re, V im, double s, V& low, V& high) {
  const V product = Ops::template MulTwiddlePair<false>(Ops::AddSub(p, q), re, im);
  if constexpr (kInverse) {
    const V sum = Ops::Add(p, Ops::Conj(q));
    low = Ops::Mul(Ops::Add(sum, product), s);
    high = Ops::Mul(Ops::Conj(Ops::Sub(sum, product)), s);
  } else {
    low = Ops::Mul(Ops::Add(product, Ops::Conj(q)), s);
    high = Ops::Mul(Ops::Conj(Ops::Sub(p, product)), s);
  }
}

// Turns the half-length spectrum Z into the packed real spectrum X, multiplied by s. X_k is
// written one element below the slot of Z_k, which moves the spectrum into the packed layout
// in the same pass; each step therefore loads the high values of the next step before it
// stores its own. Needs N >= 8.
template <class Ops, class Coefficients>
void ForwardSplit(double* x, int32_t n, double s, const Coefficients& coefficients) {
  using One = typename Ops::Narrow;
  constexpr int32_t kWidth = Ops::kWidth;
  const int32_t half = n / 2, quarter = n / 4;
  const double a = x[0], b = x[1], middleRe = x[half], middleIm = x[half + 1];
  const auto p1 = One::Load(x + 2), q1 = One::Load(x + n - 2);
  auto nextHigh = Ops::Reverse(Ops::Load(x + 2 * (half - 1 - kWidth)));
  typename One::V low1, high1, re1, im1;
  coefficients.template At<One>(1, re1, im1);
  SplitPair<One, false>(p1, q1, re1, im1, s, low1, high1);
  One::Store(x + 1, low1);
  One::Store(x + n - 3, high1);
  for (int32_t k = 2; k <= quarter - kWidth; k += kWidth) {
    const auto q = nextHigh;
    // The last step loads a block it does not use; it lies inside the array.
    nextHigh = Ops::Reverse(Ops::Load(x + 2 * (half - k - 2 * kWidth + 1)));
    typename Ops::V low, high, re, im;
    coefficients.template At<Ops>(k, re, im);
    SplitPair<Ops, false>(Ops::Load(x + 2 * k), q, re, im, s, low, high);
    Ops::Store(x + 2 * k - 1, low);
    Ops::Store(x + 2 * (half - k - kWidth + 1) - 1, Ops::Reverse(high));
  }
  x[half - 1] = middleRe * s;  // X(N/4) = conj(Z(N/4))
  x[half] = -middleIm * s;
  x[0] = (a + b) * s;
  x[n - 1] = (a - b) * s;
}

// Turns the packed real spectrum X into 2Z, multiplied by s; the mirror of ForwardSplit, so
// each step loads the low values of the next step before it stores its own. Needs N >= 8.
template <class Ops, class Coefficients>
void InverseSplit(double* x, int32_t n, double s, const Coefficients& coefficients) {
  using One = typename Ops::Narrow;
  constexpr int32_t kWidth = Ops::kWidth;
  const int32_t half = n / 2, quarter = n / 4;
  const double x0 = x[0], xh = x[n - 1], middleRe = x[half - 1], middleIm = x[half];
  const auto p1 = One::Load(x + 1), q1 = One::Load(x + n - 3);
  auto nextLow = Ops::Load(x + 3);
  typename One::V low1, high1, re1, im1;
  coefficients.template At<One>(1, re1, im1);
  SplitPair<One, true>(p1, q1, re1, im1, s, low1, high1);
  One::Store(x + 2, low1);
  One::Store(x + n - 2, high1);
  for (int32_t k = 2; k <= quarter - kWidth; k += kWidth) {
    const auto p = nextLow;
    nextLow = Ops::Load(x + 2 * (k + kWidth) - 1);  // unused after the last step; in the array
    const auto q = Ops::Reverse(Ops::Load(x + 2 * (half - k - kWidth + 1) - 1));
    typename Ops::V low, high, re, im;
    coefficients.template At<Ops>(k, re, im);
    SplitPair<Ops, true>(p, q, re, im, s, low, high);
    Ops::Store(x + 2 * k, low);
    Ops::Store(x + 2 * (half - k - kWidth + 1), Ops::Reverse(high));
  }
  x[half] = 2.0 * middleRe * s;  // 2 conj(X(N/4))
  x[half + 1] = -2.0 * middleIm * s;
  x[0] = (x0 + xh) * s;
  x[1] = (x0 - xh) * s;
}

template <class Ops>
void ForwardTransform(const RealFftSpec& plan, double* x, double* work) {
  const int32_t n = int32_t{1} << plan.order;
  const double s = plan.scaleForward ? plan.scale : 1.0;
  ComplexTransform<Ops, false>(plan, x, work);
  if (plan.order <= kLargestDirectOrder) {
    ForwardSplit<Ops>(x, n, s, SplitTable{plan.splitForward});
  } else {
    ForwardSplit<Ops>(x, n, s, SplitRoots<false>{&plan});
  }
}

template <class Ops>
void InverseTransform(const RealFftSpec& plan, double* x, double* work) {
  const int32_t n = int32_t{1} << plan.order;
  const double s = plan.scaleInverse ? plan.scale : 1.0;
  if (plan.order <= kLargestDirectOrder) {
    InverseSplit<Ops>(x, n, s, SplitTable{plan.splitInverse});
  } else {
    InverseSplit<Ops>(x, n, s, SplitRoots<true>{&plan});
  }
  ComplexTransform<Ops, true>(plan, x, work);
}

}  // namespace
}  // namespace sparvelune
