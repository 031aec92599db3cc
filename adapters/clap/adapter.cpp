/*
 * Carries parameter values and audio between a CLAP host and one hosted effect. Setters leave
 * sanitized values in atomics and raise valuesChanged; Activate brings them to the effect, and
 * Render picks up later changes through TakeChanges before it processes. requestState and lent
 * decide which thread may touch the effect: HandOver lends it out, ServiceMainThread works on it
 * and marks the request done, and the next Render takes it back. sent mirrors what the effect was
 * last given, held what the reallocating parameters should become.
 */
#include "adapters/clap/adapter.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "host/host.h"
#include "host/instance_seed.h"
#include "host/linked_effect.h"
#include "host/module.h"
#include "presets/apply_preset.h"
#include "sdk/exports.h"

namespace sparvelune::clap {
namespace {

// The input delay, the grain duration and the maximum number of grains.
bool Reallocates(int32_t parameter) {
  return kParameters[static_cast<size_t>(parameter)].reallocates;
}

bool IsRange(int32_t parameter) {
  return kParameters[static_cast<size_t>(parameter)].kind == KindRange;
}

host::HostConfig ConfigFor(double sampleRate, uint32_t maxBlock) {
  host::HostConfig config;
  // Leaves a whole rate in int32_t range before the cast: 44100.4 gives 44100, while NaN and
  // infinity become 0 and then 1.
  const double rate = std::isfinite(sampleRate) ? std::round(sampleRate) : 0.0;
  config.sampleRate = static_cast<int32_t>(std::clamp(rate, 1.0, 2147483647.0));
  config.frameSize = static_cast<int32_t>(maxBlock);
  config.streamFrameLength = static_cast<int32_t>(maxBlock);
  config.record = false;  // answering a callback then allocates nothing
  return config;
}

// Stores a sample the host reads: values that are not finite become 0.
inline float OutputSample32(double value) {
  // The check follows the narrowing, because a finite double can overflow a float: 1e39 turns into
  // infinity here and is written as 0.
  const auto sample = static_cast<float>(value);
  return std::isfinite(sample) ? sample : 0.0f;
}
inline double OutputSample64(double value) { return std::isfinite(value) ? value : 0.0; }

}  // namespace

// The effect, linked into the plug-in, with the host it is created through.
struct Adapter::HostedEffect {
  HostedEffect(double sampleRate, uint32_t maxBlock)
      : module(host::LinkedEffect()), host(module, ConfigFor(sampleRate, maxBlock)) {
    // The pins carry doubles; the adapter converts the host's samples.
    instance = host::LoadWithPinFormat(host, FormatQualifierA | SampleFloat64,
                                       static_cast<int32_t>(maxBlock));
  }
  // Runs before the members are destroyed, so the instance is unloaded while host and module still
  // exist.
  ~HostedEffect() {
    if (instance != nullptr) host.Unload(instance);
  }
  HostedEffect(const HostedEffect&) = delete;
  HostedEffect& operator=(const HostedEffect&) = delete;

