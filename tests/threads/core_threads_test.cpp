// The plug-in core with its audio thread and the thread that applies values that reallocate
// (a format's main thread or worker) as two real threads. First both run freely, as in a host,
// for ThreadSanitizer to see every access they share; then the orders that matter are forced
// one step at a time: a reset during a settle, values and a state that arrive while the effect
// is lent out.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "host/host.h"
#include "host/plugin_core.h"
#include "host/plugin_state.h"
#include "support/core_block.h"
#include "threads/task_thread.h"

namespace sparvelune::host {
namespace {

using testing::TaskThread;

constexpr double kRate = 48000.0;
constexpr uint32_t kBlock = 256;
constexpr uint32_t kSettleBlocks = 20;  // 107 ms: longer than the settle time

// A main thread that takes every request and counts them; the test decides when it serves.
struct Requests {
  std::atomic<int> count{0};
  MainThreadLink link() {
    return {[](void* self) noexcept {
              static_cast<Requests*>(self)->count.fetch_add(1, std::memory_order_relaxed);
              return true;
            },
            this};
  }
};

struct Pair {
  double low, high;
  bool operator==(const Pair&) const = default;
};

// The same input in every block, so that two cores started at different blocks hear the same.
std::vector<float> Ramps() {
  std::vector<float> signal(kBlock);
  for (uint32_t i = 0; i < kBlock; ++i) signal[i] = 0.5f * float(i % 64) / 64.0f - 0.25f;
  return signal;
}

class Audio : public testing::CoreBlock {
 public:
  explicit Audio(uint32_t inputs) : CoreBlock(Ramps(), inputs) {}
  // count blocks into core; the output of every block is appended to played.
  void Blocks(PlugInCore& core, uint32_t count, const ChangeList& changes = {}) {
    for (uint32_t b = 0; b < count; ++b) {
      core.Process(block, kBlock, b == 0 ? changes : ChangeList{});
      played.insert(played.end(), left.begin(), left.end());
    }
  }
  // Whether the last block was what the effect writes with no grain sounding at this mix.
  bool DryMixPlayed(const PlugInCore& core, double mix) const {
    const EffectExtension* extension = ExtensionOf(core.effect());  // DryMix reads no state
    for (uint32_t i = 0; i < kBlock; ++i) {
      const auto dry = static_cast<float>(extension->DryMix(double(input[i]), mix));
      if (left[i] != dry || right[i] != dry) return false;
    }
    return true;
  }

