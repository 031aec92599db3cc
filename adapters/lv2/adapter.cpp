#include "adapters/lv2/adapter.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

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

}  // namespace

Adapter::Adapter(double sampleRate, int32_t maxBlock, WorkerLink link)
    : blockLimit(std::max(maxBlock, 1)),
      worker(link),
      module(host::Module::Linked(&VXZOLKDefProps, &LoadEffect, &UnLoadEffect)),
      host(module, ConfigFor(sampleRate, blockLimit)),
      inputCopy(static_cast<size_t>(blockLimit)) {
  for (size_t i = 0; i < kControlPortCount; ++i) {
    sent[i] = static_cast<float>(PortDefault(kControlPorts[i]));
  }
  instance = host.Load();
  if (instance == nullptr) throw std::bad_alloc();
  // The pins carry 32-bit floats. The host keeps the format; the effect sizes its delay line
  // for the frame length reported after the change.
  StreamFormat format{};
  format.formatFlags = FormatQualifierA | SampleFloat32;
  format.frameLength = blockLimit;
  instance->SetParameter(ParamPinType, &format, 0);

  for (HostBuffer* record : {&inputRecord, &leftRecord, &rightRecord}) {
    record->formatFlags = SampleFloat32;
  }
}

Adapter::~Adapter() {
  WaitForWorker();
  if (instance != nullptr) host.Unload(instance);
}

void Adapter::ConnectPort(uint32_t port, void* data) noexcept {
  if (port < kPortCount) ports[port] = static_cast<float*>(data);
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

// Start is skipped while a worker that never finished still holds the effect.
void Adapter::Activate() {
  if (WaitForWorker()) instance->Start();
}

void Adapter::Run(uint32_t sampleCount) noexcept {
  if (lentToWorker && workDone.load(std::memory_order_acquire)) lentToWorker = false;
  if (!lentToWorker) TakeControlChanges();
  if (lentToWorker) {
    WriteWithoutEffect(sampleCount);
  } else {
    ProcessPieces(sampleCount);
  }
}

void Adapter::TakeControlChanges() noexcept {
  WorkRequest request;
  std::array<float, kControlPortCount> next = sent;
  bool allocates = false;
  for (size_t i = 0; i < kControlPortCount; ++i) {
    const float* port = ports[kFirstControlPort + i];
    // An unconnected port or a value that is not a number leaves the parameter as it is.
    if (port != nullptr && !std::isnan(*port)) next[i] = *port;
  }
  for (size_t i = 0; i < kControlPortCount; ++i) {
    const ControlPort& port = kControlPorts[i];
    const bool pair = port.bound == Bound::Low;
    const bool changed = next[i] != sent[i] || (pair && next[i + 1] != sent[i + 1]);
    if (changed) {
      request.changes[request.count++] = {port.parameter, next[i], pair ? next[i + 1] : next[i]};
      allocates = allocates || AllocatesWhenSet(port.parameter);
    }
    if (pair) ++i;
  }
  if (request.count == 0) return;

  if (allocates && worker.schedule != nullptr) {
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

// In the request's order (index order); ranges follow the renderer's rule (SetValue).
void Adapter::Apply(VXEffect& effect, const WorkRequest& request) {
  for (uint32_t i = 0; i < request.count && i < request.changes.size(); ++i) {
    const WorkRequest::Change& change = request.changes[i];
    presets::SetValue(effect, change.parameter, change.low, change.high);
  }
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

void Adapter::ProcessPieces(uint32_t sampleCount) noexcept {
  const float* input = ports[kInputPort];
  float* left = ports[kLeftPort];
  float* right = ports[kRightPort];
  for (uint32_t offset = 0; offset < sampleCount;) {
    const uint32_t n = std::min(sampleCount - offset, static_cast<uint32_t>(blockLimit));
    // The input is copied, so an output that shares the input's buffer (LV2 allows in-place
    // processing) cannot overwrite samples the effect has yet to read.
    if (input != nullptr) std::copy_n(input + offset, n, inputCopy.data());
    inputRecord.data = input != nullptr ? inputCopy.data() : nullptr;
    leftRecord.data = left != nullptr ? left + offset : nullptr;
    rightRecord.data = right != nullptr ? right + offset : nullptr;
    for (HostBuffer* record : {&inputRecord, &leftRecord, &rightRecord}) {
      record->length = static_cast<int32_t>(n);
    }
    instance->Process(inputs, outputs, 0);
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
  const float* input = ports[kInputPort];
  float* left = ports[kLeftPort];
  float* right = ports[kRightPort];
  const bool bypass = SentValue(ParamBypass) != 0.0;
  const bool mute = SentValue(ParamMute) != 0.0;
  const double mix =
      std::clamp(SentValue(ParamMix), Parameter(ParamMix).lower, Parameter(ParamMix).upper);
  // Sample by sample, each input sample read before the outputs are written: in-place safe.
  for (uint32_t i = 0; i < sampleCount; ++i) {
    const double dry = input != nullptr ? input[i] : 0.0;
    double value = 0.0;
    if (bypass) {
      value = dry;
    } else if (!mute) {
      value = mix * dry / (mix + 1.0);
    }
    if (left != nullptr) left[i] = static_cast<float>(value);
    if (right != nullptr) right[i] = static_cast<float>(value);
  }
}

}  // namespace sparvelune::lv2
