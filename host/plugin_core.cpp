#include "host/plugin_core.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>
#include <type_traits>

#include "host/host.h"
#include "host/instance_seed.h"
#include "host/linked_effect.h"
#include "host/note_values.h"
#include "presets/apply_preset.h"
#include "sdk/extension.h"

namespace sparvelune::host {
namespace {

bool Reallocates(int32_t parameter) { return Parameter(parameter).reallocates; }

HostConfig ConfigFor(double sampleRate, uint32_t largestBlock) {
  HostConfig config;
  const double rate = std::isfinite(sampleRate) ? std::round(sampleRate) : 0.0;
  config.sampleRate = static_cast<int32_t>(std::clamp(rate, 1.0, 2147483647.0));
  config.frameSize = static_cast<int32_t>(largestBlock);
  config.streamFrameLength = static_cast<int32_t>(largestBlock);
  config.record = false;  // answering a callback then allocates nothing
  return config;
}

// A sample the host reads as a 32-bit float: rounded to the nearest float, saturated at the
// largest float beyond it; a value that is not finite gives 0 (the effect already writes it
// so on its 64-bit pins).
inline float OutputSample32(double value) {
  constexpr double kLargest = std::numeric_limits<float>::max();
  if (!std::isfinite(value)) return 0.0f;
  return static_cast<float>(std::clamp(value, -kLargest, kLargest));
}
inline double OutputSample64(double value) { return std::isfinite(value) ? value : 0.0; }

// The longest a thread that applies a request may take before Prepare and the destructor give
// up waiting for it (a change of buffer sizes takes milliseconds).
constexpr auto kLongestRequest = std::chrono::seconds(2);

}  // namespace

// The effect, linked into the plug-in, with the host it is created through.
struct PlugInCore::HostedEffect {
  HostedEffect(double sampleRate, uint32_t largestBlock)
      : module(LinkedEffect()), host(module, ConfigFor(sampleRate, largestBlock)) {
    // The pins carry doubles; the core converts the host's samples.
    instance = LoadWithPinFormat(host, FormatQualifierA | SampleFloat64,
                                 static_cast<int32_t>(largestBlock));
    extension = ExtensionOf(instance);
  }
  ~HostedEffect() {
    if (instance != nullptr) host.Unload(instance);
  }
  HostedEffect(const HostedEffect&) = delete;
  HostedEffect& operator=(const HostedEffect&) = delete;