  std::vector<float> played;
};

void Set(PlugInCore& core, int32_t parameter, double low, double high) {
  const size_t position = PositionOf(parameter);
  core.SetValue(position, low);
  if (kParameters[static_cast<size_t>(parameter)].kind == KindRange) {
    core.SetValue(position + 1, high);
  }
}
void Set(PlugInCore& core, int32_t parameter, double value) { Set(core, parameter, value, value); }

// What the effect holds (read only while no other thread uses it).
Pair Stored(const PlugInCore& core, int32_t parameter) {
  double value[2] = {0.0, 0.0};
  switch (kParameters[static_cast<size_t>(parameter)].kind) {
    case KindRange:
      core.effect()->GetParameter(parameter, value);
      return {value[0], value[1]};
    case KindDouble:
      core.effect()->GetParameter(parameter, value);
      return {value[0], value[0]};
    default: {
      int32_t whole = 0;
      core.effect()->GetParameter(parameter, &whole);
      return {double(whole), double(whole)};
    }
  }
}
// What the host set.
Pair Wanted(const PlugInCore& core, int32_t parameter) {
  const size_t position = PositionOf(parameter);
  const bool range = kParameters[static_cast<size_t>(parameter)].kind == KindRange;
  return {core.Value(position), core.Value(range ? position + 1 : position)};
}

// Settings under which grains sound within a few blocks.
void Busy(PlugInCore& core) {
  Set(core, ParamInputDelayRange, 5.0, 40.0);
  Set(core, ParamGrainDuration, 3.0, 5.0);
  Set(core, ParamGrainsPerSecond, 800.0);
  Set(core, ParamMix, 0.5);
  core.SetValue(kSeedPosition, 7.0);
}

// A change list over a fixed table of changes (the audio thread's events).
ChangeList ChangesOf(const std::vector<ValueChange>& changes) {
  const auto get = [](const void* context, uint32_t index, ValueChange* change) {
    *change = (*static_cast<const std::vector<ValueChange>*>(context))[index];
    return true;
  };
  return {get, &changes, static_cast<uint32_t>(changes.size())};
}

// Both threads run freely for a second of audio: the audio thread with changes at offsets,
// sweeps of values that reallocate and resets; the main thread serving requests, reading the
// values and saving and loading states. Then, once both are still, every value the host set
// reaches the effect.
TEST(CoreThreads, TheMainThreadServesWhileTheAudioThreadPlays) {
  Requests requests;
  PlugInCore core(2, requests.link());
  Busy(core);
  core.Prepare(kRate, kBlock);
  Audio audio(2);
  TaskThread audioThread, mainThread;
  std::atomic<bool> playing{true};
  std::atomic<int> served{0};
  // The audio thread asks for a state to be saved and loaded back now and then, as a host
  // does when a session is saved and reopened (each round, and the values would never settle).
  std::atomic<int> loadsWanted{0};
  int loadsDone = 0;
  mainThread.Start([&] {
    while (playing.load(std::memory_order_acquire)) {
      if (core.ServiceMainThread()) served.fetch_add(1, std::memory_order_relaxed);
      const ValueSet values = core.Values();
      EXPECT_TRUE(std::isfinite(values[PositionOf(ParamMix)]));
      if (loadsWanted.load(std::memory_order_relaxed) > loadsDone) {
        ++loadsDone;
        const std::vector<uint8_t> saved = core.SaveState();
        size_t position = 0;
        EXPECT_TRUE(core.LoadState([&](void* buffer, uint64_t size) -> int64_t {
          const size_t n = std::min<size_t>(size, saved.size() - position);
          std::memcpy(buffer, saved.data() + position, n);
          position += n;
          return static_cast<int64_t>(n);
        }));
      }
      std::this_thread::yield();
    }
  });
  const size_t delayHigh = PositionOf(ParamInputDelayRange) + 1;
  const size_t maxGrains = PositionOf(ParamMaxGrains);
  const size_t mix = PositionOf(ParamMix);
  audioThread.Run([&] {
    std::vector<ValueChange> changes(3);
    for (uint32_t b = 0; b < 190; ++b) {  // about a second
      // A step every 20 blocks (107 ms), so that each settles and is handed over.
      changes[0] = {10, delayHigh, 40.0 + 10.0 * (b / 20 % 5)};
      changes[1] = {100, maxGrains, 5.0 + double(b / 40 % 4)};
      changes[2] = {200, mix, 0.25 * double(b % 4)};
      audio.Blocks(core, 1, ChangesOf(changes));
      if (b % 70 == 69) core.Reset();
      if (b % 25 == 24) loadsWanted.fetch_add(1, std::memory_order_relaxed);
      // Between these the effect may stay lent for blocks (this thread plays much faster than
      // real time); here it lets the main thread catch up, so that every request is served,
      // however the two threads are scheduled. Relaxed loads: the wait orders nothing between
      // the threads, so ThreadSanitizer still sees what only the core's own atomics order.
      while (b % 4 == 3 && served.load(std::memory_order_relaxed) <
                               requests.count.load(std::memory_order_relaxed)) {
        std::this_thread::yield();
      }
    }
    playing.store(false, std::memory_order_release);
  });
  mainThread.Wait();
  EXPECT_GE(requests.count.load(), 8);
  EXPECT_GE(served.load(), requests.count.load() - 1);  // all but one made after the last wait
  for (float sample : audio.played) ASSERT_TRUE(std::isfinite(sample));

  // Still: the last request served, one more settle, and the effect holds the host's values.
  for (int round = 0; round < 3; ++round) {
    core.ServiceMainThread();
    audio.Blocks(core, kSettleBlocks);
  }
  core.ServiceMainThread();
  audio.Blocks(core, 1);
  ASSERT_FALSE(core.lent());
  for (int32_t parameter : {ParamInputDelayRange, ParamMaxGrains, ParamMix}) {
    EXPECT_EQ(Stored(core, parameter), Wanted(core, parameter)) << parameter;
  }
}

// A reset while a value that reallocates is still settling: the restart carries the value,
// and from the block after the main thread has served it the core plays exactly what a core
// started afresh with the same values and seed plays.
TEST(CoreThreads, AResetDuringASettleStartsAsANewCoreWould) {
  Requests requests;
  PlugInCore core(1, requests.link());
  Busy(core);
  core.Prepare(kRate, kBlock);
  Audio audio(1);
  TaskThread audioThread, mainThread;
  audioThread.Run([&] {
    audio.Blocks(core, 20);
    Set(core, ParamMaxGrains, 30.0);
    audio.Blocks(core, 3);  // 16 ms: still settling
    EXPECT_EQ(requests.count.load(), 0);
    core.Reset();
    audio.Blocks(core, 1);
    EXPECT_TRUE(core.lent());
    EXPECT_TRUE(audio.DryMixPlayed(core, 0.5));
  });
  EXPECT_EQ(requests.count.load(), 1);
  mainThread.Run([&] { EXPECT_TRUE(core.ServiceMainThread()); });
  audio.played.clear();
  audioThread.Run([&] {
    audio.Blocks(core, 40);
    EXPECT_FALSE(core.lent());
    EXPECT_EQ(Stored(core, ParamMaxGrains), (Pair{30.0, 30.0}));
  });
  EXPECT_EQ(requests.count.load(), 1);  // the settle ended with the reset

  PlugInCore fresh(1, requests.link());
  Busy(fresh);
  Set(fresh, ParamMaxGrains, 30.0);
  fresh.Prepare(kRate, kBlock);
  Audio reference(1);
  reference.Blocks(fresh, 40);
  ASSERT_EQ(audio.played.size(), reference.played.size());
  EXPECT_NE(audio.played, std::vector<float>(audio.played.size(), audio.played[0]));
  EXPECT_EQ(audio.played, reference.played);
}

// While the effect is lent out, the host's changes wait: the audio thread keeps playing the
// dry mix of the values the effect has, and what came meanwhile arrives once it is back (at
// once for a value that does not reallocate, after a settle for one that does).
TEST(CoreThreads, ValuesSetWhileTheEffectIsLentArriveAfterItComesBack) {
  Requests requests;
  PlugInCore core(1, requests.link());
  Busy(core);
  core.Prepare(kRate, kBlock);
  Audio audio(1);
  TaskThread audioThread, mainThread;
  audioThread.Run([&] {
    Set(core, ParamMaxGrains, 20.0);
    audio.Blocks(core, kSettleBlocks);
    EXPECT_TRUE(core.lent());
  });
  mainThread.Run([&] {
    Set(core, ParamMix, 0.0);
    Set(core, ParamInputDelayRange, 5.0, 80.0);
  });
  audioThread.Run([&] {
    audio.Blocks(core, 2);
    EXPECT_TRUE(audio.DryMixPlayed(core, 0.5));  // the mix the effect has
  });
  mainThread.Run([&] { EXPECT_TRUE(core.ServiceMainThread()); });
  audioThread.Run([&] {
    audio.Blocks(core, 1);
    EXPECT_FALSE(core.lent());
    EXPECT_EQ(Stored(core, ParamMaxGrains), (Pair{20.0, 20.0}));
    EXPECT_EQ(Stored(core, ParamMix), (Pair{0.0, 0.0}));
    EXPECT_EQ(Stored(core, ParamInputDelayRange), (Pair{5.0, 40.0}));  // settling
    audio.Blocks(core, kSettleBlocks);
    EXPECT_TRUE(core.lent());
  });
  EXPECT_EQ(requests.count.load(), 2);
  mainThread.Run([&] { EXPECT_TRUE(core.ServiceMainThread()); });
  audioThread.Run([&] {
    audio.Blocks(core, 1);
    EXPECT_EQ(Stored(core, ParamInputDelayRange), (Pair{5.0, 80.0}));
  });
}

// The main thread loads a state while the effect is lent to it, paused halfway through the
// state's bytes while the audio thread plays on: nothing of the state arrives before the whole
// of it has been read and checked, and then all of it arrives. A damaged state loaded the same
// way changes nothing.
TEST(CoreThreads, AStateLoadedWhileTheEffectIsLentArrivesWhole) {
  PlugInCore settings(1, {});
  Busy(settings);
  ValueSet target = settings.Values();
  target[PositionOf(ParamMix)] = 0.75;
  target[PositionOf(ParamMaxGrains)] = 40.0;
  target[PositionOf(ParamInputDelayRange) + 1] = 90.0;
  const std::vector<uint8_t> good = EncodeState(target);
  std::vector<uint8_t> damaged = good;
  damaged[damaged.size() / 2] ^= 0x40;

  for (const bool intact : {true, false}) {
    SCOPED_TRACE(intact ? "intact" : "damaged");
    const std::vector<uint8_t>& bytes = intact ? good : damaged;
    Requests requests;
    PlugInCore core(1, requests.link());
    Busy(core);
    core.Prepare(kRate, kBlock);
    const ValueSet before = core.Values();
    Audio audio(1);
    TaskThread audioThread, mainThread;
    audioThread.Run([&] {
      Set(core, ParamMaxGrains, 25.0);
      audio.Blocks(core, kSettleBlocks);
      EXPECT_TRUE(core.lent());
    });
    testing::Gate halfway, resume;
    bool loaded = false;
    mainThread.Start([&] {
      const size_t half = bytes.size() / 2;
      size_t position = 0;
      bool paused = false;
      loaded = core.LoadState([&](void* buffer, uint64_t size) -> int64_t {
        if (position == half && !paused) {
          paused = true;
          halfway.Open();
          resume.Wait();
        }
        const size_t end = position < half ? half : bytes.size();
        const size_t n = std::min<size_t>(size, end - position);
        std::memcpy(buffer, bytes.data() + position, n);
        position += n;
        return static_cast<int64_t>(n);
      });
      if (!paused) halfway.Open();  // a reader that stopped early: the test fails below
      EXPECT_TRUE(paused);
    });
    halfway.Wait();
    audioThread.Run([&] {
      audio.Blocks(core, 3);
      EXPECT_TRUE(core.lent());
      EXPECT_TRUE(audio.DryMixPlayed(core, 0.5));
      EXPECT_EQ(core.Values()[PositionOf(ParamMix)], 0.5);
    });
    resume.Open();
    mainThread.Wait();
    EXPECT_EQ(loaded, intact);
    mainThread.Run([&] { EXPECT_TRUE(core.ServiceMainThread()); });
    audioThread.Run([&] {
      audio.Blocks(core, kSettleBlocks);
      EXPECT_EQ(core.lent(), intact);  // the state's delay and grains settle and go
    });
    mainThread.Run([&] { EXPECT_EQ(core.ServiceMainThread(), intact); });
    audioThread.Run([&] {
      audio.Blocks(core, 1);
      EXPECT_FALSE(core.lent());
      if (intact) {
        EXPECT_EQ(core.Values(), target);
        EXPECT_EQ(Stored(core, ParamMix), (Pair{0.75, 0.75}));
        EXPECT_EQ(Stored(core, ParamMaxGrains), (Pair{40.0, 40.0}));
        EXPECT_EQ(Stored(core, ParamInputDelayRange).high, 90.0);
      } else {
        ValueSet expected = before;
        expected[PositionOf(ParamMaxGrains)] = 25.0;
        EXPECT_EQ(core.Values(), expected);
        EXPECT_EQ(Stored(core, ParamMix), (Pair{0.5, 0.5}));
        EXPECT_EQ(Stored(core, ParamMaxGrains), (Pair{25.0, 25.0}));
      }
    });
  }
}

}  // namespace
}  // namespace sparvelune::host
