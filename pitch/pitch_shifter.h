// PitchShifter: a phase vocoder that transposes a signal by a frequency ratio without
// changing its duration. Frame 1024 samples, hop 256, 513 bins, latency 768 samples (3 hops).
//
// Per signal: ClearState, then ProcessHop for successive hops of 256 samples; the output of
// call j is the transposed input of call j - 3. Construction allocates everything; ClearState
// and ProcessHop allocate nothing and may run in the audio thread.
#pragma once

#include <cstdint>

namespace sparvelune {

struct RealFftSpec;

class PitchShifter {
 public:
  static constexpr int kFrameLength = 1024;
  static constexpr int kHopLength = 256;
  static constexpr int kBinCount = 513;

  PitchShifter();
  ~PitchShifter();
  PitchShifter(const PitchShifter&) = delete;
  PitchShifter& operator=(const PitchShifter&) = delete;

  // Zeroes the running state so that the next hop starts a new signal.
  void ClearState();

  // Consumes 256 samples of hopIn and writes 256 samples to hopOut; hopIn and hopOut may be
  // the same array. sampleRate in Hz and pitchRatio are positive; outputGain scales the output.
  // A rate or ratio that is not positive and finite writes silence and changes no state.
  // Allocates nothing and never throws.
  void ProcessHop(const double* hopIn, double* hopOut, double sampleRate, double pitchRatio,
                  double outputGain);

 private:
  friend class PitchShifterProbe;  // tests read the per-bin arrays

  void CreateTransform(int order);
  void ReleaseAll();
  void AnalyseFrame(const double* hopIn);
  void MeasureFrequencies(double binSpacing);
  void RemapToTargets(double pitchRatio);
  void AdvanceSynthesisPhase(double binSpacing);
  void RebuildSpectrum();
  void OverlapAddFrame(double scale);
  void EmitAndShift(double* hopOut);

  double* fftBuffer = nullptr;
  double* window = nullptr;
  double* inputFrame = nullptr;
  double* outputAccumulator = nullptr;
  double* magnitude = nullptr;
  double* frequency = nullptr;
  double* synthesisMagnitude = nullptr;
  double* synthesisFrequency = nullptr;
  double* previousPhase = nullptr;
  double* binIndex = nullptr;
  double* scratch = nullptr;
  double* synthesisPhase = nullptr;
  RealFftSpec* fftSpec = nullptr;
  uint8_t* fftWork = nullptr;
};

}  // namespace sparvelune
