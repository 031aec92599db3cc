// Start and the host's rate and frame-size changes: the setup operations of a run.
#include <ctime>

#include "engine/plug_in.h"
#include "engine/sizes.h"

namespace sparvelune {

namespace {
constexpr double kFullScale16 = 32768.0;
constexpr double kFullScale32 = 2147483392.0;  // 2^31 - 256
}  // namespace

void PlugIn::Start() {
  const int32_t width = hostCallback(this, GetSampleWidth, 1, 0);
  fullScale = width == 2 ? kFullScale32 : kFullScale16;
  invFullScale = 1.0 / fullScale;
  lineLimit = LineSampleLimit(fullScale);  // the line is cleared below: nothing lies beyond
  random.Seed(static_cast<uint32_t>(static_cast<uint64_t>(std::time(nullptr))));
  feedbackSample = 0.0;
  grainFeed.Restart();
  ResetSmoothingMemory();
  AllocateDelayLine(delayLine.history());
  AllocateGrainBuffers(grainCapacity);  // every sounding grain is dropped
}

void PlugIn::SampleRateChanged(int32_t rate, int32_t flag) {
  if (flag != 1 || rate == sampleRate) return;
  sampleRate = rate;
  AllocateGrainBuffers(BufferSizeForMs(durationMaxMs, sampleRate));
  AllocateDelayLine(BufferSizeForMs(delayMaxMs, sampleRate));
}

void PlugIn::FrameSizeChanged(int32_t size, int32_t flag) {
  if (flag != 1 || size == frameSize) return;
  frameSize = size;
  Notify(0);
}

}  // namespace sparvelune
