// Start and the host's rate and frame-size changes: what the host tells the instance about a
// run, passed on to the engine.
#include <ctime>

#include "effect/plug_in.h"
#include "engine/sample_scale.h"

namespace sparvelune {

namespace {

// The sample width of a host of 32-bit integer samples (GetSampleWidth).
constexpr int32_t kSampleWidthInt32 = 2;

}  // namespace

// The host is asked for its sample width, then for its stream format's frame length; the
// random generator is seeded with the calendar time in seconds.
void PlugIn::Start() {
  const int32_t width = hostCallback(this, GetSampleWidth, 1, 0);
  const double fullScale = width == kSampleWidthInt32 ? kFullScale32 : kFullScale16;
  const auto seed = static_cast<uint32_t>(static_cast<uint64_t>(std::time(nullptr)));
  engine.Start(fullScale, seed, AdoptFrameLength());
}

void PlugIn::SampleRateChanged(int32_t rate, int32_t flag) {
  if (flag != 1 || rate == engine.sampleRate()) return;
  engine.ChangeSampleRate(rate, AdoptFrameLength());
}

void PlugIn::FrameSizeChanged(int32_t size, int32_t flag) {
  if (flag != 1 || size == frameSize) return;
  frameSize = size;
  Notify(0);
}

}  // namespace sparvelune
