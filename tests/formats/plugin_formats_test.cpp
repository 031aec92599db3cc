// One table of the behaviour every plug-in format shares through the plug-in core, run on
// each format as a host loads it (LV2 through lilv, CLAP and VST3 through our hosts), in its mono
// and its stereo variant: runaway feedback, non-finite input, the settle rule for values that
// reallocate, seeds (the same samples in every format for a seed), activation after a failed
// allocation, calls out of order and the stereo mean. A format joins the table with a Format
// of its own and a line in kFormats. Each format's own mapping (ports, events, parameters,
// state streams) is tested beside its plug-in.
#include <gtest/gtest.h>
#include <lilv/lilv.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "adapters/lilv_host.h"
#include "adapters/lv2/ports.h"
#include "clap/clap_host.h"
#include "host/plugin_values.h"
#include "support/counting_allocator.h"
#include "vst3/vst3_host.h"

namespace sparvelune::testing {
namespace {

constexpr double kRate = 48000.0;
constexpr uint32_t kBlock = 256;
// 80 ms at 48000 Hz is 15 blocks of 256 samples: a change goes out with the 16th block.
constexpr int kSettleBlocks = 16;

uint32_t Id(int32_t parameter, host::Bound bound = host::Bound::Low) {
  return static_cast<uint32_t>(parameter * 10) + (bound == host::Bound::High ? 1 : 0);
}
const uint32_t kBypass = Id(ParamBypass), kGainLow = Id(ParamGainRange),
               kGainHigh = Id(ParamGainRange, host::Bound::High),
               kDelayLow = Id(ParamInputDelayRange),
               kDelayHigh = Id(ParamInputDelayRange, host::Bound::High),
               kDurationLow = Id(ParamGrainDuration),
               kDurationHigh = Id(ParamGrainDuration, host::Bound::High),
               kMaxGrains = Id(ParamMaxGrains), kCorrelation = Id(ParamCorrelation),
               kFeedback = Id(ParamFeedback), kMix = Id(ParamMix),
               kGrainsPerSecond = Id(ParamGrainsPerSecond), kSeed = host::kSeedId,
               kSync = host::kSyncId, kDelayNoteLow = host::kDelayNoteId,
               kDelayNoteHigh = host::kDelayNoteId + 1;

// A plug-in as a host of its format drives it: values set the format's way (a port read by
// the next run, an event at the start of the next block), blocks of kBlock samples, and the
// thread that applies reallocating values (LV2's worker, CLAP's and VST3's main thread).
class Format {
 public:
  virtual ~Format() = default;
  virtual bool created() const = 0;
  virtual void Set(uint32_t id, double value) = 0;
  // False where the format reports a failed activation (LV2 cannot).
  virtual bool Activate() = 0;
  virtual void Deactivate() = 0;
  // One block: in[0] (and in[1] for the stereo variant) from offset; writes left and right.
  virtual void Run(const std::vector<float>* in, size_t offset) = 0;
  virtual void MainThread() = 0;
  // The host's tempo from the next block on, the format's way (LV2's time:Position, CLAP's
  // transport).
  virtual void SetTempo(double beatsPerMinute) = 0;
  std::vector<float> left = std::vector<float>(kBlock), right = std::vector<float>(kBlock);
};

class Lv2Format : public Format {
 public:
  explicit Lv2Format(bool stereo)
      : host({kRate, int32_t(kBlock), true, false,
              stereo ? "urn:sparvelune:lv2:stereo" : "urn:sparvelune:lv2"}),
        inputs(stereo ? 2 : 1) {}
  bool created() const override { return host.instantiated(); }
  void Set(uint32_t id, double value) override {
    // The control ports: the table's values and the seed after the audio ports, the tempo
    // values last.
    const auto position = static_cast<uint32_t>(host::PositionOfId(id));
    const lv2::PortLayout layout{inputs};
    const uint32_t index = position < host::kEffectValueCount
                               ? layout.firstControl() + position
                               : layout.firstTempo() + position - uint32_t(host::kEffectValueCount);
    const LilvPort* port = lilv_plugin_get_port_by_index(host.plugin(), index);
    host.SetControl(lilv_node_as_string(lilv_port_get_symbol(host.plugin(), port)),
                    static_cast<float>(value));
  }
  bool Activate() override {
    host.Activate();
    return true;
  }
  void Deactivate() override {}  // the plug-in has no deactivate
  void Run(const std::vector<float>* in, size_t offset) override {
    std::copy_n(in[0].begin() + long(offset), kBlock, host.input.begin());
    if (inputs == 2) std::copy_n(in[1].begin() + long(offset), kBlock, host.inputRight.begin());
    host.Run(kBlock);
    std::copy_n(host.left.begin(), kBlock, left.begin());
    std::copy_n(host.right.begin(), kBlock, right.begin());
  }
  void MainThread() override { host.RunWork(); }
  void SetTempo(double beatsPerMinute) override { host.SetTempo(float(beatsPerMinute)); }

