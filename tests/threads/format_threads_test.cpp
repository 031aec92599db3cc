// The CLAP and VST3 plug-ins, each loaded by path into our test host, with the host's audio
// thread and main thread as two real threads: the audio thread processes blocks with value
// changes at offsets (sweeps of values that reallocate among them) and resets, while the main
// thread runs what a host's main thread runs meanwhile (CLAP's timer or on_main_thread, VST3's
// run loop, reading the values, saving and loading the state). ThreadSanitizer checks what
// the two threads share; the test checks that the sound is finite throughout and that, once
// both are still, the effect is back on the audio thread and playing grains.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "clap/clap_host.h"
#include "host/plugin_state.h"
#include "host/plugin_values.h"
#include "support/stable_parameter_ids.h"
#include "threads/task_thread.h"
#include "vst3/vst3_host.h"

namespace sparvelune::testing {
namespace {

constexpr double kRate = 48000.0;
constexpr uint32_t kBlock = 256;
constexpr uint32_t kBlocks = 190;  // about a second

// What the audio thread sets at each block: the value, at its offset in the block. The delay
// and the maximum grains step every 20 and 40 blocks (107 and 213 ms), so that each step
// settles and is handed over; the mix changes every block.
struct Step {
  uint32_t offset;
  uint32_t id;
  double value;
};
std::vector<Step> StepsAt(uint32_t block) {
  return {{10, kDelayHigh, 150.0 + 10.0 * double(block / 20 % 5)},
          {100, kMaxGrains, 5.0 + double(block / 40 % 4)},
          {200, kMix, 0.25 * double(block % 4)}};
}

// Short delays and many grains, so that grains sound within a few blocks.
host::ValueSet BusyValues() {
  host::ValueSet values = host::DefaultValueSet();
  const auto set = [&values](uint32_t id, double value) {
    values[static_cast<size_t>(host::PositionOfId(id))] = value;
  };
  for (const IdValue& busy : kBusyValues) set(busy.id, busy.value);
  set(kSeed, 31.0);
  return values;
}

std::vector<float> TestSignal() {
  std::vector<float> signal(kBlock);
  for (uint32_t i = 0; i < kBlock; ++i) signal[i] = float(0.5 * std::sin(0.031 * double(i)));
  return signal;
}

bool AllFinite(const std::vector<float>& samples) {
  for (float sample : samples) {
    if (!std::isfinite(sample)) return false;
  }
  return true;
}

double Energy(const std::vector<float>& samples) {
  double sum = 0.0;
  for (float sample : samples) sum += double(sample) * sample;
  return sum;
}

// The two threads and what they share. The main thread counts its rounds; at every fourth
// block the audio thread (which plays much faster than real time) waits for two more, so that
// every request it makes is served by the main thread however the two are scheduled. The
// count is relaxed: it orders nothing between the threads, so ThreadSanitizer still sees every
// access that only the plug-in's own synchronisation orders. The audio thread also asks for a
// state to be saved and loaded back every 25 blocks, as a host saving and reopening a session
// would (at every round the values would never settle).
class TwoThreads {
 public:
  // mainRound runs on the main thread, again and again while the audio thread plays;
  // saveAndLoad runs there when the audio thread asks for it; block(b) on the audio thread.
  template <typename MainRound, typename SaveAndLoad, typename Block>
  void Play(const MainRound& mainRound, const SaveAndLoad& saveAndLoad, const Block& block) {
    mainThread.Start([&] {
      int loadsDone = 0;
      while (playing.load(std::memory_order_acquire)) {
        mainRound();
        if (loadsWanted.load(std::memory_order_relaxed) > loadsDone) {
          ++loadsDone;
          saveAndLoad();
        }
        rounds.fetch_add(1, std::memory_order_relaxed);
        std::this_thread::yield();
      }
    });
    audioThread.Run([&] {
      for (uint32_t b = 0; b < kBlocks; ++b) {
        block(b);
        if (b % 25 == 24) loadsWanted.fetch_add(1, std::memory_order_relaxed);
        if (b % 4 == 3) {
          const int seen = rounds.load(std::memory_order_relaxed);
          while (rounds.load(std::memory_order_relaxed) < seen + 2) std::this_thread::yield();
        }
      }
      playing.store(false, std::memory_order_release);
    });
    mainThread.Wait();
  }

