// A high-precision evaluation of the phase vocoder's steps, for judging the double ones: the
// two transforms as direct DFTs in long double (64-bit significands), every per-bin step
// (magnitude, phase, wrap, frequency, remap, phase advance and accumulation, cosine and sine)
// in __float128 with libquadmath, and the overlap-add in __float128. The accumulated synthesis
// phase grows by up to 800 radians a hop and is never wrapped, which is why it needs the wider
// type. Only the bin targets are computed in double, exactly as the shifter does, since they
// are a discrete choice the definition makes in double. The window is the shifter's own.
#pragma once

#include <quadmath.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace sparvelune::testing_support {

// pi to quadruple precision (the library's literal needs a GNU literal suffix).
inline __float128 QuadPi() { return 4 * atanq(1); }

class ReferenceVocoder {
 public:
  static constexpr int kN = 1024;
  static constexpr int kHop = 256;
  static constexpr int kBins = 513;

  explicit ReferenceVocoder(const double* shifterWindow) {
    const __float128 pi = QuadPi();
    for (int n = 0; n < kN; ++n) {
      window[n] = shifterWindow[n];
      cosTable[n] = static_cast<long double>(cosq(2 * pi * n / kN));
      sinTable[n] = static_cast<long double>(sinq(2 * pi * n / kN));
    }
    Clear();
  }

  void Clear() {
    for (auto& x : input) x = 0;
    for (auto& x : accumulator) x = 0;
    for (auto& x : previousPhase) x = 0;
    for (auto& x : synthesisPhase) x = 0;
  }

  void Hop(const double* in, double* out, double rate, double ratio, double gain) {
    const __float128 pi = QuadPi();
    const __float128 b = static_cast<__float128>(rate) / kN;
    for (int n = 0; n < kHop; ++n) input[kN - kHop + n] = in[n];
    long double frame[kN];
    for (int n = 0; n < kN; ++n) frame[n] = static_cast<long double>(window[n] * input[n]);

    // Analysis, and each bin's frequency from its phase advance.
    __float128 magnitude[kBins], frequency[kBins];
    for (int k = 0; k < kBins; ++k) {
      long double re = 0, im = 0;
      for (int n = 0; n < kN; ++n) {
        const int m = (k * n) & (kN - 1);
        re += frame[n] * cosTable[m];
        im -= frame[n] * sinTable[m];
      }
      __float128 phase;
      if (k == 0 || k == kBins - 1) {
        magnitude[k] = fabsq(re);
        phase = re < 0 ? -pi : 0;
      } else {
        magnitude[k] =
            2 * sqrtq(static_cast<__float128>(re) * re + static_cast<__float128>(im) * im);
        phase = (re == 0 && im == 0) ? 0 : atan2q(im, re);
      }
      __float128 d = phase - previousPhase[k] - k * pi / 2;
      previousPhase[k] = phase;
      __float128 q = truncq(d / pi);
      if (fmodq(q, 2) != 0) q += q > 0 ? 1 : -1;
      d -= q * pi;
      frequency[k] = (k + d * 2 / pi) * b;
    }

    // Remapping, phase advance and accumulation, spectrum rebuild.
    __float128 targetMagnitude[kBins] = {}, targetFrequency[kBins] = {};
    for (int k = 0; k < kBins; ++k) {
      const double position = k * ratio + 0.5;
      if (!(position >= 0.0 && position < kBins)) continue;
      const int t = static_cast<int>(position);
      targetMagnitude[t] += magnitude[k];
      targetFrequency[t] = frequency[k] * ratio;
    }
    long double re[kBins], im[kBins];
    for (int t = 0; t < kBins; ++t) {
      synthesisPhase[t] += (targetFrequency[t] - t * b) * (2 * pi / (4 * b)) + t * pi / 2;
      re[t] = static_cast<long double>(targetMagnitude[t] * cosq(synthesisPhase[t]));
      im[t] = static_cast<long double>(targetMagnitude[t] * sinq(synthesisPhase[t]));
    }

    // Inverse transform (with 1/N), synthesis window, scale, overlap-add.
    const __float128 scale = static_cast<__float128>(ratio) * gain / 4;
    for (int n = 0; n < kN; ++n) {
      long double sum = re[0] + ((n & 1) ? -re[kBins - 1] : re[kBins - 1]);
      long double twice = 0;
      for (int t = 1; t < kBins - 1; ++t) {
        const int m = (t * n) & (kN - 1);
        twice += re[t] * cosTable[m] - im[t] * sinTable[m];
      }
      sum += 2 * twice;
      accumulator[n] += window[n] * (static_cast<__float128>(sum) / kN) * scale;
    }
    for (int n = 0; n < kHop; ++n) out[n] = static_cast<double>(accumulator[n]);
    for (int n = 0; n < kN - kHop; ++n) {
      accumulator[n] = accumulator[n + kHop];
      input[n] = input[n + kHop];
    }
    for (int n = kN - kHop; n < kN; ++n) accumulator[n] = 0;
  }

 private:
  __float128 window[kN];
  long double cosTable[kN], sinTable[kN];
  __float128 input[kN], accumulator[kN];
  __float128 previousPhase[kBins], synthesisPhase[kBins];
};

}  // namespace sparvelune::testing_support
