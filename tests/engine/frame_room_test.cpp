// Frames that do not fit the room behind the delay line's history, and frame lengths that
// change from call to call.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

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

// Two instances of one host, started alike with one seed: what one of them receives as a single
// frame, the other receives in pieces.
class FrameRoomTest : public ::testing::Test {
 protected:
  static constexpr int32_t kRoom = 64;

  FrameRoomTest() : host(module, Config()), whole(host), pieces(host) {
    for (VXEffect* effect : {whole.get(), pieces.get()}) {
      effect->Start();
      host::SeedInstance(*effect, 777);
      double mix = 0.5;
      effect->SetParameter(ParamMix, &mix, 0);
      double feedback = 0.4;
      effect->SetParameter(ParamFeedback, &feedback, 0);
      double rate = 2000.0;
      effect->SetParameter(ParamGrainsPerSecond, &rate, 0);
      double delay[2] = {10.0, 30.0};  // grains read close behind the current sample
      effect->SetParameter(ParamInputDelayRange, delay, 0);
      double duration[2] = {5.0, 10.0};
      effect->SetParameter(ParamGrainDuration, duration, 0);
    }
  }

  static host::HostConfig Config() {
    host::HostConfig config;
    config.frameSize = kRoom;
    config.streamFrameLength = kRoom;
    return config;
  }

  static double Signal(int32_t t) { return 1000.0 * ((t * 37) % 101 - 50); }

  // Renders total samples into the effect in frames of the given lengths (repeated).
  static std::vector<double> Render(VXEffect* effect, int32_t total,
                                    const std::vector<int32_t>& lengths) {
    std::vector<double> out;
    host::Frame frame(SampleFormat::Float64, SampleFormat::Float64, total);
    int32_t t = 0;
    for (size_t k = 0; t < total; ++k) {
      const int32_t n = std::min(lengths[k % lengths.size()], total - t);
      for (int32_t i = 0; i < n; ++i) frame.input.Set(i, Signal(t + i));
      frame.Process(effect, n);
      for (int32_t i = 0; i < n; ++i) {
        out.push_back(frame.left.Get(i));
        out.push_back(frame.right.Get(i));
      }
      t += n;
    }
    return out;
  }

  std::vector<double> Line(VXEffect* effect) { return PlugInProbe(effect).delayLineInOrder(); }

  host::Module module = testing::LinkedModule();
  host::Host host;
  host::Instance whole;
  host::Instance pieces;
};

TEST_F(FrameRoomTest, ALongFrameSoundsAsTheFramesThatFit) {
  // 3 * 64 + 5 samples in one frame, against 64, 64, 64 and 5.
  const std::vector<double> a = Render(whole.get(), 40 * 197, {197});
  const std::vector<double> b = Render(pieces.get(), 40 * 197, {64, 64, 64, 5});
  EXPECT_EQ(a, b);
  EXPECT_EQ(Line(whole.get()), Line(pieces.get()));
  EXPECT_EQ(host::ExtensionOf(whole.get())->RandomState(),
            host::ExtensionOf(pieces.get())->RandomState());
  EXPECT_EQ(PlugInProbe(whole.get()).delayLine().size(),
            PlugInProbe(whole.get()).delayHistory() + kRoom);
}

TEST_F(FrameRoomTest, ChangingFrameLengthsKeepTheHistoryContinuous) {
  PlugInProbe probe(whole.get());
  // A history of 45 samples: the line's ring wraps often.
  host::RequestValue(*whole.get(), ParamInputDelayRange, {0.0, 1.0});
  ASSERT_EQ(probe.delayHistory(), 45);
  probe.DisableSpawning();
  double feedback = 0.0;
  whole->SetParameter(ParamFeedback, &feedback, 0);
  std::vector<double> sent;
  host::Frame frame(SampleFormat::Float64, SampleFormat::Float64, kRoom);
  int32_t t = 0;
  for (const int32_t n : {10, 64, 3, 1, 50, 64, 64, 7, 64, 64, 33, 64, 64, 2, 64, 64}) {
    for (int32_t i = 0; i < n; ++i) {
      frame.input.Set(i, t + 1.0);
      sent.push_back(t + 1.0);
      ++t;
    }
    frame.Process(whole.get(), n);
    // The line ends with everything sent so far, the current frame last, without gaps.
    const std::vector<double> line = probe.delayLineInOrder();
    const int32_t end = probe.delayHistory() + n;
    for (int32_t d = 0; d < std::min(end, static_cast<int32_t>(sent.size())); ++d) {
      ASSERT_EQ(line[size_t(end - 1 - d)], sent[sent.size() - 1 - size_t(d)])
          << "n " << n << " d " << d;
    }
    if (t < end) {
      ASSERT_EQ(line[size_t(end - 1 - t)], 0.0);
    }
  }
}

// A host that reported frame length 0 leaves no room: the line is left alone and no grain
// starts, while sounding grains play and the outputs mix as usual.
TEST(FrameRoomZero, NoRoomLeavesTheLineAloneAndStillMixes) {
  host::Module module = testing::LinkedModule();
  host::HostConfig config;
  config.streamFrameLength = 0;
  host::Host host(module, config);
  host::Instance instance(host);
  instance->Start();
  PlugInProbe probe(instance.get());
  ASSERT_EQ(probe.delayFrameRoom(), 0);
  double mix = 1.0;
  instance->SetParameter(ParamMix, &mix, 0);
  double rate = 4000.0;
  instance->SetParameter(ParamGrainsPerSecond, &rate, 0);
  const double grain[] = {40.0, 20.0};
  probe.PlaceGrain(2, grain, 2, 0.0);
  EffectExtension* extension = host::ExtensionOf(instance.get());
  extension->SetRandomState(5);

  host::Frame frame(SampleFormat::Float64, SampleFormat::Float64, 256);
  frame.input.Fill(8.0);
  frame.Process(instance.get(), 256);
  EXPECT_EQ(frame.left.Get(0), (40.0 + 8.0) / 2.0);
  EXPECT_EQ(frame.right.Get(1), (20.0 + 8.0) / 2.0);
  EXPECT_EQ(frame.left.Get(2), 8.0 / 2.0);
  EXPECT_EQ(frame.left.Get(255), 8.0 / 2.0);
  for (double x : probe.delayLine()) ASSERT_EQ(x, 0.0);
  EXPECT_EQ(extension->RandomState(), 5u);  // no spawn test ran
  for (const GrainVoice& slot : probe.grainSlots()) EXPECT_EQ(slot.length(), -1);

  int32_t on = 1;
  instance->SetParameter(ParamBypass, &on, 0);
  frame.Process(instance.get(), 256);
  EXPECT_EQ(frame.right.Get(100), 8.0);
}

}  // namespace
}  // namespace sparvelune
