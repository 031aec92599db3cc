// PitchShifter driven hop by hop as the grain renderer drives it: latency, level, transposition,
// independence from the sampling rate, aliasing of input and output, state separation, voices
// sharing one shifter, and arguments the engine never passes.
#include "pitch/pitch_shifter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "tests/support/pitch_shifter_probe.h"

namespace sparvelune {
namespace {

constexpr int kHop = PitchShifter::kHopLength;
constexpr int kFrame = PitchShifter::kFrameLength;
constexpr int kLatency = 3 * kHop;
constexpr double kPi = 3.141592653589793;

using Signal = std::vector<double>;

// Runs a signal (a whole number of hops) through the shifter and returns the joined output.
Signal RunHops(SingleVoiceShifter& shifter, const Signal& input, double ratio,
               double rate = 48000.0) {
  Signal output(input.size());
  for (std::size_t at = 0; at < input.size(); at += kHop) {
    shifter.ProcessHop(input.data() + at, output.data() + at, rate, ratio, 1.0);
  }
  return output;
}

Signal RandomSignal(int hops, unsigned seed) {
  std::mt19937 generator(seed);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  Signal s(static_cast<std::size_t>(hops) * kHop);
  for (double& x : s) x = uniform(generator);
  return s;
}

// A sinusoid at the centre of bin `bin` of the 1024-point frame.
Signal BinCentreSine(int hops, double bin, double amplitude) {
  Signal s(static_cast<std::size_t>(hops) * kHop);
  for (std::size_t n = 0; n < s.size(); ++n) {
    s[n] = amplitude * std::sin(2.0 * kPi * bin * static_cast<double>(n) / kFrame + 0.3);
  }
  return s;
}

bool BitwiseEqual(const Signal& a, const Signal& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

double PeakAbs(const Signal& s) {
  double peak = 0.0;
  for (double x : s) peak = std::max(peak, std::fabs(x));
  return peak;
}

TEST(PitchShifter, ConstructionBuildsTheSquareRootHannWindowAndTheBinNumbers) {
  SingleVoiceShifter shifter;
  const PitchShifterProbe probe(shifter);
  EXPECT_EQ(probe.window()[0], 0.0);
  EXPECT_EQ(probe.window()[kFrame - 1], 0.0);
  for (int n = 0; n < kFrame; ++n) {
    EXPECT_NEAR(probe.window()[n], std::sqrt(0.5 - 0.5 * std::cos(2.0 * kPi * n / (kFrame - 1))),
                1e-12)
        << n;
    EXPECT_EQ(probe.window()[n], probe.window()[kFrame - 1 - n]) << n;
  }
  for (int k = 0; k < PitchShifter::kBinCount; ++k) EXPECT_EQ(probe.binIndex()[k], k);
}

TEST(PitchShifter, SilenceGivesExactSilenceAfterConstructionAndAfterClearState) {
  SingleVoiceShifter shifter;
  const Signal silence(16 * kHop, 0.0);
  for (double ratio : {1.0, 2.0, 0.5, 1.2599}) {
    EXPECT_TRUE(BitwiseEqual(RunHops(shifter, silence, ratio), silence)) << ratio;
  }
  RunHops(shifter, RandomSignal(8, 1), 1.5);
  shifter.ClearState();
  EXPECT_TRUE(BitwiseEqual(RunHops(shifter, silence, 0.75), silence));
}

TEST(PitchShifter, ClearStateRightAfterConstructionChangesNothing) {
  const Signal input = RandomSignal(12, 2);
  SingleVoiceShifter fresh;
  SingleVoiceShifter cleared;
  cleared.ClearState();
  EXPECT_TRUE(BitwiseEqual(RunHops(fresh, input, 1.3), RunHops(cleared, input, 1.3)));
}

TEST(PitchShifter, ImpulseAtRatioOnePeaksThreeHopsLaterAtTheSamePosition) {
  for (int position : {0, 1, 100, 128, 200, 255}) {
    SingleVoiceShifter shifter;
    Signal input(12 * kHop, 0.0);
    const int call = 4;
    input[static_cast<std::size_t>(call * kHop + position)] = 0.8;
    const Signal output = RunHops(shifter, input, 1.0);
    const auto peak = std::max_element(output.begin(), output.end(), [](double a, double b) {
      return std::fabs(a) < std::fabs(b);
    });
    EXPECT_EQ(peak - output.begin(), (call + 3) * kHop + position) << "position " << position;
    EXPECT_NEAR(*peak, 0.8, 0.8 * 0.05) << "position " << position;
  }
}

TEST(PitchShifter, BinCentreSineAtRatioOneComesOut768SamplesLaterAtItsLevel) {
  for (double bin : {8.0, 37.0, 200.0, 480.0}) {
    SingleVoiceShifter shifter;
    const double amplitude = 0.6;
    const Signal input = BinCentreSine(40, bin, amplitude);
    const Signal output = RunHops(shifter, input, 1.0);
    // Once four frames overlap the output follows the input, delayed by three hops.
    double worst = 0.0;
    for (std::size_t n = 8 * kHop; n < output.size(); ++n) {
      worst = std::max(worst, std::fabs(output[n] - input[n - kLatency]));
    }
    EXPECT_LT(worst, 0.01 * amplitude) << "bin " << bin;
  }
}

// Amplitude of the output's component at `bin` over the samples from `from` on.
double ComponentAt(const Signal& s, std::size_t from, double bin) {
  std::complex<double> sum = 0.0;
  for (std::size_t n = from; n < s.size(); ++n) {
    sum += s[n] * std::polar(1.0, -2.0 * kPi * bin * static_cast<double>(n) / kFrame);
  }
  return 2.0 * std::abs(sum) / static_cast<double>(s.size() - from);
}

TEST(PitchShifter, RatioTwoDoublesAndRatioHalfHalvesTheFrequency) {
  struct Case {
    double ratio;
    double bin;
  };
  for (const Case c : {Case{2.0, 40.0}, Case{0.5, 80.0}, Case{2.0, 100.0}, Case{0.5, 300.0}}) {
    SingleVoiceShifter shifter;
    const Signal output = RunHops(shifter, BinCentreSine(48, c.bin, 0.5), c.ratio);
    const std::size_t from = 8 * kHop;
    const double moved = ComponentAt(output, from, c.bin * c.ratio);
    const double original = ComponentAt(output, from, c.bin);
    EXPECT_GT(moved, 0.2) << "ratio " << c.ratio << " bin " << c.bin;
    EXPECT_LT(original, 0.02 * moved) << "ratio " << c.ratio << " bin " << c.bin;
  }
}

TEST(PitchShifter, OutputDoesNotDependOnTheSamplingRateBeyondRounding) {
  const Signal input = RandomSignal(16, 3);
  for (double ratio : {1.0, 0.7071, 1.4983}) {
    SingleVoiceShifter a;
    SingleVoiceShifter b;
    const Signal at44 = RunHops(a, input, ratio, 44100.0);
    const Signal at96 = RunHops(b, input, ratio, 96000.0);
    const double tolerance = 1e-9 * PeakAbs(at44);
    for (std::size_t n = 0; n < input.size(); ++n) {
      ASSERT_NEAR(at44[n], at96[n], tolerance) << "ratio " << ratio << " sample " << n;
    }
  }
}

TEST(PitchShifter, SameArrayForInputAndOutputGivesTheSameResult) {
  const Signal input = RandomSignal(10, 4);
  SingleVoiceShifter separate;
  const Signal expected = RunHops(separate, input, 1.26);
  SingleVoiceShifter inPlace;
  Signal buffer = input;
  for (std::size_t at = 0; at < buffer.size(); at += kHop) {
    inPlace.ProcessHop(buffer.data() + at, buffer.data() + at, 48000.0, 1.26, 1.0);
  }
  EXPECT_TRUE(BitwiseEqual(buffer, expected));
}

TEST(PitchShifter, ClearStateSeparatesTwoSignals) {
  const Signal first = RandomSignal(9, 5);
  const Signal second = RandomSignal(9, 6);
  SingleVoiceShifter reused;
  RunHops(reused, first, 0.8);
  reused.ClearState();
  SingleVoiceShifter fresh;
  EXPECT_TRUE(BitwiseEqual(RunHops(reused, second, 0.8), RunHops(fresh, second, 0.8)));
}

TEST(PitchShifter, OutputGainScalesTheOutput) {
  const Signal input = RandomSignal(8, 7);
  SingleVoiceShifter unity;
  SingleVoiceShifter half;
  const Signal expected = RunHops(unity, input, 1.1);
  Signal output(input.size());
  for (std::size_t at = 0; at < input.size(); at += kHop) {
    half.ProcessHop(input.data() + at, output.data() + at, 48000.0, 1.1, 0.5);
  }
  for (std::size_t n = 0; n < input.size(); ++n) EXPECT_NEAR(output[n], 0.5 * expected[n], 1e-15);
}

// Bins 0 and 512 are real: their phase is -pi or 0 by sign and their magnitude is not doubled,
// while bins 1 ... 511 count twice for their mirror images.
TEST(PitchShifter, RealBinsTakeTheirPhaseFromTheSignAndAreNotDoubled) {
  struct Case {
    double level;        // constant value of the hop: drives bin 0
    double alternating;  // amplitude of (-1)^n: drives bin 512
  };
  for (const Case c : {Case{-0.5, 0.25}, Case{0.5, -0.25}, Case{0.3, 0.0}}) {
    SingleVoiceShifter shifter;
    Signal hop(kHop);
    for (int n = 0; n < kHop; ++n) hop[n] = c.level + (n % 2 == 0 ? c.alternating : -c.alternating);
    Signal out(kHop);
    shifter.ProcessHop(hop.data(), out.data(), 48000.0, 1.0, 1.0);
    const PitchShifterProbe probe(shifter);
    // The frame holds 768 zeros, then the hop; its transform directly, in long double.
    long double x0 = 0, x512 = 0;
    std::complex<long double> x1 = 0;
    for (int n = 0; n < kFrame; ++n) {
      const long double v = n < kLatency ? 0.0L : probe.window()[n] * hop[n - kLatency];
      x0 += v;
      x512 += (n % 2 == 0) ? v : -v;
      x1 += v * std::polar(1.0L, -2.0L * 3.14159265358979323846L * n / kFrame);
    }
    const double tol = 1e-12;
    EXPECT_NEAR(probe.magnitude()[0], std::fabs(static_cast<double>(x0)), tol);
    EXPECT_NEAR(probe.magnitude()[512], std::fabs(static_cast<double>(x512)), tol);
    EXPECT_NEAR(probe.magnitude()[1], 2.0 * static_cast<double>(std::abs(x1)), tol);
    EXPECT_EQ(probe.previousPhase()[0], x0 < 0 ? -kPi : 0.0);
    if (c.alternating != 0.0) {
      EXPECT_EQ(probe.previousPhase()[512], x512 < 0 ? -kPi : 0.0);
    }
  }
}

// Arguments the engine never passes: the call writes silence and leaves the state untouched,
// so the hops that follow come out exactly as if the call had not been made.
TEST(PitchShifter, RateOrRatioNotPositiveAndFiniteGivesSilenceAndKeepsTheState) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double rate;
    double ratio;
  };
  const Case cases[] = {{48000.0, 0.0}, {48000.0, -1.0}, {48000.0, -0.0}, {48000.0, nan},
                        {48000.0, inf}, {48000.0, -inf}, {0.0, 1.0},      {-44100.0, 1.0},
                        {nan, 1.0},     {inf, 1.0},      {5e-324, 1.0},   {-inf, -2.0}};
  const Signal input = RandomSignal(10, 8);
  SingleVoiceShifter reference;
  const Signal expected = RunHops(reference, input, 1.5);
  for (const Case& c : cases) {
    SingleVoiceShifter shifter;
    Signal output(input.size());
    Signal junk(kHop, 7.0);
    for (std::size_t at = 0; at < input.size(); at += kHop) {
      if (at == 4 * kHop) {
        shifter.ProcessHop(input.data(), junk.data(), c.rate, c.ratio, 1.0);
        EXPECT_TRUE(BitwiseEqual(junk, Signal(kHop, 0.0))) << c.rate << " " << c.ratio;
      }
      shifter.ProcessHop(input.data() + at, output.data() + at, 48000.0, 1.5, 1.0);
    }
    EXPECT_TRUE(BitwiseEqual(output, expected)) << c.rate << " " << c.ratio;
  }
}

// Samples a host may send: NaN, infinities and huge values pass through without any undefined
// operation (the sanitizer build checks that), and ClearState brings back a clean shifter.
TEST(PitchShifter, NonFiniteAndHugeInputIsSurvivedAndClearedAway) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (double bad : {nan, inf, -inf, 1e300, -1e308}) {
    SingleVoiceShifter shifter;
    Signal input = RandomSignal(6, 9);
    input[300] = bad;
    for (double ratio : {1.0, 3.7, 0.26}) RunHops(shifter, input, ratio);
    shifter.ClearState();
    const Signal silence(8 * kHop, 0.0);
    EXPECT_TRUE(BitwiseEqual(RunHops(shifter, silence, 1.0), silence)) << bad;
  }
}

