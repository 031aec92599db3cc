// Pins the exact output bits of Process with pitch-shifted grains: both output pins over a
// few seconds at a fixed random seed, recorded frame by frame for each build kind
// (tests/engine/golden/, written by scripts/record-golden.sh). Faster versions must reproduce
// them bit for bit; a change that rounds differently on purpose re-records them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "effect/plug_in.h"
#include "host/host.h"
#include "host/instance_seed.h"
#include "host/parameter_request.h"
#include "host/pin_buffer.h"
#include "sdk/parameters.h"
#include "tests/support/golden_build.h"
#include "tests/support/golden_record.h"
#include "tests/support/linked_module.h"

namespace sparvelune {
namespace {

constexpr testing::GoldenChunk kX64Avx2[] = {
#include "tests/engine/golden/process_x64_avx2.inc"
};
constexpr testing::GoldenChunk kX86Sse2[] = {
#include "tests/engine/golden/process_x86_sse2.inc"
};

constexpr int32_t kFrameLength = 512;
constexpr size_t kChunkLength = 2 * kFrameLength;  // one frame of both pins, interleaved

// A chord of three partials with a slow level change, at double precision on float64 pins.
double Input(int64_t t) {
  const double s = double(t) / 44100.0;
  return (0.3 * std::sin(2.0 * std::numbers::pi * 220.0 * s) +
          0.2 * std::sin(2.0 * std::numbers::pi * 331.0 * s) +
          0.1 * std::sin(2.0 * std::numbers::pi * 1234.5 * s)) *
         (0.6 + 0.4 * std::sin(2.0 * std::numbers::pi * 0.7 * s));
}

// Left and right output of every sample, interleaved.
std::vector<double> OutputOfRun(bool transposed) {
  host::Module module = testing::LinkedModule();
  host::Host host(module);
  host::Instance instance(host);
  if (transposed) {
    host::RequestValue(*instance.get(), ParamPitchRange, {-12.0, 12.0});
    double rate = 200.0;
    instance->SetParameter(ParamGrainsPerSecond, &rate, 0);
  }
  instance->Start();
  host::SeedInstance(*instance.get(), 4242);
  host::Frame frame(host::SampleFormat::Float64, host::SampleFormat::Float64, kFrameLength);
  std::vector<double> outputs;
  double energy = 0.0;
  int64_t t = 0;
  for (int32_t k = 0; k < 260; ++k) {  // about 3 s
    for (int32_t i = 0; i < kFrameLength; ++i) frame.input.Set(i, Input(t + i));
    frame.Process(instance.get(), kFrameLength);
    for (int32_t i = 0; i < kFrameLength; ++i) {
      outputs.push_back(frame.left.Get(i));
      outputs.push_back(frame.right.Get(i));
      energy += frame.left.Get(i) * frame.left.Get(i);
    }
    t += kFrameLength;
  }
  EXPECT_GT(energy, 1.0);  // the run is not silent
  return outputs;
}

std::string DescribeOutput(size_t index) {
  return "frame " + std::to_string(index / kChunkLength) + ", sample " +
         std::to_string(index % kChunkLength / 2) + (index % 2 == 0 ? ", left" : ", right");
}

TEST(ProcessGolden, OutputBitsAreUnchanged) {
  const testing::GoldenBuild build = testing::CurrentGoldenBuild();
  const bool x64 = build == testing::GoldenBuild::X64Avx2;
  const testing::GoldenChunk* record = x64 ? kX64Avx2 : kX86Sse2;
  const size_t recordCount = x64 ? std::size(kX64Avx2) : std::size(kX86Sse2);
  std::vector<std::vector<testing::GoldenChunk>> recorded;
  for (int32_t scenario = 0; scenario < 2; ++scenario) {  // defaults, then transposed
    const bool transposed = scenario == 1;
    SCOPED_TRACE(transposed ? "transposed" : "defaults");
    const std::vector<double> outputs = OutputOfRun(transposed);
    if (testing::RecordingGoldens() || build == testing::GoldenBuild::Unrecorded) {
      recorded.push_back(testing::ChunksOf(scenario, outputs, kChunkLength));
      continue;
    }
    EXPECT_TRUE(testing::MatchesGoldenRecord(scenario, outputs, kChunkLength, record, recordCount,
                                             DescribeOutput));
  }
  if (build == testing::GoldenBuild::Unrecorded) GTEST_SKIP() << "no recorded bits for this build";
  if (testing::RecordingGoldens()) {
    testing::PrintGoldenRecord(testing::GoldenRecordFile("tests/engine", "process", build),
                               recorded);
  }
}

}  // namespace
}  // namespace sparvelune
