// PlugInCore: everything a plug-in format needs from the effect, written once and with no
// format's types in it. A format (LV2, CLAP, VST3) translates its ports, events, transport and
// streams into these calls and nothing more.
//
// What the core does:
//   - hosts one PlugIn through our host library, with 64-bit pins, prepared for a sample
//     rate, a largest block and mono or stereo input (two inputs are mixed to their mean);
//   - renders a block of 32-bit or 64-bit channels, with value changes at sample offsets: the
//     block is cut at each change and the pieces rendered in turn (longer blocks than the
//     effect's frame go in pieces too);
//   - keeps the host's value of every value of host/plugin_values.h, the seed and the tempo
//     values included, and turns the tempo values into the effect's milliseconds;
//   - applies values that make the effect allocate off the audio thread, once they have been
//     steady for kSettleMilliseconds (see below);
//   - owns the seed (0: a fresh random seed at each activation and reset), and writes every
//     sample that is not finite as 0 (a finite one beyond the float range saturates);
//   - saves and loads the state (host/plugin_state.h).
//
// Threads:
//   Prepare, Release, ServiceMainThread, SaveState, LoadState     setup / main thread (may
//                                                                 allocate)
//   Process, Flush, SetTempo, Reset, ApplyNextChangesAtOnce       audio thread: no allocation,
//                                                                 no lock, no host call
//   Value, Values, SetValue, AttachGrainFeed                      any thread (atomics)
//
// Values that reallocate (ValueInfo::reallocates: both bounds of the input delay and of the
// grain duration, each range settling as one, the maximum number of grains, and the note values
// that set those ranges while synced). The audio thread never passes them to the effect. Once such
// a value has been steady for kSettleMilliseconds of audio (a sweep is applied once, at its end,
// not at every step), the audio thread lends the effect to a thread that may allocate: it makes one
// request, which the format carries through its MainThreadLink (LV2's worker, CLAP's timer or
// request_callback, VST3's run loop). That thread calls ServiceMainThread, which applies the values
// in index order, restores what a coupling held back (host/coupled_values.h) and gives the effect
// back. Meanwhile the audio thread does not touch the effect; it writes what the effect writes with
// no grain sounding (the dry mix, the input under bypass, silence under mute) and takes no further
// change until the effect is back. A request the format refuses (a full queue) is tried again with
// the next piece, and meanwhile the effect plays on and changes wait. Reset takes the same road
// (Start allocates). A format without such a thread (an offline host) passes no link: the core then
// applies the request inside Process, before the piece it belongs to.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/coupled_values.h"
#include "host/plugin_state.h"
#include "host/plugin_values.h"
#include "sdk/grain_feed.h"
#include "sdk/records.h"
#include "sdk/vx_effect.h"

namespace sparvelune::host {

// How long a reallocating value must stay put before it is applied.
inline constexpr double kSettleMilliseconds = 80.0;
// The longest piece the effect is given: longer host blocks are processed in pieces, so that
// the delay line's room stays of a sensible size.
inline constexpr uint32_t kLargestFrame = 65536;
// The tempo while the host gives none.
inline constexpr double kDefaultTempoBpm = 120.0;

// One block of the host's audio: per channel either 32-bit or 64-bit samples (the other
// pointer null). Missing channels read as silence and are not written. Outputs may share the
// inputs' buffers: each piece's input is copied before anything is written.
struct AudioBlock {
  const float* const* input32 = nullptr;
  const double* const* input64 = nullptr;
  uint32_t inputChannels = 0;
  float* const* output32 = nullptr;
  double* const* output64 = nullptr;
  uint32_t outputChannels = 0;
};

// A value the host changes at a sample of the block (offset counted from the block's start).
struct ValueChange {
  uint32_t offset = 0;
  size_t position = 0;  // in kValues
  double value = 0.0;
};

// The changes of one block, in time order, as the format reads them: Get fills change and
// returns true, or returns false for an entry that is no value change (skipped). No allocation.
struct ChangeList {
  using Get = bool (*)(const void* context, uint32_t index, ValueChange* change);
  Get get = nullptr;
  const void* context = nullptr;
  uint32_t count = 0;
};

// How the core asks for a thread that may allocate. schedule runs on the audio thread and must
// not block; it returns false when the format cannot pass the request on now (the core tries
// again later). It may run ServiceMainThread before it returns (a host whose worker runs at
// once). schedule null: the core applies requests itself inside Process.
struct MainThreadLink {
  using Schedule = bool (*)(void* context) noexcept;
  Schedule schedule = nullptr;
  void* context = nullptr;
};

class PlugInCore {
 public:
  // inputChannels 1 (mono in) or 2 (the mean of two inputs).
  PlugInCore(uint32_t inputChannels, MainThreadLink link);
  ~PlugInCore();
  PlugInCore(const PlugInCore&) = delete;
  PlugInCore& operator=(const PlugInCore&) = delete;

