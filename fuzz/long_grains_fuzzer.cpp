// Fuzz target: host calls with every parameter and rate a host can send, grains of up to half
// a second at up to 384 kHz, frames of up to 4096 samples. Slow (many milliseconds an input),
// so it runs beside the fast host_calls target for what that one cannot reach: the largest
// buffers, long grains and long frames in short delay-line room.
#include "fuzz/host_session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr sparvelune::fuzz::SessionLimits kSlow = {
      .maxFrame = 4096,
      .maxFrames = 1 << 20,
      .sampleBudget = 1 << 15,
      .hopBudget = 300.0,
      .moveBudget = 1 << 27,
      .maxRate = 384000,
      .maxDurationMs = std::numeric_limits<double>::infinity(),
      .maxDelayMs = std::numeric_limits<double>::infinity(),
      .checkedLine = 1 << 16,
      .createRate = 0,
  };
  return sparvelune::fuzz::RunSession(data, size, kSlow);
}
