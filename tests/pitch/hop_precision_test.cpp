// ProcessHop at ratios other than 1 against a high-precision evaluation of the same steps
// (tests/pitch/reference_vocoder.h), over a grain of 12 hops and the three hops of latency.
// The tones sit half-way between bin centres, so every bin's phase deviation stays a quarter
// of pi away from the wrap at +-pi, where a last-bit difference could flip the wrap and the
// comparison would no longer measure rounding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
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
constexpr int kGrainHops = 12;
constexpr int kLatencyHops = 3;

struct Partial {
  double bin;  // frequency in bins: an integer plus one half
  double amplitude;
};

std::vector<double> HopOutputs(const std::vector<Partial>& partials, double level,
                               void (*run)(void*, const double*, double*), void* hopper) {
  std::vector<double> output((kGrainHops + kLatencyHops) * kHop);
  std::vector<double> in(kHop);
  for (int h = 0; h < kGrainHops + kLatencyHops; ++h) {
    for (int n = 0; n < kHop; ++n) {
      const double t = h * kHop + n;
      double x = 0.0;
      if (h < kGrainHops) {
        for (const Partial& p : partials) {
          x += p.amplitude * std::sin(2.0 * std::numbers::pi * p.bin * t / kN);
        }
      }
      in[static_cast<size_t>(n)] = x * level;
    }
    run(hopper, in.data(), output.data() + h * kHop);
  }
  return output;
}

TEST(HopPrecision, AgreesWithTheHighPrecisionVocoderAtEveryRatio) {
  struct Case {
    const char* name;
    std::vector<Partial> partials;
    double level;
    double ratio;
    double sampleRate;
  };
  const std::vector<Partial> chord = {{20.5, 0.5}, {77.5, 0.3}, {141.5, 0.2}, {300.5, 0.05}};
  const std::vector<Partial> low = {{3.5, 1.0}, {8.5, 0.25}};
  const std::vector<Case> cases = {
      {"chord, ratio 0.5 at 44.1 kHz", chord, 1.0, 0.5, 44100.0},
      {"chord, ratio 2^(-4/12) at 96 kHz", chord, 1.0, 0.7937005259840998, 96000.0},
      {"chord, ratio 2^(7/12) at 44.1 kHz", chord, 1.0, 1.4983070768766815, 44100.0},
      {"chord, ratio 2 at 48 kHz", chord, 1.0, 2.0, 48000.0},
      {"low partials at a large level, ratio 1.5 at 8 kHz", low, 3e4, 1.5, 8000.0},
      {"one partial near the top, ratio 0.9 at 192 kHz", {{480.5, 1.0}}, 1.0, 0.9, 192000.0},
  };
  SingleVoiceShifter shifter;
  const double* window = PitchShifterProbe(shifter).window();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shifter.ClearState();
    struct Fast {
      SingleVoiceShifter* shifter;
      const Case* c;
    } fast{&shifter, &c};
    const std::vector<double> got = HopOutputs(
        c.partials, c.level,
        [](void* f, const double* in, double* out) {
          auto* self = static_cast<Fast*>(f);
          self->shifter->ProcessHop(in, out, self->c->sampleRate, self->c->ratio, 1.0);
        },
        &fast);
    struct Exact {
      testing_support::ReferenceVocoder reference;
      const Case* c;
    } exact{testing_support::ReferenceVocoder(window), &c};
    const std::vector<double> want = HopOutputs(
        c.partials, c.level,
        [](void* e, const double* in, double* out) {
          auto* self = static_cast<Exact*>(e);
          self->reference.Hop(in, out, self->c->sampleRate, self->c->ratio, 1.0);
        },
        &exact);
    double sum = 0.0, largest = 0.0;
    for (size_t i = 0; i < want.size(); ++i) {
      sum += want[i] * want[i];
      largest = std::max(largest, std::fabs(got[i] - want[i]));
    }
    const double rms = std::sqrt(sum / static_cast<double>(want.size()));
    ASSERT_GT(rms, 0.0);
    EXPECT_LE(largest / rms, 1e-11);
    char text[32];
    std::snprintf(text, sizeof text, "%.2e", largest / rms);
    RecordProperty(std::string(c.name) + ": largest difference / RMS", text);
  }
}

}  // namespace
}  // namespace sparvelune
