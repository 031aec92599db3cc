// The grain feed: every grain the engine starts and ends, and the delay line's peaks, arrive in
// the feed exactly as the engine has them, and attaching a feed changes no output sample.
#include "sdk/grain_feed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "host/host.h"
#include "host/instance_seed.h"
#include "host/parameter_request.h"
#include "host/pin_buffer.h"
#include "sdk/extension.h"
#include "sdk/parameters.h"
#include "tests/support/linked_module.h"
#include "tests/support/plug_in_probe.h"

namespace sparvelune {
namespace {

using host::SampleFormat;

constexpr int32_t kRate = 44100;
constexpr int32_t kTotal = 172 * 512;  // about two seconds, whole frames
constexpr int32_t kFrame = 512;
constexpr int32_t kPeakSpan = 64;
// The maximum grains change here, on a frame boundary: every slot is freed at once.
constexpr int32_t kRegrowAt = 86 * kFrame;
constexpr uint32_t kSeed = 4242;

bool SameEvent(const GrainEvent& a, const GrainEvent& b) {
  return a.kind == b.kind && a.slot == b.slot && a.sample == b.sample && a.delay == b.delay &&
         a.duration == b.duration && a.attack == b.attack && a.release == b.release &&
         a.pitchRatio == b.pitchRatio && a.gain == b.gain && a.pan == b.pan;
}

// A grain event as a slot holds its grain.
GrainEvent EventOf(GrainEventKind kind, int32_t slot, const GrainVoice& voice, int64_t sample) {
  GrainEvent event;
  event.kind = kind;
  event.slot = slot;
  event.sample = sample;
  event.delay = voice.delay();
  event.duration = voice.length();
  event.attack = voice.envelope().attackLength();
  // A fully sustained grain's release may begin a sample past its end: no release.
  event.release = std::max(voice.length() - voice.envelope().releaseBegin(), 0);
  event.pitchRatio = voice.pitchRatio();
  event.gain = voice.envelope().level();
  event.pan = voice.pan();
  return event;
}

GrainEvent ClearedAt(int64_t sample) {
  GrainEvent event;
  event.kind = GrainEventKind::Cleared;
  event.sample = sample;
  return event;
}

double Signal(int32_t t) { return 9000.0 * ((t * 53) % 97 - 48) / 48.0; }

class GrainFeedTest : public ::testing::Test {
 protected:
  GrainFeedTest() : host(module, Config()) {}

  static host::HostConfig Config() {
    host::HostConfig config;
    config.sampleRate = kRate;
    config.frameSize = kFrame;
    config.streamFrameLength = kFrame;
    config.record = false;
    return config;
  }

  // Many short grains at every pitch and pan, with feedback, so that slots are reused often.
  VXEffect* Load() {
    VXEffect* effect = host::LoadWithPinFormat(host, SampleFloat64, kFrame);
    double rate = 400.0;
    effect->SetParameter(ParamGrainsPerSecond, &rate, 0);
    double feedback = 0.5;
    effect->SetParameter(ParamFeedback, &feedback, 0);
    host::RequestValue(*effect, ParamInputDelayRange, {20.0, 80.0});
    host::RequestValue(*effect, ParamGrainDuration, {5.0, 20.0});
    host::RequestValue(*effect, ParamPitchRange, {-12.0, 12.0});
    host::RequestValue(*effect, ParamAttackReleaseRange, {5.0, 95.0});
    host::RequestValue(*effect, ParamSustainRange, {5.0, 100.0});
    return effect;
  }

  // Plays kTotal samples of Signal in frames of n samples, calling after(t, n) after each
  // frame that began on sample t, and returns the left output.
  template <typename After>
  std::vector<double> Play(VXEffect* effect, int32_t n, const After& after) {
    std::vector<double> out;
    host::Frame frame(SampleFormat::Float64, SampleFormat::Float64, n);
    for (int32_t t = 0; t < kTotal; t += n) {
      if (t == kRegrowAt) {
        int32_t grains = 20;
        effect->SetParameter(ParamMaxGrains, &grains, 0);
      }
      for (int32_t i = 0; i < n; ++i) frame.input.Set(i, Signal(t + i));
      frame.Process(effect, n);
      for (int32_t i = 0; i < n; ++i) out.push_back(frame.left.Get(i));
      after(t, n);
    }
    return out;
  }

