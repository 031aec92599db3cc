// Grains rendered just in time, a hop at a time as playback reaches it, sound bit for bit as
// grains rendered whole at their spawn: two instances with the same seed, one in each mode,
// get the same host calls (frames of many lengths, parameter changes, switches, reallocations
// between frames) and must give the same output bits on every sample. A voice that read a
// parameter, the sampling rate, the scale or the delay line after its spawn, missed or
// repeated a hop, or shared running state with another voice would differ.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <ostream>
#include <string>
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

using host::SampleFormat;
using testing::SetDouble;
using testing::SetInteger;
using testing::SetRange;
using testing::SetSwitch;

constexpr uint32_t kSeed = 977;

// A change made to both instances before the frame with this number.
struct Change {
  int32_t frame;
  std::function<void(VXEffect*)> apply;
};

struct Scenario {
  const char* name;
  int32_t sampleWidth;  // 2: 32-bit integer samples, a full scale of 2^31 - 256
  SampleFormat format;
  std::function<void(VXEffect*)> settings;
  std::vector<int32_t> frameLengths;  // used in turn
  int32_t frames;
  std::vector<Change> changes;
};

// Two partials, a slow level change and a little noise, at about half the format's scale.
double Input(int64_t t, double scale) {
  const double s = double(t) / 44100.0;
  const uint32_t noise = uint32_t(t) * 2654435761u;
  return scale *
         (0.3 * std::sin(2.0 * std::numbers::pi * 196.0 * s) +
          0.15 * std::sin(2.0 * std::numbers::pi * 1475.0 * s) +
          0.05 * (double(noise >> 8) / double(1u << 24) - 0.5)) *
         (0.7 + 0.3 * std::sin(2.0 * std::numbers::pi * 0.9 * s));
}

void TransposedGrains(VXEffect* effect) {
  SetInteger(effect, ParamMaxGrains, 12);
  SetDouble(effect, ParamGrainsPerSecond, 300.0);
  SetRange(effect, ParamGrainDuration, 20.0, 300.0);
  SetRange(effect, ParamInputDelayRange, 300.0, 550.0);
  SetRange(effect, ParamPitchRange, -12.0, 12.0);
  SetRange(effect, ParamSustainRange, 10.0, 90.0);
  SetDouble(effect, ParamCorrelation, 0.3);
  SetDouble(effect, ParamFeedback, 0.5);
  SetDouble(effect, ParamMix, 0.25);
}

// The switch index on for the frames first .. last - 1.
std::vector<Change> SwitchBetween(int32_t index, int32_t first, int32_t last) {
  return {{first, [index](VXEffect* e) { SetSwitch(e, index, 1); }},
          {last, [index](VXEffect* e) { SetSwitch(e, index, 0); }}};
}

std::vector<Scenario> Scenarios() {
  std::vector<Scenario> scenarios;
  scenarios.push_back({"frames of every length",
                       1,
                       SampleFormat::Float64,
                       TransposedGrains,
                       {1, 3, 64, 255, 256, 257, 700, 1000, 17},
                       260,
                       {}});

  std::vector<Change> sounding = {
      {40, [](VXEffect* e) { SetRange(e, ParamPitchRange, 3.0, 12.0); }},
      {55, [](VXEffect* e) { SetRange(e, ParamGainRange, -30.0, -20.0); }},
      {60, [](VXEffect* e) { SetRange(e, ParamSustainRange, 0.0, 5.0); }},
      {62, [](VXEffect* e) { SetRange(e, ParamAttackReleaseRange, 90.0, 100.0); }},
      {70, [](VXEffect* e) { SetRange(e, ParamInputDelayRange, 400.0, 3000.0); }},  // new line
      {75, [](VXEffect* e) { SetRange(e, ParamGrainDuration, 30.0, 300.0); }},      // low only
      {90, [](VXEffect* e) { SetDouble(e, ParamFeedback, 1.0); }},
      {95, [](VXEffect* e) { SetDouble(e, ParamCorrelation, 0.9); }},
      {100, [](VXEffect* e) { SetDouble(e, ParamGrainsPerSecond, 2000.0); }},
  };
  for (const auto& more :
       {SwitchBetween(ParamFreeze, 110, 140), SwitchBetween(ParamBypass, 150, 160),
        SwitchBetween(ParamMute, 170, 175)}) {
    sounding.insert(sounding.end(), more.begin(), more.end());
  }
  scenarios.push_back({"changes while grains sound",
                       1,
                       SampleFormat::Float64,
                       TransposedGrains,
                       {96, 160, 1},
                       200,
                       sounding});

  scenarios.push_back({"changes that drop every grain",
                       1,
                       SampleFormat::Float64,
                       TransposedGrains,
                       {128},
                       200,
                       {{40, [](VXEffect* e) { SetInteger(e, ParamMaxGrains, 7); }},
                        {80, [](VXEffect* e) { SetRange(e, ParamGrainDuration, 20.0, 200.0); }},
                        {120, [](VXEffect* e) { e->SampleRateChanged(48000, 1); }},
                        {160, [](VXEffect* e) {
                           e->Start();
                           host::SeedInstance(*e, kSeed + 1);
                         }}}});

  scenarios.push_back(
      {"32-bit integer samples", 2, SampleFormat::Int32, TransposedGrains, {64, 333}, 120, {}});
  return scenarios;
}

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

