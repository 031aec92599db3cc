// PitchShifter: a phase vocoder that transposes a signal by a frequency ratio without
// changing its duration. Frame 1024 samples, hop 256, 513 bins, latency 768 samples (3 hops).
//
// Per signal: a cleared VocoderVoice (the signal's running state), then ProcessHop with that
// voice for successive hops of 256 samples; the output of call j is the transposed input of
// call j - 3. The shifter holds only what every signal shares (transform, window, per-bin
// temporaries), so one shifter serves many voices whose hops interleave. Construction
// allocates everything; ProcessHop allocates nothing and may run in the audio thread.
#pragma once

#include <cstdint>
#include <memory>

#include "dsp/owned_array.h"
#include "pitch/vocoder_voice.h"

namespace sparvelune {

struct RealFftSpec;
struct PitchKernels;

class PitchShifter {
 public:
  static constexpr int kFrameLength = kVocoderFrameLength;
  static constexpr int kHopLength = kVocoderHopLength;
  static constexpr int kBinCount = kVocoderBinCount;

  PitchShifter();
  PitchShifter(const PitchShifter&) = delete;
  PitchShifter& operator=(const PitchShifter&) = delete;

  // Consumes 256 samples of hopIn and writes 256 samples to hopOut; hopIn and hopOut may be
  // the same array. sampleRate in Hz and pitchRatio are positive; outputGain scales the output.
  // A rate or ratio that is not positive and finite writes silence and changes no state.
  // Allocates nothing and never throws.
  void ProcessHop(VocoderVoice& voice, const double* hopIn, double* hopOut, double sampleRate,
                  double pitchRatio, double outputGain) noexcept;

  // False for the rates and ratios for which ProcessHop writes silence: not positive and
  // finite, or a rate so small that the phase factor overflows.
  static bool AcceptsArguments(double sampleRate, double pitchRatio) noexcept;

  // The hop of a voice at pitch ratio exactly 1, in closed form (pitch/unit_ratio_frame.h):
  // what ProcessHop at ratio 1 gives, but rounded once per step instead of through two
  // transforms and the trigonometry, at any sampling rate. For a signal that
  // UnitRatioFormHolds accepts, every hop of it, at a rate that AcceptsArguments; uses the
  // voice's input history and its record of the last frames, and leaves its phases and sums
  // alone. Only the first outputCount samples of hopOut are needed (up to 3 more may be
  // written): the hops whose output is of no use cost less. Allocates nothing and never
  // throws.
  void ProcessUnitRatioHop(VocoderVoice& voice, const double* hopIn, double* hopOut,
                           double outputGain, int32_t outputCount = kHopLength) noexcept;
  // The same hop for the input hop made of the first inCount (0 .. 256) samples of in, each
  // times inScale (taken as they are when inScale is 1), and silence after them; hopOut need
  // not be in.
  void ProcessUnitRatioHop(VocoderVoice& voice, const double* in, int32_t inCount, double inScale,
                           double* hopOut, double outputGain, int32_t outputCount) noexcept;

 private:
  friend class PitchShifterProbe;  // tests read the per-bin arrays

  struct ReleaseTransform {
    void operator()(RealFftSpec* plan) const noexcept;
  };

  void AnalyseFrame(VocoderVoice& voice, const double* hopIn) noexcept;
  void MeasureBins(VocoderVoice& voice, double binSpacing, double pitchRatio) noexcept;
  void ReorderPreviousPhases(VocoderVoice& voice) noexcept;
  void PhasesOfBins(const double* spectrum, const int16_t* bins, int count,
                    double* phases) noexcept;
  void RebuildSpectrum(VocoderVoice& voice, double binSpacing) noexcept;
  void InterleaveTargets(int count) noexcept;
  void ResynthesiseFrame(VocoderVoice& voice, double scale, double* hopOut) noexcept;

  // Constant after construction.
  SampleBuffer window;     // square root of the 1024-point Hann window, analysis and synthesis
  SampleBuffer binNumber;  // element k holds k
  // Every array starts on a page (see OwnedArray::ZeroedOnPage), as do the voice's.
  // Rewritten by every hop before it is read.
  SampleBuffer frame;      // windowed input, its spectrum, the rebuilt spectrum, the output frame
  SampleBuffer magnitude;  // analysis magnitude of each bin (bins 1 ... 511 doubled), then a 0
  SampleBuffer phase;      // analysis phase of each bin
  SampleBuffer frequency;  // true frequency of each bin times the ratio, in Hz, then a 0
  // Per target bin: magnitude and frequency moved to it, sine and cosine of its phase.
  SampleBuffer targetMagnitude;
  SampleBuffer targetFrequency;
  SampleBuffer sines;
  SampleBuffer cosines;
  SampleBuffer measuredPairs;   // the complex values of the measured bins, gathered
  SampleBuffer measuredNumber;  // the measured bins' numbers
  const PitchKernels* kernels;  // the build of the pitch layer's kernels for this processor
  // Released first: the transform's plan, then its work area.
  OwnedArray<uint8_t> fftWork;
  std::unique_ptr<RealFftSpec, ReleaseTransform> fftSpec;
};

}  // namespace sparvelune
