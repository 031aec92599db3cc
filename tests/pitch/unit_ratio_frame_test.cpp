// The closed form of the unit-ratio hop (PitchShifter::ProcessUnitRatioHop) against a
// high-precision evaluation of the step-by-step vocoder (tests/pitch/reference_vocoder.h), over
// whole grains: lengths from 5 to 500 ms, rates from 8 to 192 kHz, noise (at ordinary, tiny and
// huge levels), tones, an impulse in the last hop, DC plus Nyquist and silence. The double
// step-by-step hop is not the yardstick: its never-wrapped phases drift by up to about 1e-9 of the
// level on long grains. Also: which signals may take the closed form.
#include "pitch/unit_ratio_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "pitch/pitch_shifter.h"
#include "tests/pitch/reference_vocoder.h"
#include "tests/support/pitch_shifter_probe.h"

namespace sparvelune {
namespace {

constexpr int kN = PitchShifter::kFrameLength;
constexpr int kHop = PitchShifter::kHopLength;
constexpr int kLatencyHops = 3;

enum class Signal { Noise, Tone, BinTone, LastHopImpulse, DcPlusNyquist, Silence };

struct GrainCase {
  const char* name;
  Signal signal;
  double milliseconds;
  double sampleRate;
  double level;
};

std::vector<double> GrainInput(const GrainCase& c) {
  const auto length = static_cast<size_t>(std::ceil(c.milliseconds * c.sampleRate / 1000.0));
  std::vector<double> x(length);
  uint64_t state = 0x1234567u + length;
  for (size_t n = 0; n < length; ++n) {
    const double t = static_cast<double>(n);
    switch (c.signal) {
      case Signal::Noise:
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        x[n] = static_cast<double>(state >> 11) * 0x1.0p-52 - 1.0;
        break;
      case Signal::Tone:  // between bins, with a second partial
        x[n] = 0.6 * std::sin(2.0 * std::numbers::pi * 1234.5 * t / c.sampleRate) +
               0.3 * std::cos(2.0 * std::numbers::pi * 5021.7 * t / c.sampleRate);
        break;
      case Signal::BinTone:  // at the centre of bin 40
        x[n] = std::sin(2.0 * std::numbers::pi * 40.0 * t / kN);
        break;
      case Signal::LastHopImpulse:
        x[n] = n + 1 == length ? 1.0 : 0.0;
        break;
      case Signal::DcPlusNyquist:
        x[n] = 0.5 + ((n & 1) ? -0.25 : 0.25);
        break;
      case Signal::Silence:
        x[n] = 0.0;
        break;
    }
    x[n] *= c.level;
  }
  return x;
}

// Every hop of a grain, the last one padded with zeros, then three hops of zeros; the outputs of
// all of them, the latency included.
template <class HopFunction>
std::vector<double> RenderGrain(const std::vector<double>& input, HopFunction hop) {
  const size_t hops = (input.size() + kHop - 1) / kHop + kLatencyHops;
  std::vector<double> output(hops * kHop);
  std::vector<double> in(kHop);
  for (size_t h = 0; h < hops; ++h) {
    for (size_t n = 0; n < kHop; ++n) {
      const size_t i = h * kHop + n;
      in[n] = i < input.size() ? input[i] : 0.0;
    }
    hop(in.data(), output.data() + h * kHop);
  }
  return output;
}

double Rms(const std::vector<double>& x) {
  double sum = 0.0;
  for (double v : x) sum += v * v;
  return std::sqrt(sum / static_cast<double>(x.size()));
}

double LargestDifference(const std::vector<double>& a, const std::vector<double>& b) {
  double largest = 0.0;
  for (size_t i = 0; i < a.size(); ++i) largest = std::max(largest, std::fabs(a[i] - b[i]));
  return largest;
}

TEST(UnitRatioFrame, WholeGrainsAgreeWithTheHighPrecisionVocoder) {
  const GrainCase cases[] = {
      {"noise, 5 ms at 8 kHz", Signal::Noise, 5.0, 8000.0, 1.0},
      {"noise, 500 ms at 192 kHz", Signal::Noise, 500.0, 192000.0, 1.0},
      {"noise, 500 ms at 44.1 kHz", Signal::Noise, 500.0, 44100.0, 1.0},
      {"tiny noise, 37 ms at 44.1 kHz", Signal::Noise, 37.0, 44100.0, 1e-100},
      {"huge noise, 120 ms at 48 kHz", Signal::Noise, 120.0, 48000.0, 1e100},
      {"two tones between bins, 200 ms at 44.1 kHz", Signal::Tone, 200.0, 44100.0, 1.0},
      {"tone at a bin centre, 100 ms at 96 kHz", Signal::BinTone, 100.0, 96000.0, 1.0},
      {"impulse in the last hop, 50 ms at 22.05 kHz", Signal::LastHopImpulse, 50.0, 22050.0, 1.0},
      {"impulse in the last hop, 500 ms at 8 kHz", Signal::LastHopImpulse, 500.0, 8000.0, 1.0},
      {"DC plus Nyquist, 300 ms at 32 kHz", Signal::DcPlusNyquist, 300.0, 32000.0, 1.0},
  };
  SingleVoiceShifter shifter;
  const double* window = PitchShifterProbe(shifter).window();
  for (const GrainCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> input = GrainInput(c);
    VocoderVoice voice;
    const std::vector<double> closed = RenderGrain(input, [&](const double* in, double* out) {
      shifter.ProcessUnitRatioHop(voice, in, out, 1.0);
    });
    testing_support::ReferenceVocoder reference(window);
    const std::vector<double> exact = RenderGrain(input, [&](const double* in, double* out) {
      reference.Hop(in, out, c.sampleRate, 1.0, 1.0);
    });
    shifter.ClearState();
    const std::vector<double> stepwise = RenderGrain(input, [&](const double* in, double* out) {
      shifter.ProcessHop(in, out, c.sampleRate, 1.0, 1.0);
    });
    const double rms = Rms(exact);
    ASSERT_GT(rms, 0.0);
    const double closedError = LargestDifference(closed, exact) / rms;
    const double stepwiseError = LargestDifference(stepwise, exact) / rms;
    EXPECT_LE(closedError, 1e-13) << "step-by-step double hop: " << stepwiseError;
    char errors[80];
    std::snprintf(errors, sizeof errors, "%.2e, %.2e", closedError, stepwiseError);
    RecordProperty(std::string(c.name) + ": closed form, step by step (of RMS)", errors);
  }
}

TEST(UnitRatioFrame, SilenceGivesExactZeros) {
  SingleVoiceShifter shifter;
  VocoderVoice voice;
  const std::vector<double> silence(static_cast<size_t>(0.5 * 192000));
  const std::vector<double> closed = RenderGrain(silence, [&](const double* in, double* out) {
    shifter.ProcessUnitRatioHop(voice, in, out, 1.0);
  });
  const std::vector<double> stepwise = RenderGrain(silence, [&](const double* in, double* out) {
    shifter.ProcessHop(in, out, 192000.0, 1.0, 1.0);
  });
  for (size_t i = 0; i < closed.size(); ++i) {
    ASSERT_EQ(closed[i], 0.0) << i;
    ASSERT_EQ(stepwise[i], 0.0) << i;
  }
}

TEST(UnitRatioFrame, ClosedFormHoldsOnlyForFiniteSamplesWithAPeakInRange) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  struct Case {
    std::vector<double> samples;
    double scale;
    bool holds;
  };
  const Case cases[] = {
      {{0.5, -0.25, 1.0}, 1.0, true},
      {{0.0, -0.0, 0.0}, 1.0, true},  // silence: both forms give exactly zero
      {{}, 1.0, true},
      {{1e-140, -3e-300, 0.0}, 1.0, true},  // the peak decides, not the smallest sample
      {{-1e140, 1.0}, 1.0, true},
      {{9.9e-141, 0.0}, 1.0, false},
      {{5e-324}, 1.0, false},
      {{0.5, 1.1e140}, 1.0, false},
      {{0.5, nan, 0.25}, 1.0, false},
      {{infinity}, 1.0, false},
      {{-infinity, 0.0}, 1.0, false},
      // Judged at the shifter's scale: 16-bit samples divided by 32768.
      {{3.2e-136}, 1.0 / 32768.0, false},
      {{3.3e-136}, 1.0 / 32768.0, true},
      {{32767.0, -32768.0}, 1.0 / 32768.0, true},
  };
  for (const Case& c : cases) {
    const auto count = static_cast<int64_t>(c.samples.size());
    EXPECT_EQ(UnitRatioFormHolds(c.samples.data(), count, c.scale), c.holds)
        << ::testing::PrintToString(c.samples) << " times " << c.scale;
  }
}

// For samples known finite and bounded the answer may come early, from a part of the signal; it
// must be the answer for the whole signal, on either side of the bound at which it may.
TEST(UnitRatioFrame, BoundedSignalsGetTheWholeSignalsAnswer) {
  struct Case {
    const char* name;
    std::vector<double> samples;
    double scale;
  };
  const auto with = [](std::vector<double> samples, size_t at, double value) {
    samples[at] = value;
    return samples;
  };
  const std::vector<double> zeros(300, 0.0);
  const std::vector<double> tiny(300, 9.9e-141);
  const Case cases[] = {
      {"loud", {0.5, -0.25, 1.0}, 1.0},
      {"silence", zeros, 1.0},
      {"silence, one sample reaching the bottom late", with(zeros, 299, 1e-140), 1.0},
      {"silence, one sample short of the bottom late", with(zeros, 299, 9.9e-141), 1.0},
      {"tiny, then one sample reaching the bottom", with(tiny, 250, -1e-140), 1.0},
      {"tiny throughout", tiny, 1.0},
      {"a peak at the top, late", with(zeros, 200, 1e140), 1.0},
      {"a peak above the top, late", with(with(zeros, 0, 1.0), 200, 1.1e140), 1.0},
      {"16-bit scale, short of the bottom", with(zeros, 130, 3.2e-136), 1.0 / 32768.0},
      {"16-bit scale, reaching the bottom", with(zeros, 130, 3.3e-136), 1.0 / 32768.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto count = static_cast<int64_t>(c.samples.size());
    const bool whole = UnitRatioFormHolds(c.samples.data(), count, c.scale);
    double peak = 0.0;
    for (double x : c.samples) peak = std::max(peak, std::fabs(x));
    // A bound at the peak takes the early answer where the peak allows it; the largest double
    // as bound never does. A bound is never below the peak.
    for (double bound :
         {peak, 2.0 * peak, std::max(peak, 0x1p400), std::numeric_limits<double>::max()}) {
      EXPECT_EQ(UnitRatioFormHoldsWithin(c.samples.data(), count, c.scale, bound), whole)
          << "bound " << bound;
    }
  }
}

}  // namespace
}  // namespace sparvelune
