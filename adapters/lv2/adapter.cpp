#include "adapters/lv2/adapter.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>

#include <algorithm>
#include <cmath>

namespace sparvelune::lv2 {
namespace {

// The seed port's value as a seed: rounded and limited to 0 .. kLargestSeed (a NaN gives 0).
double SeedOf(float port) {
  if (!(port >= 0.5f)) return 0.0;
  return std::min(std::round(double(port)), double(kLargestSeed));
}

// The control ports in one list: the values of the table, the seed, the host's bypass and the
// tempo values.
constexpr size_t kBypassPort = 0;
constexpr size_t kSeedPort = kControlPortCount;
constexpr size_t kEnabledPort = kSeedPort + 1;

// The position in host::kValues of the value a control port carries (not for enabled).
constexpr size_t PositionOfPort(size_t port) { return port < kEnabledPort ? port : port - 1; }

// The port index of a control port of the list.
constexpr uint32_t PortIndex(const PortLayout& layout, size_t port) {
  if (port <= kSeedPort) return layout.firstControl() + static_cast<uint32_t>(port);
  if (port == kEnabledPort) return layout.enabled();
  return layout.firstTempo() + static_cast<uint32_t>(port - kEnabledPort - 1);
}

}  // namespace

Adapter::Adapter(PortLayout portLayout, double sampleRate, int32_t maxBlock, WorkerLink link,
                 FeedUrids feedIds, PositionUrids positionIds)
    : layout(portLayout),
      rate(sampleRate),
      blockLimit(std::clamp<int32_t>(maxBlock, 1, static_cast<int32_t>(host::kLargestFrame))),
      worker(link),
      positionUrids(positionIds),
      feedUrids(feedIds),
      core(portLayout.inputs, {link.schedule != nullptr ? &Schedule : nullptr, this}) {
  static_assert(PositionOfPort(kValuePorts - 1) == host::kValueCount - 1);
  const host::ValueSet defaults = host::DefaultValueSet();
  for (size_t i = 0; i < kValuePorts; ++i) {
    seen[i] = i == kEnabledPort ? 1.0f : static_cast<float>(defaults[PositionOfPort(i)]);
  }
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
  bool bypassChanged = false;
  for (size_t i = 0; i < kValuePorts; ++i) {
    const auto* port = static_cast<const float*>(ports[PortIndex(layout, i)]);
    // An unconnected port or a value that is not a number leaves the value as it is.
    if (port == nullptr || std::isnan(*port) || *port == seen[i]) continue;
    seen[i] = *port;
    if (i == kBypassPort || i == kEnabledPort) {
      bypassChanged = true;
    } else {
      core.SetValue(PositionOfPort(i), i == kSeedPort ? SeedOf(*port) : double(*port));
    }
  }
  if (bypassChanged) {
    const bool bypass = seen[kBypassPort] != 0.0f || seen[kEnabledPort] == 0.0f;
    core.SetValue(PositionOfPort(kBypassPort), bypass ? 1.0 : 0.0);
  }
}

void Adapter::ReadPosition() noexcept {
  const auto* sequence = static_cast<const LV2_Atom_Sequence*>(ports[layout.control()]);
  if (sequence == nullptr || positionUrids.timePosition == 0) return;
  LV2_ATOM_SEQUENCE_FOREACH(sequence, event) {
    if (event->body.type != positionUrids.atomObject && event->body.type != positionUrids.atomBlank)
      continue;
    const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&event->body);
    if (object->body.otype != positionUrids.timePosition) continue;
    const LV2_Atom* tempo = nullptr;
    lv2_atom_object_get(object, positionUrids.beatsPerMinute, &tempo, 0);
    if (tempo == nullptr) continue;
    if (tempo->type == positionUrids.atomFloat && tempo->size >= sizeof(float)) {
      core.SetTempo(reinterpret_cast<const LV2_Atom_Float*>(tempo)->body);
    } else if (tempo->type == positionUrids.atomDouble && tempo->size >= sizeof(double)) {
      core.SetTempo(reinterpret_cast<const LV2_Atom_Double*>(tempo)->body);
    }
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
  ReadPosition();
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
