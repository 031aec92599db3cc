// Soak: many minutes of audio at heavy settings, with random parameter changes every few
// frames (pin types, sampling rates and Start included). The heap returns to exactly the same
// size whenever the settings return to the same values, every output sample stays finite, and
// grains keep spawning at the rate that is set.
//
// SPARVELUNE_SOAK_SECONDS sets the length in seconds of audio (default 600; 300 on 32-bit x86;
// 30 under the sanitizers, which run many times slower).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <utility>

#include "engine/line_sample.h"
#include "host/host.h"
#include "host/pin_buffer.h"
#include "support/counting_allocator.h"
#include "support/host_settings.h"
#include "support/linked_module.h"
#include "support/plug_in_probe.h"

#if defined(__SANITIZE_ADDRESS__)
#define SPARVELUNE_SOAK_SHORT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SPARVELUNE_SOAK_SHORT 1
#endif
#endif

namespace sparvelune {
namespace {

using host::SampleFormat;
using namespace testing;

constexpr int32_t kRates[] = {22050, 44100, 48000, 96000};
constexpr SampleFormat kFormats[] = {SampleFormat::Int16, SampleFormat::Int32,
                                     SampleFormat::Float32, SampleFormat::Float64};
constexpr uint32_t kPinTypes[] = {SampleNative, FormatQualifierA | SampleFloat64,
                                  FormatQualifierA | SampleFloat32, FormatQualifierB | SampleInt32,
                                  FormatQualifierB | SampleInt16};
// Frame lengths. Spawns are counted only in frames no longer than the shortest grain that can
// occur (5 ms at the lowest rate since Start), so that every grain spawned during such a frame
// is still sounding at its end.
constexpr int32_t kMinFrame = 32;
constexpr int32_t kMaxFrame = 256;

double SoakSeconds() {
  if (const char* text = std::getenv("SPARVELUNE_SOAK_SECONDS")) return std::atof(text);
#if defined(SPARVELUNE_SOAK_SHORT)
  return 30.0;
#else
  return sizeof(void*) == 4 ? 300.0 : 600.0;  // 32-bit x86 builds run at about half the speed
#endif
}

// Probability that the spawn test passes on one sample: r * rate / 32767 < grainsPerSecond
// for a uniform r in 0 .. 32767.
double SpawnProbability(int32_t rate, double grainsPerSecond) {
  static int32_t lastRate = -1;
  static double lastGrainsPerSecond = -1.0;
  static double probability = 0.0;
  if (rate != lastRate || grainsPerSecond != lastGrainsPerSecond) {
    int32_t passing = 0;
    for (int32_t r = 0; r <= 32767; ++r) {
      if (static_cast<double>(r) * static_cast<double>(rate) / 32767.0 < grainsPerSecond) {
        ++passing;
      }
    }
    lastRate = rate;
    lastGrainsPerSecond = grainsPerSecond;
    probability = passing / 32768.0;
  }
  return probability;
}

// Counts of spawned grains against the rate that was set, over the frames in which no spawn
// can have been refused for want of a free slot.
struct SpawnTally {
  double observed = 0.0;
  double expected = 0.0;
  double variance = 0.0;
  int64_t frames = 0;
};

class Soak : public ::testing::Test {
 protected:
  Soak() : host(module, Config()), effect(host) {}

  static host::HostConfig Config() {
    host::HostConfig config;
    config.record = false;
    config.sampleRate = 44100;
    config.streamFrameLength = 512;
    return config;
  }

  // The settings to which the soak returns from time to time; the heap must then hold
  // exactly what it held the first time.
  void ApplyHomeSettings() {
    SetSwitch(effect.get(), ParamBypass, 0);
    SetSwitch(effect.get(), ParamMute, 0);
    SetSwitch(effect.get(), ParamFreeze, 0);
    ApplyHeavySettings(effect.get());
    SetRange(effect.get(), ParamPanRange, -100.0, 100.0);
    SetDouble(effect.get(), ParamGrainsPerSecond, 1000.0);
    effect->SampleRateChanged(44100, 1);
    host.config().streamFrameLength = 512;
    SetPinType(effect.get(), SampleNative);
    host.config().sampleWidth = 1;
    Start();
  }

  void Start() {
    effect->Start();
    lowestRate = PlugInProbe(effect.get()).sampleRate();
  }

