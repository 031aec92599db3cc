// Grains at pitch ratio exactly 1 take the closed-form hop, chosen once per voice at spawn from
// its copied window: every grain at the default pitch range does, transposed grains and
// grains whose window lies outside the closed form's range (at the shifter's scale) do not.
// And whole renders through the closed form agree with renders through the step-by-step hop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <numbers>
#include <vector>

#include "host/host.h"
#include "host/instance_seed.h"
#include "host/pin_buffer.h"
#include "sdk/parameters.h"
#include "tests/support/host_settings.h"
#include "tests/support/linked_module.h"
#include "tests/support/plug_in_probe.h"

namespace sparvelune {
namespace {

constexpr int32_t kFrame = 512;
// Grains spawned before the input reaches back by the largest input delay (2 s by default)
// may copy silent windows; paths are collected after that.
constexpr int32_t kFramesBeforePaths = 2 * 44100 / kFrame + 2;

double Chord(int64_t t) {
  const double s = double(t) / 44100.0;
  return 0.3 * std::sin(2.0 * std::numbers::pi * 220.0 * s) +
         0.2 * std::sin(2.0 * std::numbers::pi * 1234.5 * s);
}

// Runs an instance at 44.1 kHz with float64 pins over the given number of frames of the
// chord times level; returns both outputs interleaved.
std::vector<double> Render(const std::function<void(VXEffect*)>& settings, double level,
                           int32_t frames, bool stepByStep, std::vector<HopPath>* paths) {
  host::Module module = testing::LinkedModule();
  host::Host host(module);
  host::Instance instance(host);
  settings(instance.get());
  instance->Start();
  host::SeedInstance(*instance.get(), 31337);
  PlugInProbe probe(instance.get());
  if (stepByStep) probe.RenderUnitRatioStepByStep();
  host::Frame frame(host::SampleFormat::Float64, host::SampleFormat::Float64, kFrame);
  std::vector<double> out;
  for (int32_t k = 0; k < frames; ++k) {
    for (int32_t i = 0; i < kFrame; ++i) frame.input.Set(i, level * Chord(int64_t{k} * kFrame + i));
    frame.Process(instance.get(), kFrame);
    for (int32_t i = 0; i < kFrame; ++i) {
      out.push_back(frame.left.Get(i));
      out.push_back(frame.right.Get(i));
    }
    if (paths == nullptr || k < kFramesBeforePaths) continue;
    for (int32_t s = 0; s < probe.grainSlots().size(); ++s) {
      const GrainVoice& slot = probe.grainSlots()[s];
      if (slot.IsSounding()) paths->push_back(slot.hopPath());
    }
  }
  return out;
}

void Defaults(VXEffect*) {}
void Transposed(VXEffect* effect) { testing::SetRange(effect, ParamPitchRange, -12.0, 12.0); }

TEST(UnitRatioPath, ChosenPerVoiceFromRatioAndWindow) {
  struct Case {
    const char* name;
    void (*settings)(VXEffect*);
    double level;  // of the input at the host's scale (the shifter's is 1/32768 of it)
    HopPath expected;
  };
  const Case cases[] = {
      {"defaults", Defaults, 10000.0, HopPath::UnitRatio},
      {"defaults, silence", Defaults, 0.0, HopPath::UnitRatio},
      {"defaults, a peak of about 1.5e-138 at the shifter's scale", Defaults, 1e-133,
       HopPath::UnitRatio},
      {"defaults, a peak of about 1.5e-144 at the shifter's scale", Defaults, 1e-139,
       HopPath::PhaseVocoder},
      // The delay line holds its samples within 2^400 (about 7.9e115 at the shifter's scale),
      // inside the closed form's range, so a larger input takes the closed form too.
      {"defaults, an input beyond the delay line's limit", Defaults, 1e147, HopPath::UnitRatio},
      {"transposed", Transposed, 10000.0, HopPath::PhaseVocoder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<HopPath> paths;
    Render(c.settings, c.level, kFramesBeforePaths + 60, false, &paths);
    ASSERT_FALSE(paths.empty()) << "no grain sounded";
    EXPECT_EQ(std::count(paths.begin(), paths.end(), c.expected), std::ssize(paths));
  }
}

// The closed form changes rounding only: a whole render stays within 1e-9 of its RMS of the
// render through the step-by-step hop (whose own drift is the larger part of that).
TEST(UnitRatioPath, RendersAgreeWithTheStepByStepHop) {
  for (const double level : {10000.0, 1e-100, 1e100}) {
    SCOPED_TRACE(level);
    const std::vector<double> closed = Render(Defaults, level, 200, false, nullptr);
    const std::vector<double> stepwise = Render(Defaults, level, 200, true, nullptr);
    double energy = 0.0, largest = 0.0;
    for (size_t i = 0; i < closed.size(); ++i) {
      energy += stepwise[i] * stepwise[i];
      largest = std::max(largest, std::fabs(closed[i] - stepwise[i]));
    }
    const double rms = std::sqrt(energy / double(closed.size()));
    ASSERT_GT(rms, 0.0);
    EXPECT_LE(largest, 1e-9 * rms);
    char text[32];
    std::snprintf(text, sizeof text, "%.2e", largest / rms);
    RecordProperty("largest difference over RMS", text);
  }
}

}  // namespace
}  // namespace sparvelune
