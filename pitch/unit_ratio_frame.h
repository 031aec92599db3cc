// The phase vocoder's hop at pitch ratio exactly 1, in closed form: no transform and no
// trigonometry. See unit_ratio_frame.cpp for why the rebuilt frame is twice the windowed input
// frame less the mean of the samples of the same parity.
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

// One unit-ratio hop over history (the last 1024 input samples, a ring in time order from
// element start on, start a multiple of 256, whose last hop the new one takes: inCount (0 ..
// 256) samples of in, each times inScale, taken as they are when inScale is 1, then zeros):
// records the hop's frame in frames, then writes the first hop of the overlap-add to hopOut:
// hopOut[n] is the sum over the frames of this and the three hops before of window[m] * y[m] *
// outputGain / 4 at the frame's element m that falls on sample n, where y is the frame the
// step-by-step vocoder rebuilds from the windowed input window[m] * history[m]. Only the first
// outputCount samples are needed (a count of 0 writes nothing); up to 3 more of the 256 may be
// written. Allocates nothing.
void UnitRatioHop(const double* window, double* history, int32_t start, const double* in,
                  int32_t inCount, double inScale, double outputGain, UnitRatioFrames& frames,
                  double* hopOut, int32_t outputCount) noexcept;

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