  void RandomChange() {
    VXEffect* e = effect.get();
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto pick = [&](double low, double high) { return low + (high - low) * unit(random); };
    switch (std::uniform_int_distribution<int>(0, 19)(random)) {
      case 0:
        host.config().streamFrameLength = std::uniform_int_distribution<int32_t>(16, 4096)(random);
        SetPinType(e, kPinTypes[random() % std::size(kPinTypes)]);
        break;
      case 1: {
        const int32_t rate = kRates[random() % std::size(kRates)];
        e->SampleRateChanged(rate, 1);
        lowestRate = std::min(lowestRate, rate);
        break;
      }
      case 2:
        host.config().sampleWidth = random() % 2 == 0 ? 1 : 2;
        Start();
        break;
      case 3:
        SetSwitch(e, ParamBypass, random() % 4 == 0 ? 1 : 0);
        break;
      case 4:
        SetSwitch(e, ParamMute, random() % 4 == 0 ? 1 : 0);
        break;
      case 5:
        SetSwitch(e, ParamFreeze, random() % 3 == 0 ? 1 : 0);
        break;
      case 6:
        SetRange(e, ParamGainRange, pick(-30.0, 0.0), pick(-10.0, 30.0));
        break;
      case 7:
        SetRange(e, ParamPanRange, pick(-120.0, 100.0), pick(-100.0, 120.0));
        break;
      case 8:  // the low bound stays at least 5 ms, so that no grain is shorter than 5 ms
        SetRange(e, ParamInputDelayRange, pick(5.0, 2000.0),
                 pick(100.0, random() % 8 ? 4000.0 : 12000.0));
        break;
      case 9:
        SetRange(e, ParamPitchRange, pick(-14.0, 12.0), pick(-12.0, 14.0));
        break;
      case 10:
        SetRange(e, ParamSustainRange, pick(0.0, 100.0), pick(0.0, 110.0));
        break;
      case 11:
        SetRange(e, ParamAttackReleaseRange, pick(0.0, 95.0), pick(0.0, 100.0));
        break;
      case 12:
        SetRange(e, ParamGrainDuration, pick(5.0, 500.0), pick(5.0, 600.0));
        break;
      case 13:
        SetInteger(e, ParamMaxGrains, std::uniform_int_distribution<int32_t>(0, 110)(random));
        break;
      case 14:
        SetDouble(e, ParamCorrelation, pick(-0.1, 1.1));
        break;
      case 15:
        SetDouble(e, ParamFeedback, pick(0.0, 1.2));
        break;
      case 16:
        SetDouble(e, ParamMix, pick(-0.1, 1.1));
        break;
      case 17:
        SetDouble(e, ParamGrainsPerSecond, std::exp(pick(std::log(0.05), std::log(5000.0))));
        break;
      case 18: {
        double direction = unit(random) - 0.5;
        const int32_t index = ParamCorrelation + static_cast<int32_t>(random() % 3);
        if (e->NudgeParameter(2, 1, index, &direction) == 1) SetDouble(e, index, direction);
        break;
      }
      default:
        e->FrameSizeChanged(std::uniform_int_distribution<int32_t>(16, 4096)(random), 1);
        break;
    }
  }

  int32_t BusySlots() const {
    int32_t busy = 0;
    for (const GrainVoice& slot : PlugInProbe(effect.get()).grainSlots()) busy += !slot.IsFree();
    return busy;
  }
  // Grains started during the last frame of n samples: sounding and played at most n samples.
  int32_t NewGrains(int32_t n) const {
    int32_t fresh = 0;
    for (const GrainVoice& slot : PlugInProbe(effect.get()).grainSlots()) {
      fresh += !slot.IsFree() && slot.position() <= n;
    }
    return fresh;
  }

  // One frame: bursts of noise or silence in, finite samples out, spawns tallied.
  void RunFrame(host::Frame& frame, int32_t n) {
    const PlugInProbe probe(effect.get());
    const bool integer =
        frame.input.format() == SampleFormat::Int16 || frame.input.format() == SampleFormat::Int32;
    const double scale = integer ? 20000.0 : 0.6;
    std::uniform_real_distribution<double> noise(-scale, scale);
    const bool silent = (static_cast<int64_t>(samplesDone) / 100000) % 3 == 2;
    for (int32_t i = 0; i < n; ++i) frame.input.Set(i, silent ? 0.0 : noise(random));

    // Slots freed during the frame only help, so with this many free slots at its start no
    // spawn can be refused short of a count far in the tail of the distribution.
    const double p = SpawnProbability(probe.sampleRate(), probe.settings().grainsPerSecond);
    const double mean = n * p;
    const bool countable =
        n <= lowestRate / 200 && probe.settings().bypass == 0 && probe.settings().mute == 0 &&
        probe.delayFrameRoom() > 0 &&
        BusySlots() + mean + 8.0 * std::sqrt(mean) + 8.0 < probe.settings().maxGrains;
    ASSERT_EQ(1, frame.Process(effect.get(), n));
    if (countable) {
      spawns.observed += NewGrains(n);
      spawns.expected += mean;
      spawns.variance += mean * (1.0 - p);
      ++spawns.frames;
    }
    for (host::PinBuffer* out : {&frame.left, &frame.right}) {
      for (int32_t i = 0; i < n; ++i) {
        if (!std::isfinite(out->Get(i))) {
          ++nonFinite;
          break;
        }
      }
    }
    samplesDone += n;
    secondsDone += static_cast<double>(n) / probe.sampleRate();
  }

