// Pins the exact output bits of ProcessHop: every output sample over many hops of random
// input, per ratio and rate, recorded hop by hop for each build kind (tests/pitch/golden/,
// written by scripts/record-golden.sh). Faster versions of the steps must reproduce them bit
// for bit; a change that rounds differently on purpose re-records them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "pitch/pitch_shifter.h"
#include "tests/support/golden_build.h"
#include "tests/support/golden_record.h"
#include "tests/support/single_voice_shifter.h"

namespace sparvelune {
namespace {

constexpr testing::GoldenChunk kX64Avx2[] = {
#include "tests/pitch/golden/pitch_shifter_x64_avx2.inc"
};
constexpr testing::GoldenChunk kX86Sse2[] = {
#include "tests/pitch/golden/pitch_shifter_x86_sse2.inc"
};

// A fixed, portable sequence of doubles in [-1, 1) (no library distribution involved).
class Noise {
 public:
  explicit Noise(uint64_t seed) : state(seed) {}
  double Next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(state >> 11) * 0x1.0p-52 - 1.0;
  }

 private:
  uint64_t state;
};

constexpr int kGrains = 3;
constexpr int kCallsPerGrain = 43;

// Three grains of 40 hops each, separated by ClearState: random input (the last grain at a
// large level, the middle one ending in silence), every output kept, the shifter's own three
// hops of latency included.
std::vector<double> OutputOfHops(double ratio, double sampleRate) {
  SingleVoiceShifter shifter;
  Noise noise(0x5EED0000u + static_cast<uint64_t>(ratio * 1000.0));
  std::vector<double> outputs;
  std::vector<double> hop(PitchShifter::kHopLength);
  for (int grain = 0; grain < kGrains; ++grain) {
    shifter.ClearState();
    const double level = grain == 2 ? 30000.0 : 1.0;
    for (int call = 0; call < kCallsPerGrain; ++call) {
      const bool silent = call >= 40 || (grain == 1 && call >= 30);
      for (double& x : hop) x = silent ? 0.0 : level * noise.Next();
      shifter.ProcessHop(hop.data(), hop.data(), sampleRate, ratio, 1.0);
      outputs.insert(outputs.end(), hop.begin(), hop.end());
    }
  }
  return outputs;
}

std::string DescribeOutput(size_t index) {
  const size_t hop = index / PitchShifter::kHopLength;
  return "grain " + std::to_string(hop / kCallsPerGrain) + ", call " +
         std::to_string(hop % kCallsPerGrain) + ", sample " +
         std::to_string(index % PitchShifter::kHopLength);
}

TEST(PitchShifterGolden, OutputBitsAreUnchanged) {
  struct Case {
    double ratio;
    double sampleRate;
  };
  const Case cases[] = {
      {0.5, 44100.0}, {1.0, 44100.0}, {1.4983070768766815, 44100.0},  // 2^(7/12)
      {1.5, 48000.0}, {2.0, 44100.0}, {0.7937005259840998, 96000.0},  // 2^(-4/12)
  };
  const testing::GoldenBuild build = testing::CurrentGoldenBuild();
  const bool x64 = build == testing::GoldenBuild::X64Avx2;
  const testing::GoldenChunk* record = x64 ? kX64Avx2 : kX86Sse2;
  const size_t recordCount = x64 ? std::size(kX64Avx2) : std::size(kX86Sse2);
  std::vector<std::vector<testing::GoldenChunk>> recorded;
  for (int32_t s = 0; s < static_cast<int32_t>(std::size(cases)); ++s) {
    const Case& c = cases[s];
    SCOPED_TRACE(::testing::Message() << "ratio " << c.ratio << " at " << c.sampleRate << " Hz");
    const std::vector<double> outputs = OutputOfHops(c.ratio, c.sampleRate);
    if (testing::RecordingGoldens() || build == testing::GoldenBuild::Unrecorded) {
      recorded.push_back(testing::ChunksOf(s, outputs, PitchShifter::kHopLength));
      continue;
    }
    EXPECT_TRUE(testing::MatchesGoldenRecord(s, outputs, PitchShifter::kHopLength, record,
                                             recordCount, DescribeOutput));
  }
  if (build == testing::GoldenBuild::Unrecorded) GTEST_SKIP() << "no recorded bits for this build";
  if (testing::RecordingGoldens()) {
    testing::PrintGoldenRecord(testing::GoldenRecordFile("tests/pitch", "pitch_shifter", build),
                               recorded);
  }
}

}  // namespace
}  // namespace sparvelune
