// Fuzz target: host calls at a small cost per input, so that the fuzzer runs thousands of
// inputs a second and goes deep into sequences of calls. Frames of at most 320 samples, at most
// 32 of them and 4096 samples in all, sampling rates up to 48 kHz, grains of at most 30 ms and
// delays of at most 200 ms: an input costs at most about two dozen shifter hops. The long
// grains and large buffers are long_grains' part.
#include "fuzz/host_session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr sparvelune::fuzz::SessionLimits kFast = {
      .maxFrame = 320,
      .maxFrames = 32,
      .sampleBudget = 4096,
      .hopBudget = 24.0,
      .moveBudget = 1 << 20,
      .maxRate = 48000,
      .maxDurationMs = 30.0,
      .maxDelayMs = 200.0,
      .checkedLine = 4096,
      .createRate = 4000,
  };
  return sparvelune::fuzz::RunSession(data, size, kFast);
}
