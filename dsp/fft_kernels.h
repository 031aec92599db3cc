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

// Decimation-in-time passes over 2^bits values already in bit-reversed order (bits >= 2).
template <class Ops, bool kInverse>
void RunPasses(double* x, int32_t bits, const double* table) {
  const int32_t count = int32_t{1} << bits;
  FirstRadix4Pass<Ops, kInverse>(x, count);
  int32_t length = 4;
  if (bits % 2 == 1) {
    Radix2Pass<Ops, kInverse>(x, count, table);
    table += 16;
    length = 8;
  }
  for (; length < count; length *= 4) {
    Radix4Pass<Ops, kInverse>(x, count, length, table);
    table += 12 * length;
  }
}

void SwapComplex(double* x, uint32_t a, uint32_t b) {
  const double re = x[2 * a], im = x[2 * a + 1];
  x[2 * a] = x[2 * b];
  x[2 * a + 1] = x[2 * b + 1];
  x[2 * b] = re;
  x[2 * b + 1] = im;
}

void SwapBitReversedPairs(double* x, const uint32_t* pairs, int32_t count) {
  for (int32_t i = 0; i < count; ++i) SwapComplex(x, pairs[2 * i], pairs[2 * i + 1]);
}

// Bit reversal of 2^bits values (bits >= 2 * kTileBits) by tiles: with the index split into
// high, middle and low parts, the 16 x 16 tile of one middle value moves, transposed and with
// both small indices reversed, to the tile of the reversed middle value.
void TileBitReversal(double* x, int32_t bits, const uint32_t* pairs, int32_t count, double* work) {
  constexpr int32_t kSide = 1 << kTileBits;
  constexpr uint32_t kReverse4[kSide] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
  const int64_t stride = int64_t{1} << (bits - kTileBits);
  double* tileA = work;
  double* tileB = work + 2 * kSide * kSide;
  for (int32_t n = 0; n < count; ++n) {
    const int64_t midA = int64_t{pairs[2 * n]} * kSide, midB = int64_t{pairs[2 * n + 1]} * kSide;
    for (int32_t hi = 0; hi < kSide; ++hi) {
      std::memcpy(tileA + 2 * kSide * hi, x + 2 * (hi * stride + midA), 2 * kSide * sizeof(double));
      std::memcpy(tileB + 2 * kSide * hi, x + 2 * (hi * stride + midB), 2 * kSide * sizeof(double));
    }
    for (int32_t hi = 0; hi < kSide; ++hi) {
      for (int32_t lo = 0; lo < kSide; ++lo) {
        const int64_t row = kReverse4[lo] * stride + kReverse4[hi];
        const double* a = tileA + 2 * (kSide * hi + lo);
        const double* b = tileB + 2 * (kSide * hi + lo);
        x[2 * (row + midB)] = a[0];
        x[2 * (row + midB) + 1] = a[1];
        x[2 * (row + midA)] = b[0];
        x[2 * (row + midA) + 1] = b[1];
      }
    }
  }
}

// a * W or a * conj(W) for W = (c, d), in plain doubles.
template <bool kInverse>
void MulRoot(double& re, double& im, double c, double d) {
  const double r = re, i = im;
  if constexpr (kInverse) {
    re = r * c + i * d;
    im = i * c - r * d;
  } else {
    re = r * c - i * d;
    im = i * c + r * d;
  }
}

// W_N^e from the two-level root tables.
void RootOf(const RealFftSpec& spec, int64_t e, double& c, double& d) {
  const double* coarse = spec.coarseRoots + 2 * (e >> kFineRootBits);
  const double* fine = spec.fineRoots + 2 * (e & ((int64_t{1} << kFineRootBits) - 1));
  c = coarse[0] * fine[0] - coarse[1] * fine[1];
  d = coarse[0] * fine[1] + coarse[1] * fine[0];
}