  // Creates the effect for this rate and largest block if it has none for them, brings every
  // value to it, starts it and seeds it. Throws std::bad_alloc; the core is then inactive
  // (Process writes silence) until a Prepare succeeds. A request still lent out is finished
  // first.
  void Prepare(double sampleRate, uint32_t largestBlock);
  // Finishes a request the audio thread left; the effect stays for the next Prepare.
  void Release() noexcept;
  bool active() const noexcept { return isActive; }
  uint32_t inputChannels() const noexcept { return inputCount; }

  // The host's value at a position of kValues, and every value.
  double Value(size_t position) const noexcept;
  ValueSet Values() const noexcept;
  // A value the host sets, made valid with Sanitize. It reaches the effect with the next
  // piece Process renders (or waits, for one that reallocates).
  void SetValue(size_t position, double value) noexcept;
  // Every value at once (a loaded state).
  void SetValues(const ValueSet& values) noexcept;

  // Audio thread: renders frames samples of block, with changes applied at their offsets.
  void Process(const AudioBlock& block, uint32_t frames, const ChangeList& changes = {}) noexcept;
  // Audio thread: passes the values set since the last call to the effect, as the next piece
  // would (a format's flush between blocks). Nothing while inactive or lent out.
  void Flush() noexcept;
  // Audio thread: the host's tempo (beats per minute); not finite or not positive: none, which
  // stands for kDefaultTempoBpm. Synced values follow it through the settle rule. Formats call
  // it when the host gives a tempo, so the last one holds in blocks without one.
  void SetTempo(double beatsPerMinute) noexcept;
  double tempo() const noexcept { return tempoBpm; }
  // Audio thread: clears the effect and seeds it again (seed 0: a fresh seed), through the
  // main thread.
  void Reset() noexcept;
  // Audio thread: the next changes reach the effect without waiting to settle (LV2's first
  // run, for hosts that set their ports only after activation).
  void ApplyNextChangesAtOnce() noexcept;

  // Setup thread, while inactive: whether the format has a thread to carry requests at all.
  // Without one (a host that gives a VST3 no run loop), values that reallocate are not handed
  // over but wait for the next Prepare, which applies them; the effect plays on with the old
  // ones and every other change passes meanwhile. Available by default.
  void SetMainThreadAvailable(bool available) noexcept { mainThreadAvailable = available; }

  // Main thread: carries out the request of the audio thread; true if there was one.
  bool ServiceMainThread() noexcept;
  // Whether a request waits for ServiceMainThread (for formats that poll).
  bool requestPending() const noexcept;

  // State in the format of host/plugin_state.h. LoadState applies a state only when the whole
  // of it is valid; otherwise it changes nothing and returns false.
  std::vector<uint8_t> SaveState() const;
  bool LoadState(const StateReader& read);

  // The seed the last Start used (the chosen fresh seed for 0).
  uint32_t seedInUse() const noexcept { return seedUsed; }
  // The rate of the last Prepare (0 before it). Main thread.
  double sampleRate() const noexcept { return effectRate; }

