// The pitch layer's kernels, in one table per instruction set: the per-bin passes of a vocoder
// hop, each fusing several steps into one sweep over the bins and running two or four bins at a
// time, and the closed-form hop at ratio 1. Every element gets the operations of the plain
// step-by-step definition in the same order, one rounding each; the phase comes from the
// vectorised elementary functions of dsp/ in the same build as ComplexPhaseFast, so each
// element's bits are its. Each table is a constant filled in the source file compiled for its
// instruction set (pitch/pitch_kernels.cpp, pitch/pitch_kernels_avx2.cpp); a PitchShifter takes
// the one for this processor when it is built. Internal to pitch/.
#pragma once

#include <cstdint>

#include "dsp/kernel_choice.h"
#include "pitch/unit_ratio_frame.h"

namespace sparvelune {

struct PitchKernels {
  // magnitude[i] = 2 |c_i| of count interleaved complex values c_i.
  void (*doubledMagnitudes)(const double* spectrum, double* magnitude, int32_t count);
  // For count bins with interleaved complex values c_i: magnitude[i] = 2 |c_i| and phase[i]
  // the phase of c_i (as ComplexPhaseFast gives it).
  void (*measureBins)(const double* spectrum, double* magnitude, double* phase, int32_t count);
  // For every element i < count, of bin k = binNumber[i]: the phase advance since the
  // previous hop (previousPhase then takes this hop's phase), less k pi / 2, wrapped into
  // [-pi, pi] as WrapPhase does; the bin's true frequency (k + deviation 2 / pi) b; that
  // frequency times the ratio into frequency[i] (EstimateFrequency, element by element).
  void (*estimateFrequencies)(const double* phase, double* previousPhase, const double* binNumber,
                              double binSpacing, double pitchRatio, double* frequency,
                              int32_t count);
  // For every bin t < count: the frequency's offset from the bin's centre (binNumber[t] times
  // minusSpacing, plus the frequency) times radiansPerHz, plus t pi / 2, added to the phase.
  void (*advancePhases)(const double* frequency, const double* binNumber, double minusSpacing,
                        double radiansPerHz, double* phase, int32_t count);
  // spectrum[2 i] = cosines[i] magnitude[i], spectrum[2 i + 1] = sines[i] magnitude[i].
  void (*interleaveSpectrum)(const double* cosines, const double* sines, const double* magnitude,
                             double* spectrum, int32_t count);
  // sums[i] = window[i] frame[i] scale + sums[i]; a scale of exactly 1 multiplies nothing, a
  // scale of exactly 0 adds +0.0 whatever the frame holds. With emit, the new sums go to emit
  // and sums is left zero.
  void (*addToSums)(const double* window, const double* frame, double scale, double* sums,
                    double* emit, int32_t count);
  // One unit-ratio hop over history (the last 1024 input samples, a ring in time order from
  // element start on, start a multiple of 256, whose last hop the new one takes: inCount (0 ..
  // 256) samples of in, each times inScale, taken as they are when inScale is 1, then zeros):
  // records the hop's frame in frames, then writes the first hop of the overlap-add to hopOut:
  // hopOut[n] is the sum over the frames of this and the three hops before of window[m] * y[m] *
  // outputGain / 4 at the frame's element m that falls on sample n, where y is the frame the
  // step-by-step vocoder rebuilds from the windowed input window[m] * history[m] (see
  // pitch/unit_ratio_frame.cpp). Only the first outputCount samples are needed (a count of 0
  // writes nothing); up to 3 more of the 256 may be written. Allocates nothing.
  void (*unitRatioHop)(const double* window, double* history, int32_t start, const double* in,
                       int32_t inCount, double inScale, double outputGain, UnitRatioFrames& frames,
                       double* hopOut, int32_t outputCount);
};

// Two lanes (SSE2 on x86) in every build; four where the AVX2 build exists.
extern const PitchKernels kTwoLanePitchKernels;
#if SPARVELUNE_KERNELS_AVX2
extern const PitchKernels kFourLanePitchKernels;
#endif

// The table this processor runs, with the same choice as the dsp layer's: four lanes where the
// AVX2 build exists and the processor has AVX2 and FMA, else two.
inline const PitchKernels& ChosenPitchKernels() noexcept {
#if SPARVELUNE_KERNELS_AVX2
  if (UseAvx2Kernels()) return kFourLanePitchKernels;
#endif
  return kTwoLanePitchKernels;
}

}  // namespace sparvelune
