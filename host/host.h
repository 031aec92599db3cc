// Host: our implementation of the host side of the interface. It creates effect instances
// from a Module, answers every HostCallback command with configurable answers, and records
// each call it receives (which effect, code, a, b and a copy of the record b points to), so
// that tests can assert exact call sequences and record bytes.
//
// Callbacks are routed to their Host by the calling effect's address, through a lock-free
// registry; a callback that arrives during LoadEffect, before the address is known, goes to
// the Host that is loading on that thread. Nested calls are fine: an effect may be called
// again from inside an answer (onCall), and the effect may call back from inside any call.
//
// Answering takes no lock. With recording off (for real-time use) it allocates nothing.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/module.h"
#include "sdk/extension.h"
#include "sdk/records.h"
#include "sdk/vx_effect.h"

namespace sparvelune::host {

struct HostConfig {
  int32_t frameSize = 512;              // GetHostProperty 0
  int32_t sampleRate = 44100;           // GetHostProperty 1
  int32_t sampleWidth = 1;              // GetSampleWidth; 2 means 32-bit integer samples
  int32_t streamFrameLength = 512;      // written into the StreamFormat of GetStreamFormat
  std::array<uint8_t, 60> pinFormat{};  // returned for GetPinFormat
  bool adoptPinFormat = true;           // SetPinFormat / SetStreamFormat replace pinFormat
  int32_t answerCode2 = 0, answerCode3 = 0, answerCode129 = 0, answerCode130 = 0;
  bool record = true;  // keep a HostCall for every call
};

// One callback as the host received it. record is a copy of the record b points to, taken on
// arrival (before the host answers): the StreamFormat or pin-format buffer of codes 6 to 9,
// the ParameterDescriptor of code 27 (whose detail record is copied into detail).
struct HostCall {
  VXEffect* effect = nullptr;
  int32_t code = 0;
  int32_t a = 0;
  intptr_t b = 0;
  std::vector<uint8_t> record;
  std::vector<uint8_t> detail;
};

// A parameter as the effect registered it.
struct RegisteredParameter {
  int32_t a = 0;  // the RegisterParameter argument
  ParameterDescriptor descriptor{};
  BoundsRecord bounds{};  // valid for KindDouble and KindInteger
  std::string name;
};

class Host {
 public:
  using Observer = std::function<void(const HostCall&)>;

  explicit Host(const Module& module, HostConfig config = {});
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Creates an instance through LoadEffect (or the module's extended factory, when it has
  // one); null if the module returned none. The instance
  // belongs to the caller until Unload.
  VXEffect* Load(int32_t valueA = 0, int32_t valueB = 0);
  // Destroys an instance through UnLoadEffect; returns its answer.
  int32_t Unload(VXEffect* effect);

  const Module& module() const { return *moduleRef; }
  HostConfig& config() { return settings; }
  const HostConfig& config() const { return settings; }

  // Called for every callback after it is recorded and before it is answered.
  void SetObserver(Observer observer) { onCall = std::move(observer); }

  const std::vector<HostCall>& calls() const { return recorded; }
  void ClearCalls() { recorded.clear(); }
  // Callbacks received since construction, recorded or not.
  uint64_t callCount() const { return received.load(std::memory_order_relaxed); }
  // Parameters registered so far, in registration order (cleared by ClearParameters).
  const std::vector<RegisteredParameter>& parameters() const { return registered; }
  void ClearParameters() { registered.clear(); }

  // The callback every instance of this host is created with.
  static int32_t Callback(VXEffect* effect, int32_t code, int32_t a, intptr_t b);

 private:
  int32_t Answer(VXEffect* effect, int32_t code, int32_t a, intptr_t b);
  void Record(VXEffect* effect, int32_t code, int32_t a, intptr_t b);

  const Module* moduleRef;
  HostConfig settings;
  Observer onCall;
  std::vector<HostCall> recorded;
  std::vector<RegisteredParameter> registered;
  std::atomic<uint64_t> received{0};
};

// The in-process interface (sdk/extension.h) of an instance that a Host loaded and has not yet
// unloaded, as the module's extended factory handed it out; null for any other instance (one
// from a module loaded from a path, one of another module, one already unloaded). The
// instance's memory is never read, so any VXEffect may be asked about. Takes no lock and
// allocates nothing.
EffectExtension* ExtensionOf(const VXEffect* effect) noexcept;

// Creates an instance whose pins carry formatFlags (a StreamFormat's flags) in frames of up
// to frameLength samples; the effect sizes its delay line for that length. Throws
// std::bad_alloc when the module returns no instance; when setting the format throws, the
// instance is released before the exception passes on. The instance belongs to the caller
// until Unload.
VXEffect* LoadWithPinFormat(Host& host, int32_t formatFlags, int32_t frameLength);

// An instance that unloads itself.
class Instance {
 public:
  explicit Instance(Host& host, int32_t valueA = 0, int32_t valueB = 0)
      : owner(&host), effect(host.Load(valueA, valueB)) {}
  ~Instance() {
    if (effect != nullptr) owner->Unload(effect);
  }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  VXEffect* get() const { return effect; }
  VXEffect* operator->() const { return effect; }

 private:
  Host* owner;
  VXEffect* effect;
};

}  // namespace sparvelune::host