 private:
  Lv2TestHost host;
  uint32_t inputs;
};

ClapLibrary& Library() {
  static ClapLibrary library(SPARVELUNE_CLAP_FILE);
  return library;
}

class ClapFormat : public Format {
 public:
  explicit ClapFormat(bool stereo)
      : instance(Library(), host, stereo ? "sparvelune.stereo" : "sparvelune") {}
  bool created() const override { return instance.plugin() != nullptr; }
  void Set(uint32_t id, double value) override {
    pending.Add(0, id, value);
    if (!instance.active()) {
      instance.Flush(pending);
      pending.Clear();
    }
  }
  bool Activate() override { return instance.Activate(kRate, kBlock); }
  void Deactivate() override { instance.Deactivate(); }
  void Run(const std::vector<float>* in, size_t offset) override {
    const float* channels[2] = {in[0].data() + offset,
                                instance.inputChannels() == 2 ? in[1].data() + offset : nullptr};
    instance.Process(channels, left.data(), right.data(), kBlock, pending);
    pending.Clear();
  }
  void MainThread() override { instance.RunMainThread(); }
  void SetTempo(double beatsPerMinute) override {
    transport.flags = CLAP_TRANSPORT_HAS_TEMPO;
    transport.tempo = beatsPerMinute;
    instance.transport = &transport;
  }

 private:
  ClapTestHost host;
  ClapInstance instance;
  clap_event_transport_t transport{};
  EventList pending;
};

Vst3Library& Vst3Module() {
  static Vst3Library library(SPARVELUNE_VST3_FILE);
  return library;
}

// The class of the mono (index 0) or the stereo variant (1).
v3_class_info Vst3Class(bool stereo) {
  v3_class_info info{};
  Vst3Module().table()->v1.get_class_info(Vst3Module().factory(), stereo ? 1 : 0, &info);
  return info;
}

class Vst3Format : public Format {
 public:
  explicit Vst3Format(bool stereo) : instance(Vst3Module(), host, Vst3Class(stereo).class_id) {}
  bool created() const override { return instance.component() != nullptr; }
  // A change in the next block's parameter queues at offset 0; while inactive, a host passes
  // it in a process call of no samples, which keeps it for the activation.
  void Set(uint32_t id, double value) override {
    pending.Add(id, 0, instance.ToNormalised(id, value));
    if (!active) {
      instance.Process(nullptr, nullptr, nullptr, 0, &pending);
      pending.Clear();
    }
  }
  bool Activate() override {
    instance.Setup(kRate, int32_t(kBlock));
    active = instance.Activate(true) == kResultOk;
    return active;
  }
  void Deactivate() override {
    instance.Activate(false);
    active = false;
  }
  void Run(const std::vector<float>* in, size_t offset) override {
    const float* channels[2] = {in[0].data() + offset,
                                instance.inputChannels() == 2 ? in[1].data() + offset : nullptr};
    instance.Process(channels, left.data(), right.data(), int32_t(kBlock), &pending,
                     context.state != 0 ? &context : nullptr);
    pending.Clear();
  }
  void MainThread() override { host.RunTimers(); }
  void SetTempo(double beatsPerMinute) override {
    context.state = V3_PROCESS_CTX_TEMPO_VALID;
    context.sample_rate = kRate;
    context.bpm = beatsPerMinute;
  }

