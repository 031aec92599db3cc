// SpawnGrain: the spawn test, the free-slot test, the seven smoothed draws, the slot a grain
// takes, and the limits that keep every grain inside its buffers whatever the parameters and
// their history.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/random_generator.h"
#include "engine/spawn_test.h"
#include "host/host.h"
#include "host/instance_seed.h"
#include "host/parameter_request.h"
#include "host/pin_buffer.h"
#include "sdk/parameters.h"
#include "tests/support/linked_module.h"
#include "tests/support/plug_in_probe.h"

namespace sparvelune {
namespace {

using host::SampleFormat;

class SpawnGrainTest : public ::testing::Test {
 protected:
  SpawnGrainTest() : host(module), instance(host) {
    instance->Start();
    SetSeed(4242);
  }

  EffectExtension* extension() { return host::ExtensionOf(instance.get()); }
  PlugInProbe probe() { return PlugInProbe(instance.get()); }
  void SetSeed(uint32_t seed) { extension()->SetRandomState(seed); }

  void SetInt(int32_t index, int32_t value) { instance->SetParameter(index, &value, 0); }
  void SetDouble(int32_t index, double value) { instance->SetParameter(index, &value, 0); }
  void SetRange(int32_t index, double low, double high) {
    host::RequestValue(*instance.get(), index, {low, high});
  }

  // One frame of n samples of a steady input.
  void Run(int32_t n, double value = 1000.0) {
    frame.input.Fill(value);
    frame.Process(instance.get(), n);
  }

  int32_t BusySlots() {
    int32_t busy = 0;
    for (const GrainVoice& slot : probe().grainSlots()) busy += slot.IsFree() ? 0 : 1;
    return busy;
  }

