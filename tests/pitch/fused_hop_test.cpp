// The fused, vectorised hop of PitchShifter against the plain sequence of steps that defines
// it, element by element in linear arrays: every output bit must agree, at ratios where
// several source bins share a target and where none do, at output scales of exactly 0, exactly
// 1 and others, and over enough hops for the rings to wrap around many times.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "dsp/complex_phase_fast.h"
#include "dsp/real_fft.h"
#include "dsp/sincos.h"
#include "dsp/vector_ops.h"
#include "pitch/pitch_shifter.h"
#include "pitch/vocoder_steps.h"
#include "tests/support/single_voice_shifter.h"

namespace sparvelune {
namespace {

constexpr int kN = PitchShifter::kFrameLength;
constexpr int kHop = PitchShifter::kHopLength;
constexpr int kBins = PitchShifter::kBinCount;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kTwoOverPi = 0.6366197723675814;

// One hop as a sequence of plain steps over linear arrays, moving the history and the sums by
// a hop at the end. The same transform and elementary-function kernels as the shifter.
class PlainSteps {
 public:
  PlainSteps() {
    VecSet(1.0, window, kN);
    HannWindowInPlace(window, kN);
    VecSqrtInPlace(window, kN);
    RealFftInit(&plan, 10, 2, 0);
  }
  ~PlainSteps() { RealFftFree(plan); }
  PlainSteps(const PlainSteps&) = delete;
  PlainSteps& operator=(const PlainSteps&) = delete;

  void Hop(const double* in, double* out, double rate, double ratio, double gain) {
    const double b = rate * 0.0009765625;
    std::memcpy(history + 3 * kHop, in, sizeof(double) * kHop);
    for (int n = 0; n < kN; ++n) frame[n] = window[n] * history[n];
    RealFftForwardInPlace(frame, plan, nullptr);

    magnitude[0] = std::fabs(frame[0]);
    for (int k = 1; k < kBins - 1; ++k) {
      const double re = frame[2 * k - 1];
      const double im = frame[2 * k];
      magnitude[k] = std::sqrt(re * re + im * im) * 2.0;
    }
    magnitude[kBins - 1] = std::fabs(frame[kN - 1]);
    phase[0] = RealBinPhase(frame[0]);
    ComplexPhaseFast(frame + 1, phase + 1, kBins - 2);
    phase[kBins - 1] = RealBinPhase(frame[kN - 1]);

    for (int k = 0; k < kBins; ++k) {
      const double advance = phase[k] - previousPhase[k];
      previousPhase[k] = phase[k];
      const double deviation = WrapPhase(k * -kHalfPi + advance);
      frequency[k] = k * b + deviation * kTwoOverPi * b;
    }

    double targetMagnitude[kBins] = {};
    double targetFrequency[kBins] = {};
    RemapBins(magnitude, frequency, ratio, targetMagnitude, targetFrequency, kBins);

    const double radiansPerHz = kTwoPi / (b * 4.0);
    for (int t = 0; t < kBins; ++t) {
      const double offCentre = t * -b + targetFrequency[t];
      synthesisPhase[t] = (t * kHalfPi + offCentre * radiansPerHz) + synthesisPhase[t];
    }
    constexpr int kBlock = 128;  // the blocks the shifter hands to the sine/cosine kernel
    double sines[kBins], cosines[kBins];
    for (int first = 0; first < kBins; first += kBlock) {
      SinCosArray(synthesisPhase + first, sines + first, cosines + first,
                  kBins - first < kBlock ? kBins - first : kBlock);
    }
    frame[0] = cosines[0] * targetMagnitude[0];
    for (int t = 1; t < kBins - 1; ++t) {
      frame[2 * t - 1] = cosines[t] * targetMagnitude[t];
      frame[2 * t] = sines[t] * targetMagnitude[t];
    }
    frame[kN - 1] = cosines[kBins - 1] * targetMagnitude[kBins - 1];

    RealFftInverseInPlace(frame, plan, nullptr);
    const double scale = ratio * gain * 0.25;
    for (int n = 0; n < kN; ++n) {
      const double term = scale == 0.0   ? 0.0
                          : scale == 1.0 ? window[n] * frame[n]
                                         : window[n] * frame[n] * scale;
      sums[n] = term + sums[n];
    }
    std::memcpy(out, sums, sizeof(double) * kHop);
    std::memmove(sums, sums + kHop, sizeof(double) * 3 * kHop);
    std::memset(sums + 3 * kHop, 0, sizeof(double) * kHop);
    std::memmove(history, history + kHop, sizeof(double) * 3 * kHop);
  }

