// The core's grain feed: attached from any thread, taken by the effect with the next block,
// and let go with the block after a detach, so an editor sees the grains of the blocks in
// between and nothing after.
#include <gtest/gtest.h>

#include <vector>

#include "host/plugin_core.h"
#include "sdk/grain_feed.h"
#include "support/core_block.h"

namespace sparvelune::host {
namespace {

size_t Drain(GrainFeed& feed) {
  size_t count = 0;
  GrainEvent event;
  DelayPeak peak;
  while (feed.events.Pop(event)) ++count;
  while (feed.peaks.Pop(peak)) ++count;
  return count;
}

TEST(PlugInCoreFeed, TheEffectWritesTheFeedOnlyWhileItIsAttached) {
  PlugInCore core(1, {});
  core.Prepare(48000.0, 512);
  EXPECT_EQ(core.sampleRate(), 48000.0);
  testing::CoreBlock audio(std::vector<float>(512, 0.25f));
  const AudioBlock& block = audio.block;
  GrainFeed feed;
  for (int i = 0; i < 20; ++i) core.Process(block, 512);
  EXPECT_EQ(Drain(feed), 0u);
  core.AttachGrainFeed(&feed);
  for (int i = 0; i < 200; ++i) core.Process(block, 512);
  EXPECT_GT(Drain(feed), 100u);  // peaks of every 256 samples, and grains after 500 ms
  core.AttachGrainFeed(nullptr);
  core.Process(block, 512);
  Drain(feed);
  for (int i = 0; i < 20; ++i) core.Process(block, 512);
  EXPECT_EQ(Drain(feed), 0u);
  // A new effect (another rate) takes the wanted feed at once.
  core.AttachGrainFeed(&feed);
  core.Prepare(44100.0, 256);
  EXPECT_GT(Drain(feed), 0u);  // Start clears the slots: one Cleared
}

}  // namespace
}  // namespace sparvelune::host