  Module module;
  Host host;
  VXEffect* instance = nullptr;
  EffectExtension* extension = nullptr;  // the linked effect always has one
};

PlugInCore::PlugInCore(uint32_t inputChannels, MainThreadLink mainThread)
    : inputCount(inputChannels == 2 ? 2 : 1), link(mainThread) {
  const ValueSet defaults = DefaultValueSet();
  for (size_t i = 0; i < requested.size(); ++i) requested[i].store(defaults[i]);
  for (HostBuffer* record : {&inputRecord, &leftRecord, &rightRecord}) {
    record->formatFlags = SampleFloat64;
  }
}

PlugInCore::~PlugInCore() { Release(); }

double PlugInCore::Value(size_t position) const noexcept {
  return position < requested.size() ? requested[position].load(std::memory_order_relaxed) : 0.0;
}

ValueSet PlugInCore::Values() const noexcept {
  ValueSet values{};
  for (size_t i = 0; i < values.size(); ++i) values[i] = Value(i);
  return values;
}

void PlugInCore::SetValue(size_t position, double value) noexcept {
  if (position >= requested.size()) return;
  requested[position].store(Sanitize(kValues[position], value), std::memory_order_relaxed);
  valuesChanged.store(true, std::memory_order_release);
}

void PlugInCore::SetValues(const ValueSet& values) noexcept {
  for (size_t i = 0; i < values.size(); ++i) {
    requested[i].store(Sanitize(kValues[i], values[i]), std::memory_order_relaxed);
  }
  valuesChanged.store(true, std::memory_order_release);
}

std::vector<uint8_t> PlugInCore::SaveState() const { return EncodeState(Values()); }

bool PlugInCore::LoadState(const StateReader& read) {
  ValueSet values = Values();
  if (!DecodeState(read, values)) return false;
  SetValues(values);
  return true;
}

void PlugInCore::SetTempo(double beatsPerMinute) noexcept {
  const double tempo =
      std::isfinite(beatsPerMinute) && beatsPerMinute > 0.0 ? beatsPerMinute : kDefaultTempoBpm;
  if (tempo == tempoBpm) return;
  tempoBpm = tempo;
  if (Value(PositionOf(kSyncParameter)) != 0.0) {
    valuesChanged.store(true, std::memory_order_relaxed);
  }
}

RequestedValues PlugInCore::Targets() const noexcept {
  RequestedValues targets{};
  for (int32_t parameter = 1; parameter < kParameterCount; ++parameter) {
    const size_t position = PositionOf(parameter);
    const bool range = Parameter(parameter).kind == KindRange;
    targets[static_cast<size_t>(parameter)] = {Value(position), range ? Value(position + 1) : 0.0};
  }
  if (Value(PositionOf(kSyncParameter)) != 0.0) {
    // Note values at the tempo, in place of the milliseconds.
    for (const auto& [notes, parameter] : {std::pair{kDelayNoteParameter, ParamInputDelayRange},
                                           std::pair{kDurationNoteParameter, ParamGrainDuration}}) {
      const size_t position = PositionOf(notes);
      targets[static_cast<size_t>(parameter)] = {
          NoteMilliseconds(static_cast<size_t>(Value(position)), tempoBpm),
          NoteMilliseconds(static_cast<size_t>(Value(position + 1)), tempoBpm)};
    }
  }
  return targets;
}

void PlugInCore::Send(int32_t parameter, const ValuePair& value) {
  presets::SetValue(*instance, parameter, value.low, value.high);
}

void PlugInCore::StartAndSeed() {
  instance->Start();
  seedRequested = static_cast<uint32_t>(Value(kSeedPosition));
  freshSeed = FreshSeed();
  seedUsed = seedRequested != 0 ? seedRequested : freshSeed;
  SeedInstance(*instance, seedUsed);
}

bool PlugInCore::WaitForRequest() noexcept {
  ServiceMainThread();  // one no thread has taken yet
  const auto deadline = std::chrono::steady_clock::now() + kLongestRequest;
  while (requestState.load(std::memory_order_acquire) == kWorking) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (isLent) TakeBack();
  return true;
}

void PlugInCore::Prepare(double sampleRate, uint32_t largestBlock) {
  // Inactive until every step has succeeded: a failed Prepare (a second one included) leaves
  // a core that processes silence.
  isActive = false;
  if (!WaitForRequest()) return;
  const uint32_t block = std::clamp<uint32_t>(largestBlock, 1, kLargestFrame);
  if (!hosted || sampleRate != effectRate || block != blockLimit) {
    // The buffers first and the effect last, so that an effect is only kept with buffers of
    // its block length.
    hosted.reset();
    instance = nullptr;
    inputCopy.assign(block, 0.0);
    leftOut.assign(block, 0.0);
    rightOut.assign(block, 0.0);
    hosted = std::make_unique<HostedEffect>(sampleRate, block);
    instance = hosted->instance;
    effectRate = sampleRate;
    blockLimit = block;
    sent = DefaultRequests();
    attachedFeed = nullptr;
  }
  TakeFeed();
  valuesChanged.store(false, std::memory_order_relaxed);
  const RequestedValues targets = Targets();
  for (int32_t parameter = 1; parameter < kParameterCount; ++parameter) {
    const auto i = static_cast<size_t>(parameter);
    if (!(targets[i] == sent[i])) Send(parameter, targets[i]);
    sent[i] = targets[i];
  }
  RestoreHeldBackValues(*instance, targets);
  held = sent;
  steadySamples = 0;
  settleSamples = static_cast<uint32_t>(std::ceil(effectRate * kSettleMilliseconds / 1000.0));
  restartWanted = false;
  retryHandOver = false;
  atOnce = false;
  StartAndSeed();
  isActive = true;
}

void PlugInCore::TakeFeed() noexcept {
  GrainFeed* const wanted = wantedFeed.load(std::memory_order_acquire);
  if (wanted == attachedFeed || !hosted) return;
  hosted->extension->AttachGrainFeed(wanted);
  attachedFeed = wanted;
}

void PlugInCore::Release() noexcept {
  WaitForRequest();
  isActive = false;
}

void PlugInCore::Reset() noexcept {
  if (isActive) restartWanted = true;
}

void PlugInCore::ApplyNextChangesAtOnce() noexcept { atOnce = true; }

void PlugInCore::Flush() noexcept {
  if (isActive && !isLent) TakeChanges();
}

bool PlugInCore::requestPending() const noexcept {
  return requestState.load(std::memory_order_acquire) == kRequested;
}

void PlugInCore::TakeChanges() noexcept {
  if (!valuesChanged.exchange(false, std::memory_order_acq_rel)) return;
  const RequestedValues targets = Targets();
  for (int32_t parameter = 1; parameter < kParameterCount; ++parameter) {
    const auto i = static_cast<size_t>(parameter);
    if (Reallocates(parameter)) {
      if (!(targets[i] == held[i])) {
        held[i] = targets[i];
        steadySamples = 0;
      }
    } else if (!(targets[i] == sent[i])) {
      Send(parameter, targets[i]);  // allocates nothing
      sent[i] = targets[i];
    }
  }
  // Only the grain duration is held back by another value (the input delay's low bound); both
  // change through the main thread, which restores what the coupling held back.
  if (atOnce) {
    // A seed the host set only after activation still arrives before the first sample.
    const auto seed = static_cast<uint32_t>(Value(kSeedPosition));
    if (seed != seedRequested) {
      seedRequested = seed;
      seedUsed = seed != 0 ? seed : freshSeed;
      SeedInstance(*instance, seedUsed);
    }
  }
}

bool PlugInCore::Pending() const noexcept {
  for (int32_t parameter = 1; parameter < kParameterCount; ++parameter) {
    const auto i = static_cast<size_t>(parameter);
    if (Reallocates(parameter) && !(held[i] == sent[i])) return true;
  }
  return false;
}

void PlugInCore::TryHandOver() noexcept {
  request.targets = sent;
  for (size_t i = 0; i < sent.size(); ++i) {
    request.changed[i] = Reallocates(static_cast<int32_t>(i)) && !(held[i] == sent[i]);
    if (request.changed[i]) request.targets[i] = held[i];
  }
  request.restart = restartWanted;
  restartWanted = false;
  isLent = true;
  requestState.store(kRequested, std::memory_order_release);
  if (link.schedule == nullptr) {
    ServiceMainThread();  // an offline host: applied here, before the piece
  } else if (!link.schedule(link.context)) {
    int expected = kRequested;
    if (requestState.compare_exchange_strong(expected, kIdle, std::memory_order_acq_rel)) {
      // Refused: the effect plays on, and the request goes out with a later piece.
      isLent = false;
      restartWanted = request.restart;
      retryHandOver = true;
      return;
    }
  }
  retryHandOver = false;
  if (requestState.load(std::memory_order_acquire) == kDone) TakeBack();
}

void PlugInCore::TakeBack() noexcept {
  for (size_t i = 0; i < sent.size(); ++i) {
    if (request.changed[i]) sent[i] = request.targets[i];
  }
  isLent = false;
  requestState.store(kIdle, std::memory_order_relaxed);
  valuesChanged.store(true, std::memory_order_relaxed);  // what came meanwhile
}

bool PlugInCore::ServiceMainThread() noexcept {
  int expected = kRequested;
  if (!requestState.compare_exchange_strong(expected, kWorking, std::memory_order_acq_rel)) {
    return false;
  }
  try {
    for (int32_t parameter = 1; parameter < kParameterCount; ++parameter) {
      const auto i = static_cast<size_t>(parameter);
      if (request.changed[i]) Send(parameter, request.targets[i]);
    }
    RestoreHeldBackValues(*instance, request.targets);
    if (request.restart) StartAndSeed();
  } catch (...) {
    // A failed allocation leaves the effect with its old buffers (see PlugIn).
  }
  requestState.store(kDone, std::memory_order_release);
  return true;
}

void PlugInCore::Process(const AudioBlock& block, uint32_t frames,
                         const ChangeList& changes) noexcept {
  // Each change takes effect at its own sample: the block is rendered up to it first.
  uint32_t done = 0;
  if (changes.get != nullptr) {
    for (uint32_t i = 0; i < changes.count; ++i) {
      ValueChange change;
      if (!changes.get(changes.context, i, &change)) continue;
      const uint32_t time = std::min(change.offset, frames);
      if (time > done) {
        Render(block, done, time - done);
        done = time;
      }
      SetValue(change.position, change.value);
    }
  }
  Render(block, done, frames - done);
  atOnce = false;
}

void PlugInCore::Render(const AudioBlock& block, uint32_t offset, uint32_t count) noexcept {
  if (count == 0) return;
  if (!isActive) {
    WriteSilence(block, offset, count);
    return;
  }
  if (isLent && requestState.load(std::memory_order_acquire) == kDone) TakeBack();
  if (!isLent) {
    TakeFeed();
    // While a refused request waits to go out, later changes wait behind it.
    if (!retryHandOver) TakeChanges();
    if (mainThreadAvailable &&
        (restartWanted || (Pending() && (atOnce || steadySamples >= settleSamples)))) {
      TryHandOver();
    }
  }
  if (isLent) {
    WriteWithoutEffect(block, offset, count);
  } else {
    ProcessPieces(block, offset, count);
  }
  // Counts up to settleSamples (steadySamples never exceeds it).
  steadySamples = settleSamples - steadySamples > count ? steadySamples + count : settleSamples;
}

void PlugInCore::ProcessPieces(const AudioBlock& block, uint32_t offset, uint32_t count) noexcept {
  for (uint32_t done = 0; done < count;) {
    const uint32_t n = std::min(count - done, blockLimit);
    ReadInput(block, offset + done, n);
    inputRecord.data = inputCopy.data();
    leftRecord.data = leftOut.data();
    rightRecord.data = rightOut.data();
    for (HostBuffer* record : {&inputRecord, &leftRecord, &rightRecord}) {
      record->length = static_cast<int32_t>(n);
    }
    instance->Process(inputs, outputs, 0);
    WriteOutput(block, offset + done, n);
    done += n;
  }
}

namespace {

// A 32-bit host's stereo mean is rounded to a 32-bit float, so that the effect gets the samples
// a 32-bit pin would carry.
template <typename Sample>
inline double Rounded(double value) noexcept {
  if constexpr (std::is_same_v<Sample, float>) {
    return static_cast<double>(static_cast<float>(value));
  } else {
    return value;
  }
}

// The effect's input from one channel, or from the mean of two (a missing one reads as
// silence); the format is chosen once per piece, not per sample.
template <typename Sample>
void CopyInput(const Sample* const* channels, uint32_t available, uint32_t inputs, uint32_t offset,
               uint32_t count, double* to) noexcept {
  const Sample* first = available > 0 ? channels[0] : nullptr;
  const Sample* second = inputs == 2 && available > 1 ? channels[1] : nullptr;
  if (first == nullptr && second == nullptr) {
    std::fill_n(to, count, 0.0);
  } else if (inputs == 1) {
    for (uint32_t i = 0; i < count; ++i) to[i] = static_cast<double>(first[offset + i]);
  } else if (first != nullptr && second != nullptr) {
    for (uint32_t i = 0; i < count; ++i) {
      const double sum =
          static_cast<double>(first[offset + i]) + static_cast<double>(second[offset + i]);
      to[i] = Rounded<Sample>(sum / 2.0);
    }
  } else {
    const Sample* only = first != nullptr ? first : second;
    for (uint32_t i = 0; i < count; ++i) {
      to[i] = Rounded<Sample>((static_cast<double>(only[offset + i]) + 0.0) / 2.0);
    }
  }
}

inline float OutputSample(double value, float) noexcept { return OutputSample32(value); }
inline double OutputSample(double value, double) noexcept { return OutputSample64(value); }

// Left and right into the first two channels, silence into any further one.
template <typename Sample>
void CopyOutput(Sample* const* channels, uint32_t available, const double* left,
                const double* right, uint32_t offset, uint32_t count) noexcept {
  for (uint32_t c = 0; c < available; ++c) {
    Sample* out = channels[c];
    if (out == nullptr) continue;
    const double* source = c == 0 ? left : c == 1 ? right : nullptr;
    if (source == nullptr) {
      std::fill_n(out + offset, count, Sample{0});
      continue;
    }
    for (uint32_t i = 0; i < count; ++i) out[offset + i] = OutputSample(source[i], Sample{});
  }
}

}  // namespace

void PlugInCore::ReadInput(const AudioBlock& block, uint32_t offset, uint32_t count) noexcept {
  if (block.input32 != nullptr) {
    CopyInput(block.input32, block.inputChannels, inputCount, offset, count, inputCopy.data());
  } else if (block.input64 != nullptr) {
    CopyInput(block.input64, block.inputChannels, inputCount, offset, count, inputCopy.data());
  } else {
    std::fill_n(inputCopy.data(), count, 0.0);
  }
}

void PlugInCore::WriteSilence(const AudioBlock& block, uint32_t offset, uint32_t count) noexcept {
  for (uint32_t c = 0; c < block.outputChannels; ++c) {
    if (block.output32 != nullptr) {
      if (block.output32[c] != nullptr) std::fill_n(block.output32[c] + offset, count, 0.0f);
    } else if (block.output64 != nullptr && block.output64[c] != nullptr) {
      std::fill_n(block.output64[c] + offset, count, 0.0);
    }
  }
}

void PlugInCore::WriteOutput(const AudioBlock& block, uint32_t offset, uint32_t count) noexcept {
  if (block.output32 != nullptr) {
    CopyOutput(block.output32, block.outputChannels, leftOut.data(), rightOut.data(), offset,
               count);
  } else if (block.output64 != nullptr) {
    CopyOutput(block.output64, block.outputChannels, leftOut.data(), rightOut.data(), offset,
               count);
  }
}

// What the effect writes with no grain sounding: the input under bypass, silence under mute,
// else the dry mix, which the effect computes (it may be asked while it is lent out).
double PlugInCore::WithoutGrains(double dry) const noexcept {
  if (sent[ParamBypass].low != 0.0) return dry;
  if (sent[ParamMute].low != 0.0) return 0.0;
  const double mix = std::clamp(sent[ParamMix].low, 0.0, 1.0);
  return hosted->extension->DryMix(dry, mix);
}

void PlugInCore::WriteWithoutEffect(const AudioBlock& block, uint32_t offset,
                                    uint32_t count) noexcept {
  for (uint32_t done = 0; done < count;) {
    const uint32_t n = std::min(count - done, blockLimit);
    ReadInput(block, offset + done, n);
    for (uint32_t i = 0; i < n; ++i) {
      const double value = WithoutGrains(inputCopy[i]);
      leftOut[i] = value;
      rightOut[i] = value;
    }
    WriteOutput(block, offset + done, n);
    done += n;
  }
}

}  // namespace sparvelune::host
