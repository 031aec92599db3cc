// Pins the exact output bits of Process with pitch-shifted grains: a 64-bit hash of both
// output pins over a few seconds at a fixed random seed. Recorded from the plain scalar build
// of the vector primitives; faster versions must reproduce it bit for bit on every build.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

#include "engine/plug_in.h"
#include "host/host.h"
#include "host/parameter_request.h"
#include "host/pin_buffer.h"
#include "sdk/parameters.h"
#include "tests/support/golden_build.h"
#include "tests/support/linked_module.h"

namespace sparvelune {
namespace {

void AddBits(uint64_t& state, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  for (int byte = 0; byte < 8; ++byte) {
    state ^= (bits >> (8 * byte)) & 0xFF;
    state *= 0x100000001B3ull;
  }
}

// A chord of three partials with a slow level change, at double precision on float64 pins.
double Input(int64_t t) {
  const double s = double(t) / 44100.0;
  return (0.3 * std::sin(2.0 * std::numbers::pi * 220.0 * s) +
          0.2 * std::sin(2.0 * std::numbers::pi * 331.0 * s) +
          0.1 * std::sin(2.0 * std::numbers::pi * 1234.5 * s)) *
         (0.6 + 0.4 * std::sin(2.0 * std::numbers::pi * 0.7 * s));
}

uint64_t HashOfRun(bool transposed) {
  host::Module module = testing::LinkedModule();
  host::Host host(module);
  host::Instance instance(host);
  if (transposed) {
    host::RequestValue(*instance.get(), ParamPitchRange, {-12.0, 12.0});
    double rate = 200.0;
    instance->SetParameter(ParamGrainsPerSecond, &rate, 0);
  }
  instance->Start();
  static_cast<PlugIn*>(instance.get())->SetRandomState(4242);
  host::Frame frame(host::SampleFormat::Float64, host::SampleFormat::Float64, 512);
  uint64_t state = 0xCBF29CE484222325ull;
  double energy = 0.0;
  int64_t t = 0;
  for (int32_t k = 0; k < 260; ++k) {  // about 3 s
    for (int32_t i = 0; i < 512; ++i) frame.input.Set(i, Input(t + i));
    frame.Process(instance.get(), 512);
    for (int32_t i = 0; i < 512; ++i) {
      AddBits(state, frame.left.Get(i));
      AddBits(state, frame.right.Get(i));
      energy += frame.left.Get(i) * frame.left.Get(i);
    }
    t += 512;
  }
  EXPECT_GT(energy, 1.0);  // the run is not silent
  return state;
}

TEST(ProcessGolden, OutputBitsAreUnchanged) {
  const testing::GoldenBuild build = testing::CurrentGoldenBuild();
  const uint64_t defaults = HashOfRun(false);
  const uint64_t transposed = HashOfRun(true);
  if (build == testing::GoldenBuild::Unrecorded) {
    GTEST_SKIP() << std::hex << "no recorded bits for this build: defaults 0x" << defaults
                 << ", transposed 0x" << transposed;
  }
  struct Record {
    uint64_t defaults;
    uint64_t transposed;
  };
  const Record record = build == testing::GoldenBuild::X64Avx2
                            ? Record{0x5f5fe171978557ecull, 0x433b65c4578de816ull}
                        : build == testing::GoldenBuild::X64Avx2Unoptimised
                            ? Record{0x8fa68678d8be9d50ull, 0x3b712d3c84e99baeull}
                            : Record{0x0a6ec705deba0321ull, 0xeb8be5da6e8e1177ull};
  EXPECT_EQ(defaults, record.defaults) << std::hex << "defaults: 0x" << defaults;
  EXPECT_EQ(transposed, record.transposed) << std::hex << "transposed: 0x" << transposed;
}

}  // namespace
}  // namespace sparvelune
