#include "adapters/lv2/adapter.h"

#include <algorithm>
#include <cmath>

namespace sparvelune::lv2 {
namespace {

// The seed port's value as a seed: rounded and limited to 0 .. kLargestSeed (a NaN gives 0).
double SeedOf(float port) {
  if (!(port >= 0.5f)) return 0.0;
  return std::min(std::round(double(port)), double(kLargestSeed));
}

}  // namespace

Adapter::Adapter(PortLayout portLayout, double sampleRate, int32_t maxBlock, WorkerLink link,
                 FeedUrids urids)
    : layout(portLayout),
      rate(sampleRate),
      blockLimit(std::clamp<int32_t>(maxBlock, 1, static_cast<int32_t>(host::kLargestFrame))),
      worker(link),
      feedUrids(urids),
      core(portLayout.inputs, {link.schedule != nullptr ? &Schedule : nullptr, this}) {
  const host::ValueSet defaults = host::DefaultValueSet();
  for (size_t i = 0; i < kControlPortCount; ++i) seen[i] = static_cast<float>(defaults[i]);
  seen[kControlPortCount] = 0.0f;
  core.Prepare(rate, static_cast<uint32_t>(blockLimit));
}

// The request travels as one byte: the core holds what it asks for.
bool Adapter::Schedule(void* context) noexcept {
  const auto* self = static_cast<const Adapter*>(context);
  const uint8_t token = 1;
  return self->worker.schedule(self->worker.handle, sizeof token, &token) == 0;
}

void Adapter::ConnectPort(uint32_t port, void* data) noexcept {
  if (port < layout.count()) ports[port] = data;
}

void Adapter::ReadControls() noexcept {
  for (size_t i = 0; i <= kControlPortCount; ++i) {
    const auto* port = static_cast<const float*>(ports[layout.firstControl() + i]);
    // An unconnected port or a value that is not a number leaves the value as it is.
    if (port == nullptr || std::isnan(*port) || *port == seen[i]) continue;
    seen[i] = *port;
    core.SetValue(i, i == kControlPortCount ? SeedOf(*port) : double(*port));
  }
}

// The values come first, so that Start fits the engine to them as the renderer's start does.
void Adapter::Activate() {
  ReadControls();
  core.Prepare(rate, static_cast<uint32_t>(blockLimit));
  firstRun = true;
}

void Adapter::Run(uint32_t sampleCount) noexcept {
  ReadControls();
  // An editor opened or closed: the effect takes the feed (or lets it go) with this block.
  if (ReadEditorMessages(ports[layout.control()], feedUrids, &editorOpen)) {
    core.AttachGrainFeed(editorOpen ? &feed : nullptr);
  }
  // A host that sets its ports only after activation: they arrive before the first sample.
  if (firstRun) core.ApplyNextChangesAtOnce();
  firstRun = false;
  const float* in[2] = {static_cast<const float*>(ports[0]),
                        layout.inputs == 2 ? static_cast<const float*>(ports[1]) : nullptr};
  float* out[2] = {static_cast<float*>(ports[layout.left()]),
                   static_cast<float*>(ports[layout.right()])};
  host::AudioBlock block;
  block.input32 = in;
  block.inputChannels = layout.inputs;
  block.output32 = out;
  block.outputChannels = 2;
  core.Process(block, sampleCount);
  WriteFeed(ports[layout.notify()], feedUrids, editorOpen ? &feed : nullptr, rate);
}

void Adapter::Work() noexcept { core.ServiceMainThread(); }

}  // namespace sparvelune::lv2
