// The grain feed between the audio thread, where the effect pushes, and a viewer's thread,
// which pops: the ring's full boundary crossed step by step from both sides, and a playing
// effect read while it plays, by a plain reader and by the editor's model of the grain cloud,
// for ThreadSanitizer to check what the two threads share.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "editor/model/cloud.h"
#include "editor/playing_effect.h"
#include "sdk/grain_feed.h"
#include "sdk/parameters.h"
#include "threads/task_thread.h"

namespace sparvelune {
namespace {

using testing::TaskThread;

// The producer fills the ring, drops what finds it full, and uses each slot the viewer frees
// as soon as the viewer has freed it; the viewer gets what was kept, in order.
TEST(GrainFeedThreads, APushIntoAFullRingWaitsForNothingAndLosesOnlyItself) {
  SpscRing<int> ring(2);
  TaskThread audio, viewer;
  std::vector<int> popped;
  const auto pop = [&] {
    int value = 0;
    if (!ring.Pop(value)) return false;
    popped.push_back(value);
    return true;
  };
  audio.Run([&] {
    EXPECT_TRUE(ring.Push(1));
    EXPECT_TRUE(ring.Push(2));
    EXPECT_FALSE(ring.Push(3));  // full
  });
  viewer.Run([&] { EXPECT_TRUE(pop()); });
  audio.Run([&] {
    EXPECT_TRUE(ring.Push(4));   // the slot just freed
    EXPECT_FALSE(ring.Push(5));  // full again
  });
  viewer.Run([&] {
    EXPECT_TRUE(pop());
    EXPECT_TRUE(pop());
    EXPECT_FALSE(pop());  // empty
  });
  audio.Run([&] { EXPECT_TRUE(ring.Push(6)); });
  viewer.Run([&] { EXPECT_TRUE(pop()); });
  EXPECT_EQ(popped, (std::vector<int>{1, 2, 4, 6}));
  EXPECT_EQ(ring.dropped(), 2u);
}

bool Same(const GrainEvent& a, const GrainEvent& b) {
  return a.kind == b.kind && a.slot == b.slot && a.sample == b.sample && a.delay == b.delay &&
         a.duration == b.duration && a.attack == b.attack && a.release == b.release &&
         a.pitchRatio == b.pitchRatio && a.gain == b.gain && a.pan == b.pan;
}
bool Same(const DelayPeak& a, const DelayPeak& b) {
  return a.sample == b.sample && a.low == b.low && a.high == b.high;
}

struct Records {
  std::vector<GrainEvent> events;
  std::vector<DelayPeak> peaks;
  void Drain(GrainFeed& feed) {
    GrainEvent event;
    while (feed.events.Pop(event)) events.push_back(event);
    DelayPeak peak;
    while (feed.peaks.Pop(peak)) peaks.push_back(peak);
  }
};

// Whether got is want with some records left out (those a full ring dropped).
template <typename Record>
bool WithDropsOnly(const std::vector<Record>& got, const std::vector<Record>& want,
                   uint32_t dropped) {
  size_t w = 0;
  for (const Record& record : got) {
    while (w < want.size() && !Same(want[w], record)) ++w;
    if (w == want.size()) return false;
    ++w;
  }
  return got.size() + dropped == want.size();
}

// Many short grains, with a change of the maximum that clears every slot halfway; after(f)
// runs after frame f.
template <typename After>
void PlayBusy(test::PlayingEffect& effect, int frames, const After& after) {
  effect.Set(ParamGrainsPerSecond, 600.0);
  effect.Set(ParamInputDelayRange, 20.0, 80.0);
  effect.Set(ParamGrainDuration, 5.0, 20.0);
  effect.Set(ParamFeedback, 0.4);
  effect.Start(99);
  for (int frame = 0; frame < frames; ++frame) {
    if (frame == frames / 2) effect.Set(ParamMaxGrains, 30.0);
    effect.Play(1);
    after(frame);
  }
}

// Many grains of many lengths, started with seed 5; after(f) runs after frame f.
template <typename After>
void PlayCloud(test::PlayingEffect& effect, int frames, const After& after) {
  effect.Set(ParamGrainsPerSecond, 600.0);
  effect.Set(ParamInputDelayRange, 20.0, 80.0);
  effect.Set(ParamGrainDuration, 5.0, 60.0);
  effect.Start(5);
  for (int frame = 0; frame < frames; ++frame) {
    effect.Play(1);
    after(frame);
  }
}

// A viewer's rounds, counted relaxed: the audio thread waits for two of them every fourth
// frame, so that the viewer's reads fall between frames whatever the scheduling, with no order
// between the threads other than the ring's own.
class Pace {
 public:
  // The viewer's thread: drain() round after round until the audio thread stops, then once
  // more for what its last frames pushed.
  template <typename Drain>
  void View(const Drain& drain) {
    while (playing.load(std::memory_order_acquire)) {
      drain();
      rounds.fetch_add(1, std::memory_order_relaxed);
      std::this_thread::yield();
    }
    drain();
  }
  // The audio thread's, after each frame.
  void AfterFrame(int frame) {
    if (frame % 4 != 3) return;
    const int seen = rounds.load(std::memory_order_relaxed);
    while (rounds.load(std::memory_order_relaxed) < seen + 2) std::this_thread::yield();
  }
  // The audio thread's, once it has played its last frame.
  void Stop() { playing.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> playing{true};
  std::atomic<int> rounds{0};
};

// A viewer pops while the effect plays: it gets exactly the records that a viewer reading
// between frames gets, but for those a full ring dropped (counted).
TEST(GrainFeedThreads, AViewerReadingWhileTheEffectPlaysGetsTheRecordsUnchanged) {
  constexpr int kFrames = 200;  // two seconds
  Records reference;
  {
    test::PlayingEffect effect;
    GrainFeed feed(1 << 14, 1 << 14, 256);
    effect.Attach(&feed);
    PlayBusy(effect, kFrames, [](int) {});
    reference.Drain(feed);
    ASSERT_EQ(feed.events.dropped() + feed.peaks.dropped(), 0u);
  }
  ASSERT_GT(reference.events.size(), 500u);

  test::PlayingEffect effect;
  GrainFeed feed(64, 64, 256);  // small rings: the viewer falls behind now and then
  effect.Attach(&feed);
  Records got;
  Pace pace;
  TaskThread audio, viewer;
  viewer.Start([&] { pace.View([&] { got.Drain(feed); }); });
  audio.Run([&] {
    PlayBusy(effect, kFrames, [&](int frame) { pace.AfterFrame(frame); });
    pace.Stop();
  });
  viewer.Wait();
  EXPECT_TRUE(WithDropsOnly(got.events, reference.events, feed.events.dropped()));
  EXPECT_TRUE(WithDropsOnly(got.peaks, reference.peaks, feed.peaks.dropped()));
}

// The editor's model drains the feed on its own thread while the effect plays (rings large
// enough for the whole run, so that nothing is dropped): once everything has arrived it shows
// what a model drained between frames shows, however the drains fell between the frames.
TEST(GrainFeedThreads, TheEditorsCloudDrainingWhileTheEffectPlaysEndsAsIfDrainedInStep) {
  constexpr int kFrames = 200;
  const auto sounding = [](const editor::Cloud& cloud) {
    std::vector<GrainEvent> starts;
    for (const editor::Grain& grain : cloud.grains()) starts.push_back(grain.start);
    std::sort(starts.begin(), starts.end(),
              [](const GrainEvent& a, const GrainEvent& b) { return a.slot < b.slot; });
    return starts;
  };
  editor::Cloud reference;
  {
    test::PlayingEffect effect;
    GrainFeed feed(1 << 14, 1 << 14, 256);
    effect.Attach(&feed);
    PlayCloud(effect, kFrames, [&](int) { reference.Drain(feed); });
  }
  ASSERT_FALSE(reference.grains().empty());

  test::PlayingEffect effect;
  GrainFeed feed(1 << 14, 1 << 14, 256);
  effect.Attach(&feed);
  editor::Cloud cloud;
  Pace pace;
  TaskThread audio, viewer;
  viewer.Start([&] { pace.View([&] { cloud.Drain(feed); }); });
  audio.Run([&] {
    PlayCloud(effect, kFrames, [&](int frame) { pace.AfterFrame(frame); });
    pace.Stop();
  });
  viewer.Wait();
  ASSERT_EQ(feed.events.dropped() + feed.peaks.dropped(), 0u);
  EXPECT_EQ(cloud.now(), reference.now());
  const std::vector<GrainEvent> got = sounding(cloud), want = sounding(reference);
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(Same(got[i], want[i])) << i;
}

}  // namespace
}  // namespace sparvelune