// Orders 13 and above. After the bit reversal each row of 1024 values is the bit-reversed
// input of a 1024-point transform (of every M2-th value); the rows are transformed in place.
// Element k1 of the row at bit-reversed index r is then twiddled by W_M^(r k1), and the
// column of all rows' element k1 is an M2-point transform in bit-reversed order whose result,
// written back down the column, is the spectrum in natural order. Columns are gathered a
// group at a time into the work buffer.
template <class Ops, bool kInverse>
void LargeComplexTransform(const RealFftSpec& spec, double* x, double* work) {
  const int32_t bits = spec.order - 1;
  const int32_t columnBits = bits - kRowBits;
  const int32_t rows = int32_t{1} << columnBits;
  constexpr int32_t kRowLength = 1 << kRowBits;
  TileBitReversal(x, bits, spec.bitReversal, spec.bitReversalCount, work);
  for (int32_t b = 0; b < rows; ++b) {
    RunPasses<Ops, kInverse>(x + 2 * int64_t{b} * kRowLength, kRowBits, spec.twiddles);
  }
  const int32_t group = spec.columnGroup;
  for (int32_t k1 = 0; k1 < kRowLength; k1 += group) {
    for (int32_t b = 0; b < rows; ++b) {
      const int64_t r = spec.columnReversal[b];
      const double* src = x + 2 * (int64_t{b} * kRowLength + k1);
      for (int32_t g = 0; g < group; ++g) {
        double c, d;
        RootOf(spec, 2 * r * (k1 + g), c, d);
        double re = src[2 * g], im = src[2 * g + 1];
        MulRoot<kInverse>(re, im, c, d);
        double* dst = work + 2 * (int64_t{g} * rows + b);
        dst[0] = re;
        dst[1] = im;
      }
    }
    for (int32_t g = 0; g < group; ++g) {
      RunPasses<Ops, kInverse>(work + 2 * int64_t{g} * rows, columnBits, spec.columnTwiddles);
    }
    for (int32_t b = 0; b < rows; ++b) {
      double* dst = x + 2 * (int64_t{b} * kRowLength + k1);
      for (int32_t g = 0; g < group; ++g) {
        const double* src = work + 2 * (int64_t{g} * rows + b);
        dst[2 * g] = src[0];
        dst[2 * g + 1] = src[1];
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
  SwapBitReversedPairs(x, spec.bitReversal, spec.bitReversalCount);
  RunPasses<Ops, kInverse>(x, spec.order - 1, spec.twiddles);
}

// The split-step coefficients of index k: forward (f, g) or inverse (b, e).
template <bool kInverse>
void SplitCoefficients(const RealFftSpec& spec, int32_t k, double& first, double& second) {
  if (spec.order <= kLargestDirectOrder) {
    const double* table = kInverse ? spec.splitInverse : spec.splitForward;
    first = table[2 * k];
    second = table[2 * k + 1];
    return;
  }
  double c, d;  // W_N^k = (cos, -sin)
  RootOf(spec, k, c, d);
  if constexpr (kInverse) {
    first = c;
    second = d;
  } else {
    first = 0.5 * c;
    second = 0.5 + 0.5 * d;
  }
}

// Turns the half-length spectrum Z into the real spectrum X (internal order: Re X0, Re X(N/2),
// then X1 ... X(N/2-1) in the slots of Z1 ...), multiplied by s.
template <class Ops>
void ForwardSplit(const RealFftSpec& spec, double* x, double s) {
  const int32_t n = int32_t{1} << spec.order;
  const double a = x[0], b = x[1];
  x[0] = (a + b) * s;
  x[1] = (a - b) * s;
  for (int32_t k = 1; k < n / 4; ++k) {
    double f, g;
    SplitCoefficients<false>(spec, k, f, g);
    double* low = x + 2 * k;
    double* high = x + 2 * (n / 2 - k);
    const double lr = low[0], li = low[1], hr = high[0], hi = high[1];
    const double sum = li + hi, diff = lr - hr;
    const double h = sum * f + diff * g;
    const double t = sum * g - diff * f;
    low[0] = (hr + h) * s;
    low[1] = (t - hi) * s;
    high[0] = (lr - h) * s;
    high[1] = (t - li) * s;
  }
  x[n / 2] *= s;
  x[n / 2 + 1] *= -s;
}

// Turns the real spectrum X (internal order) into 2Z, multiplied by s.
template <class Ops>
void InverseSplit(const RealFftSpec& spec, double* x, double s) {
  const int32_t n = int32_t{1} << spec.order;
  const double x0 = x[0], xh = x[1];
  x[0] = (x0 + xh) * s;
  x[1] = (x0 - xh) * s;
  for (int32_t k = 1; k < n / 4; ++k) {
    double b, e;
    SplitCoefficients<true>(spec, k, b, e);
    double* low = x + 2 * k;
    double* high = x + 2 * (n / 2 - k);
    const double d = low[0], g = low[1], c = high[0], f = high[1];
    const double h = (d - c) * e - (f + g) * b;
    const double u = (d - c) * b + (f + g) * e;
    low[0] = (d + c + h) * s;
    low[1] = (g - f + u) * s;
    high[0] = (d + c - h) * s;
    high[1] = (u - (g - f)) * s;
  }
  x[n / 2] *= 2.0 * s;
  x[n / 2 + 1] *= -2.0 * s;
}

template <class Ops>
void ForwardTransform(const RealFftSpec& spec, double* x, double* work) {
  const int32_t n = int32_t{1} << spec.order;
  ComplexTransform<Ops, false>(spec, x, work);
  ForwardSplit<Ops>(spec, x, spec.scaleForward ? spec.scale : 1.0);
  // Internal order to packed layout: Re X(N/2) moves from element 1 to the end.
  const double last = x[1];
  std::memmove(x + 1, x + 2, sizeof(double) * static_cast<size_t>(n - 2));
  x[n - 1] = last;
}

template <class Ops>
void InverseTransform(const RealFftSpec& spec, double* x, double* work) {
  const int32_t n = int32_t{1} << spec.order;
  const double last = x[n - 1];
  std::memmove(x + 2, x + 1, sizeof(double) * static_cast<size_t>(n - 2));
  x[1] = last;
  InverseSplit<Ops>(spec, x, spec.scaleInverse ? spec.scale : 1.0);
  ComplexTransform<Ops, true>(spec, x, work);
}

}  // namespace
}  // namespace sparvelune