  const host::Module module = testing::LinkedModule();
  host::Host host;
};

// The reference watches the engine's slots after every single sample: a slot that played its
// first sample started a grain there, a slot that fell free ended one (on one sample, starts
// come first: a spawn precedes the voices' play). The same seed then
// plays in frames of 512 with a feed attached. Both agree event for event, and with or without
// the feed every output sample is the same.
TEST_F(GrainFeedTest, EveryGrainArrivesAsTheEngineStartsAndEndsIt) {
  VXEffect* watched = Load();
  watched->Start();
  ASSERT_TRUE(host::SeedInstance(*watched, kSeed));
  const PlugInProbe probe(watched);
  std::vector<GrainEvent> expected = {ClearedAt(0)};
  std::vector<GrainEvent> started(100, ClearedAt(0));  // the sounding grain of each slot
  const std::vector<double> reference = Play(watched, 1, [&](int32_t t, int32_t) {
    if (t + 1 == kRegrowAt) {
      expected.push_back(ClearedAt(kRegrowAt));
      std::fill(started.begin(), started.end(), ClearedAt(0));
    }
    const OwnedArray<GrainVoice>& slots = probe.grainSlots();
    for (int32_t s = 0; s < slots.size(); ++s) {
      const GrainVoice& slot = slots[s];
      if (slot.IsSounding() && slot.position() == 1) {
        started[size_t(s)] = EventOf(GrainEventKind::Start, s, slot, t);
        expected.push_back(started[size_t(s)]);
      }
    }
    for (int32_t s = 0; s < slots.size(); ++s) {
      GrainEvent& grain = started[size_t(s)];
      if (grain.kind == GrainEventKind::Start && grain.sample < t && slots[s].IsFree()) {
        grain.kind = GrainEventKind::End;
        grain.sample = t;
        expected.push_back(grain);
      }
    }
  });
  ASSERT_GT(expected.size(), 600u);

  VXEffect* fed = Load();
  GrainFeed feed(8192, 4096, kPeakSpan);
  host::ExtensionOf(fed)->AttachGrainFeed(&feed);
  fed->Start();
  ASSERT_TRUE(host::SeedInstance(*fed, kSeed));
  std::vector<GrainEvent> arrived;
  const std::vector<double> output = Play(fed, kFrame, [&](int32_t, int32_t) {
    for (GrainEvent event; feed.events.Pop(event);) arrived.push_back(event);
  });
  EXPECT_EQ(feed.events.dropped(), 0u);
  EXPECT_EQ(output, reference);
  ASSERT_EQ(arrived.size(), expected.size());
  for (size_t i = 0; i < arrived.size(); ++i) {
    ASSERT_TRUE(SameEvent(arrived[i], expected[i]))
        << "event " << i << ": kind " << int(arrived[i].kind) << " slot " << arrived[i].slot
        << " sample " << arrived[i].sample << ", expected kind " << int(expected[i].kind)
        << " slot " << expected[i].slot << " sample " << expected[i].sample;
  }
  host.Unload(watched);
  host.Unload(fed);
}

// After each frame the delay line's entries of that frame hold the input with the feedback
// mixed in; each peak is the lowest and highest of kPeakSpan of them. Freeze and bypass in the
// middle leave the entries as they are then. A detached feed receives nothing more.
TEST_F(GrainFeedTest, DelayPeaksCoverTheLineAsEachFrameLeavesItUntilDetached) {
  VXEffect* effect = Load();
  GrainFeed feed(8192, 4096, kPeakSpan);
  host::ExtensionOf(effect)->AttachGrainFeed(&feed);
  effect->Start();
  ASSERT_TRUE(host::SeedInstance(*effect, kSeed));
  const PlugInProbe probe(effect);
  std::vector<double> line;
  Play(effect, kFrame, [&](int32_t t, int32_t n) {
    const std::vector<double> entries = probe.delayLineInOrder();
    // The frame's samples end with the last one written behind the history.
    const auto from = entries.begin() + probe.delayHistory() + probe.delayFrameFill() - n;
    line.insert(line.end(), from, from + n);
    int32_t on = 1, off = 0;
    if (t == 20 * kFrame) effect->SetParameter(ParamFreeze, &on, 0);
    if (t == 30 * kFrame) effect->SetParameter(ParamFreeze, &off, 0);
    if (t == 40 * kFrame) effect->SetParameter(ParamBypass, &on, 0);
    if (t == 50 * kFrame) effect->SetParameter(ParamBypass, &off, 0);
  });
  std::vector<DelayPeak> peaks;
  for (DelayPeak peak; feed.peaks.Pop(peak);) peaks.push_back(peak);
  ASSERT_EQ(peaks.size(), size_t(kTotal / kPeakSpan));
  for (size_t k = 0; k < peaks.size(); ++k) {
    const auto span = line.begin() + int64_t(k) * kPeakSpan;
    const auto [low, high] = std::minmax_element(span, span + kPeakSpan);
    ASSERT_EQ(peaks[k].sample, int64_t(k + 1) * kPeakSpan) << k;
    ASSERT_EQ(peaks[k].low, static_cast<float>(*low)) << k;
    ASSERT_EQ(peaks[k].high, static_cast<float>(*high)) << k;
  }
  EXPECT_LT(*std::min_element(line.begin(), line.end()), -1000.0);

  GrainEvent event;
  while (feed.events.Pop(event)) {
  }
  host::ExtensionOf(effect)->AttachGrainFeed(nullptr);
  Play(effect, kFrame, [](int32_t, int32_t) {});
  DelayPeak peak;
  EXPECT_FALSE(feed.events.Pop(event));
  EXPECT_FALSE(feed.peaks.Pop(peak));
  host.Unload(effect);
}

}  // namespace
}  // namespace sparvelune
