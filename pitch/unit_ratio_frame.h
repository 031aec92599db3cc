// The phase vocoder's hop at pitch ratio exactly 1, in closed form: no transform and no
// trigonometry. See unit_ratio_frame.cpp for why the rebuilt frame is twice the windowed input
// frame less the mean of the samples of the same parity.
#pragma once

#include <cstdint>

namespace sparvelune {

// Adds the synthesis-windowed, scaled frame of one unit-ratio hop to accumulator (1024
// values, time order): accumulator[n] += window[n] * y[n] * outputGain / 4, where y is the
// frame the step-by-step vocoder rebuilds from the windowed input window[n] * inputFrame[n].
// inputFrame holds the last 1024 input samples in time order. Allocates nothing.
void AddUnitRatioFrame(const double* window, const double* inputFrame, double outputGain,
                       double* accumulator) noexcept;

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
