// Pins the exact output bits of ProcessHop: a 64-bit hash of every output sample over many
// hops of random input, per ratio and rate. The values were recorded from the plain scalar
// build of the vector primitives and per-bin loops; faster versions must reproduce them bit
// for bit on every build (64-bit, 32-bit SSE2, sanitizer, with and without AVX2).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "pitch/pitch_shifter.h"
#include "tests/support/golden_build.h"

namespace sparvelune {
namespace {

// FNV-1a over the bit patterns of doubles.
class BitHash {
 public:
  void Add(const double* values, int count) {
    for (int i = 0; i < count; ++i) {
      uint64_t bits;
      std::memcpy(&bits, &values[i], sizeof bits);
      for (int byte = 0; byte < 8; ++byte) {
        state ^= (bits >> (8 * byte)) & 0xFF;
        state *= 0x100000001B3ull;
      }
    }
  }
  uint64_t value() const { return state; }

 private:
  uint64_t state = 0xCBF29CE484222325ull;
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

struct GoldenCase {
  double ratio;
  double sampleRate;
  uint64_t x64Avx2;             // 64-bit build on a processor with AVX2 and FMA
  uint64_t x64Avx2Unoptimised;  // the same, built without optimisation (sanitizer build)
  uint64_t x86Sse2;             // 32-bit build, SSE2 arithmetic
};

// Three grains of 40 hops each, separated by ClearState: random input (the last grain at a
// large level, the middle one ending in silence), every output hashed, the shifter's own
// three hops of latency included.
uint64_t HashOfHops(double ratio, double sampleRate) {
  PitchShifter shifter;
  Noise noise(0x5EED0000u + static_cast<uint64_t>(ratio * 1000.0));
  BitHash hash;
  std::vector<double> hop(PitchShifter::kHopLength);
  for (int grain = 0; grain < 3; ++grain) {
    shifter.ClearState();
    const double level = grain == 2 ? 30000.0 : 1.0;
    for (int call = 0; call < 43; ++call) {
      const bool silent = call >= 40 || (grain == 1 && call >= 30);
      for (double& x : hop) x = silent ? 0.0 : level * noise.Next();
      shifter.ProcessHop(hop.data(), hop.data(), sampleRate, ratio, 1.0);
      hash.Add(hop.data(), PitchShifter::kHopLength);
    }
  }
  return hash.value();
}

TEST(PitchShifterGolden, OutputBitsAreUnchanged) {
  const GoldenCase cases[] = {
      {0.5, 44100.0, 0x60d3577da2813089ull, 0x6128ed55a48064f0ull, 0x1d2da7f834069a1eull},
      {1.0, 44100.0, 0x85ab37f7734b875cull, 0x3901ca8418595f4cull, 0x6d6ce2dc4ee747d9ull},
      {1.4983070768766815, 44100.0, 0x1ae8b109127f0full, 0x928e18c5f167a39bull,
       0xa1d989053f90dbefull},  // 2^(7/12)
      {1.5, 48000.0, 0x57af6466db77fde8ull, 0xc61efd690deb24c8ull, 0x972c6b8b023b85d0ull},
      {2.0, 44100.0, 0x58233fb6101ea798ull, 0x8aa3458b9f021427ull, 0x4afa0e7d9bf05535ull},
      {0.7937005259840998, 96000.0, 0x78ba18b571cce0bull, 0x8da4dea1e4444182ull,
       0x9031cae2776fbfedull},  // 2^(-4/12)
  };
  const testing::GoldenBuild build = testing::CurrentGoldenBuild();
  for (const GoldenCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "ratio " << c.ratio << " at " << c.sampleRate << " Hz");
    const uint64_t hash = HashOfHops(c.ratio, c.sampleRate);
    if (build == testing::GoldenBuild::Unrecorded) {
      std::printf("no record for this build: ratio %.17g at %g Hz gives 0x%016llx\n", c.ratio,
                  c.sampleRate, static_cast<unsigned long long>(hash));
      continue;
    }
    const uint64_t expected = build == testing::GoldenBuild::X64Avx2 ? c.x64Avx2
                              : build == testing::GoldenBuild::X64Avx2Unoptimised
                                  ? c.x64Avx2Unoptimised
                                  : c.x86Sse2;
    EXPECT_EQ(hash, expected) << std::hex << "0x" << hash;
  }
  if (build == testing::GoldenBuild::Unrecorded) GTEST_SKIP() << "no recorded bits for this build";
}

}  // namespace
}  // namespace sparvelune
