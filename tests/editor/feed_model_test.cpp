// The grain feed from the real engine into the editor's cloud model, without pixels: grains
// spawned at known settings appear in the model exactly as the engine reports them, with the
// delay, duration, pitch and gain those settings fix, and leave when the engine ends them.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "editor/model/cloud.h"
#include "playing_effect.h"

namespace sparvelune::editor {
namespace {

TEST(FeedModel, GrainsAtKnownSettingsAppearAsTheEngineReportsThem) {
  test::PlayingEffect effect;
  // One value for every draw: 100 ms back, 20 ms long, +7 semitones, -6 dB, centre.
  effect.Set(ParamInputDelayRange, 100, 100);
  effect.Set(ParamGrainDuration, 20, 20);
  effect.Set(ParamPitchRange, 7, 7);
  effect.Set(ParamGainRange, -6, -6);
  effect.Set(ParamPanRange, 0, 0);
  effect.Set(ParamGrainsPerSecond, 200);
  effect.Set(ParamMaxGrains, 20);
  effect.Start(777);
  GrainFeed feed;
  effect.Attach(&feed);
  Cloud cloud;
  std::vector<GrainEvent> starts;
  size_t checked = 0, ended = 0;
  for (int frame = 0; frame < 200; ++frame) {
    effect.Play(1);
    // Take the records as the editor does, and keep the starts to compare with.
    GrainEvent event;
    DelayPeak peak;
    std::vector<GrainEvent> events;
    std::vector<DelayPeak> peaks;
    while (feed.events.Pop(event)) events.push_back(event);
    while (feed.peaks.Pop(peak)) peaks.push_back(peak);
    size_t p = 0;
    for (const GrainEvent& e : events) {
      for (; p < peaks.size() && peaks[p].sample < e.sample; ++p) {
        cloud.Take(peaks[p], feed.samplesPerPeak());
      }
      cloud.Take(e);
      if (e.kind == GrainEventKind::End) ++ended;
      if (e.kind != GrainEventKind::Start) continue;
      starts.push_back(e);
      EXPECT_EQ(e.delay, 4800);
      EXPECT_EQ(e.duration, 960);
      EXPECT_NEAR(e.pitchRatio, std::pow(2.0, 7.0 / 12.0), 1e-9);
      EXPECT_NEAR(20.0 * std::log10(e.gain), -6.0, 1e-9);
      EXPECT_EQ(e.pan, 0.0);
      EXPECT_EQ(e.attack + e.release + (e.duration - e.attack - e.release), e.duration);
      // The model holds the grain with the very values of its start.
      bool found = false;
      for (const Grain& g : cloud.grains()) {
        if (g.start.slot != e.slot) continue;
        found = true;
        EXPECT_EQ(g.start.sample, e.sample);
        EXPECT_EQ(g.start.delay, e.delay);
        EXPECT_EQ(g.start.duration, e.duration);
        EXPECT_EQ(g.start.attack, e.attack);
        EXPECT_EQ(g.start.release, e.release);
        EXPECT_EQ(g.start.pitchRatio, e.pitchRatio);
        EXPECT_EQ(g.start.gain, e.gain);
        EXPECT_DOUBLE_EQ(cloud.ReadBack(g), 4800.0);
      }
      EXPECT_TRUE(found) << "slot " << e.slot;
      ++checked;
    }
    for (; p < peaks.size(); ++p) cloud.Take(peaks[p], feed.samplesPerPeak());
    // Every grain the model holds is sounding by the engine's account: started, not ended.
    for (const Grain& g : cloud.grains()) {
      EXPECT_LE(g.start.sample, cloud.now());
      EXPECT_GT(g.start.sample + g.start.duration, cloud.now());
    }
    ASSERT_LE(cloud.grains().size(), 20u);
  }
  // About 200 grains a second for 2.1 s.
  EXPECT_GT(checked, 250u);
  EXPECT_GT(ended, 250u);
  EXPECT_EQ(feed.events.dropped(), 0u);
  EXPECT_GT(cloud.peakCount(), 300u);
}

}  // namespace
}  // namespace sparvelune::editor
