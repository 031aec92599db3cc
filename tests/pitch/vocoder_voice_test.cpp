// Voices sharing one PitchShifter: each comes out bit for bit as if it had a shifter of its
// own, whatever the order in which their hops interleave.
#include "pitch/vocoder_voice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "pitch/pitch_shifter.h"

namespace sparvelune {
namespace {

constexpr int kHop = PitchShifter::kHopLength;

using Signal = std::vector<double>;

struct Stream {
  double ratio;
  double sampleRate;
  int hops;
  int clearAt;  // the hop before which the voice starts a new signal; -1 for none
  Signal input;
};

Signal RandomSignal(int hops, unsigned seed) {
  std::mt19937 generator(seed);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  Signal s(static_cast<std::size_t>(hops) * kHop);
  for (double& x : s) x = uniform(generator);
  return s;
}

// The stream alone, on the shifter's own voice of a fresh shifter.
Signal RunAlone(const Stream& stream) {
  PitchShifter shifter;
  Signal output(stream.input.size());
  for (int hop = 0; hop < stream.hops; ++hop) {
    if (hop == stream.clearAt) shifter.ClearState();
    const std::size_t at = static_cast<std::size_t>(hop) * kHop;
    shifter.ProcessHop(stream.input.data() + at, output.data() + at, stream.sampleRate,
                       stream.ratio, 1.0);
  }
  return output;
}

TEST(VocoderVoice, InterleavedVoicesOnOneShifterGiveTheBitsOfEachAlone) {
  // Ratios with and without several sources per target, rates that differ, one voice that
  // starts a new signal halfway, and lengths that differ so that some voices finish early.
  std::vector<Stream> streams = {{0.5, 44100.0, 30, -1, RandomSignal(30, 1)},
                                 {1.4983070768766815, 48000.0, 24, 11, RandomSignal(24, 2)},
                                 {1.0, 96000.0, 17, -1, RandomSignal(17, 3)},
                                 {2.0, 22050.0, 30, -1, RandomSignal(30, 4)}};
  std::vector<Signal> alone;
  for (const Stream& s : streams) alone.push_back(RunAlone(s));

  PitchShifter shifter;
  // The shifter's own voice runs a signal of its own in between, which must not leak either.
  const Signal ownInput = RandomSignal(40, 5);
  Signal ownOutput(ownInput.size());
  int ownHop = 0;
  std::vector<VocoderVoice> voices(streams.size());
  std::vector<Signal> together(streams.size());
  std::vector<int> next(streams.size(), 0);
  for (std::size_t v = 0; v < streams.size(); ++v) together[v].resize(streams[v].input.size());
  std::mt19937 order(6);
  for (int step = 0; step < 400; ++step) {
    const std::size_t v = order() % (streams.size() + 1);
    if (v == streams.size()) {
      if (ownHop < 40) {
        const std::size_t at = static_cast<std::size_t>(ownHop++) * kHop;
        shifter.ProcessHop(ownInput.data() + at, ownOutput.data() + at, 48000.0, 0.75, 1.0);
      }
      continue;
    }
    const Stream& s = streams[v];
    if (next[v] == s.hops) continue;
    if (next[v] == s.clearAt) voices[v].Clear();
    const std::size_t at = static_cast<std::size_t>(next[v]++) * kHop;
    shifter.ProcessHop(voices[v], s.input.data() + at, together[v].data() + at, s.sampleRate,
                       s.ratio, 1.0);
  }
  for (std::size_t v = 0; v < streams.size(); ++v) {
    ASSERT_EQ(next[v], streams[v].hops) << "voice " << v << " did not finish";
    EXPECT_EQ(std::memcmp(together[v].data(), alone[v].data(), alone[v].size() * sizeof(double)), 0)
        << "voice " << v;
  }
  ASSERT_EQ(ownHop, 40);
  const Signal ownAlone = RunAlone({0.75, 48000.0, 40, -1, ownInput});
  EXPECT_EQ(std::memcmp(ownOutput.data(), ownAlone.data(), ownAlone.size() * sizeof(double)), 0);
}

}  // namespace
}  // namespace sparvelune