  // The grain feed an editor reads (null: none). The effect takes it with the next block the
  // audio thread renders (or at the next Prepare): only the thread that owns the effect may
  // attach it. So a detached feed may still be written to until that block; its owner keeps
  // it until the core ends. Allocates nothing.
  void AttachGrainFeed(GrainFeed* feed) noexcept {
    wantedFeed.store(feed, std::memory_order_release);
  }
  // Tests: the hosted effect (null before the first Prepare) and whether it is lent out.
  VXEffect* effect() const noexcept { return instance; }
  bool lent() const noexcept { return isLent; }

 private:
  struct HostedEffect;
  struct Request {
    RequestedValues targets{};  // every value the effect should end with
    std::array<bool, kParameterCount> changed{};
    bool restart = false;  // Start and reseed
  };

  // The values as the effect takes them (synced values converted), by parameter index.
  RequestedValues Targets() const noexcept;
  void Send(int32_t parameter, const ValuePair& value);
  void StartAndSeed();
  // Attaches the wanted grain feed if it changed (the thread that owns the effect).
  void TakeFeed() noexcept;
  void TakeChanges() noexcept;
  bool Pending() const noexcept;
  void TryHandOver() noexcept;
  void TakeBack() noexcept;
  // Services a request no thread has taken, waits for one a thread is applying, and takes
  // the effect back; false if a thread still holds it after a while.
  bool WaitForRequest() noexcept;
  void Render(const AudioBlock& block, uint32_t offset, uint32_t count) noexcept;
  void ProcessPieces(const AudioBlock& block, uint32_t offset, uint32_t count) noexcept;
  void WriteWithoutEffect(const AudioBlock& block, uint32_t offset, uint32_t count) noexcept;
  double WithoutGrains(double dry) const noexcept;
  void ReadInput(const AudioBlock& block, uint32_t offset, uint32_t count) noexcept;
  void WriteOutput(const AudioBlock& block, uint32_t offset, uint32_t count) noexcept;
  void WriteSilence(const AudioBlock& block, uint32_t offset, uint32_t count) noexcept;

  const uint32_t inputCount;
  const MainThreadLink link;
  std::array<std::atomic<double>, kValueCount> requested;
  std::atomic<bool> valuesChanged{false};
  std::atomic<GrainFeed*> wantedFeed{nullptr};
  GrainFeed* attachedFeed = nullptr;  // the effect's, owned by the thread that owns the effect

  std::unique_ptr<HostedEffect> hosted;
  VXEffect* instance = nullptr;  // hosted's, for readers that link no core
  bool isActive = false;
  double effectRate = 0.0;
  uint32_t blockLimit = 0;
  uint32_t settleSamples = 0;

  // Audio thread (main thread while inactive).
  double tempoBpm = kDefaultTempoBpm;
  RequestedValues sent{};  // the values last passed to the effect, by parameter index
  RequestedValues held{};  // the reallocating ones waiting to settle
  uint32_t steadySamples = 0;
  bool atOnce = false;
  bool restartWanted = false;
  bool retryHandOver = false;
  bool mainThreadAvailable = true;
  bool isLent = false;
  uint32_t seedRequested = 0;  // the seed value the last Start was seeded for
  uint32_t freshSeed = 0;      // drawn at the last Start, for a seed value of 0
  uint32_t seedUsed = 0;

  enum RequestState : int { kIdle, kRequested, kWorking, kDone };
  std::atomic<int> requestState{kIdle};
  Request request;  // owned by the main thread while kRequested

  std::vector<double> inputCopy, leftOut, rightOut;  // blockLimit samples each
  HostBuffer inputRecord{}, leftRecord{}, rightRecord{};
  HostBuffer* inputs[1] = {&inputRecord};
  HostBuffer* outputs[2] = {&leftRecord, &rightRecord};
};

}  // namespace sparvelune::host
