// VocoderVoice: the running state of one signal passing through the phase vocoder: the input
// history, the overlap-add sums, the analysis phases of the previous hop and the accumulated
// synthesis phases. A PitchShifter holds everything else (transform, window, per-bin
// temporaries), so one shifter can serve any number of voices, one hop at a time, and each
// voice comes out exactly as if it had a shifter of its own.
//
// Construction allocates (and may throw std::bad_alloc); Clear and everything the shifter does
// with a voice allocate nothing.
#pragma once

#include <cstdint>

#include "dsp/owned_array.h"
#include "pitch/target_bins.h"
#include "pitch/unit_ratio_frame.h"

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
  // Forgets the previous signal's samples and keeps the phases and the overlap-add sums:
  // enough for a signal that only unit-ratio hops (PitchShifter::ProcessUnitRatioHop)
  // process, which use neither.
  void ClearSamples() noexcept;

 private:
  friend class PitchShifter;
  friend class PitchShifterProbe;

  // history and sums are rings of one frame, both in time order from element start on (start
  // is a multiple of the hop), so that a hop moves nothing: it advances start by one hop.
  // history: the last three hops, then room for the next one. sums: the overlap-add sums of the
  // frame, whose first hop is complete and is the next output and whose last hop is zero.
  SampleBuffer history;
  SampleBuffer sums;
  // The analysis phases of the previous hop, of the measured bins at phasesRatio in their
  // order (TargetBins::MeasuredBins; all zero after Clear, when phasesRatio is 0 and they
  // hold for any ratio), and the part of that hop's packed spectrum from which a hop at
  // another ratio finds the phases of its own measured bins: the bins from leadingPhases on
  // when that hop measured the bins 0 ... leadingPhases - 1, else all of it.
  SampleBuffer previousPhase;
  SampleBuffer lastSpectrum;
  double phasesRatio = 0.0;
  int32_t leadingPhases = 0;
  SampleBuffer synthesisPhase;  // output phase of every bin, accumulated and never wrapped
  TargetBins targets;           // the sources of each target bin at the voice's ratio
  UnitRatioFrames unitRatio;    // the last frames of a signal at ratio 1, in place of sums
  int32_t start = 0;
};

}  // namespace sparvelune
