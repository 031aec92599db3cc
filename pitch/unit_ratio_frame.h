// The phase vocoder's hop at pitch ratio exactly 1, in closed form: no transform and no
// trigonometry. See unit_ratio_frame.cpp for why the rebuilt frame is twice the windowed input
// frame less the mean of the samples of the same parity; the hop itself is a kernel of the
// pitch layer's table (PitchKernels::unitRatioHop, pitch/pitch_kernels.h).
#pragma once

#include <cstdint>

namespace sparvelune {

// What a voice keeps between unit-ratio hops besides its input history: the parity means and
// the output scale of the frames of the last four hops, each in the slot of its ring start
// (start / 256). From these and the input samples each output hop is formed when it is due,
// so no overlap-add sums are stored. Zeros are the state of a new signal.
inline constexpr int32_t kUnitRatioFrames = 4;
struct UnitRatioFrames {
  double halfMean[kUnitRatioFrames][2] = {};  // even and odd sums of the windowed frame / 1024
  double scale[kUnitRatioFrames] = {};        // outputGain / 2 of the frame's hop
};

// Whether a signal at ratio 1 may take the closed form, judged on its samples times scale
// (the factor that brings them to the shifter's scale): every sample finite and the peak
// magnitude within [kUnitRatioSmallestPeak, kUnitRatioLargestPeak], or every sample zero
// (both forms then give exactly zero). Outside that range the step-by-step hop squares
// spectrum values past the limits of double and no longer follows the exact result, so it
// keeps its own behaviour there.
inline constexpr double kUnitRatioSmallestPeak = 1e-140;
inline constexpr double kUnitRatioLargestPeak = 1e140;
bool UnitRatioFormHolds(const double* samples, int64_t count, double scale) noexcept;
// The same answer for samples known to be finite and at most bound in magnitude: where bound
// times scale lies within the range's top, the first part of the signal whose peak reaches the
// range's bottom settles it, so a signal that is not silent is judged on its first samples.
bool UnitRatioFormHoldsWithin(const double* samples, int64_t count, double scale,
                              double bound) noexcept;

}  // namespace sparvelune
