// Adapter: one CLAP plug-in instance's engine room. It holds the host's value of every
// parameter, hosts one PlugIn through our host library while the plug-in is active, turns
// value changes into SetParameter calls and the host's audio into Process calls.
//
// Threads, as CLAP names them:
//   Activate, Deactivate, SetValues, ServiceMainThread    main thread (may allocate)
//   Render, TakeChanges, Reset                             audio thread: no allocation, no
//                                                          lock, no host call
//   Value, SetValue                                        either (the values are atomics)
//
// Values that reallocate. Three parameters make the effect allocate inside SetParameter: the
// input delay (its high bound sizes the delay line; its low bound can pull the grain duration
// down), the grain duration (its high bound sizes the grain buffers) and the maximum number of
// grains (the slots). The audio thread never passes them to the effect. Once such a value has
// been steady for kSettleMilliseconds of audio, so that a sweep is applied once at its end and
// not at every step, the audio thread lends the effect to the main thread with the new values
// (a MainThreadRequest). The main thread applies them in index order, restores the values a
// coupling held back (host/coupled_values.h), and gives the effect back. Meanwhile the audio thread
// does not touch the effect and writes what the effect writes with no grain sounding (the dry mix,
// the input under bypass, silence under mute). The old values keep playing until the hand-over.
// Reset (the host's reset) takes the same road: Start allocates, so the main thread runs it.
//
// The main thread hears of a request through the plug-in's timer (or, for a host without
// timers, the host's request_callback, which the caller makes when WantsMainThread says so).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "adapters/clap/parameters.h"
#include "adapters/clap/state_format.h"
#include "host/coupled_values.h"
#include "sdk/records.h"
#include "sdk/vx_effect.h"

namespace sparvelune::clap {

// How long a reallocating value must stay put before it is applied (as in the LV2 plug-in).
inline constexpr double kSettleMilliseconds = 80.0;
// The longest piece the effect is given: longer host blocks are processed in pieces.
inline constexpr uint32_t kLargestFrame = 65536;

// One block of the host's audio: per channel either 32-bit or 64-bit samples (the other
// pointer null). Missing channels read as silence and are not written.
struct AudioBlock {
  const float* const* input32 = nullptr;
  const double* const* input64 = nullptr;
  uint32_t inputChannels = 0;
  float* const* output32 = nullptr;
  double* const* output64 = nullptr;
  uint32_t outputChannels = 0;
};

class Adapter {
 public:
  // inputChannels 1 (mono in) or 2 (two inputs mixed to their mean).
  explicit Adapter(uint32_t inputChannels);
  ~Adapter();
  Adapter(const Adapter&) = delete;
  Adapter& operator=(const Adapter&) = delete;

  // The host's value at a position of kParameterList.
  double Value(size_t position) const noexcept;
  ParameterValues Values() const noexcept;
  // A value the host sets (made valid with Sanitize). From the audio thread while active; it
  // reaches the effect at the next Render or TakeChanges.
  void SetValue(size_t position, double value) noexcept;
  // Every value at once (a loaded state), from the main thread at any time.
  void SetValues(const ParameterValues& values) noexcept;

  // Creates the effect for this rate and block length if it has none for them, brings every
  // value to it, starts it and seeds it (the seed parameter: 0 draws a fresh seed from the
  // system's entropy source, any other value is the random generator's state, as the
  // renderer's --seed sets it). Throws std::bad_alloc; the adapter is then inactive (Render
  // writes silence) until an Activate succeeds.
  void Activate(double sampleRate, uint32_t maxFrames);
  // Finishes a request the audio thread left; the effect stays for the next activation.
  void Deactivate() noexcept;
  bool active() const { return isActive; }

  // Audio thread: passes the values set since the last call to the effect (or holds the
  // reallocating ones, see above).
  void TakeChanges() noexcept;
  // Audio thread: renders frames [offset, offset + count) of block.
  void Render(const AudioBlock& block, uint32_t offset, uint32_t count) noexcept;
  // Audio thread: clears the effect and reseeds it, through the main thread.
  void Reset() noexcept;
  // Audio thread: true once for each request handed to the main thread.
  bool WantsMainThread() noexcept;

  // Main thread: carries out a request of the audio thread; true if there was one.
  bool ServiceMainThread() noexcept;

  // Tests: the hosted effect (null before the first activation) and whether the main thread
  // holds it.
  VXEffect* effect() const;
  bool lentToMainThread() const { return lent; }

 private:
  using Range = host::ValuePair;          // a range's bounds, or a value in low
  using Targets = host::RequestedValues;  // by effect parameter index

  struct MainThreadRequest {
    Targets targets{};                            // every value the effect should end with
    std::array<bool, kParameterCount> changed{};  // the reallocating ones to set
    bool restart = false;                         // Start and reseed
  };

  struct HostedEffect;

  Range Requested(int32_t parameter) const noexcept;
  // Sets one value through SetParameter as a host should; lets std::bad_alloc pass.
  void Send(int32_t parameter, const Range& value);
  void StartAndSeed();
  void HandOver() noexcept;
  void ProcessPieces(const AudioBlock& block, uint32_t offset, uint32_t count) noexcept;
  void ReadInput(const AudioBlock& block, uint32_t offset, uint32_t count) noexcept;
  void WriteOutput(const AudioBlock& block, uint32_t offset, uint32_t count) noexcept;
  void WriteSilence(const AudioBlock& block, uint32_t offset, uint32_t count) noexcept;
  void WriteWithoutEffect(const AudioBlock& block, uint32_t offset, uint32_t count) noexcept;

  const uint32_t inputCount;
  std::array<std::atomic<double>, kParameterListSize> requested;
  std::atomic<bool> valuesChanged{false};

  std::unique_ptr<HostedEffect> hosted;
  bool isActive = false;
  double effectRate = 0.0;
  uint32_t blockLimit = 0;
  uint32_t settleSamples = 0;

  // Audio thread (main thread while inactive).
  Targets sent{};  // the values last passed to the effect
  Targets held{};  // reallocating values waiting to settle
  uint32_t steadySamples = 0;
  bool restartWanted = false;
  bool lent = false;
  bool mainThreadWanted = false;

  enum RequestState : int { kIdle, kRequested, kDone };
  std::atomic<int> requestState{kIdle};
  MainThreadRequest request;  // owned by the main thread while kRequested

  std::vector<double> inputCopy, leftOut, rightOut;  // blockLimit samples each
  HostBuffer inputRecord{}, leftRecord{}, rightRecord{};
  HostBuffer* inputs[1] = {&inputRecord};
  HostBuffer* outputs[2] = {&leftRecord, &rightRecord};
};

}  // namespace sparvelune::clap