 private:
  Vst3TestHost host;
  Vst3Instance instance;
  ParameterChanges pending;
  v3_process_context context{};  // state 0: no context
  bool active = false;
};

struct FormatCase {
  const char* name;
  bool stereo;
  std::function<std::unique_ptr<Format>(bool stereo)> make;
};
const FormatCase kFormats[] = {
    {"Lv2Mono", false, [](bool s) { return std::make_unique<Lv2Format>(s); }},
    {"Lv2Stereo", true, [](bool s) { return std::make_unique<Lv2Format>(s); }},
    {"ClapMono", false, [](bool s) { return std::make_unique<ClapFormat>(s); }},
    {"ClapStereo", true, [](bool s) { return std::make_unique<ClapFormat>(s); }},
    {"Vst3Mono", false, [](bool s) { return std::make_unique<Vst3Format>(s); }},
    {"Vst3Stereo", true, [](bool s) { return std::make_unique<Vst3Format>(s); }},
};

std::vector<float> Signal(size_t length, uint32_t seed) {
  std::vector<float> signal(length);
  for (size_t i = 0; i < length; ++i) {
    signal[i] = static_cast<float>(0.5 * std::sin(0.031 * double(i + seed)) +
                                   0.2 * std::sin(0.0071 * double(i * (seed + 1))));
  }
  return signal;
}

bool Finite(const std::vector<float>& samples) {
  for (float sample : samples) {
    if (!std::isfinite(sample)) return false;
  }
  return true;
}

double Peak(const std::vector<float>& samples) {
  double peak = 0.0;
  for (float sample : samples) peak = std::max(peak, double(std::fabs(sample)));
  return peak;
}

class PluginFormats : public ::testing::TestWithParam<FormatCase> {
 protected:
  std::unique_ptr<Format> Make() const {
    auto format = GetParam().make(GetParam().stereo);
    EXPECT_TRUE(format->created());
    return format;
  }
  // Both inputs the same signal: the stereo variant's mean is then the mono input.
  static std::vector<float> input[2];
  static void SetUpTestSuite() { input[0] = input[1] = Signal(kBlock * 400, 0); }