  // A segment: one pair of formats, some seconds of frames, a change every few frames.
  void RunSegment(int64_t& peakBytes) {
    const SampleFormat in = kFormats[random() % std::size(kFormats)];
    const SampleFormat out = kFormats[random() % std::size(kFormats)];
    host::Frame frame(in, out, kMaxFrame);
    const double end = secondsDone + std::uniform_real_distribution<double>(1.0, 6.0)(random);
    while (secondsDone < end && !HasFatalFailure()) {
      const int32_t frames = std::uniform_int_distribution<int32_t>(1, 12)(random);
      for (int32_t k = 0; k < frames; ++k) {
        RunFrame(frame, std::uniform_int_distribution<int32_t>(kMinFrame, kMaxFrame)(random));
      }
      RandomChange();
      peakBytes = std::max(peakBytes, LiveHeapBytes());
    }
  }

  host::Module module = LinkedModule();
  host::Host host;
  host::Instance effect;
  std::mt19937 random{20261231};
  double samplesDone = 0.0;
  double secondsDone = 0.0;
  int64_t nonFinite = 0;
  int32_t lowestRate = 44100;  // lowest sampling rate since the last Start
  SpawnTally spawns;
};

TEST_F(Soak, MemoryFlatOutputsFiniteSpawnRateKept) {
  effect->RegisterParameters();
  host.ClearParameters();
  int64_t peakBytes = 0;
  RunSegment(peakBytes);  // the program's own first-use allocations settle
  ApplyHomeSettings();
  const int64_t homeBytes = LiveHeapBytes();
  const int64_t homeBlocks = LiveHeapBlocks();
  // The same buffers may land in chunks of slightly different usable size from visit to visit.
  const int64_t slack = LiveHeapBlocks() > 0 ? homeBytes / 100 : 0;
  int32_t homeVisits = 0;
  int32_t homeMismatches = 0;

  const double totalSeconds = SoakSeconds();
  double nextHome = 30.0;
  while (secondsDone < totalSeconds && !HasFatalFailure()) {
    if (secondsDone >= nextHome) {
      ApplyHomeSettings();
      ++homeVisits;
      if (LiveHeapBlocks() != homeBlocks || std::llabs(LiveHeapBytes() - homeBytes) > slack) {
        ++homeMismatches;
      }
      nextHome += 30.0;
    }
    RunSegment(peakBytes);
  }
  ApplyHomeSettings();
  const int64_t finalBytes = LiveHeapBytes();
  const int64_t finalBlocks = LiveHeapBlocks();

  const double sigma = std::sqrt(spawns.variance);
  std::printf(
      "soak: %.0f s of audio, %.0f samples; heap at home %lld bytes in %lld blocks, peak %lld, "
      "final %lld in %lld blocks, %d returns home; grains counted %.0f, expected %.1f "
      "(sigma %.1f) over %lld frames\n",
      secondsDone, samplesDone, static_cast<long long>(homeBytes),
      static_cast<long long>(homeBlocks), static_cast<long long>(peakBytes),
      static_cast<long long>(finalBytes), static_cast<long long>(finalBlocks), homeVisits,
      spawns.observed, spawns.expected, sigma, static_cast<long long>(spawns.frames));
  RecordProperty("audio_seconds", static_cast<int>(secondsDone));
  RecordProperty("peak_heap_bytes", std::to_string(peakBytes));

  EXPECT_EQ(0, nonFinite) << "frames with a non-finite output sample";
  EXPECT_EQ(homeBlocks, finalBlocks) << "blocks left allocated over the soak";
  EXPECT_NEAR(homeBytes, finalBytes, slack) << "the heap grew over the soak";
  EXPECT_EQ(0, homeMismatches) << "returns to the home settings with a different heap size";
  EXPECT_GT(spawns.frames, 1000);
  EXPECT_NEAR(spawns.observed, spawns.expected, 6.0 * sigma + 0.01 * spawns.expected);
}

// Runaway feedback, over and over: each episode drives the loop (full feedback, or half
// feedback at +24 dB, with short delays, 4000 spawns a second and 100 voices) on a full-scale
// square wave with the odd NaN or infinity in it, until the delay line saturates, while the
// frame length, pitch, pan, envelope, correlation and mix keep changing; then feedback drops
// to 0. Every output sample stays finite, every episode saturates, and within a quarter of a
// second after each one the output is back at an ordinary level, without Start.
TEST_F(Soak, RunawayFeedbackEpisodesStayFiniteAndRecover) {
  const int32_t episodes = std::max(1, static_cast<int32_t>(SoakSeconds() / 60.0));
  VXEffect* e = effect.get();
  host::Frame frame(SampleFormat::Float32, SampleFormat::Float64, kMaxFrame);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int64_t t = 0;
  int32_t saturated = 0;
  int32_t recovered = 0;
  double largest = 0.0;
  double runawaySeconds = 0.0;
  // One frame of the square wave; returns the frame's peak output, or NaN if not finite.
  const auto frameOut = [&](int32_t n) {
    for (int32_t i = 0; i < n; ++i, ++t) {
      const double bad[] = {std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity()};
      frame.input.Set(i, t % 9973 == 0 ? bad[(t / 9973) % 2] : ((t / 150) % 2 ? 1.0 : -1.0));
    }
    frame.Process(e, n);
    double peak = 0.0;
    for (host::PinBuffer* out : {&frame.left, &frame.right}) {
      for (int32_t i = 0; i < n; ++i) {
        if (!std::isfinite(out->Get(i))) return std::numeric_limits<double>::quiet_NaN();
        peak = std::max(peak, std::fabs(out->Get(i)));
      }
    }
    return peak;
  };
  const auto lineMagnitude = [&] {
    double m = 0.0;
    for (const double x : PlugInProbe(e).delayLineInOrder()) m = std::max(m, std::fabs(x));
    return m;
  };
  for (int32_t k = 0; k < episodes && !HasFatalFailure(); ++k) {
    const bool hot = k % 2 == 1;
    SetRange(e, ParamInputDelayRange, 20.0, 60.0);
    SetRange(e, ParamGrainDuration, 20.0, 50.0);
    SetDouble(e, ParamGrainsPerSecond, 4000.0);
    SetInteger(e, ParamMaxGrains, 100);
    SetRange(e, ParamGainRange, hot ? 24.0 : 0.0, hot ? 24.0 : 0.0);
    SetDouble(e, ParamFeedback, hot ? 0.5 : 1.0);
    double seconds = 0.0;
    while (seconds < 20.0 && lineMagnitude() < PlugInProbe(e).lineLimit()) {
      for (int32_t f = 0; f < 64; ++f) {
        const int32_t n = std::uniform_int_distribution<int32_t>(kMinFrame, kMaxFrame)(random);
        const double peak = frameOut(n);
        ASSERT_TRUE(std::isfinite(peak)) << "episode " << k << " at " << seconds << " s";
        largest = std::max(largest, peak);
        seconds += n / 44100.0;
      }
      switch (random() % 5) {
        case 0:
          SetRange(e, ParamPitchRange, unit(random) * -12.0, unit(random) * 12.0);
          break;
        case 1:
          SetRange(e, ParamPanRange, unit(random) * -100.0, unit(random) * 100.0);
          break;
        case 2:
          SetRange(e, ParamSustainRange, 5.0 + unit(random) * 50.0, 50.0 + unit(random) * 50.0);
          break;
        case 3:
          SetDouble(e, ParamCorrelation, unit(random));
          break;
        default:
          SetDouble(e, ParamMix, unit(random));
          break;
      }
    }
    runawaySeconds += seconds;
    saturated += lineMagnitude() == PlugInProbe(e).lineLimit();
    SetDouble(e, ParamFeedback, 0.0);
    double after = 0.0;
    for (double s = 0.0; s < 0.5;) {
      const double peak = frameOut(kMaxFrame);
      ASSERT_TRUE(std::isfinite(peak)) << "episode " << k << " recovering";
      if (s >= 0.25) after = std::max(after, peak);
      s += kMaxFrame / 44100.0;
    }
    recovered += after < 200.0 * (hot ? 15.85 : 1.0);
  }
  std::printf(
      "runaway soak: %d episodes, %.1f s of runaway audio, largest output %g, "
      "%d saturated, %d recovered\n",
      episodes, runawaySeconds, largest, saturated, recovered);
  EXPECT_EQ(saturated, episodes);
  EXPECT_EQ(recovered, episodes);
  EXPECT_LT(largest, kWetOutputBoundFullScales * PlugInProbe(e).fullScale());
}

}  // namespace
}  // namespace sparvelune