TEST(PitchShifter, LargeAccumulatedPhaseStillGivesTheSignalBack) {
  // Many hops at a high bin let the never-wrapped synthesis phase grow large.
  SingleVoiceShifter shifter;
  const double amplitude = 0.5;
  const Signal input = BinCentreSine(4000, 500.0, amplitude);
  const Signal output = RunHops(shifter, input, 1.0);
  EXPECT_GT(std::fabs(PitchShifterProbe(shifter).synthesisPhase()[500]), 5.0e5);
  double worst = 0.0;
  for (std::size_t n = output.size() - 4 * kHop; n < output.size(); ++n) {
    worst = std::max(worst, std::fabs(output[n] - input[n - kLatency]));
  }
  EXPECT_LT(worst, 0.01 * amplitude);
}

// Voices sharing one shifter: each comes out bit for bit as if it had a shifter of its own,
// whatever the order in which their hops interleave.
struct Stream {
  double ratio;
  double sampleRate;
  int hops;
  int clearAt;  // the hop before which the voice starts a new signal; -1 for none
  Signal input;
};

// The stream alone, on the shifter's own voice of a fresh shifter.
Signal RunAlone(const Stream& stream) {
  SingleVoiceShifter shifter;
  Signal output(stream.input.size());
  for (int hop = 0; hop < stream.hops; ++hop) {
    if (hop == stream.clearAt) shifter.ClearState();
    const std::size_t at = static_cast<std::size_t>(hop) * kHop;
    shifter.ProcessHop(stream.input.data() + at, output.data() + at, stream.sampleRate,
                       stream.ratio, 1.0);
  }
  return output;
}