  host::Module module = testing::LinkedModule();
  host::Host host;
  host::Instance instance;
  host::Frame frame{SampleFormat::Float64, SampleFormat::Float64, 512};
};

// A seed whose next draw is r.
uint32_t SeedGiving(int32_t r) {
  for (uint32_t seed = 0;; ++seed) {
    RandomGenerator g(seed);
    if (g.Next() == r) return seed;
  }
}

// Draws a generator makes from seed until its state equals state.
int32_t DrawsBetween(uint32_t seed, uint32_t state) {
  RandomGenerator g(seed);
  for (int32_t n = 0; n < 1000; ++n) {
    if (g.State() == state) return n;
    g.Next();
  }
  return -1;
}

TEST_F(SpawnGrainTest, TheSpawnTestsTwoEnds) {
  struct Case {
    int32_t rate;
    double grainsPerSecond;
    int32_t r;
    bool spawns;
  };
  const Case cases[] = {
      {44100, 0.1, 0, true},        // r 0 passes at any rate above 0
      {44100, 4000, 32767, false},  // r 32767 needs a rate above the sampling rate
      {3000, 4000, 32767, true},   {3000, 3000, 32767, false},  // strictly less
      {44100, 4000, 2972, true},                                // 2972 * 44100 / 32767 = 3999.9
      {44100, 4000, 2973, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rate << " Hz, " << c.grainsPerSecond << "/s, r " << c.r);
    instance->SampleRateChanged(c.rate, 1);
    SetDouble(ParamGrainsPerSecond, c.grainsPerSecond);
    const uint32_t seed = SeedGiving(c.r);
    SetSeed(seed);
    Run(1);
    EXPECT_EQ(BusySlots(), c.spawns ? 1 : 0);
    EXPECT_EQ(DrawsBetween(seed, extension()->RandomState()), c.spawns ? 8 : 1);
    instance->Start();
  }
}

// The threshold form of the spawn test agrees with the test's own division on every draw,
// whichever way the quotient runs with r and wherever the rate puts the threshold.
TEST(SpawnTest, AgreesWithTheDivisionOnEveryDraw) {
  struct Case {
    int32_t rate;
    double grainsPerSecond;
  };
  const Case cases[] = {
      {44100, 100.0},
      {44100, 4000.0},
      {44100, 0.1},
      {44100, 44100.0},
      {3000, 4000.0},
      {3000, 3000.0},
      {192000, 0.1},
      {1, 0.5},
      {0, 0.0},
      {0, 1.0},
      {-44100, -100.0},
      {-44100, 100.0},
      {-1, -0.5},
      {2147483647, 1e9},
      {-2147483647 - 1, -1e9},
      {44100, std::nan("")},
      {44100, -1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rate << " Hz, " << c.grainsPerSecond << "/s");
    const SpawnTest test(c.rate, c.grainsPerSecond);
    int32_t disagreements = 0;
    for (int32_t r = 0; r <= RandomGenerator::kMax; ++r) {
      disagreements += test.Passes(r) != SpawnTest::Exact(r, c.rate, c.grainsPerSecond);
    }
    EXPECT_EQ(disagreements, 0);
  }
}

// Drawing until a number is found gives the numbers and the state that Next gives one by one,
// whether the find comes early, late, on any of the four states formed together, or never.
TEST(RandomGenerator, DrawUntilFollowsNext) {
  struct Case {
    int32_t count;
    int32_t below;  // found: r < below
  };
  const Case cases[] = {{0, 32768}, {1, 0},     {3, 0},    {4, 0},   {5, 0},
                        {7, 16384}, {64, 2000}, {256, 74}, {257, 1}, {1000, 32768}};
  for (const Case& c : cases) {
    for (uint32_t seed : {1u, 977u, 4242u, 0xFFFFFFFFu}) {
      SCOPED_TRACE(::testing::Message()
                   << c.count << " draws, r < " << c.below << ", seed " << seed);
      RandomGenerator together(seed);
      RandomGenerator single(seed);
      int32_t expected = c.count;
      for (int32_t i = 0; i < c.count; ++i) {
        if (single.Next() < c.below) {
          expected = i;
          break;
        }
      }
      EXPECT_EQ(together.DrawUntil(c.count, [&c](int32_t r) { return r < c.below; }), expected);
      EXPECT_EQ(together.State(), single.State());
    }
  }
}

TEST_F(SpawnGrainTest, EverySlotBusyCostsOneDrawPerSample) {
  SetInt(ParamMaxGrains, 2);
  SetDouble(ParamGrainsPerSecond, 4000);
  const double grain[] = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
  probe().PlaceGrain(0, grain, 10, 0.0);
  probe().PlaceGrain(1, grain, 10, 0.0);
  const uint32_t seed = SeedGiving(0);  // the first sample passes the spawn test
  SetSeed(seed);
  Run(5);
  EXPECT_EQ(DrawsBetween(seed, extension()->RandomState()), 5);
}

TEST_F(SpawnGrainTest, ANewGrainTakesTheLowestFreeSlot) {
  SetInt(ParamMaxGrains, 5);
  SetDouble(ParamGrainsPerSecond, 4000);
  std::vector<double> longGrain(2000, 1.0);
  probe().PlaceGrain(0, longGrain.data(), 2000, 0.0);
  probe().PlaceGrain(2, longGrain.data(), 2000, 0.0);
  const uint32_t seed = SeedGiving(0);
  SetSeed(seed);
  Run(1);
  const auto& slots = probe().grainSlots();
  EXPECT_FALSE(slots[1].IsFree());
  EXPECT_TRUE(slots[3].IsFree());
  EXPECT_EQ(slots[1].position(), 1);  // heard on the sample it started
  for (int32_t i = 0; i < 50 && slots[3].IsFree(); ++i) Run(1);
  EXPECT_FALSE(slots[3].IsFree());
  EXPECT_TRUE(slots[4].IsFree());
}

// Real grains all panned to 0.5: the left side gets exactly half of the right.
TEST_F(SpawnGrainTest, PanLawOfSpawnedGrains) {
  SetRange(ParamPanRange, 50, 50);
  SetRange(ParamInputDelayRange, 20, 30);
  SetDouble(ParamGrainsPerSecond, 2000);
  instance->Start();
  SetSeed(3);
  double loud = 0.0;
  for (int32_t k = 0; k < 20; ++k) {
    for (int32_t i = 0; i < 512; ++i) frame.input.Set(i, 5000.0 * std::sin(0.03 * (512 * k + i)));
    frame.Process(instance.get(), 512);
    for (int32_t i = 0; i < 512; ++i) {
      ASSERT_EQ(frame.left.Get(i), 0.5 * frame.right.Get(i));
      loud = std::max(loud, std::fabs(frame.right.Get(i)));
    }
  }
  EXPECT_GT(loud, 1000.0);
}

// The smoothing memory of the engine, and what the test expects it to become.
struct Memory {
  double gainDb, pan, pitch, sustain, attackRelease, delayMs;
  int32_t duration;
};

Memory MemoryOf(const PlugInProbe& p) {
  return {p.prevGainDb(),        p.prevPan(),     p.prevPitchSemitones(), p.prevSustain(),
          p.prevAttackRelease(), p.prevDelayMs(), p.prevDurationSamples()};
}

// The seven draws of one grain, written from the description of the draws, independently of
// the engine's code.
Memory ExpectedDraws(RandomGenerator& g, const PlugInProbe& p, const Memory& prev) {
  const double c = p.settings().correlation;
  const auto u = [&g] { return g.Next() / 32767.0; };
  const auto mixIn = [c](double draw, double previous) { return draw * (1 - c) + c * previous; };
  Memory next{};
  next.gainDb =
      mixIn(p.settings().gainDb.low + u() * (p.settings().gainDb.high - p.settings().gainDb.low),
            prev.gainDb);
  next.pan = mixIn((p.settings().panPercent.low +
                    u() * (p.settings().panPercent.high - p.settings().panPercent.low)) /
                       100,
                   prev.pan);
  next.pitch = mixIn(p.settings().pitchSemitones.low +
                         u() * (p.settings().pitchSemitones.high - p.settings().pitchSemitones.low),
                     prev.pitch);
  next.sustain = mixIn((p.settings().sustainPercent.low + u() * (p.settings().sustainPercent.high -
                                                                 p.settings().sustainPercent.low)) /
                           100,
                       prev.sustain);
  next.attackRelease = mixIn(
      (p.settings().attackReleasePercent.low +
       u() * (p.settings().attackReleasePercent.high - p.settings().attackReleasePercent.low)) /
          100,
      prev.attackRelease);
  const double ms = p.settings().durationMs.low +
                    u() * (p.settings().durationMs.high - p.settings().durationMs.low);
  const int32_t draw = int32_t(std::ceil(ms * (p.sampleRate() / 1000.0)));
  next.duration = int32_t((1 - c) * draw + 0.5 + c * prev.duration);
  next.delayMs =
      mixIn(p.settings().delayMs.low + u() * (p.settings().delayMs.high - p.settings().delayMs.low),
            prev.delayMs);
  return next;
}

class SpawnGrainDraws : public SpawnGrainTest, public ::testing::WithParamInterface<double> {};

// With a known seed, sample by sample: the spawn decisions, the seven draws of every grain,
// and the slot each grain takes with its length and pan.
TEST_P(SpawnGrainDraws, ExactDrawsOfTheFirstGrains) {
  SetInt(ParamMaxGrains, 100);
  SetDouble(ParamGrainsPerSecond, 500);
  SetRange(ParamGainRange, -20, 6);
  SetRange(ParamPitchRange, -5, 7);
  SetRange(ParamSustainRange, 10, 90);
  SetRange(ParamAttackReleaseRange, 20, 70);
  SetDouble(ParamCorrelation, GetParam());
  instance->Start();
  const uint32_t seed = 2024;
  SetSeed(seed);
  const PlugInProbe p = probe();
  RandomGenerator g(seed);
  Memory expected = MemoryOf(p);
  int32_t grains = 0;
  for (int32_t t = 0; t < 4000 && grains < 8; ++t) {
    const bool spawns = g.Next() * 44100.0 / 32767 < 500.0;
    if (spawns) expected = ExpectedDraws(g, p, expected);
    Run(1);
    ASSERT_EQ(extension()->RandomState(), g.State()) << t;
    if (!spawns) continue;
    SCOPED_TRACE(::testing::Message() << "grain " << grains << " at sample " << t);
    const Memory m = MemoryOf(p);
    EXPECT_EQ(m.gainDb, expected.gainDb);
    EXPECT_EQ(m.pan, expected.pan);
    EXPECT_EQ(m.pitch, expected.pitch);
    EXPECT_EQ(m.sustain, expected.sustain);
    EXPECT_EQ(m.attackRelease, expected.attackRelease);
    EXPECT_EQ(m.delayMs, expected.delayMs);
    EXPECT_EQ(m.duration, expected.duration);
    const GrainVoice& slot = p.grainSlots()[grains];  // no grain ends this early
    EXPECT_EQ(slot.length(), expected.duration);
    EXPECT_EQ(slot.pan(), expected.pan);
    EXPECT_EQ(slot.position(), 1);
    ++grains;
  }
  EXPECT_EQ(grains, 8);
}

INSTANTIATE_TEST_SUITE_P(Correlation, SpawnGrainDraws, ::testing::Values(0.0, 0.35, 0.9));

TEST_F(SpawnGrainTest, FullCorrelationRepeatsTheMidpoints) {
  SetDouble(ParamCorrelation, 1.0);
  SetDouble(ParamGrainsPerSecond, 2000);
  instance->Start();
  SetSeed(99);
  const Memory start = MemoryOf(probe());
  EXPECT_EQ(start.duration, 1544);
  Run(512);
  Run(512);
  ASSERT_GT(BusySlots(), 0);
  const Memory after = MemoryOf(probe());
  EXPECT_EQ(after.gainDb, start.gainDb);
  EXPECT_EQ(after.pan, start.pan);
  EXPECT_EQ(after.delayMs, start.delayMs);
  EXPECT_EQ(after.sustain, start.sustain);
  EXPECT_EQ(after.duration, 1544);
  EXPECT_EQ(after.pitch, 0.0);  // the default pitch range: ratio exactly 1
  for (const GrainVoice& slot : probe().grainSlots()) {
    if (!slot.IsFree()) {
      EXPECT_EQ(slot.length(), 1544);
      EXPECT_EQ(slot.pan(), 0.0);
    }
  }
}

TEST_F(SpawnGrainTest, IdenticalSeedsAndInputGiveIdenticalOutput) {
  host::Instance other(host);
  std::vector<std::vector<double>> outputs;
  for (VXEffect* effect : {instance.get(), other.get(), other.get()}) {
    effect->Start();
    double rate = 800;
    effect->SetParameter(ParamGrainsPerSecond, &rate, 0);
    double pitch[2] = {-7, 7};
    effect->SetParameter(ParamPitchRange, pitch, 0);
    double delay[2] = {50, 100};
    effect->SetParameter(ParamInputDelayRange, delay, 0);
    host::SeedInstance(*effect, outputs.size() < 2 ? 31337 : 31338);
    std::vector<double> out;
    for (int32_t k = 0; k < 30; ++k) {
      for (int32_t i = 0; i < 512; ++i) {
        frame.input.Set(i, 8000.0 * std::sin(0.05 * (k * 512 + i)));
      }
      frame.Process(effect, 512);
      for (int32_t i = 0; i < 512; ++i) out.push_back(frame.left.Get(i) + 3 * frame.right.Get(i));
    }
    outputs.push_back(out);
  }
  EXPECT_EQ(outputs[0], outputs[1]);
  EXPECT_NE(outputs[1], outputs[2]);
  double energy = 0;
  for (double x : outputs[0]) energy += x * x;
  EXPECT_GT(energy, 0.0);
}

// Over a long run the grains start at grainsPerSecond: a grain starts on a sample when r is
// below grainsPerSecond * 32767 / sampleRate, here r < 743.0 out of 32768, 999.96 per second.
// 5 seconds give about 5000 grains, with a spread of about 71; the tolerance is 5 %, 3.5 spreads.
TEST_F(SpawnGrainTest, SpawnRateMatchesGrainsPerSecond) {
  SetInt(ParamMaxGrains, 100);
  SetDouble(ParamGrainsPerSecond, 1000);
  SetRange(ParamGrainDuration, 5, 5);
  SetRange(ParamInputDelayRange, 20, 30);  // a short history keeps one-sample frames cheap
  instance->Start();
  SetSeed(8);
  int64_t started = 0;
  const int32_t seconds = 5;
  frame.input.Fill(0.0);
  for (int32_t t = 0; t < 44100 * seconds; ++t) {
    frame.Process(instance.get(), 1);
    for (const GrainVoice& slot : probe().grainSlots()) started += slot.position() == 1 ? 1 : 0;
  }
  EXPECT_NEAR(double(started) / seconds, 1000.0, 50.0);
}

// Whatever length and delay the draws give, the grain fits a slot's buffer and its window lies
// in the line and ends at or before the current sample; in-range values stay as drawn.
TEST_F(SpawnGrainTest, WindowLimitsForAnyLengthAndDelay) {
  const PlugInProbe p = probe();
  const int32_t h = p.delayHistory();
  const int32_t capacity = p.grainCapacity();
  struct Case {
    int32_t m, length, delay, expectedLength, expectedDelay;
  };
  const Case cases[] = {
      {0, 1000, 30000, 1000, 30000},              // in range: unchanged
      {511, capacity, h, capacity, h},            // longest grain, oldest start
      {0, capacity + 1, 30000, capacity, 30000},  // too long
      {0, 2147483647, 30000, capacity, 30000},
      {0, -5, 30000, 0, 30000},
      {0, 1000, h + 1, 1000, h},  // would start before the line
      {7, 1000, 2147483647, 1000, h + 7},
      {0, 1000, 10, 1000, 999},  // would reach past the current sample
      {0, 1000, -2147483647 - 1, 1000, 999},
      {0, 0, -3, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "m " << c.m << " length " << c.length << " delay " << c.delay);
    const GrainDraw g = p.LimitGrainWindow(c.m, c.length, c.delay);
    EXPECT_EQ(g.length, c.expectedLength);
    EXPECT_EQ(g.delay, c.expectedDelay);
    const int32_t start = h + c.m - g.delay;
    EXPECT_GE(start, 0);
    EXPECT_LE(start + g.length - 1, h + c.m);
  }
}

// A line with a short history: the window is cut to what lies behind the current sample.
TEST(SpawnGrainShortHistory, AGrainLongerThanTheHistoryIsCut) {
  host::Module module = testing::LinkedModule();
  host::Host host(module);
  host::Instance instance(host);
  double delay[2] = {0.0, 0.0};
  instance->SetParameter(ParamInputDelayRange, delay, 0);
  PlugInProbe p(instance.get());
  ASSERT_EQ(p.delayHistory(), 0);
  const GrainDraw first = p.LimitGrainWindow(0, 500, 0);
  EXPECT_EQ(first.length, std::min(1, p.grainCapacity()));
  const GrainDraw later = p.LimitGrainWindow(40, 500, 0);
  EXPECT_LE(later.length, 41);
  EXPECT_GE(later.delay, later.length - 1);
}

// Parameter histories that leave the smoothing memory outside the current ranges, and an
// inverted duration range: every grain stays within grainCapacity (and the sanitizer build
// shows no access outside a buffer).
TEST_F(SpawnGrainTest, HistoriesThatWouldOverrunStayInside) {
  const auto check = [this](const char* what) {
    SCOPED_TRACE(what);
    int32_t grains = 0;
    for (int32_t k = 0; k < 16; ++k) {
      Run(512, 9000.0 * ((k % 3) - 1));
      const PlugInProbe p = probe();
      for (const GrainVoice& slot : p.grainSlots()) {
        ASSERT_LE(slot.length(), p.grainCapacity());
        ASSERT_TRUE(slot.length() == -1 || slot.length() > 0);
        grains += slot.position() == 1 ? 1 : 0;
      }
      EXPECT_LE(p.prevDurationSamples(), p.grainCapacity());
      for (int32_t i = 0; i < 512; ++i) ASSERT_TRUE(std::isfinite(frame.left.Get(i)));
    }
  };
  SetInt(ParamMaxGrains, 20);
  SetDouble(ParamGrainsPerSecond, 4000);
  SetDouble(ParamCorrelation, 0.95);
  SetRange(ParamInputDelayRange, 9000, 10000);
  SetRange(ParamGrainDuration, 450, 500);
  instance->Start();
  check("long grains, long delays");
  EXPECT_GT(probe().prevDurationSamples(), 19000);

  SetRange(ParamGrainDuration, 5, 10);  // memory far above the new capacity
  check("duration lowered");
  SetRange(ParamGrainDuration, 400, 500);
  check("duration raised again");
  SetRange(ParamInputDelayRange, 500, 600);  // delay memory far beyond the new history
  EXPECT_GT(probe().prevDelayMs(), 5000.0);
  check("delay lowered");
  instance->SampleRateChanged(8000, 1);  // length memory in samples of the old rate
  check("rate lowered");
  instance->SampleRateChanged(96000, 1);
  check("rate raised");
  SetDouble(ParamCorrelation, 1.0);
  SetRange(ParamInputDelayRange, 2, 3);  // inverted duration range: 5 .. 2 ms
  EXPECT_GT(probe().settings().durationMs.low, probe().settings().durationMs.high);
  check("inverted duration, full correlation");
  SetDouble(ParamCorrelation, 0.0);
  check("inverted duration");
  SetRange(ParamInputDelayRange, 0, 0);
  check("no delay at all");
}

// At a sampling rate of 0 every grain has length 0: the draws are made, no slot is taken and
// the outputs stay the dry mix.
TEST_F(SpawnGrainTest, GrainsOfNoSamplesTakeNoSlot) {
  for (const int32_t rate : {0, -44100}) {
    SCOPED_TRACE(rate);
    SetDouble(ParamMix, 1.0);
    SetDouble(ParamGrainsPerSecond, 4000);
    instance->SampleRateChanged(rate, 1);
    const uint32_t seed = SeedGiving(0);
    SetSeed(seed);
    Run(64, 500.0);
    EXPECT_EQ(BusySlots(), 0);
    EXPECT_EQ(probe().prevDurationSamples(), 0);
    EXPECT_GE(DrawsBetween(seed, extension()->RandomState()), 8);
    for (int32_t i = 0; i < 64; ++i) {
      EXPECT_EQ(frame.left.Get(i), 250.0);
      EXPECT_EQ(frame.right.Get(i), 250.0);
    }
    instance->SampleRateChanged(44100, 1);
  }
}

}  // namespace
}  // namespace sparvelune