 private:
  TaskThread audioThread, mainThread;
  std::atomic<bool> playing{true};
  std::atomic<int> rounds{0};
  std::atomic<int> loadsWanted{0};
};

// --- CLAP ------------------------------------------------------------------------------------

ClapLibrary& Clap() {
  static ClapLibrary library(SPARVELUNE_CLAP_FILE);
  return library;
}

TEST(ClapThreads, TheMainThreadRunsBesideTheAudioThread) {
  for (const bool timers : {true, false}) {
    SCOPED_TRACE(timers ? "timer" : "request_callback");
    ClapTestHost host(timers);
    ClapInstance instance(Clap(), host, "sparvelune");
    ASSERT_TRUE(instance.Load(host::EncodeState(BusyValues())));
    ASSERT_TRUE(instance.Activate(kRate, kBlock));
    const std::vector<float> input = TestSignal();
    const float* in[] = {input.data()};
    std::vector<float> left(kBlock), right(kBlock);
    bool finite = true;
    int callbacksServed = 0;
    TwoThreads threads;
    threads.Play(
        [&] {
          // Without timers the host runs on_main_thread once for each request_callback.
          if (timers || host.requestCallbacks.load() > callbacksServed) {
            callbacksServed += timers ? 0 : 1;
            instance.RunMainThread();
          }
          EXPECT_GE(instance.Value(kDelayHigh), 150.0);
        },
        [&] { EXPECT_TRUE(instance.Load(instance.Save())); },
        [&](uint32_t b) {
          EventList events;  // allocates on the audio thread: the host's side, not measured
          for (const Step& step : StepsAt(b)) events.Add(step.offset, step.id, step.value);
          instance.Process(in, left.data(), right.data(), kBlock, events);
          finite = finite && AllFinite(left) && AllFinite(right);
          if (b % 70 == 69) instance.plugin()->reset(instance.plugin());
        });
    EXPECT_TRUE(finite);
    EXPECT_GE(host.requestCallbacks.load(), timers ? 0 : 8);

    // Still: grains alone (mix 0), every request served, and the effect plays.
    EventList grainsAlone;
    grainsAlone.Add(0, kMix, 0.0);
    instance.Process(in, left.data(), right.data(), kBlock, grainsAlone);
    const EventList none;
    for (int round = 0; round < 3; ++round) {
      instance.RunMainThread();
      for (int b = 0; b < 20; ++b) instance.Process(in, left.data(), right.data(), kBlock, none);
    }
    EXPECT_GT(Energy(left), 0.0);
    EXPECT_EQ(instance.Value(kMix), 0.0);
  }
}

// --- VST3 ------------------------------------------------------------------------------------

Vst3Library& Vst3() {
  static Vst3Library library(SPARVELUNE_VST3_FILE);
  return library;
}

constexpr v3_tuid kMonoId = V3_ID(0xA533033F, 0x65F642E9, 0xB687114D, 0xC727F66F);

TEST(Vst3Threads, TheRunLoopRunsBesideTheAudioThread) {
  Vst3TestHost host;
  Vst3Instance instance(Vst3(), host, kMonoId);
  ASSERT_EQ(instance.Load(host::EncodeState(BusyValues())), kResultOk);
  ASSERT_EQ(instance.Setup(kRate, kBlock), kResultOk);
  ASSERT_EQ(instance.Activate(true), kResultOk);
  // The controller's mappings, asked on the main thread before the audio thread needs them.
  std::vector<std::vector<double>> normalised(kBlocks);
  for (uint32_t b = 0; b < kBlocks; ++b) {
    for (const Step& step : StepsAt(b)) {
      normalised[b].push_back(instance.ToNormalised(step.id, step.value));
    }
  }
  const double grainsAloneValue = instance.ToNormalised(kMix, 0.0);
  const std::vector<float> input = TestSignal();
  const float* in[] = {input.data()};
  std::vector<float> left(kBlock), right(kBlock);
  ParameterChanges changes;
  bool finite = true;
  TwoThreads threads;
  threads.Play(
      [&] {
        host.RunTimers();
        EXPECT_GE(instance.Plain(kDelayHigh), 150.0 - 1e-9);
      },
      [&] { EXPECT_EQ(instance.Load(instance.Save()), kResultOk); },
      [&](uint32_t b) {
        changes.Clear();
        const std::vector<Step> steps = StepsAt(b);
        for (size_t i = 0; i < steps.size(); ++i) {
          changes.Add(steps[i].id, static_cast<int32_t>(steps[i].offset), normalised[b][i]);
        }
        EXPECT_EQ(instance.Process(in, left.data(), right.data(), kBlock, &changes), kResultOk);
        finite = finite && AllFinite(left) && AllFinite(right);
      });
  EXPECT_TRUE(finite);

  // Still: grains alone (mix 0), every request served, and the effect plays.
  changes.Clear();
  changes.Add(kMix, 0, grainsAloneValue);
  instance.Process(in, left.data(), right.data(), kBlock, &changes);
  for (int round = 0; round < 3; ++round) {
    host.RunTimers();
    for (int b = 0; b < 20; ++b) instance.Process(in, left.data(), right.data(), kBlock);
  }
  EXPECT_GT(Energy(left), 0.0);
  EXPECT_EQ(instance.Plain(kMix), 0.0);
}

}  // namespace
}  // namespace sparvelune::testing
