// VocoderVoice: the running state of one signal passing through the phase vocoder: the input
// history, the overlap-add accumulator, the analysis phases of the previous hop and the
// accumulated synthesis phases. A PitchShifter holds everything else (transform, window,
// per-bin temporaries), so one shifter can serve any number of voices, one hop at a time, and
// each voice comes out exactly as if it had a shifter of its own.
//
// Construction allocates (and may throw std::bad_alloc); Clear and everything the shifter does
// with a voice allocate nothing.
#pragma once

#include <cstdint>

#include "dsp/owned_array.h"

namespace sparvelune {

inline constexpr int32_t kVocoderFrameLength = 1024;
inline constexpr int32_t kVocoderHopLength = 256;
inline constexpr int32_t kVocoderBinCount = kVocoderFrameLength / 2 + 1;

class VocoderVoice {
 public:
  VocoderVoice();  // the state of a new signal, as after Clear
  // A voice moved from holds no arrays: it may only be assigned to or destroyed.
  VocoderVoice(VocoderVoice&&) noexcept = default;
  VocoderVoice& operator=(VocoderVoice&&) noexcept = default;

  // Forgets the previous signal: the next hop starts a new one.
  void Clear() noexcept;

 private:
  friend class PitchShifter;
  friend class PitchShifterProbe;

  // The last 1024 input samples in time order while a hop runs (the newest hop last); between
  // hops the first 768 hold the last three hops.
  SampleBuffer inputFrame;
  // Overlap-add sums aligned with inputFrame: the first hop is complete and is the next output,
  // the last hop is zero between hops.
  SampleBuffer outputAccumulator;
  SampleBuffer previousPhase;   // analysis phase of every bin in the previous hop
  SampleBuffer synthesisPhase;  // output phase of every bin, accumulated and never wrapped
};

}  // namespace sparvelune
