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

#include <cstdint>
#include <cstring>

#include "dsp/real_fft_spec.h"

namespace sparvelune {
namespace {

// Offset of index i's twiddle in a stage table whose two-index blocks are blockDoubles long.
inline int32_t TwiddleOffset(int32_t i, int32_t blockDoubles) {
  return blockDoubles / 2 * (i & ~1) + 2 * (i & 1);
}

// Radix-4 butterflies over groups of 4 consecutive values; after bit reversal the four are
// the residues 0, 2, 1, 3 of a 4-point transform, and no twiddle is needed.
template <class Ops, bool kInverse>
void FirstRadix4Pass(double* x, int32_t count) {
  using N = typename Ops::Narrow;
  for (int32_t g = 0; g < count; g += 4) {
    double* p = x + 2 * g;
    const auto a0 = N::Load(p), a1 = N::Load(p + 2), a2 = N::Load(p + 4), a3 = N::Load(p + 6);
    const auto t0 = N::Add(a0, a1), t1 = N::Sub(a0, a1), t2 = N::Add(a2, a3);
    const auto t3 = N::template Rotate<kInverse>(N::Sub(a2, a3));
    N::Store(p, N::Add(t0, t2));
    N::Store(p + 2, N::Add(t1, t3));
    N::Store(p + 4, N::Sub(t0, t2));
    N::Store(p + 6, N::Sub(t1, t3));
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
// into 4q-point results, with the twiddles W^i, W^2i, W^3i of the table.
template <class Ops, bool kInverse>
void Radix4Pass(double* x, int32_t count, int32_t q, const double* table) {
  const int32_t span = 2 * q;
  for (int32_t g = 0; g < count; g += 4 * q) {
    double* p = x + 2 * g;
    for (int32_t i = 0; i < q; i += Ops::kWidth) {
      double* r = p + 2 * i;
      const double* w = table + TwiddleOffset(i, 24);
      const auto a0 = Ops::Load(r);
      const auto b2 = Ops::template MulTwiddle<kInverse>(Ops::Load(r + span), w + 8, w + 12);
      const auto b1 = Ops::template MulTwiddle<kInverse>(Ops::Load(r + 2 * span), w, w + 4);
      const auto b3 = Ops::template MulTwiddle<kInverse>(Ops::Load(r + 3 * span), w + 16, w + 20);
      const auto t0 = Ops::Add(a0, b2), t1 = Ops::Sub(a0, b2), t2 = Ops::Add(b1, b3);
      const auto t3 = Ops::template Rotate<kInverse>(Ops::Sub(b1, b3));
      Ops::Store(r, Ops::Add(t0, t2));
      Ops::Store(r + span, Ops::Add(t1, t3));
      Ops::Store(r + 2 * span, Ops::Sub(t0, t2));
      Ops::Store(r + 3 * span, Ops::Sub(t1, t3));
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
    V r[8];
    for (int32_t h = 0; h < 2; ++h) {
      const double* q = p + 8 * h;
      const V a0 = N::Load(q), a1 = N::Load(q + 2), a2 = N::Load(q + 4), a3 = N::Load(q + 6);
      const V t0 = N::Add(a0, a1), t1 = N::Sub(a0, a1), t2 = N::Add(a2, a3);
      const V t3 = N::template Rotate<kInverse>(N::Sub(a2, a3));
      r[4 * h] = N::Add(t0, t2);
      r[4 * h + 1] = N::Add(t1, t3);
      r[4 * h + 2] = N::Sub(t0, t2);
      r[4 * h + 3] = N::Sub(t1, t3);
    }
    for (int32_t i = 0; i < 4; ++i) {
      const V b = N::template MulTwiddlePair<kInverse>(r[4 + i], w[i][0], w[i][1]);
      N::Store(p + 2 * i, N::Add(r[i], b));
      N::Store(p + 2 * i + 8, N::Sub(r[i], b));
    }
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
    Radix4Pass<Ops, kInverse>(x, count, length, table);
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

// Bit reversal of 2^bits values (bits >= 2 * kTileBits) by tiles: with the index split into
// high, middle and low parts, the square tile of one middle value moves, transposed and with
// both small indices reversed, to the tile of the reversed middle value. Tile rows are
// contiguous runs, so every cache line and page is visited once per tile.
void TileBitReversal(double* x, int32_t bits, const uint32_t* pairs, int32_t count, double* work) {
  constexpr int32_t kSide = 1 << kTileBits;
  uint32_t reverse[kSide];
  for (uint32_t i = 0; i < kSide; ++i) {
    reverse[i] = 0;
    for (int32_t b = 0; b < kTileBits; ++b) reverse[i] |= ((i >> b) & 1u) << (kTileBits - 1 - b);
  }
  const int64_t stride = int64_t{1} << (bits - kTileBits);
  const size_t rowBytes = 2 * kSide * sizeof(double);
  double* tileA = work;
  double* tileB = work + 2 * kSide * kSide;
  for (int32_t n = 0; n < count; ++n) {
    const int64_t midA = int64_t{pairs[2 * n]} * kSide, midB = int64_t{pairs[2 * n + 1]} * kSide;
    for (int32_t hi = 0; hi < kSide; ++hi) {
      std::memcpy(tileA + 2 * kSide * reverse[hi], x + 2 * (hi * stride + midA), rowBytes);
      std::memcpy(tileB + 2 * kSide * reverse[hi], x + 2 * (hi * stride + midB), rowBytes);
    }
    // Row hi of a tile is now at reverse[hi]: element (lo, column c) goes to row reverse[lo],
    // column c of the other tile.
    for (int32_t lo = 0; lo < kSide; ++lo) {
      double* rowB = x + 2 * (reverse[lo] * stride + midB);
      double* rowA = x + 2 * (reverse[lo] * stride + midA);
      for (int32_t c = 0; c < kSide; ++c) {
        std::memcpy(rowB + 2 * c, tileA + 2 * (kSide * c + lo), 2 * sizeof(double));
        std::memcpy(rowA + 2 * c, tileB + 2 * (kSide * c + lo), 2 * sizeof(double));
      }
    }
  }
}

// W_N^e from the two-level root tables.
void RootOf(const RealFftSpec& spec, int64_t e, double& c, double& d) {
  const double* coarse = spec.coarseRoots + 2 * (e >> kFineRootBits);
  const double* fine = spec.fineRoots + 2 * (e & ((int64_t{1} << kFineRootBits) - 1));
  c = coarse[0] * fine[0] - coarse[1] * fine[1];
  d = coarse[0] * fine[1] + coarse[1] * fine[0];
}

// Multiplies element k of a transformed row by W_M^(r k) (the conjugate for the inverse),
// r being the row's bit-reversed index. W_M^(r k) with k = 32 a + c is the product of
// W_M^(32 r a) and W_M^(r c), each from the root tables, so every element costs two complex
// multiplications and the root tables are read 32 + length / 32 times per row.
template <class Ops, bool kInverse>
void TwiddleRow(const RealFftSpec& spec, double* row, int64_t r) {
  constexpr int32_t kSteps = 32;
  alignas(64) double fine[2 * kSteps], coarse[2];
  for (int32_t c = 0; c < kSteps; ++c) RootOf(spec, 2 * r * c, fine[2 * c], fine[2 * c + 1]);
  for (int32_t a = 0; a < (int32_t{1} << spec.rowBits) / kSteps; ++a) {
    RootOf(spec, 2 * r * kSteps * a, coarse[0], coarse[1]);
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
void LargeComplexTransform(const RealFftSpec& spec, double* x, double* work) {
  const int32_t bits = spec.order - 1;
  const int32_t columnBits = bits - spec.rowBits;
  const int32_t rows = int32_t{1} << columnBits;
  const int32_t rowLength = int32_t{1} << spec.rowBits;
  TileBitReversal(x, bits, spec.bitReversal, spec.bitReversalCount, work);
  for (int32_t b = 0; b < rows; ++b) {
    double* row = x + 2 * int64_t{b} * rowLength;
    RunPasses<Ops, kInverse>(row, spec.rowBits, spec.twiddles);
    TwiddleRow<Ops, kInverse>(spec, row, spec.columnReversal[b]);
  }
  const int32_t group = spec.columnGroup;
  for (int32_t k = 0; k < rowLength; k += group) {
    for (int32_t b = 0; b < rows; ++b) {
      const double* src = x + 2 * (int64_t{b} * rowLength + k);
      for (int32_t g = 0; g < group; ++g) {
        Ops::Narrow::Store(work + 2 * (int64_t{g} * rows + b), Ops::Narrow::Load(src + 2 * g));
      }
    }
    for (int32_t g = 0; g < group; ++g) {
      RunPasses<Ops, kInverse>(work + 2 * int64_t{g} * rows, columnBits, spec.columnTwiddles);
    }
    for (int32_t b = 0; b < rows; ++b) {
      double* dst = x + 2 * (int64_t{b} * rowLength + k);
      for (int32_t g = 0; g < group; ++g) {
        Ops::Narrow::Store(dst + 2 * g, Ops::Narrow::Load(work + 2 * (int64_t{g} * rows + b)));
      }
    }
  }
}

template <class Ops, bool kInverse>
void ComplexTransform(const RealFftSpec& spec, double* x, double* work) {
  if (spec.order > kLargestDirectOrder) {
    LargeComplexTransform<Ops, kInverse>(spec, x, work);
    return;
  }
  SwapBitReversedPairs<Ops>(x, spec.bitReversal, spec.bitReversalCount);
  RunPasses<Ops, kInverse>(x, spec.order - 1, spec.twiddles);
}

// Split-step coefficients in the layout of a stage table (see TwiddleOffset, blocks of 8):
// forward (g, -f) = (0.5 - 0.5 sin, -0.5 cos), inverse (e, b) = (-sin, cos) of 2 pi k / N.
// Orders up to 12 read them from the split tables; larger orders form them from the roots.
struct SplitTable {
  const double* table;
  const double* At(int32_t k, int32_t, double*) const { return table + TwiddleOffset(k, 8); }
};

template <bool kInverse>
struct SplitRoots {
  const RealFftSpec* spec;
  const double* At(int32_t k, int32_t width, double* scratch) const {
    for (int32_t j = 0; j < width; ++j) {
      double c, d;  // W_N^(k + j) = (cos, -sin)
      RootOf(*spec, k + j, c, d);
      double* slot = scratch + TwiddleOffset(j, 8);
      slot[0] = slot[1] = kInverse ? d : 0.5 + 0.5 * d;
      slot[4] = slot[5] = kInverse ? c : -0.5 * c;
    }
    return scratch;
  }
};

// One step of the split for the values of k (p) and of N/2 - k (q, in the same lane order),
// both results multiplied by s. Forward: (h, t) = (A - C, B + D)(g - i f), X_k = (h, t) +
// conj(q) and X_(N/2-k) = conj(p - (h, t)). Inverse: (h, u) = (d - c, g + f)(e + i b) and,
// with S = p + conj(q), 2 Z_k = S + (h, u) and 2 Z_(N/2-k) = conj(S - (h, u)).
template <class Ops, bool kInverse, class V>
void SplitPair(V p, V q, const double* coefficient, double s, V& low, V& high) {
  const V product =
      Ops::template MulTwiddle<false>(Ops::AddSub(p, q), coefficient, coefficient + 4);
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
  alignas(64) double scratch[8];
  const double a = x[0], b = x[1], middleRe = x[half], middleIm = x[half + 1];
  const auto p1 = One::Load(x + 2), q1 = One::Load(x + n - 2);
  auto nextHigh = Ops::Reverse(Ops::Load(x + 2 * (half - 1 - kWidth)));
  typename One::V low1, high1;
  SplitPair<One, false>(p1, q1, coefficients.At(1, 1, scratch), s, low1, high1);
  One::Store(x + 1, low1);
  One::Store(x + n - 3, high1);
  for (int32_t k = 2; k <= quarter - kWidth; k += kWidth) {
    const auto q = nextHigh;
    // The last step loads a block it does not use; it lies inside the array.
    nextHigh = Ops::Reverse(Ops::Load(x + 2 * (half - k - 2 * kWidth + 1)));
    typename Ops::V low, high;
    SplitPair<Ops, false>(Ops::Load(x + 2 * k), q, coefficients.At(k, kWidth, scratch), s, low,
                          high);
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
  alignas(64) double scratch[8];
  const double x0 = x[0], xh = x[n - 1], middleRe = x[half - 1], middleIm = x[half];
  const auto p1 = One::Load(x + 1), q1 = One::Load(x + n - 3);
  auto nextLow = Ops::Load(x + 3);
  typename One::V low1, high1;
  SplitPair<One, true>(p1, q1, coefficients.At(1, 1, scratch), s, low1, high1);
  One::Store(x + 2, low1);
  One::Store(x + n - 2, high1);
  for (int32_t k = 2; k <= quarter - kWidth; k += kWidth) {
    const auto p = nextLow;
    nextLow = Ops::Load(x + 2 * (k + kWidth) - 1);  // unused after the last step; in the array
    const auto q = Ops::Reverse(Ops::Load(x + 2 * (half - k - kWidth + 1) - 1));
    typename Ops::V low, high;
    SplitPair<Ops, true>(p, q, coefficients.At(k, kWidth, scratch), s, low, high);
    Ops::Store(x + 2 * k, low);
    Ops::Store(x + 2 * (half - k - kWidth + 1), Ops::Reverse(high));
  }
  x[half] = 2.0 * middleRe * s;  // 2 conj(X(N/4))
  x[half + 1] = -2.0 * middleIm * s;
  x[0] = (x0 + xh) * s;
  x[1] = (x0 - xh) * s;
}

template <class Ops>
void ForwardTransform(const RealFftSpec& spec, double* x, double* work) {
  const int32_t n = int32_t{1} << spec.order;
  const double s = spec.scaleForward ? spec.scale : 1.0;
  ComplexTransform<Ops, false>(spec, x, work);
  if (spec.order <= kLargestDirectOrder) {
    ForwardSplit<Ops>(x, n, s, SplitTable{spec.splitForward});
  } else {
    ForwardSplit<Ops>(x, n, s, SplitRoots<false>{&spec});
  }
}

template <class Ops>
void InverseTransform(const RealFftSpec& spec, double* x, double* work) {
  const int32_t n = int32_t{1} << spec.order;
  const double s = spec.scaleInverse ? spec.scale : 1.0;
  if (spec.order <= kLargestDirectOrder) {
    InverseSplit<Ops>(x, n, s, SplitTable{spec.splitInverse});
  } else {
    InverseSplit<Ops>(x, n, s, SplitRoots<true>{&spec});
  }
  ComplexTransform<Ops, true>(spec, x, work);
}

}  // namespace
}  // namespace sparvelune