TEST(VocoderVoice, InterleavedVoicesOnOneShifterGiveTheBitsOfEachAlone) {
  // Ratios with and without several sources per target, rates that differ, one voice that
  // starts a new signal halfway, and lengths that differ so that some voices finish early.
  std::vector<Stream> streams = {{0.5, 44100.0, 30, -1, RandomSignal(30, 1)},
                                 {1.4983070768766815, 48000.0, 24, 11, RandomSignal(24, 2)},
                                 {1.0, 96000.0, 17, -1, RandomSignal(17, 3)},
                                 {2.0, 22050.0, 30, -1, RandomSignal(30, 4)}};
  std::vector<Signal> alone;
  for (const Stream& s : streams) alone.push_back(RunAlone(s));

  SingleVoiceShifter shifter;
  // The shifter's own voice runs a signal of its own in between, which must not leak either.
  const Signal ownInput = RandomSignal(40, 5);
  Signal ownOutput(ownInput.size());
  int ownHop = 0;
  std::vector<VocoderVoice> voices(streams.size());
  std::vector<Signal> together(streams.size());
  std::vector<int> next(streams.size(), 0);
  for (std::size_t v = 0; v < streams.size(); ++v) together[v].resize(streams[v].input.size());
  std::mt19937 order(6);
  for (int step = 0; step < 400; ++step) {
    const std::size_t v = order() % (streams.size() + 1);
    if (v == streams.size()) {
      if (ownHop < 40) {
        const std::size_t at = static_cast<std::size_t>(ownHop++) * kHop;
        shifter.ProcessHop(ownInput.data() + at, ownOutput.data() + at, 48000.0, 0.75, 1.0);
      }
      continue;
    }
    const Stream& s = streams[v];
    if (next[v] == s.hops) continue;
    if (next[v] == s.clearAt) voices[v].Clear();
    const std::size_t at = static_cast<std::size_t>(next[v]++) * kHop;
    shifter.ProcessHop(voices[v], s.input.data() + at, together[v].data() + at, s.sampleRate,
                       s.ratio, 1.0);
  }
  for (std::size_t v = 0; v < streams.size(); ++v) {
    ASSERT_EQ(next[v], streams[v].hops) << "voice " << v << " did not finish";
    EXPECT_EQ(std::memcmp(together[v].data(), alone[v].data(), alone[v].size() * sizeof(double)), 0)
        << "voice " << v;
  }
  ASSERT_EQ(ownHop, 40);
  const Signal ownAlone = RunAlone({0.75, 48000.0, 40, -1, ownInput});
  EXPECT_EQ(std::memcmp(ownOutput.data(), ownAlone.data(), ownAlone.size() * sizeof(double)), 0);
}

}  // namespace
}  // namespace sparvelune