 private:
  RealFftSpec* plan = nullptr;
  double window[kN];
  double frame[kN];
  double history[kN] = {};
  double sums[kN] = {};
  double magnitude[kBins], phase[kBins], frequency[kBins];
  double previousPhase[kBins] = {};
  double synthesisPhase[kBins] = {};
};

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(FusedHop, GivesTheBitsOfThePlainStepsAtEveryRatioAndScale) {
  struct Case {
    double ratio;
    double rate;
    double gain;
  };
  const Case cases[] = {
      {0.5, 44100.0, 1.0},                 // two sources per target
      {0.7937005259840998, 96000.0, 1.0},  // one or two
      {0.26, 22050.0, 1.0},                // up to four
      {0.09, 48000.0, 1.0},                // up to twelve
      {1.0, 48000.0, 1.0},                 // one each
      {1.0 + 0x1.0p-44, 48000.0, 1.0},     // just above one: rounding decides
      {1.4983070768766815, 44100.0, 1.0},  // some targets empty
      {2.0, 1024.0, 2.0},                  // bin spacing exactly 1, scale exactly 1
      {3.7, 48000.0, 1.0},                 // most sources dropped
      {4.0, 48000.0, 1.0},                 // scale exactly 1
      {1.25, 48000.0, 0.0},                // scale exactly 0
  };
  constexpr int kHops = 45;  // the rings wrap around eleven times
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "ratio " << c.ratio << " at " << c.rate << " Hz, gain " << c.gain);
    std::mt19937 generator(static_cast<unsigned>(c.ratio * 1000.0));
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    SingleVoiceShifter shifter;
    PlainSteps plain;
    std::vector<double> in(kHop), fused(kHop), expected(kHop);
    for (int hop = 0; hop < kHops; ++hop) {
      const bool silent = hop >= 20 && hop < 24;  // silence inside the signal
      for (double& x : in) x = silent ? 0.0 : uniform(generator) * (hop % 7 + 1);
      shifter.ProcessHop(in.data(), fused.data(), c.rate, c.ratio, c.gain);
      plain.Hop(in.data(), expected.data(), c.rate, c.ratio, c.gain);
      for (int n = 0; n < kHop; ++n) {
        ASSERT_TRUE(SameBits(fused[n], expected[n]))
            << "hop " << hop << " sample " << n << ": " << fused[n] << " vs " << expected[n];
      }
    }
  }
}

// A NaN or an infinity in the input spreads through the phases (the wrap then takes its slow
// path for whole vectors) and must come out where the plain steps let it out, with every
// finite sample still bit for bit.
TEST(FusedHop, NonFiniteInputComesOutWhereThePlainStepsLetItOut) {
  for (double bad : {std::nan(""), HUGE_VAL, -1e308}) {
    SCOPED_TRACE(::testing::Message() << "input " << bad);
    SingleVoiceShifter shifter;
    PlainSteps plain;
    std::mt19937 generator(9);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<double> in(kHop), fused(kHop), expected(kHop);
    for (int hop = 0; hop < 12; ++hop) {
      for (double& x : in) x = uniform(generator);
      if (hop == 3) in[77] = bad;
      shifter.ProcessHop(in.data(), fused.data(), 48000.0, 0.75, 1.0);
      plain.Hop(in.data(), expected.data(), 48000.0, 0.75, 1.0);
      for (int n = 0; n < kHop; ++n) {
        if (std::isnan(expected[n])) {
          ASSERT_TRUE(std::isnan(fused[n])) << "hop " << hop << " sample " << n;
        } else {
          ASSERT_TRUE(SameBits(fused[n], expected[n])) << "hop " << hop << " sample " << n;
        }
      }
    }
  }
}

// A hop measures only the bins its ratio moves to a target and skips the sine and cosine of
// targets that receive nothing; a voice whose ratio changes must still match the plain steps,
// which measure everything every hop: a higher ratio after a lower one, a lower one after a
// higher one (the bins the previous hops left unmeasured are needed again), and, last, a NaN
// whose phases end up on targets that the next ratio leaves empty.
TEST(FusedHop, RatioChangesWithinOneSignalKeepTheBitsOfThePlainSteps) {
  const double ratios[] = {2.0, 0.5, 3.7, 3.7, 1.4983070768766815, 0.26, 4.0, 1.0, 0.75, 0.5, 1.25};
  SingleVoiceShifter shifter;
  PlainSteps plain;
  std::mt19937 generator(11);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  std::vector<double> in(kHop), fused(kHop), expected(kHop);
  int hop = 0;
  for (double ratio : ratios) {
    SCOPED_TRACE(::testing::Message() << "ratio " << ratio);
    for (int i = 0; i < 5; ++i, ++hop) {
      for (double& x : in) x = uniform(generator);
      if (hop == 42) in[100] = std::nan("");  // at ratio 0.75, two hops before ratio 0.5
      shifter.ProcessHop(in.data(), fused.data(), 44100.0, ratio, 1.0);
      plain.Hop(in.data(), expected.data(), 44100.0, ratio, 1.0);
      for (int n = 0; n < kHop; ++n) {
        if (std::isnan(expected[n])) {
          ASSERT_TRUE(std::isnan(fused[n])) << "hop " << hop << " sample " << n;
        } else {
          ASSERT_TRUE(SameBits(fused[n], expected[n]))
              << "hop " << hop << " sample " << n << ": " << fused[n] << " vs " << expected[n];
        }
      }
    }
  }
}

}  // namespace
}  // namespace sparvelune
