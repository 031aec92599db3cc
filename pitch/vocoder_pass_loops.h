// The loops of the vocoder's per-bin passes, written once over a lane type of the vectorised
// elementary functions (two lanes, or four in the AVX2 build) and compiled once per build, and
// the pitch layer's table of each build.
// Each loop runs whole vectors, then the remaining elements with the same operations (through
// the same lanes, padded, where the elementary functions take part). Everything has internal
// linkage, so the builds never share a definition. Internal to pitch/.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "dsp/fast_trig_kernels.h"
#include "dsp/fast_trig_lanes.h"
#include "pitch/pitch_kernels.h"
#include "pitch/unit_ratio_kernel.h"
#include "pitch/vocoder_steps.h"

namespace sparvelune::vocoder {
namespace {

using lanes::Load;
using lanes::Splat;
using lanes::Store;

// n + n % 2 for 32-bit integers: an odd n moves one step away from zero.
#if defined(__SSE2__)
SPARVELUNE_INLINE __m128i EvenAwayFromZero(__m128i n) {
  const __m128i sign = _mm_srai_epi32(n, 31);  // -1 for negative n, else 0
  const __m128i odd = _mm_and_si128(n, _mm_set1_epi32(1));
  return _mm_add_epi32(n, _mm_sub_epi32(_mm_xor_si128(odd, sign), sign));  // +1, -1 or 0
}
#endif

// The quotient of WrapPhase for lanes whose d / pi lies within +-1e9: truncated toward zero,
// odd values moved away from zero.
SPARVELUNE_INLINE lanes::Pair::Doubles EvenQuotient(lanes::Pair::Doubles x) {
#if defined(__SSE2__)
  return (lanes::Pair::Doubles)_mm_cvtepi32_pd(EvenAwayFromZero(_mm_cvttpd_epi32((__m128d)x)));
#else
  lanes::Pair::Doubles q;
  for (int i = 0; i < lanes::Pair::kCount; ++i) {
    const auto n = static_cast<int32_t>(x[i]);
    q[i] = static_cast<double>(n + n % 2);
  }
  return q;
#endif
}

SPARVELUNE_INLINE lanes::Pair::Doubles SquareRoot(lanes::Pair::Doubles x) {
#if defined(__SSE2__)
  return (lanes::Pair::Doubles)_mm_sqrt_pd((__m128d)x);
#else
  for (int i = 0; i < lanes::Pair::kCount; ++i) x[i] = std::sqrt(x[i]);
  return x;
#endif
}

#if defined(__AVX2__)
SPARVELUNE_INLINE lanes::Quad::Doubles SquareRoot(lanes::Quad::Doubles x) {
  return (lanes::Quad::Doubles)_mm256_sqrt_pd((__m256d)x);
}
#endif

// 2 |re + i im| on every lane.
template <class L>
SPARVELUNE_INLINE typename L::Doubles DoubledMagnitude(typename L::Doubles re,
                                                       typename L::Doubles im) {
  return SquareRoot(re * re + im * im) * Splat<L>(2.0);
}

// WrapPhase on every lane. A lane beyond the integer range (or a NaN) sends the whole vector
// through the scalar rule, which is rare enough not to matter for speed.
SPARVELUNE_INLINE lanes::Pair::Doubles WrapLanes(lanes::Pair::Doubles d) {
  using L = lanes::Pair;
  const L::Doubles x = d / Splat<L>(kVocoderPi);
  const auto inRange = lanes::Abs<L>(x) < Splat<L>(1.0e9);
  if (L::Any((L::Bits)~inRange)) {
    for (int i = 0; i < L::kCount; ++i) d[i] = WrapPhase(d[i]);
    return d;
  }
  return d - EvenQuotient(x) * Splat<L>(kVocoderPi);
}

#if defined(__AVX2__)
// WrapPhase on four lanes, with the quotient kept in floating point: n = trunc(d / pi), then
// 2 ceil(|n| / 2) with the sign of a negative n (so that n = -0 gives +0, as the integer does)
// moves an odd n one step away from zero and keeps an even one. Every step is exact for every
// double, so this is WrapPhase's rule on both sides of its range split, infinities and NaNs
// included, and needs no conversion to integers.
SPARVELUNE_INLINE lanes::Quad::Doubles WrapLanes(lanes::Quad::Doubles d) {
  using L = lanes::Quad;
  const __m256d n =
      _mm256_round_pd((__m256d)(d / Splat<L>(kVocoderPi)), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  const L::Doubles half = lanes::Abs<L>((L::Doubles)n) * Splat<L>(0.5);
  L::Doubles even =
      (L::Doubles)_mm256_round_pd((__m256d)half, _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC);
  even = even + even;
  const L::Doubles quotient = L::Select((L::Doubles)n < Splat<L>(0.0), -even, even);
  return d - quotient * Splat<L>(kVocoderPi);
}
#endif

template <class L>
void DoubledMagnitudesLoop(const double* spectrum, double* magnitude, int32_t count) {
  int32_t i = 0;
  for (; i + L::kCount <= count; i += L::kCount) {
    typename L::Doubles re, im;
    L::Deinterleave(spectrum + 2 * i, re, im);
    Store<L>(magnitude + i, DoubledMagnitude<L>(re, im));
  }
  for (; i < count; ++i) {
    const double re = spectrum[2 * i];
    const double im = spectrum[2 * i + 1];
    magnitude[i] = std::sqrt(re * re + im * im) * 2.0;
  }
}

// Magnitudes and phases of kCount bins from their interleaved complex values; true where
// some lane's phase must come from the library.
template <class L>
SPARVELUNE_INLINE typename L::Bits MeasureLanes(const double* spectrum, double* magnitude,
                                                typename L::Doubles& phase) {
  typename L::Doubles re, im;
  L::Deinterleave(spectrum, re, im);
  Store<L>(magnitude, DoubledMagnitude<L>(re, im));
  return lanes::PhaseLanes<L>(re, im, phase);
}

template <class L>
SPARVELUNE_INLINE void StorePhases(const double* spectrum, typename L::Bits library,
                                   typename L::Doubles phase, double* to) {
  if (L::Any(library)) {
    for (int j = 0; j < L::kCount; ++j) {
      if (library[j] != 0) phase[j] = std::atan2(spectrum[2 * j + 1], spectrum[2 * j]);
    }
  }
  Store<L>(to, phase);
}

// Two vectors at a time: the square root and the phase's division of one overlap the long
// chain of dependent steps of the other.
template <class L>
void MeasureBinsLoop(const double* spectrum, double* magnitude, double* phase, int32_t count) {
  constexpr int kCount = L::kCount;
  int32_t i = 0;
  for (; i + 2 * kCount <= count; i += 2 * kCount) {
    typename L::Doubles first{}, second{};
    const auto firstLibrary = MeasureLanes<L>(spectrum + 2 * i, magnitude + i, first);
    const auto secondLibrary =
        MeasureLanes<L>(spectrum + 2 * (i + kCount), magnitude + i + kCount, second);
    StorePhases<L>(spectrum + 2 * i, firstLibrary, first, phase + i);
    StorePhases<L>(spectrum + 2 * (i + kCount), secondLibrary, second, phase + i + kCount);
  }
  for (; i + kCount <= count; i += kCount) {
    typename L::Doubles angle{};
    const auto library = MeasureLanes<L>(spectrum + 2 * i, magnitude + i, angle);
    StorePhases<L>(spectrum + 2 * i, library, angle, phase + i);
  }
  if (i < count) {
    // The rest goes through the same lanes, padded with zeros.
    double pairs[2 * kCount] = {}, doubled[kCount], angles[kCount];
    const int32_t rest = count - i;
    std::memcpy(pairs, spectrum + 2 * i, sizeof(double) * 2 * rest);
    typename L::Doubles angle{};
    const auto library = MeasureLanes<L>(pairs, doubled, angle);
    StorePhases<L>(pairs, library, angle, angles);
    std::memcpy(magnitude + i, doubled, sizeof(double) * rest);
    std::memcpy(phase + i, angles, sizeof(double) * rest);
  }
}

template <class L>
void EstimateFrequenciesLoop(const double* phase, double* previousPhase, const double* binNumber,
                             double binSpacing, double pitchRatio, double* frequency,
                             int32_t count) {
  using D = typename L::Doubles;
  const D minusHalfPi = Splat<L>(-kVocoderHalfPi);
  const D twoOverPi = Splat<L>(kVocoderTwoOverPi);
  const D spacing = Splat<L>(binSpacing);
  const D ratio = Splat<L>(pitchRatio);
  int32_t k = 0;
  for (; k + L::kCount <= count; k += L::kCount) {
    const D now = Load<L>(phase + k);
    const D advance = now - Load<L>(previousPhase + k);
    Store<L>(previousPhase + k, now);
    const D bin = Load<L>(binNumber + k);
    const D deviation = WrapLanes(bin * minusHalfPi + advance);
    Store<L>(frequency + k, (bin * spacing + deviation * twoOverPi * spacing) * ratio);
  }
  for (; k < count; ++k) {
    frequency[k] =
        EstimateFrequency(phase[k], previousPhase[k], binNumber[k], binSpacing, pitchRatio);
  }
}

template <class L>
void AdvancePhasesLoop(const double* frequency, const double* binNumber, double minusSpacing,
                       double radiansPerHz, double* phase, int32_t count) {
  using D = typename L::Doubles;
  const D offset = Splat<L>(minusSpacing);
  const D factor = Splat<L>(radiansPerHz);
  const D halfPi = Splat<L>(kVocoderHalfPi);
  int32_t t = 0;
  for (; t + L::kCount <= count; t += L::kCount) {
    const D bin = Load<L>(binNumber + t);
    const D offCentre = bin * offset + Load<L>(frequency + t);
    Store<L>(phase + t, (bin * halfPi + offCentre * factor) + Load<L>(phase + t));
  }
  for (; t < count; ++t) {
    const double offCentre = binNumber[t] * minusSpacing + frequency[t];
    phase[t] = (binNumber[t] * kVocoderHalfPi + offCentre * radiansPerHz) + phase[t];
  }
}

SPARVELUNE_INLINE void Interleave(lanes::Pair::Doubles re, lanes::Pair::Doubles im, double* to) {
  Store<lanes::Pair>(to, __builtin_shufflevector(re, im, 0, 2));
  Store<lanes::Pair>(to + 2, __builtin_shufflevector(re, im, 1, 3));
}

#if defined(__AVX2__)
SPARVELUNE_INLINE void Interleave(lanes::Quad::Doubles re, lanes::Quad::Doubles im, double* to) {
  Store<lanes::Quad>(to, __builtin_shufflevector(re, im, 0, 4, 1, 5));
  Store<lanes::Quad>(to + 4, __builtin_shufflevector(re, im, 2, 6, 3, 7));
}
#endif

template <class L>
void InterleaveSpectrumLoop(const double* cosines, const double* sines, const double* magnitude,
                            double* spectrum, int32_t count) {
  int32_t i = 0;
  for (; i + L::kCount <= count; i += L::kCount) {
    const typename L::Doubles m = Load<L>(magnitude + i);
    Interleave(Load<L>(cosines + i) * m, Load<L>(sines + i) * m, spectrum + 2 * i);
  }
  for (; i < count; ++i) {
    spectrum[2 * i] = cosines[i] * magnitude[i];
    spectrum[2 * i + 1] = sines[i] * magnitude[i];
  }
}

enum class Scale { Zero, One, Other };

template <Scale kind>
SPARVELUNE_INLINE double Scaled(double window, double frame, double scale) {
  if constexpr (kind == Scale::Zero) return 0.0;
  if constexpr (kind == Scale::One) return window * frame;
  return window * frame * scale;
}

template <class L, Scale kind, bool emitting>
void AddToSumsLoop(const double* window, const double* frame, double scale, double* sums,
                   double* emit, int32_t count) {
  using D = typename L::Doubles;
  const D factor = Splat<L>(scale);
  int32_t i = 0;
  for (; i + L::kCount <= count; i += L::kCount) {
    D term;
    if constexpr (kind == Scale::Zero) {
      term = Splat<L>(0.0);
    } else if constexpr (kind == Scale::One) {
      term = Load<L>(window + i) * Load<L>(frame + i);
    } else {
      term = Load<L>(window + i) * Load<L>(frame + i) * factor;
    }
    const D sum = term + Load<L>(sums + i);
    if constexpr (emitting) {
      Store<L>(emit + i, sum);
      Store<L>(sums + i, Splat<L>(0.0));
    } else {
      Store<L>(sums + i, sum);
    }
  }
  for (; i < count; ++i) {
    const double sum = Scaled<kind>(window[i], frame[i], scale) + sums[i];
    if constexpr (emitting) {
      emit[i] = sum;
      sums[i] = 0.0;
    } else {
      sums[i] = sum;
    }
  }
}

template <class L, bool emitting>
void AddToSumsByScale(const double* window, const double* frame, double scale, double* sums,
                      double* emit, int32_t count) {
  if (scale == 0.0) {
    AddToSumsLoop<L, Scale::Zero, emitting>(window, frame, scale, sums, emit, count);
  } else if (scale == 1.0) {
    AddToSumsLoop<L, Scale::One, emitting>(window, frame, scale, sums, emit, count);
  } else {
    AddToSumsLoop<L, Scale::Other, emitting>(window, frame, scale, sums, emit, count);
  }
}

template <class L>
void AddToSumsLanes(const double* window, const double* frame, double scale, double* sums,
                    double* emit, int32_t count) {
  if (emit != nullptr) {
    AddToSumsByScale<L, true>(window, frame, scale, sums, emit, count);
  } else {
    AddToSumsByScale<L, false>(window, frame, scale, sums, emit, count);
  }
}

// The table of one build: the passes and the unit-ratio hop over the same lanes.
template <class L>
constexpr PitchKernels KernelsOf() {
  return {DoubledMagnitudesLoop<L>,
          MeasureBinsLoop<L>,
          EstimateFrequenciesLoop<L>,
          AdvancePhasesLoop<L>,
          InterleaveSpectrumLoop<L>,
          AddToSumsLanes<L>,
          unit_ratio::Hop<typename L::Doubles>};
}

}  // namespace
}  // namespace sparvelune::vocoder
