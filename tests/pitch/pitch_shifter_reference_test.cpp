// PitchShifter against a deliberately plain evaluation of the same steps: a direct DFT and its
// inverse in long double instead of the FFT, plain loops and the standard library instead of
// the vector primitives. The per-bin arithmetic between the transforms is done in double, as
// the shifter defines it, so that rounding-sensitive decisions (phase wrapping, bin targets)
// fall the same way in both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "pitch/pitch_shifter.h"
#include "tests/support/single_voice_shifter.h"

namespace sparvelune {
namespace {

constexpr int kN = 1024;
constexpr int kHop = 256;
constexpr int kBins = 513;
constexpr double kPi = 3.141592653589793;
constexpr long double kPiL = 3.141592653589793238462643383279502884L;

class PlainShifter {
 public:
  PlainShifter() {
    for (int n = 0; n < kN; ++n) {
      window[n] =
          static_cast<double>(std::sqrt(0.5L - 0.5L * std::cos(2.0L * kPiL * n / (kN - 1))));
      cosTable[n] = std::cos(2.0L * kPiL * n / kN);
      sinTable[n] = std::sin(2.0L * kPiL * n / kN);
    }
  }

  void Hop(const double* in, double* out, double rate, double ratio, double gain) {
    const double b = rate * 0.0009765625;
    for (int n = 0; n < kHop; ++n) input[768 + n] = in[n];
    std::vector<double> frame(kN);
    for (int n = 0; n < kN; ++n) frame[n] = window[n] * input[n];

    // Analysis: X_k = sum x_n e^(-2 pi i k n / N).
    std::vector<double> mag(kBins), freq(kBins);
    for (int k = 0; k < kBins; ++k) {
      long double re = 0, im = 0;
      for (int n = 0; n < kN; ++n) {
        const int m = (k * n) % kN;
        re += frame[n] * cosTable[m];
        im -= frame[n] * sinTable[m];
      }
      const double r = static_cast<double>(re), i = static_cast<double>(im);
      if (k == 0 || k == 512) {
        mag[k] = std::fabs(r);
        freq[k] = (r < 0 || std::isnan(r)) ? -kPi : 0.0;
      } else {
        mag[k] = 2.0 * std::sqrt(r * r + i * i);
        freq[k] = (r == 0 && i == 0) ? 0.0 : std::atan2(i, r);
      }
    }
    for (int k = 0; k < kBins; ++k) {
      const double now = freq[k];
      double d = now - lastPhase[k];
      lastPhase[k] = now;
      d = -(k * (kPi / 2)) + d;
      long q = static_cast<long>(d / kPi);
      if (q % 2 != 0) q += q > 0 ? 1 : -1;
      d = d - static_cast<double>(q) * kPi;
      freq[k] = (k + d * (2 / kPi)) * b;
    }

    // Remapping.
    std::vector<double> smag(kBins, 0.0), sfreq(kBins, 0.0);
    for (int k = 0; k < kBins; ++k) {
      const long t = static_cast<long>(std::floor(k * ratio + 0.5));
      if (t < 0 || t > 512) continue;
      smag[t] += mag[k];
      sfreq[t] = freq[k] * ratio;
    }

    // Synthesis: phase advance per hop, accumulated, and the inverse DFT of the rebuilt
    // spectrum, x_n = (X_0 + X_512 (-1)^n + 2 sum Re(X_k e^(2 pi i k n / N))) / N.
    for (int t = 0; t < kBins; ++t) {
      const double advance = (sfreq[t] - t * b) * (2 * kPi / (4 * b)) + t * (kPi / 2);
      phase[t] += advance;
    }
    std::vector<long double> re(kBins), im(kBins);
    for (int t = 0; t < kBins; ++t) {
      re[t] = std::cos(static_cast<long double>(phase[t])) * smag[t];
      im[t] = (t == 0 || t == 512) ? 0.0L : std::sin(static_cast<long double>(phase[t])) * smag[t];
    }
    for (int n = 0; n < kN; ++n) {
      long double sum = re[0] + ((n % 2 == 0) ? re[512] : -re[512]);
      for (int t = 1; t < 512; ++t) {
        const int m = (t * n) % kN;
        sum += 2.0L * (re[t] * cosTable[m] - im[t] * sinTable[m]);
      }
      const long double sample = sum / kN * window[n] * (ratio * gain * 0.25);
      accumulator[n] += static_cast<double>(sample);
    }

    for (int n = 0; n < kHop; ++n) out[n] = accumulator[n];
    for (int n = 0; n < 768; ++n) accumulator[n] = accumulator[n + kHop];
    for (int n = 768; n < kN; ++n) accumulator[n] = 0.0;
    for (int n = 0; n < 768; ++n) input[n] = input[n + kHop];
  }

 private:
  double window[kN];
  long double cosTable[kN], sinTable[kN];
  double input[kN] = {};
  double accumulator[kN] = {};
  double lastPhase[kBins] = {};
  double phase[kBins] = {};
};

TEST(PitchShifterReference, AgreesWithAPlainEvaluationOnRandomInput) {
  struct Case {
    double ratio;
    double rate;
  };
  const Case cases[] = {{1.0, 48000.0},
                        {2.0, 44100.0},
                        {0.5, 48000.0},
                        {1.2599210498948732, 96000.0},
                        {0.7937005259840998, 22050.0}};
  const int hops = 7;
  std::mt19937 generator(20251231);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  for (const Case& c : cases) {
    std::vector<double> input(hops * kHop);
    for (double& x : input) x = uniform(generator);
    SingleVoiceShifter shifter;
    PlainShifter plain;
    std::vector<double> fast(input.size()), slow(input.size());
    for (int h = 0; h < hops; ++h) {
      shifter.ProcessHop(&input[h * kHop], &fast[h * kHop], c.rate, c.ratio, 1.0);
      plain.Hop(&input[h * kHop], &slow[h * kHop], c.rate, c.ratio, 1.0);
    }
    double peak = 0.0, worst = 0.0;
    for (std::size_t n = 0; n < input.size(); ++n) {
      peak = std::max(peak, std::fabs(slow[n]));
      worst = std::max(worst, std::fabs(fast[n] - slow[n]));
    }
    ASSERT_GT(peak, 0.1) << "ratio " << c.ratio;
    EXPECT_LT(worst, 1e-9 * peak) << "ratio " << c.ratio;
    std::ostringstream text;
    text << std::scientific << worst / peak;
    RecordProperty("worst_relative_at_ratio_" + std::to_string(c.ratio), text.str());
  }
}

}  // namespace
}  // namespace sparvelune
