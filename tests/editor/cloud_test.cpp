// The cloud model from feed records: grains appear with the values their Start carried, leave
// on End, Cleared or when their time is up, and read from where the delay line puts them,
// moving or frozen; the strip keeps the peaks in order.
#include "editor/model/cloud.h"

#include <gtest/gtest.h>

namespace sparvelune::editor {
namespace {

// Attack and release each take a quarter of the duration in whole samples, so the middle half
// holds: a duration of 400 gives 100 up, 200 held and 100 down.
GrainEvent Start(int32_t slot, int64_t sample, int32_t delay, int32_t duration) {
  GrainEvent e;
  e.kind = GrainEventKind::Start;
  e.slot = slot;
  e.sample = sample;
  e.delay = delay;
  e.duration = duration;
  e.attack = duration / 4;
  e.release = duration / 4;
  e.pitchRatio = 1.5;
  e.gain = 0.5;
  e.pan = -0.25;
  return e;
}

// Works on a copy of the start, so the End carries the same slot and the caller's event stays a
// Start.
GrainEvent EndOf(GrainEvent e, int64_t sample) {
  e.kind = GrainEventKind::End;
  e.sample = sample;
  return e;
}

TEST(Cloud, GrainsComeAndGoWithTheirEvents) {
  Cloud cloud;
  const GrainEvent a = Start(0, 100, 4800, 1000);
  const GrainEvent b = Start(3, 200, 9600, 2000);
  cloud.Take(a);
  cloud.Take(b);
  // An assertion that stops the test, because the next lines index into the list.
  ASSERT_EQ(cloud.grains().size(), 2u);
  EXPECT_EQ(cloud.grains()[1].start.slot, 3);
  EXPECT_EQ(cloud.grains()[1].start.delay, 9600);
  EXPECT_DOUBLE_EQ(cloud.grains()[1].start.pitchRatio, 1.5);
  // The last sample of a is 100 + 1000 - 1 = 1099. Once it has left, the grain of slot 3 moves up
  // to index 0.
  cloud.Take(EndOf(a, 1099));
  ASSERT_EQ(cloud.grains().size(), 1u);
  EXPECT_EQ(cloud.grains()[0].start.slot, 3);
  // A new start in a slot replaces what the slot held (its End was lost).
  cloud.Take(Start(3, 1100, 100, 50));
  ASSERT_EQ(cloud.grains().size(), 1u);
  EXPECT_EQ(cloud.grains()[0].start.delay, 100);
  // No slot is set here: one Cleared empties the whole cloud.
  GrainEvent cleared;
  cleared.kind = GrainEventKind::Cleared;
  cleared.sample = 1120;
  cloud.Take(cleared);
  EXPECT_TRUE(cloud.grains().empty());
}

TEST(Cloud, AGrainWhoseEndWasLostLeavesWhenItsTimeIsUp) {
  Cloud cloud;
  cloud.Take(Start(0, 0, 480, 1000));
  // A peak also moves the model's time on. The grain covers samples 0 to 999, so it is still held
  // at 999 and gone at 1000, without any End.
  cloud.Take(DelayPeak{999, 0, 0}, 256);
  EXPECT_EQ(cloud.grains().size(), 1u);
  cloud.Take(DelayPeak{1000, 0, 0}, 256);
  EXPECT_TRUE(cloud.grains().empty());
}

TEST(Cloud, AGrainKeepsItsDelayWhileTheLineMovesAndReadsTowardsTheEndWhenFrozen) {
  Cloud cloud;
  cloud.Take(Start(0, 1000, 4800, 4000));
  const Grain& grain = cloud.grains()[0];
  EXPECT_DOUBLE_EQ(cloud.ReadBack(grain), 4800);
  // 1000 of 4000 samples have passed, hence 0.25 played. The distance stays 4800 although the
  // pitch ratio is 1.5.
  cloud.Take(DelayPeak{2000, 0, 0}, 256);
  EXPECT_DOUBLE_EQ(cloud.ReadBack(cloud.grains()[0]), 4800);
  EXPECT_DOUBLE_EQ(cloud.Played(cloud.grains()[0]), 0.25);
  cloud.SetFrozen(true);
  // Time goes on to 3000 but the line stays at 2000, where it was frozen. The 1000 samples since
  // then come off the distance: 4800 - 1000 = 3800.
  cloud.Take(DelayPeak{3000, 0, 0}, 256);
  EXPECT_DOUBLE_EQ(cloud.ReadBack(cloud.grains()[0]), 3800);
  EXPECT_EQ(cloud.lineNow(), 2000);
}

TEST(Cloud, EnvelopeRisesHoldsAndFalls) {
  Cloud cloud;
  cloud.Take(Start(0, 0, 100, 400));  // attack 100, release 100
  const struct {
    int64_t at;
    double envelope;
  } cases[] = {{0, 0.0}, {50, 0.5}, {100, 1.0}, {250, 1.0}, {350, 0.5}};
  for (const auto& c : cases) {
    // Each case starts from the untouched cloud. The times stay below 400, where the grain would
    // leave; at 350 there are 50 of the 100 release samples left, so 0.5.
    Cloud copy = cloud;
    copy.Take(DelayPeak{c.at, 0, 0}, 256);
    ASSERT_FALSE(copy.grains().empty());
    EXPECT_DOUBLE_EQ(copy.Envelope(copy.grains()[0]), c.envelope) << "at " << c.at;
  }
}

TEST(Cloud, DrainMergesTheTwoRingsInSampleOrder) {
  GrainFeed feed(16, 16, 256);
  feed.peaks.Push({256, -0.1f, 0.2f});
  feed.peaks.Push({512, -0.3f, 0.4f});
  // Pushed last, but its sample 300 lies between the two peaks, so it has to be taken between
  // them.
  feed.events.Push(Start(1, 300, 1000, 5000));
  Cloud cloud;
  cloud.Drain(feed);
  ASSERT_EQ(cloud.peakCount(), 2u);
  EXPECT_FLOAT_EQ(cloud.peak(0).high, 0.2f);
  EXPECT_FLOAT_EQ(cloud.peak(1).low, -0.3f);
  EXPECT_EQ(cloud.PeakBack(cloud.peak(0)), 256);
  ASSERT_EQ(cloud.grains().size(), 1u);
  EXPECT_EQ(cloud.grains()[0].lineAtStart, 300);
  EXPECT_EQ(cloud.now(), 512);
}

TEST(Cloud, TheStripStandsStillWhileFrozenAndKeepsOnlyItsCapacity) {
  Cloud cloud(8, 4);
  // Six peaks into room for four: the first two drop out, and index 0 is the oldest one left, with
  // high 3.
  for (int64_t i = 1; i <= 6; ++i) cloud.Take(DelayPeak{i * 256, -float(i), float(i)}, 256);
  ASSERT_EQ(cloud.peakCount(), 4u);
  EXPECT_FLOAT_EQ(cloud.peak(0).high, 3.0f);
  EXPECT_FLOAT_EQ(cloud.peak(3).high, 6.0f);
  cloud.SetFrozen(true);
  // Frozen, the seventh peak is not added, and the sixth still lies at the line's present place, 0
  // samples back.
  cloud.Take(DelayPeak{7 * 256, -7, 7}, 256);
  EXPECT_FLOAT_EQ(cloud.peak(3).high, 6.0f);
  EXPECT_EQ(cloud.PeakBack(cloud.peak(3)), 0);
}

TEST(Cloud, ARestartedEffectStartsTheCloudAnew) {
  Cloud cloud;
  cloud.Take(DelayPeak{int64_t(1) << 24, 0, 0}, 256);
  // A start at sample 0 after time 16777216 is a jump back, which drops the old peaks and sets the
  // time to 0.
  cloud.Take(Start(0, 0, 100, 1000));
  EXPECT_EQ(cloud.now(), 0);
  EXPECT_EQ(cloud.peakCount(), 0u);
}

}  // namespace
}  // namespace sparvelune::editor