  // The order matters: members are initialised in declaration order, and host is constructed from
  // module.
  host::Module module;
  host::Host host;
  VXEffect* instance = nullptr;
};

Adapter::Adapter(uint32_t inputChannels) : inputCount(inputChannels == 2 ? 2 : 1) {
  const ParameterValues defaults = DefaultValues();
  for (size_t i = 0; i < requested.size(); ++i) requested[i].store(defaults[i]);
  for (HostBuffer* record : {&inputRecord, &leftRecord, &rightRecord}) {
    record->formatFlags = SampleFloat64;
  }
}

Adapter::~Adapter() = default;

VXEffect* Adapter::effect() const { return hosted ? hosted->instance : nullptr; }

double Adapter::Value(size_t position) const noexcept {
  return position < requested.size() ? requested[position].load(std::memory_order_relaxed) : 0.0;
}

ParameterValues Adapter::Values() const noexcept {
  ParameterValues values{};
  for (size_t i = 0; i < values.size(); ++i) values[i] = Value(i);
  return values;
}

void Adapter::SetValue(size_t position, double value) noexcept {
  if (position >= requested.size()) return;
  requested[position].store(Sanitize(kParameterList[position], value), std::memory_order_relaxed);
  // Raised after the store, with release order: a TakeChanges that sees the flag also sees the
  // value.
  valuesChanged.store(true, std::memory_order_release);
}

void Adapter::SetValues(const ParameterValues& values) noexcept {
  for (size_t i = 0; i < values.size(); ++i) {
    requested[i].store(Sanitize(kParameterList[i], values[i]), std::memory_order_relaxed);
  }
  valuesChanged.store(true, std::memory_order_release);
}

Adapter::Range Adapter::Requested(int32_t parameter) const noexcept {
  const size_t position = PositionOfParameter(parameter);
  const double low = Value(position);
  // A range takes two neighbouring positions of kParameterList, low bound first: found at position
  // 4, its bounds are Value(4) and Value(5).
  return {low, IsRange(parameter) ? Value(position + 1) : 0.0};
}

void Adapter::Send(int32_t parameter, const Range& value) {
  presets::SetValue(*hosted->instance, parameter, value.low, value.high);
}

void Adapter::StartAndSeed() {
  VXEffect* instance = hosted->instance;
  instance->Start();
  const double seed = Value(PositionOfParameter(kSeedParameter));
  // The cast cannot overflow: Sanitize has clamped the seed to 0 .. 4294967295 and cut off any
  // fraction.
  host::SeedInstance(*instance, host::ChooseSeed(static_cast<uint32_t>(seed)));
}

void Adapter::Activate(double sampleRate, uint32_t maxFrames) {
  // 0 frames become 1, so the buffers are never empty and ProcessPieces always advances; 100000
  // become 65536.
  const uint32_t block = std::clamp<uint32_t>(maxFrames, 1, kLargestFrame);
  // Inactive until every step has succeeded: a failed activation (a second one included)
  // leaves a plug-in that processes silence.
  isActive = false;
  // The same rate and block length keep the existing effect, and then only changed values are sent
  // below. If an allocation here throws, hosted stays null and the next Activate builds everything
  // again.
  if (!hosted || sampleRate != effectRate || block != blockLimit) {
    // The buffers first and the effect last, so that an effect is only kept with buffers of
    // its block length.
    hosted.reset();
    inputCopy.assign(block, 0.0);
    leftOut.assign(block, 0.0);
    rightOut.assign(block, 0.0);
    hosted = std::make_unique<HostedEffect>(sampleRate, block);
    effectRate = sampleRate;
    blockLimit = block;
    sent = host::DefaultRequests();
  }
  // Cleared before the values are read: one set during the loop raises the flag again, and the
  // first Render picks it up.
  valuesChanged.store(false, std::memory_order_relaxed);
  Targets targets{};
  for (int32_t parameter = 1; parameter < kParameterCount; ++parameter) {
    const auto i = static_cast<size_t>(parameter);
    targets[i] = Requested(parameter);
    if (!(targets[i] == sent[i])) Send(parameter, targets[i]);
    // Recorded after Send has returned, so when Send throws, the next activation still sees a
    // difference and tries again.
    sent[i] = targets[i];
  }
  host::RestoreHeldBackValues(*hosted->instance, targets);
  held = sent;
  steadySamples = 0;
  settleSamples = static_cast<uint32_t>(std::ceil(effectRate * kSettleMilliseconds / 1000.0));
  restartWanted = false;
  mainThreadWanted = false;
  lent = false;
  requestState.store(kIdle, std::memory_order_relaxed);
  StartAndSeed();
  isActive = true;
}

// A request may be unserved, or served but not yet taken back by Render. lent is true in both
// cases, and the targets are recorded in sent as Render would have done; otherwise the next
// Activate would compare against outdated values.
void Adapter::Deactivate() noexcept {
  ServiceMainThread();
  if (lent) {
    for (size_t i = 0; i < sent.size(); ++i) {
      if (request.changed[i]) sent[i] = request.targets[i];
    }
    lent = false;
    requestState.store(kIdle, std::memory_order_relaxed);
  }
  isActive = false;
}

void Adapter::TakeChanges() noexcept {
  // Returns before the flag is cleared, so changes made while the effect is lent are still marked
  // when it comes back.
  if (!isActive || lent) return;
  if (!valuesChanged.exchange(false, std::memory_order_acq_rel)) return;
  for (int32_t parameter = 1; parameter < kParameterCount; ++parameter) {
    const auto i = static_cast<size_t>(parameter);
    const Range value = Requested(parameter);
    if (Reallocates(parameter)) {
      // Compared with held and not with sent, so each step of a sweep restarts the count. The
      // count is shared: moving one reallocating value also delays the others. A value moved back
      // to what the effect has leaves nothing to hand over.
      if (!(value == held[i])) {
        held[i] = value;
        steadySamples = 0;
      }
    } else if (!(value == sent[i])) {
      Send(parameter, value);  // allocates nothing
      sent[i] = value;
    }
  }
  // Only the grain duration is held back by another value (the input delay's low bound); both
  // change through the main thread, which restores what the coupling held back.
}

void Adapter::Reset() noexcept {
  // Leaves a mark for Render, which hands over without waiting for values to settle. A reset
  // during a lending stays marked and makes its own request afterwards.
  if (isActive) restartWanted = true;
}

bool Adapter::WantsMainThread() noexcept {
  const bool wanted = mainThreadWanted;
  mainThreadWanted = false;
  return wanted;
}

void Adapter::HandOver() noexcept {
  // Starts as a full copy of sent because RestoreHeldBackValues is given every parameter's wanted
  // value, not just the changed ones. A hand-over caused by a reset also takes along held values
  // that have not settled yet.
  request.targets = sent;
  for (size_t i = 0; i < sent.size(); ++i) {
    request.changed[i] = Reallocates(static_cast<int32_t>(i)) && !(held[i] == sent[i]);
    if (request.changed[i]) request.targets[i] = held[i];
  }
  request.restart = restartWanted;
  restartWanted = false;
  lent = true;
  mainThreadWanted = true;
  // Last, with release order: it publishes the request's fields, and from here on the main thread
  // may change the effect.
  requestState.store(kRequested, std::memory_order_release);
}

bool Adapter::ServiceMainThread() noexcept {
  if (requestState.load(std::memory_order_acquire) != kRequested) return false;
  try {
    for (int32_t parameter = 1; parameter < kParameterCount; ++parameter) {
      const auto i = static_cast<size_t>(parameter);
      if (request.changed[i]) Send(parameter, request.targets[i]);
    }
    host::RestoreHeldBackValues(*hosted->instance, request.targets);
    if (request.restart) StartAndSeed();
  } catch (...) {
    // A failed allocation leaves the effect with its old buffers (see PlugIn).
  }
  // Stored after a failure as well; otherwise Render would never take the effect back.
  requestState.store(kDone, std::memory_order_release);
  return true;
}

void Adapter::Render(const AudioBlock& block, uint32_t offset, uint32_t count) noexcept {
  if (count == 0) return;
  if (!isActive) {
    WriteSilence(block, offset, count);
    return;
  }
  // The acquire load makes the main thread's work on the effect visible before this thread uses it
  // again.
  if (lent && requestState.load(std::memory_order_acquire) == kDone) {
    for (size_t i = 0; i < sent.size(); ++i) {
      if (request.changed[i]) sent[i] = request.targets[i];
    }
    lent = false;
    requestState.store(kIdle, std::memory_order_relaxed);
    valuesChanged.store(true, std::memory_order_relaxed);  // what came meanwhile
  }
  if (!lent) {
    TakeChanges();
    bool pending = false;
    for (size_t i = 0; i < sent.size(); ++i) {
      pending = pending || (Reallocates(static_cast<int32_t>(i)) && !(held[i] == sent[i]));
    }
    // At 48000 Hz settleSamples is 48000 * 80 / 1000 = 3840. With calls of 512 frames, a change
    // seen in the first call brings steadySamples to 3584 after seven calls and to the cap after
    // eight, so the ninth hands over.
    if (restartWanted || (pending && steadySamples >= settleSamples)) HandOver();
  }
  if (lent) {
    WriteWithoutEffect(block, offset, count);
  } else {
    ProcessPieces(block, offset, count);
  }
  // Counts up to settleSamples (steadySamples never exceeds it).
  steadySamples = settleSamples - steadySamples > count ? steadySamples + count : settleSamples;
}

void Adapter::ProcessPieces(const AudioBlock& block, uint32_t offset, uint32_t count) noexcept {
  for (uint32_t done = 0; done < count;) {
    const uint32_t n = std::min(count - done, blockLimit);
    ReadInput(block, offset + done, n);
    inputRecord.data = inputCopy.data();
    leftRecord.data = leftOut.data();
    rightRecord.data = rightOut.data();
    for (HostBuffer* record : {&inputRecord, &leftRecord, &rightRecord}) {
      record->length = static_cast<int32_t>(n);
    }
    hosted->instance->Process(inputs, outputs, 0);
    WriteOutput(block, offset + done, n);
    done += n;
  }
}

// One channel, or the mean of two. With 32-bit buffers the mean is rounded to a 32-bit float,
// so the effect gets the samples a 32-bit pin would carry.
void Adapter::ReadInput(const AudioBlock& block, uint32_t offset, uint32_t count) noexcept {
  const bool wide = block.input32 == nullptr;
  const auto channel = [&](uint32_t c) -> const void* {
    if (c >= block.inputChannels) return nullptr;
    if (wide) return block.input64 != nullptr ? block.input64[c] : nullptr;
    return block.input32[c];
  };
  const void* first = channel(0);
  const void* second = inputCount == 2 ? channel(1) : nullptr;
  const auto sample = [&](const void* data, uint32_t i) {
    return wide ? static_cast<const double*>(data)[offset + i]
                : static_cast<double>(static_cast<const float*>(data)[offset + i]);
  };
  for (uint32_t i = 0; i < count; ++i) {
    double value = 0.0;
    if (first != nullptr && second != nullptr) {
      value = (sample(first, i) + sample(second, i)) / 2.0;
      if (!wide) value = static_cast<float>(value);
    } else if (first != nullptr) {
      // With the second channel missing, the first passes at full level instead of being halved.
      value = sample(first, i);
    }
    inputCopy[i] = value;
  }
}

void Adapter::WriteSilence(const AudioBlock& block, uint32_t offset, uint32_t count) noexcept {
  for (uint32_t c = 0; c < block.outputChannels; ++c) {
    if (block.output32 != nullptr && block.output32[c] != nullptr) {
      std::fill_n(block.output32[c] + offset, count, 0.0f);
    } else if (block.output32 == nullptr && block.output64 != nullptr &&
               block.output64[c] != nullptr) {
      std::fill_n(block.output64[c] + offset, count, 0.0);
    }
  }
}

// Left and right into the first two channels, silence into any further one.
void Adapter::WriteOutput(const AudioBlock& block, uint32_t offset, uint32_t count) noexcept {
  for (uint32_t c = 0; c < block.outputChannels; ++c) {
    const double* source = c == 0 ? leftOut.data() : c == 1 ? rightOut.data() : nullptr;
    if (block.output32 != nullptr) {
      float* out = block.output32[c];
      if (out == nullptr) continue;
      for (uint32_t i = 0; i < count; ++i) {
        out[offset + i] = source != nullptr ? OutputSample32(source[i]) : 0.0f;
      }
    } else if (block.output64 != nullptr) {
      double* out = block.output64[c];
      if (out == nullptr) continue;
      for (uint32_t i = 0; i < count; ++i) {
        out[offset + i] = source != nullptr ? OutputSample64(source[i]) : 0.0;
      }
    }
  }
}

void Adapter::WriteWithoutEffect(const AudioBlock& block, uint32_t offset,
                                 uint32_t count) noexcept {
  // Read from sent and not from requested, so the output follows the values the effect was last
  // given while newer ones wait.
  const bool bypass = sent[ParamBypass].low != 0.0;
  const bool mute = sent[ParamMute].low != 0.0;
  const double mix = std::clamp(sent[ParamMix].low, 0.0, 1.0);
  for (uint32_t done = 0; done < count;) {
    const uint32_t n = std::min(count - done, blockLimit);
    ReadInput(block, offset + done, n);
    for (uint32_t i = 0; i < n; ++i) {
      const double dry = inputCopy[i];
      double value = 0.0;
      if (bypass) {
        value = dry;
      } else if (!mute) {
        // A mix of 1 gives half the input, 0.5 a third and 0 silence. The clamp above keeps the
        // divisor between 1 and 2. Bypass is tested first and so wins over mute.
        value = mix * dry / (mix + 1.0);
      }
      leftOut[i] = value;
      rightOut[i] = value;
    }
    WriteOutput(block, offset + done, n);
    done += n;
  }
}

}  // namespace sparvelune::clap
