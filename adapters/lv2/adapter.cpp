#include "adapters/lv2/adapter.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

#include "host/instance_seed.h"
#include "host/linked_effect.h"
#include "presets/apply_preset.h"
#include "sdk/exports.h"

namespace sparvelune::lv2 {
namespace {

host::HostConfig ConfigFor(double sampleRate, int32_t maxBlock) {
  host::HostConfig config;
  const double rate = std::isfinite(sampleRate) ? std::round(sampleRate) : 0.0;
  config.sampleRate = static_cast<int32_t>(std::clamp(rate, 1.0, 2147483647.0));
  config.frameSize = maxBlock;
  config.streamFrameLength = maxBlock;
  config.record = false;  // answering a callback then allocates nothing
  return config;
}

// The control port carrying a parameter's value (its low bound for a range).
constexpr size_t PortOf(int32_t parameter, Bound bound) {
  for (size_t i = 0; i < kControlPortCount; ++i) {
    if (kControlPorts[i].parameter == parameter && kControlPorts[i].bound == bound) return i;
  }
  return kControlPortCount;
}
constexpr size_t kDelayLowPort = PortOf(ParamInputDelayRange, Bound::Low);
constexpr size_t kDurationHighPort = PortOf(ParamGrainDuration, Bound::High);
static_assert(kControlPortCount <= 32, "WorkRequest::changed has one bit per control port");

host::ValuePair Stored(VXEffect& effect, int32_t parameter) {
  double pair[2] = {0.0, 0.0};
  effect.GetParameter(parameter, pair);
  return {pair[0], pair[1]};
}

// Not finite samples become 0.
void WriteFinite(float* samples, uint32_t n) {
  if (samples == nullptr) return;
  for (uint32_t i = 0; i < n; ++i) {
    if (!std::isfinite(samples[i])) samples[i] = 0.0f;
  }
}

}  // namespace

Adapter::Adapter(PortLayout portLayout, double sampleRate, int32_t maxBlock, WorkerLink link)
    : layout(portLayout),
      blockLimit(std::max(maxBlock, 1)),
      worker(link),
      module(host::LinkedEffect()),
      host(module, ConfigFor(sampleRate, blockLimit)),
      settleSamples(static_cast<uint64_t>(
          std::ceil(kSettleSeconds * static_cast<double>(host.config().sampleRate)))),
      inputCopy(static_cast<size_t>(blockLimit)) {
  for (size_t i = 0; i < kControlPortCount; ++i) {
    sent[i] = static_cast<float>(PortDefault(kControlPorts[i]));
  }
  seen = sent;
  steadyFor.fill(settleSamples);
  // The pins carry 32-bit floats.
  instance = host::LoadWithPinFormat(host, FormatQualifierA | SampleFloat32, blockLimit);

  for (HostBuffer* record : {&inputRecord, &leftRecord, &rightRecord}) {
    record->formatFlags = SampleFloat32;
  }
}

Adapter::~Adapter() {
  WaitForWorker();
  if (instance != nullptr) host.Unload(instance);
}

void Adapter::ConnectPort(uint32_t port, void* data) noexcept {
  if (port < layout.count()) ports[port] = data;
}

// Activation and destruction never run alongside Run, but the host's worker thread may still
// be applying a request: they wait for it (a short while, as a change of buffer sizes takes).
bool Adapter::WaitForWorker() noexcept {
  if (!lentToWorker) return true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!workDone.load(std::memory_order_acquire)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  lentToWorker = false;
  return true;
}

// The values come first, so that Start fits the engine to them as the renderer's start does;
// the seed comes after Start, which seeds from the clock. Skipped while a worker that never
// finished still holds the effect.
void Adapter::Activate() {
  if (!WaitForWorker()) return;
  const std::array<float, kControlPortCount> next = ReadControls();
  Apply(*instance, MakeRequest(next));
  sent = next;
  seen = next;
  steadyFor.fill(settleSamples);
  instance->Start();
  freshSeed = host::FreshSeed();
  seedRequested = RequestedSeed();
  seedUsed = seedRequested != 0 ? seedRequested : freshSeed;
  host::SeedInstance(*instance, seedUsed);
  firstRun = true;
}

uint32_t Adapter::RequestedSeed() const noexcept {
  const auto* port = static_cast<const float*>(ports[layout.seed()]);
  if (port == nullptr || !(*port >= 0.5f)) return 0;  // also a NaN
  return static_cast<uint32_t>(std::min(std::round(double(*port)), double(kLargestSeed)));
}

void Adapter::Run(uint32_t sampleCount) noexcept {
  if (lentToWorker && workDone.load(std::memory_order_acquire)) lentToWorker = false;
  if (firstRun && !lentToWorker) {
    // A host that sets its ports only after activation: the seed still arrives before the
    // first Process.
    const uint32_t requested = RequestedSeed();
    if (requested != seedRequested) {
      seedRequested = requested;
      seedUsed = requested != 0 ? requested : freshSeed;
      host::SeedInstance(*instance, seedUsed);
    }
  }
  if (!lentToWorker) TakeControlChanges(sampleCount);
  if (lentToWorker) {
    WriteWithoutEffect(sampleCount);
  } else {
    ProcessPieces(sampleCount);
  }
  firstRun = false;
}

std::array<float, kControlPortCount> Adapter::ReadControls() const noexcept {
  std::array<float, kControlPortCount> values = sent;
  for (size_t i = 0; i < kControlPortCount; ++i) {
    const auto* port = static_cast<const float*>(ports[layout.firstControl() + i]);
    // An unconnected port or a value that is not a number leaves the parameter as it is.
    if (port != nullptr && !std::isnan(*port)) values[i] = *port;
  }
  return values;
}

void Adapter::TakeControlChanges(uint32_t sampleCount) noexcept {
  const std::array<float, kControlPortCount> values = ReadControls();
  std::array<float, kControlPortCount> next = sent;
  for (size_t i = 0; i < kControlPortCount; ++i) {
    if (firstRun || !Settles(kControlPorts[i])) {
      next[i] = values[i];
      seen[i] = values[i];
      steadyFor[i] = settleSamples;
      continue;
    }
    // A settling port's value counts from the block it arrived with.
    if (values[i] != seen[i]) {
      seen[i] = values[i];
      steadyFor[i] = 0;
    }
    if (steadyFor[i] >= settleSamples) next[i] = values[i];
    steadyFor[i] = std::min(steadyFor[i] + sampleCount, settleSamples);
  }
  if (next == sent) return;
  const WorkRequest request = MakeRequest(next);

  if (worker.schedule != nullptr && Reallocates(next)) {
    // The worker may run the request before schedule returns (hosts without a worker thread
    // do), so the effect is lent first.
    lentToWorker = true;
    workDone.store(false, std::memory_order_relaxed);
    if (worker.schedule(worker.handle, sizeof request, &request) != 0) {
      lentToWorker = false;  // the host's queue is full: try again next block
      return;
    }
    // A host without a worker thread has run the request already.
    if (workDone.load(std::memory_order_acquire)) lentToWorker = false;
  } else {
    // Without the worker feature a buffer-size change allocates here (offline hosts only).
    try {
      Apply(*instance, request);
    } catch (...) {
      // The failed setter left its old buffer in place.
    }
  }
  sent = next;
}

// A settled value reallocates; so does a new delay low bound that pulls the grain duration's
// high bound down, or lets the restore raise it again.
bool Adapter::Reallocates(const std::array<float, kControlPortCount>& next) noexcept {
  for (size_t i = 0; i < kControlPortCount; ++i) {
    if (next[i] != sent[i] && Settles(kControlPorts[i])) return true;
  }
  if (next[kDelayLowPort] == sent[kDelayLowPort]) return false;
  const double delayLow = next[kDelayLowPort];
  const double durationHigh = Stored(*instance, ParamGrainDuration).high;
  if (delayLow < durationHigh) return true;
  const ParameterEntry& duration = kParameters[static_cast<size_t>(ParamGrainDuration)];
  const double wanted = std::clamp(double(next[kDurationHighPort]), duration.lower, duration.upper);
  return delayLow >= duration.lower && std::min(wanted, delayLow) != durationHigh;
}

WorkRequest Adapter::MakeRequest(const std::array<float, kControlPortCount>& next) const noexcept {
  WorkRequest request;
  request.values = host::DefaultRequests();
  for (size_t i = 0; i < kControlPortCount; ++i) {
    const ControlPort& port = kControlPorts[i];
    host::ValuePair& value = request.values[static_cast<size_t>(port.parameter)];
    (port.bound == Bound::High ? value.high : value.low) = next[i];
    if (next[i] != sent[i]) request.changed |= 1u << i;
  }
  return request;
}

// In index order, so that the input delay is set before the grain duration it limits. A bound
// whose port did not change is sent as the effect stores it: asked for again, a bound the
// effect holds back would count as a change and make it reallocate for nothing. The restore
// then asks for what a coupling held back.
void Adapter::Apply(VXEffect& effect, const WorkRequest& request) {
  if (request.changed == 0) return;
  for (size_t i = 0; i < kControlPortCount; ++i) {
    if ((request.changed & (1u << i)) == 0) continue;
    const ControlPort& port = kControlPorts[i];
    const host::ValuePair& wanted = request.values[static_cast<size_t>(port.parameter)];
    if (port.bound == Bound::Whole) {
      presets::SetValue(effect, port.parameter, wanted.low, wanted.low);
      continue;
    }
    host::ValuePair pair = Stored(effect, port.parameter);
    if (port.bound == Bound::Low) {
      pair.low = wanted.low;
      if ((request.changed & (1u << (i + 1))) != 0) pair.high = wanted.high;
      ++i;  // the high bound goes with this request
    } else {
      pair.high = wanted.high;
    }
    presets::SetValue(effect, port.parameter, pair.low, pair.high);
  }
  host::RestoreHeldBackValues(effect, request.values);
}

void Adapter::Work(uint32_t size, const void* data) noexcept {
  WorkRequest request;
  if (size == sizeof request) {
    std::memcpy(&request, data, sizeof request);
    // A failed allocation leaves the effect with its old buffer (see PlugIn); the worker has
    // no one to report to.
    try {
      Apply(*instance, request);
    } catch (...) {
    }
  }
  workDone.store(true, std::memory_order_release);
}

void Adapter::WorkResponse() noexcept {
  if (workDone.load(std::memory_order_acquire)) lentToWorker = false;
}

const float* Adapter::Input(uint32_t offset, uint32_t n) noexcept {
  const auto* first = static_cast<const float*>(ports[0]);
  if (layout.inputs == 1) {
    if (first == nullptr) return nullptr;
    // The input is copied, so an output that shares the input's buffer (LV2 allows in-place
    // processing) cannot overwrite samples the effect has yet to read.
    std::copy_n(first + offset, n, inputCopy.data());
    return inputCopy.data();
  }
  const auto* second = static_cast<const float*>(ports[1]);
  if (first == nullptr && second == nullptr) return nullptr;
  for (uint32_t i = 0; i < n; ++i) {
    const double a = first != nullptr ? first[offset + i] : 0.0;
    const double b = second != nullptr ? second[offset + i] : 0.0;
    inputCopy[i] = static_cast<float>(0.5 * (a + b));
  }
  return inputCopy.data();
}

void Adapter::ProcessPieces(uint32_t sampleCount) noexcept {
  auto* left = static_cast<float*>(ports[layout.left()]);
  auto* right = static_cast<float*>(ports[layout.right()]);
  for (uint32_t offset = 0; offset < sampleCount;) {
    const uint32_t n = std::min(sampleCount - offset, static_cast<uint32_t>(blockLimit));
    inputRecord.data = const_cast<float*>(Input(offset, n));
    leftRecord.data = left != nullptr ? left + offset : nullptr;
    rightRecord.data = right != nullptr ? right + offset : nullptr;
    for (HostBuffer* record : {&inputRecord, &leftRecord, &rightRecord}) {
      record->length = static_cast<int32_t>(n);
    }
    instance->Process(inputs, outputs, 0);
    WriteFinite(left != nullptr ? left + offset : nullptr, n);
    WriteFinite(right != nullptr ? right + offset : nullptr, n);
    offset += n;
  }
}

double Adapter::SentValue(int32_t parameter) const noexcept {
  for (size_t i = 0; i < kControlPortCount; ++i) {
    if (kControlPorts[i].parameter == parameter) return sent[i];
  }
  return 0.0;
}

void Adapter::WriteWithoutEffect(uint32_t sampleCount) noexcept {
  auto* left = static_cast<float*>(ports[layout.left()]);
  auto* right = static_cast<float*>(ports[layout.right()]);
  const bool bypass = SentValue(ParamBypass) != 0.0;
  const bool mute = SentValue(ParamMute) != 0.0;
  const double mix =
      std::clamp(SentValue(ParamMix), Parameter(ParamMix).lower, Parameter(ParamMix).upper);
  for (uint32_t offset = 0; offset < sampleCount;) {
    const uint32_t n = std::min(sampleCount - offset, static_cast<uint32_t>(blockLimit));
    // The input is read (copied) before the outputs are written: in-place safe.
    const float* input = Input(offset, n);
    for (uint32_t i = 0; i < n; ++i) {
      const double dry = input != nullptr ? input[i] : 0.0;
      double value = 0.0;
      if (bypass) {
        value = dry;
      } else if (!mute) {
        value = mix * dry / (mix + 1.0);
      }
      if (!std::isfinite(value)) value = 0.0;
      if (left != nullptr) left[offset + i] = static_cast<float>(value);
      if (right != nullptr) right[offset + i] = static_cast<float>(value);
    }
    offset += n;
  }
}

}  // namespace sparvelune::lv2
