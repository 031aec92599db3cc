// The linked effect playing a known input with known settings and a fixed seed, its grain
// feed attached, for the editor's tests: the feed the editor reads, from the real engine.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

#include "host/host.h"
#include "host/instance_seed.h"
#include "host/pin_buffer.h"
#include "presets/apply_preset.h"
#include "sdk/grain_feed.h"
#include "support/linked_module.h"

namespace sparvelune::test {

class PlayingEffect {
 public:
  static constexpr int32_t kFrame = 512;
  static constexpr int32_t kSampleRate = 48000;

  PlayingEffect() : module(testing::LinkedModule()), host(module, Config()) {
    effect = host::LoadWithPinFormat(host, SampleFloat64, kFrame);
  }
  ~PlayingEffect() {
    if (feed) host::ExtensionOf(effect)->AttachGrainFeed(nullptr);
    host.Unload(effect);
  }
  PlayingEffect(const PlayingEffect&) = delete;
  PlayingEffect& operator=(const PlayingEffect&) = delete;

  void Set(int32_t parameter, double low, double high = 0.0) {
    presets::SetValue(*effect, parameter, low, high);
  }
  void Start(uint32_t seed) {
    effect->Start();
    host::SeedInstance(*effect, seed);
  }
  void Attach(GrainFeed* grainFeed) {
    feed = grainFeed;
    host::ExtensionOf(effect)->AttachGrainFeed(grainFeed);
  }
  // Plays frames frames of the input: a 330 Hz tone in bursts of 120 ms every 400 ms.
  void Play(int frames) {
    for (int f = 0; f < frames; ++f) {
      for (int32_t i = 0; i < kFrame; ++i, ++sample) {
        const double t = double(sample) / kSampleRate;
        const double phase = std::fmod(t, 0.4);
        const double level = phase < 0.12 ? 0.6 * (1.0 - phase / 0.12) : 0.0;
        frame.input.Set(i, level * std::sin(2.0 * std::numbers::pi * 330.0 * t));
      }
      frame.Process(effect, kFrame);
    }
  }
  VXEffect* get() const { return effect; }

 private:
  static host::HostConfig Config() {
    host::HostConfig config;
    config.sampleRate = kSampleRate;
    config.frameSize = kFrame;
    config.streamFrameLength = kFrame;
    config.record = false;
    return config;
  }

  host::Module module;
  host::Host host;
  VXEffect* effect = nullptr;
  GrainFeed* feed = nullptr;
  host::Frame frame{host::SampleFormat::Float64, host::SampleFormat::Float64, kFrame};
  int64_t sample = 0;
};

}  // namespace sparvelune::test
