// PitchShifter: a phase vocoder that transposes a signal by a frequency ratio without
// changing its duration. Frame 1024 samples, hop 256, 513 bins, latency 768 samples (3 hops).
//
// Per signal: ClearState, then ProcessHop for successive hops of 256 samples; the output of
// call j is the transposed input of call j - 3. Construction allocates everything; ClearState
// and ProcessHop allocate nothing and may run in the audio thread.
//
// The running state of a signal lives in a VocoderVoice. The shifter has one of its own, which
// ClearState and the ProcessHop without a voice use; the ProcessHop with a voice runs a hop of
// that voice instead, so one shifter can serve many signals whose hops interleave.
#pragma once

#include <cstdint>

#include "pitch/vocoder_voice.h"

namespace sparvelune {

struct RealFftSpec;

class PitchShifter {
 public:
  static constexpr int kFrameLength = kVocoderFrameLength;
  static constexpr int kHopLength = kVocoderHopLength;
  static constexpr int kBinCount = kVocoderBinCount;

  PitchShifter();
  ~PitchShifter();
  PitchShifter(const PitchShifter&) = delete;
  PitchShifter& operator=(const PitchShifter&) = delete;

  // Zeroes the shifter's own voice so that its next hop starts a new signal.
  void ClearState() noexcept;

  // Consumes 256 samples of hopIn and writes 256 samples to hopOut; hopIn and hopOut may be
  // the same array. sampleRate in Hz and pitchRatio are positive; outputGain scales the output.
  // A rate or ratio that is not positive and finite writes silence and changes no state.
  // Allocates nothing and never throws. Without a voice, the shifter's own voice is used.
  void ProcessHop(VocoderVoice& voice, const double* hopIn, double* hopOut, double sampleRate,
                  double pitchRatio, double outputGain) noexcept;
  void ProcessHop(const double* hopIn, double* hopOut, double sampleRate, double pitchRatio,
                  double outputGain) noexcept;

 private:
  friend class PitchShifterProbe;  // tests read the per-bin arrays

  void CreateTransform(int order);
  void ReleaseAll();
  void AnalyseFrame(VocoderVoice& voice, const double* hopIn);
  void MeasureFrequencies(VocoderVoice& voice, double binSpacing);
  void RemapToTargets(double pitchRatio);
  void AdvanceSynthesisPhase(VocoderVoice& voice, double binSpacing);
  void RebuildSpectrum(const VocoderVoice& voice);
  void OverlapAddFrame(VocoderVoice& voice, double scale);
  static void EmitAndShift(VocoderVoice& voice, double* hopOut);

  double* fftBuffer = nullptr;
  double* window = nullptr;
  double* magnitude = nullptr;
  double* frequency = nullptr;
  double* synthesisMagnitude = nullptr;
  double* synthesisFrequency = nullptr;
  double* binIndex = nullptr;
  double* scratch = nullptr;
  RealFftSpec* fftSpec = nullptr;
  uint8_t* fftWork = nullptr;
  VocoderVoice ownVoice;
};

}  // namespace sparvelune
