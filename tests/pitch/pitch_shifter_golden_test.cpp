// Pins the exact output bits of ProcessHop: a 64-bit hash of every output sample over many
// hops of random input, per ratio and rate. The values were recorded from the plain scalar
// build of the vector primitives and per-bin loops; faster versions must reproduce them bit
// for bit on every build (64-bit, 32-bit SSE2, sanitizer, with and without AVX2).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "pitch/pitch_shifter.h"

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
  uint64_t hash;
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
      {0.5, 44100.0, 0x60d3577da2813089ull},
      {1.0, 44100.0, 0x85ab37f7734b875cull},
      {1.4983070768766815, 44100.0, 0x1ae8b109127f0full},  // 2^(7/12)
      {1.5, 48000.0, 0x57af6466db77fde8ull},
      {2.0, 44100.0, 0x58233fb6101ea798ull},
      {0.7937005259840998, 96000.0, 0x78ba18b571cce0bull},  // 2^(-4/12)
  };
  for (const GoldenCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "ratio " << c.ratio << " at " << c.sampleRate << " Hz");
    const uint64_t hash = HashOfHops(c.ratio, c.sampleRate);
    EXPECT_EQ(hash, c.hash) << std::hex << "0x" << hash;
  }
}

}  // namespace
}  // namespace sparvelune