  // Short delays and many grains, so that grains sound from the first blocks on.
  static void Busy(Format& format, double seed) {
    format.Set(kSeed, seed);
    format.Set(kDelayLow, 20.0);
    format.Set(kDelayHigh, 60.0);
    format.Set(kDurationLow, 10.0);
    format.Set(kDurationHigh, 20.0);
    format.Set(kCorrelation, 0.5);
    format.Set(kGrainsPerSecond, 400.0);
  }
  std::vector<float> Render(double seed, int blocks) const {
    const auto format = Make();
    Busy(*format, seed);
    EXPECT_TRUE(format->Activate());
    std::vector<float> output;
    for (int block = 0; block < blocks; ++block) {
      format->Run(input, size_t(block) * kBlock);
      format->MainThread();
      output.insert(output.end(), format->left.begin(), format->left.end());
      output.insert(output.end(), format->right.begin(), format->right.end());
    }
    return output;
  }
};
std::vector<float> PluginFormats::input[2];

// Feedback 1 with +24 dB grains runs away and saturates at the delay line's limit. The host
// gets finite samples below the bound that limit gives (2^43 full scales of 32768), none
// zeroed for being large (the dry half keeps every one off 0), and the level is ordinary again
// once the feedback drops.
TEST_P(PluginFormats, RunawayFeedbackStaysFiniteAndRecovers) {
  const auto format = Make();
  format->Set(kFeedback, 1.0);
  format->Set(kGainLow, 24.0);
  format->Set(kGainHigh, 24.0);
  format->Set(kDelayLow, 20.0);
  format->Set(kDelayHigh, 60.0);
  format->Set(kGrainsPerSecond, 4000.0);
  format->Set(kMaxGrains, 100.0);
  format->Set(kMix, 1.0);
  format->Set(kSeed, 1.0);
  ASSERT_TRUE(format->Activate());
  std::vector<float> square[2] = {std::vector<float>(kBlock), std::vector<float>(kBlock)};
  for (uint32_t i = 0; i < kBlock; ++i) square[0][i] = square[1][i] = i < kBlock / 2 ? 1.0f : -1.0f;
  double peak = 0.0;
  for (int block = 0; block < int(2 * kRate) / int(kBlock); ++block) {
    format->Run(square, 0);
    format->MainThread();
    ASSERT_TRUE(Finite(format->left) && Finite(format->right)) << block;
    for (float sample : format->left) ASSERT_NE(sample, 0.0f) << block;
    peak = std::max(peak, Peak(format->left));
  }
  EXPECT_GT(peak, 1.0e6);  // it did run away
  EXPECT_LT(peak, 0x1p43 * 32768.0);
  format->Set(kFeedback, 0.0);
  for (int block = 0; block < int(kRate) / int(kBlock); ++block) format->Run(square, 0);
  EXPECT_LT(Peak(format->left), 200.0 * 15.85);  // 100 voices at +24 dB of a full-scale signal
}

// NaN and infinite input samples, on every input, leave as finite samples, and the sound goes
// on after them.
TEST_P(PluginFormats, NonFiniteInputLeavesFiniteSamples) {
  const auto format = Make();
  Busy(*format, 3.0);
  format->Set(kFeedback, 0.5);
  format->Set(kMix, 1.0);
  ASSERT_TRUE(format->Activate());
  std::vector<float> bad[2] = {input[0], input[1]};
  for (size_t i = 0; i < bad[0].size(); i += 997) {
    bad[0][i] = std::numeric_limits<float>::quiet_NaN();
    bad[1][i + 5] = i % 2 == 0 ? INFINITY : -INFINITY;
  }
  for (int block = 0; block < 100; ++block) {
    format->Run(bad, size_t(block) * kBlock);
    format->MainThread();
    ASSERT_TRUE(Finite(format->left) && Finite(format->right)) << block;
  }
  EXPECT_GT(Peak(format->left), 0.01);
}

// A value that reallocates waits until it has been steady for 80 ms while the effect plays on;
// the block that hands it over carries the dry mix, and once the format's thread has applied
// it the grains sound again.
TEST_P(PluginFormats, AReallocatingValueSettlesThenIsHandedOver) {
  const auto format = Make();
  Busy(*format, 3.0);
  format->Set(kGrainsPerSecond, 2000.0);
  format->Set(kMix, 1.0);
  ASSERT_TRUE(format->Activate());
  size_t offset = 0;
  for (int block = 0; block < 8; ++block, offset += kBlock) format->Run(input, offset);
  const auto dry = [&](size_t at) {
    for (uint32_t i = 0; i < kBlock; ++i) {
      const auto expected = static_cast<float>(double(input[0][at + i]) / 2.0);
      if (format->left[i] != expected || format->right[i] != expected) return false;
    }
    return true;
  };
  format->Set(kMaxGrains, 20.0);
  int blocks = 0;
  while (blocks < 2 * kSettleBlocks) {
    format->Run(input, offset);
    ++blocks;
    if (dry(offset)) break;
    offset += kBlock;
  }
  EXPECT_EQ(blocks, kSettleBlocks);
  format->MainThread();
  offset += kBlock;
  format->Run(input, offset);
  EXPECT_FALSE(dry(offset));
}

// Seed 0 gives every instance grains of its own; any other seed the same samples every time,
// in every format and variant: the CLAP mono plug-in's render is the reference.
TEST_P(PluginFormats, SeedZeroDiffersAndASeedGivesTheSameSamplesInEveryFormat) {
  EXPECT_NE(Render(0.0, 40), Render(0.0, 40));
  const std::vector<float> seeded = Render(777.0, 40);
  EXPECT_NE(Render(778.0, 40), seeded);
  const auto reference = std::make_unique<ClapFormat>(false);
  Busy(*reference, 777.0);
  ASSERT_TRUE(reference->Activate());
  std::vector<float> expected;
  for (int block = 0; block < 40; ++block) {
    reference->Run(input, size_t(block) * kBlock);
    expected.insert(expected.end(), reference->left.begin(), reference->left.end());
    expected.insert(expected.end(), reference->right.begin(), reference->right.end());
  }
  EXPECT_EQ(seeded, expected);
}

// Each allocation of an activation failing in turn: the plug-in stays usable, and the next
// activation plays as usual.
TEST_P(PluginFormats, ActivationAfterAFailedAllocationPlays) {
  long allocations = 0;
  {
    const auto format = Make();
    format->Set(kDelayHigh, 700.0);  // new buffer sizes arrive with the activation
    format->Set(kMaxGrains, 30.0);
    const CountAllocations counted;
    format->Activate();
    allocations = long(counted.count());
  }
  ASSERT_GT(allocations, 0);
  for (long n = 0; n < allocations; ++n) {
    SCOPED_TRACE(::testing::Message() << "allocation " << n << " of " << allocations << " fails");
    const auto format = Make();
    Busy(*format, 5.0);
    format->Set(kDelayHigh, 700.0);
    format->Set(kMaxGrains, 30.0);
    {
      const FailNthAllocation failing(n);
      format->Activate();
    }
    format->Run(input, 0);
    ASSERT_TRUE(Finite(format->left) && Finite(format->right));
    format->Deactivate();
    ASSERT_TRUE(format->Activate());
    double peak = 0.0;
    for (int block = 0; block < 20; ++block) {
      format->Run(input, size_t(block) * kBlock);
      format->MainThread();
      peak = std::max(peak, Peak(format->left));
    }
    EXPECT_GT(peak, 0.01);
  }
}

// Processing before activation, activating and deactivating twice, and the format's thread
// with nothing to do give finite output and a plug-in that plays.
TEST_P(PluginFormats, CallsOutOfOrderGiveFiniteOutput) {
  const auto format = Make();
  format->MainThread();
  for (int block = 0; block < 4; ++block) {
    format->Run(input, 0);
    ASSERT_TRUE(Finite(format->left) && Finite(format->right));
  }
  ASSERT_TRUE(format->Activate());
  ASSERT_TRUE(format->Activate());
  format->Deactivate();
  format->Deactivate();
  format->MainThread();
  ASSERT_TRUE(format->Activate());
  Busy(*format, 2.0);
  double peak = 0.0;
  for (int block = 0; block < 40; ++block) {
    format->Run(input, size_t(block) * kBlock);
    format->MainThread();
    ASSERT_TRUE(Finite(format->left) && Finite(format->right));
    peak = std::max(peak, Peak(format->left));
  }
  EXPECT_GT(peak, 0.01);
}

// Under bypass both outputs carry the input: the mono input, or the two inputs' mean rounded
// to a float.
TEST_P(PluginFormats, BypassGivesTheInputOrTheMeanOfTheInputs) {
  const auto format = Make();
  format->Set(kBypass, 1.0);
  ASSERT_TRUE(format->Activate());
  std::vector<float> two[2] = {input[0], input[0]};
  for (size_t i = 0; i < two[1].size(); ++i) two[1][i] = 0.25f - two[0][i] * 0.7f;
  format->Run(two, 0);
  for (uint32_t i = 0; i < kBlock; ++i) {
    const float expected =
        GetParam().stereo ? float((double(two[0][i]) + double(two[1][i])) / 2.0) : two[0][i];
    ASSERT_EQ(format->left[i], expected) << i;
    ASSERT_EQ(format->right[i], expected) << i;
  }
}

// Tempo sync: the input delay follows its note values at the host's tempo, and at 120 BPM
// while the host gives none. With the dry mix off, the output is silent until the first grain
// reaches back to the input's start: about the delay later (a grain reaches up to 30 ms
// behind its delay; and the tempo reaches a format with its first block, where the new delay
// settles and clears the line, so up to 120 ms later).
TEST_P(PluginFormats, TempoSyncTurnsNoteValuesIntoTheDelayAtTheHostsTempo) {
  struct Case {
    double tempo;  // 0: the host gives none
    double delayMs;
  };
  for (const Case& c : {Case{0.0, 500.0}, Case{240.0, 250.0}, Case{100.0, 600.0}}) {
    SCOPED_TRACE(c.tempo);
    const auto format = Make();
    format->Set(kSync, 1.0);
    format->Set(kDelayNoteLow, 13.0);  // 1/4
    format->Set(kDelayNoteHigh, 13.0);
    format->Set(kGrainsPerSecond, 2000.0);
    format->Set(kSeed, 4.0);
    ASSERT_TRUE(format->Activate());
    if (c.tempo > 0.0) format->SetTempo(c.tempo);
    size_t first = 0;
    for (size_t block = 0; block < 200 && first == 0; ++block) {
      format->Run(input, block * kBlock);
      format->MainThread();
      for (uint32_t i = 0; i < kBlock && first == 0; ++i) {
        if (format->left[i] != 0.0f || format->right[i] != 0.0f) first = block * kBlock + i;
      }
    }
    const double firstMs = double(first) * 1000.0 / kRate;
    EXPECT_GE(firstMs, c.delayMs - 30.0);
    EXPECT_LE(firstMs, c.delayMs + 120.0);
  }
}

INSTANTIATE_TEST_SUITE_P(, PluginFormats, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<FormatCase>& entry) {
                           return std::string(entry.param.name);
                         });

}  // namespace
}  // namespace sparvelune::testing
