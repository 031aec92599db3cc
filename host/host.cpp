/*
 * Routes each effect callback to the Host that owns the instance, and answers it from that Host's
 * settings. A callback carries only the effect's address, so Load enters each new instance in a
 * process-wide registry, and Callback looks the address up there. While the factory runs there is
 * no entry yet, and the thread's loadingHost stands in. Answer then counts the call, records it if
 * asked to, tells the observer and replies. Destroying a Host clears its entries but does not
 * unload its instances.
 */
#include "host/host.h"

#include <cstring>
#include <new>
#include <stdexcept>

#include "sdk/parameters.h"

namespace sparvelune::host {
namespace {

// Which Host an effect belongs to, by the effect's address. A fixed table of atomic entries:
// looking up takes no lock and allocates nothing, so answering is safe on an audio thread.
struct RegistryEntry {
  std::atomic<VXEffect*> effect{nullptr};
  std::atomic<Host*> host{nullptr};
  std::atomic<EffectExtension*> extension{nullptr};  // as the module's factory handed it out
};
constexpr size_t kRegistrySize = 4096;
RegistryEntry registry[kRegistrySize];
std::atomic<size_t> registryUsed{0};  // entries at or past this index were never taken

thread_local Host* loadingHost = nullptr;  // the Host inside LoadEffect on this thread

void Unregister(VXEffect* effect);

// An address may come back for a new instance after an old one was destroyed without Unload
// (through slot 0, say): the new registration replaces the stale one.
void Register(VXEffect* effect, Host* host, EffectExtension* extension) {
  Unregister(effect);
  for (size_t i = 0; i < kRegistrySize; ++i) {
    VXEffect* expected = nullptr;
    // Swapping null for the address claims the slot in one step: of two threads loading at once,
    // the loser moves on to the next slot.
    if (registry[i].effect.compare_exchange_strong(expected, effect)) {
      registry[i].host.store(host);
      registry[i].extension.store(extension);
      size_t used = registryUsed.load();
      // The mark only rises. Taking slot 4 raises it to 5, but if another thread has already set
      // 7, the failed exchange reloads that value and the loop ends.
      while (used < i + 1 && !registryUsed.compare_exchange_weak(used, i + 1)) {
      }
      return;
    }
  }
  throw std::runtime_error("host: too many effect instances");
}

// Scans up to the highest slot ever taken, passing over slots cleared since; the mark does not
// drop when instances go.
RegistryEntry* Find(const VXEffect* effect) {
  const size_t used = registryUsed.load(std::memory_order_acquire);
  for (size_t i = 0; i < used; ++i) {
    if (registry[i].effect.load(std::memory_order_acquire) == effect) return &registry[i];
  }
  return nullptr;
}

// The effect goes last because a null effect marks the slot as free. Cleared first, the slot could
// be claimed by another thread, whose new host and extension would then be wiped.
void Clear(RegistryEntry& entry) {
  entry.extension.store(nullptr);
  entry.host.store(nullptr);
  entry.effect.store(nullptr);
}

void Unregister(VXEffect* effect) {
  const size_t used = registryUsed.load();
  for (size_t i = 0; i < used; ++i) {
    if (registry[i].effect.load() == effect) {
      Clear(registry[i]);
      return;
    }
  }
}

void UnregisterHost(const Host* host) {
  const size_t used = registryUsed.load();
  for (size_t i = 0; i < used; ++i) {
    // No early exit here, unlike Unregister: one Host may own many entries, while an address is
    // looked up as a single one.
    if (registry[i].host.load() == host) Clear(registry[i]);
  }
}

size_t DetailSize(int32_t kind) {
  switch (kind) {
    case KindDouble:
    case KindInteger:
      return sizeof(BoundsRecord);
    case KindRange:
      return sizeof(RangeStyleRecord);
    case KindSwitch:
      return sizeof(LabelListRecord);
    default:
      return 0;
  }
}

std::vector<uint8_t> CopyBytes(const void* source, size_t size) {
  if (source == nullptr) return {};
  const auto* bytes = static_cast<const uint8_t*>(source);
  return std::vector<uint8_t>(bytes, bytes + size);
}

}  // namespace

Host::Host(const Module& module, HostConfig config) : moduleRef(&module), settings(config) {}

Host::~Host() { UnregisterHost(this); }

VXEffect* Host::Load(int32_t valueA, int32_t valueB) {
  // The previous value is kept because loads can nest: an observer may load through another Host
  // while this factory runs. Both the normal and the throwing path put it back.
  Host* previous = loadingHost;
  loadingHost = this;
  VXEffect* effect = nullptr;
  EffectExtension* extension = nullptr;
  try {
    // The plain factory leaves extension null, and ExtensionOf later reports that null for the
    // instance.
    effect = moduleRef->loadEffectExtended != nullptr
                 ? moduleRef->loadEffectExtended(&Host::Callback, valueA, valueB, &extension)
                 : moduleRef->loadEffect(&Host::Callback, valueA, valueB);
  } catch (...) {
    loadingHost = previous;
    throw;
  }
  loadingHost = previous;
  if (effect != nullptr) Register(effect, this, extension);
  return effect;
}

int32_t Host::Unload(VXEffect* effect) {
  // The entry outlives the destruction, so callbacks the effect makes while being destroyed still
  // reach this Host.
  const int32_t answer = moduleRef->unLoadEffect(effect);
  if (effect != nullptr) Unregister(effect);
  return answer;
}

int32_t Host::Callback(VXEffect* effect, int32_t code, int32_t a, intptr_t b) {
  const RegistryEntry* entry = Find(effect);
  Host* host = entry != nullptr ? entry->host.load() : nullptr;
  // The registry comes first, so during a load an already registered instance still reaches its
  // own Host. With neither found, the answer is 0.
  if (host == nullptr) host = loadingHost;
  return host != nullptr ? host->Answer(effect, code, a, b) : 0;
}

void Host::Record(VXEffect* effect, int32_t code, int32_t a, intptr_t b) {
  HostCall call{effect, code, a, b, {}, {}};
  const void* record = reinterpret_cast<const void*>(b);
  switch (code) {
    case SetStreamFormat:
    case SetPinFormat:
    case GetStreamFormat:
    case GetPinFormat:
      call.record = CopyBytes(record, sizeof(StreamFormat));
      break;
    case RegisterParameter:
      if (record != nullptr) {
        call.record = CopyBytes(record, sizeof(ParameterDescriptor));
        const auto* descriptor = static_cast<const ParameterDescriptor*>(record);
        // The descriptor's bytes hold only a pointer to its detail, which is valid just for this
        // call, so the detail is copied separately, sized by kind.
        call.detail = CopyBytes(descriptor->detail, DetailSize(descriptor->kind));
      }
      break;
    default:
      break;
  }
  recorded.push_back(std::move(call));
}

int32_t Host::Answer(VXEffect* effect, int32_t code, int32_t a, intptr_t b) {
  received.fetch_add(1, std::memory_order_relaxed);
  if (settings.record) Record(effect, code, a, b);
  // With recording off the observer gets empty record and detail vectors, which allocate nothing;
  // b still points to the effect's own record.
  if (onCall) onCall(settings.record ? recorded.back() : HostCall{effect, code, a, b, {}, {}});

  void* record = reinterpret_cast<void*>(b);
  switch (code) {
    case HostCode2:
      return settings.answerCode2;
    case HostCode3:
      return settings.answerCode3;
    case HostCode129:
      return settings.answerCode129;
    case HostCode130:
      return settings.answerCode130;
    case SetStreamFormat:
    case SetPinFormat:
      if (settings.adoptPinFormat && record != nullptr) {
        // The adopted bytes become the answer to later GetPinFormat calls.
        std::memcpy(settings.pinFormat.data(), record, settings.pinFormat.size());
      }
      return 0;
    case GetStreamFormat:
      if (record != nullptr) {
        // Only the frame length is written; the other fields stay as the effect passed them.
        static_cast<StreamFormat*>(record)->frameLength = settings.streamFrameLength;
      }
      return 0;
    case GetPinFormat:
      if (record != nullptr)
        std::memcpy(record, settings.pinFormat.data(), settings.pinFormat.size());
      return 0;
    case GetHostProperty:
      if (a == HostPropertyFrameSize) return settings.frameSize;
      if (a == HostPropertySampleRate) return settings.sampleRate;
      return 0;
    case GetSampleWidth:
      return settings.sampleWidth;
    case RegisterParameter:
      if (record != nullptr) {
        RegisteredParameter parameter;
        parameter.a = a;
        std::memcpy(&parameter.descriptor, record, sizeof parameter.descriptor);
        if (DetailSize(parameter.descriptor.kind) == sizeof(BoundsRecord) &&
            parameter.descriptor.detail != nullptr) {
          std::memcpy(&parameter.bounds, parameter.descriptor.detail, sizeof parameter.bounds);
        }
        parameter.descriptor.detail = nullptr;  // valid only during the call
        // The length is capped at the field's size, so a name that fills it without a terminator
        // is still read within bounds.
        parameter.name.assign(parameter.descriptor.name,
                              strnlen(parameter.descriptor.name, sizeof parameter.descriptor.name));
        registered.push_back(std::move(parameter));
      }
      return 0;
    case ParameterChanged:
    default:
      return 0;
  }
}

EffectExtension* ExtensionOf(const VXEffect* effect) noexcept {
  // Null is turned away first, since it would match a cleared slot.
  const RegistryEntry* entry = effect != nullptr ? Find(effect) : nullptr;
  return entry != nullptr ? entry->extension.load() : nullptr;
}

VXEffect* LoadWithPinFormat(Host& host, int32_t formatFlags, int32_t frameLength) {
  VXEffect* effect = host.Load();
  if (effect == nullptr) throw std::bad_alloc();
  StreamFormat format{};
  format.formatFlags = formatFlags;
  format.frameLength = frameLength;
  try {
    effect->SetParameter(ParamPinType, &format, 0);
  } catch (...) {
    host.Unload(effect);
    throw;
  }
  return effect;
}

}  // namespace sparvelune::host