class JustInTime : public ::testing::TestWithParam<Scenario> {};

TEST_P(JustInTime, SoundsAsGrainsRenderedWholeAtSpawn) {
  const Scenario& scenario = GetParam();
  host::HostConfig config;
  config.sampleWidth = scenario.sampleWidth;
  config.record = false;
  host::Module module = testing::LinkedModule();
  host::Host host(module, config);
  host::Instance justInTime(host);
  host::Instance whole(host);
  PlugInProbe(whole.get()).RenderWholeGrainsAtSpawn();
  for (VXEffect* effect : {justInTime.get(), whole.get()}) {
    scenario.settings(effect);
    effect->Start();
    host::SeedInstance(*effect, kSeed);
  }
  const double scale = scenario.format == SampleFormat::Float64 ? 1.0 : 1e9;
  host::Frame frames[2] = {{scenario.format, scenario.format, 1000},
                           {scenario.format, scenario.format, 1000}};
  const PlugInProbe probe(justInTime.get());
  int64_t t = 0;
  const auto play = [&](int32_t n) {
    for (host::Frame& frame : frames) {
      for (int32_t i = 0; i < n; ++i) frame.input.Set(i, Input(t + i, scale));
    }
    frames[0].Process(justInTime.get(), n);
    frames[1].Process(whole.get(), n);
    t += n;
    for (int32_t i = 0; i < n; ++i) {
      ASSERT_EQ(frames[0].left.Get(i), frames[1].left.Get(i)) << "sample " << t - n + i;
      ASSERT_EQ(frames[0].right.Get(i), frames[1].right.Get(i)) << "sample " << t - n + i;
    }
  };
  // Long enough for the delay line to hold signal wherever a grain starts.
  for (int32_t k = 0; k < 50; ++k) ASSERT_NO_FATAL_FAILURE(play(512));

  int32_t unfinished = 0;  // frames after which a grain still had hops to render
  int32_t wet = 0;         // frames whose last sample had grain output
  size_t nextChange = 0;
  for (int32_t k = 0; k < scenario.frames; ++k) {
    for (; nextChange < scenario.changes.size() && scenario.changes[nextChange].frame == k;
         ++nextChange) {
      scenario.changes[nextChange].apply(justInTime.get());
      scenario.changes[nextChange].apply(whole.get());
    }
    SCOPED_TRACE(::testing::Message() << "frame " << k);
    ASSERT_NO_FATAL_FAILURE(play(scenario.frameLengths[size_t(k) % scenario.frameLengths.size()]));
    wet += probe.feedbackSample() != 0.0 ? 1 : 0;
    for (const GrainVoice& slot : probe.grainSlots()) {
      if (slot.IsSounding() && slot.renderedEnd() < slot.length()) {
        ++unfinished;
        break;
      }
    }
  }
  EXPECT_GT(wet, scenario.frames / 2) << "too few frames had grains sounding";
  EXPECT_GT(unfinished, scenario.frames / 4) << "too few grains were rendered hop by hop";
}

INSTANTIATE_TEST_SUITE_P(Scenarios, JustInTime, ::testing::ValuesIn(Scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& scenario) {
                           std::string name = scenario.param.name;
                           for (char& c : name) c = std::isalnum(uint8_t(c)) ? c : '_';
                           return name;
                         });

}  // namespace
}  // namespace sparvelune
