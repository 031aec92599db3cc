// The phase vocoder's hop at pitch ratio exactly 1, in closed form: no transform and no
// trigonometry. See unit_ratio_frame.cpp for why the rebuilt frame is twice the windowed input
// frame less the mean of the samples of the same parity.
#pragma once

#include <cstdint>

namespace sparvelune {

// Adds the synthesis-windowed, scaled frame of one unit-ratio hop to the overlap-add sums:
// sums[n] += window[n] * y[n] * outputGain / 4, where y is the frame the step-by-step vocoder
// rebuilds from the windowed input window[n] * history[n]; then the complete first hop of the
// sums goes to hopOut (256 values) and is left zero. history (the last 1024 input samples)
// and sums are rings of 1024 values in time order from element start on, start a multiple of
// 256. Allocates nothing.
void AddUnitRatioFrame(const double* window, const double* history, int32_t start,
                       double outputGain, double* sums, double* hopOut) noexcept;

// Whether a signal at ratio 1 may take the closed form, judged on its samples times scale
// (the factor that brings them to the shifter's scale): every sample finite and the peak
// magnitude within [kUnitRatioSmallestPeak, kUnitRatioLargestPeak], or every sample zero
// (both forms then give exactly zero). Outside that range the step-by-step hop squares
// spectrum values past the limits of double and no longer follows the exact result, so it
// keeps its own behaviour there.
inline constexpr double kUnitRatioSmallestPeak = 1e-140;
inline constexpr double kUnitRatioLargestPeak = 1e140;
bool UnitRatioFormHolds(const double* samples, int64_t count, double scale) noexcept;

}  // namespace sparvelune
