// sparvelune.clap in our own CLAP host, loaded by path: the factory and its two plug-ins,
// ports and parameters, sample-accurate events, block sizes, the state, the main-thread path
// of the values that reallocate, and no heap allocation or host call inside process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "clap_host.h"
#include "sdk/parameters.h"
#include "support/counting_allocator.h"
#include "support/plugin_signals.h"
#include "support/stable_parameter_ids.h"

namespace sparvelune::testing {
namespace {

constexpr double kRate = 48000.0;
constexpr uint32_t kMaxFrames = 512;

ClapLibrary& Library() {
  static ClapLibrary library(SPARVELUNE_CLAP_FILE);
  return library;
}

// Short delays and many grains, so that a fraction of a second is full of grains.
void SetBusyValues(ClapInstance& instance, double seed) {
  EventList events;
  for (const IdValue& busy : kBusyValues) events.Add(0, busy.id, busy.value);
  events.Add(0, kPitchLow, -7.0);
  events.Add(0, kPitchHigh, 5.0);
  events.Add(0, kSeed, seed);
  instance.Flush(events);
}

TEST(ClapFactory, OffersTheMonoAndTheStereoPlugIn) {
  const clap_plugin_factory_t* factory = Library().factory();
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(Library().entry()->get_factory("no.such.factory"), nullptr);
  ASSERT_EQ(factory->get_plugin_count(factory), 2u);
  EXPECT_EQ(factory->get_plugin_descriptor(factory, 2), nullptr);
  const std::vector<std::string> ids = {"sparvelune", "sparvelune.stereo"};
  const std::vector<std::string> names = {"Sparvelune", "Sparvelune Stereo"};
  for (uint32_t i = 0; i < 2; ++i) {
    const clap_plugin_descriptor_t* descriptor = factory->get_plugin_descriptor(factory, i);
    ASSERT_NE(descriptor, nullptr);
    EXPECT_TRUE(clap_version_is_compatible(descriptor->clap_version));
    EXPECT_EQ(descriptor->id, ids[i]);
    EXPECT_EQ(descriptor->name, names[i]);
    // The project's version and licence, as the LV2 bundle and the command show them.
    EXPECT_EQ(descriptor->version, std::string(SPARVELUNE_VERSION));
    EXPECT_TRUE(std::string(descriptor->description).ends_with(" Licence: ISC."))
        << descriptor->description;
    std::set<std::string> features;
    for (const char* const* f = descriptor->features; *f != nullptr; ++f) features.insert(*f);
    EXPECT_EQ(features, (std::set<std::string>{"audio-effect", "delay", "granular", "stereo"}));
  }
  ClapTestHost host;
  EXPECT_EQ(factory->create_plugin(factory, host.clap(), "no.such.plugin"), nullptr);
  clap_host_t future = *host.clap();
  future.clap_version.major = 0;  // a host of no compatible version
  EXPECT_EQ(factory->create_plugin(factory, &future, "sparvelune"), nullptr);
}

TEST(ClapPorts, FixedPortsAndNoLatency) {
  ClapTestHost host;
  for (const auto& [id, inputs] :
       {std::pair{"sparvelune", 1u}, std::pair{"sparvelune.stereo", 2u}}) {
    SCOPED_TRACE(id);
    ClapInstance instance(Library(), host, id);
    const clap_plugin_audio_ports_t* ports = instance.audioPorts();
    ASSERT_NE(ports, nullptr);
    EXPECT_EQ(ports->count(instance.plugin(), true), 1u);
    EXPECT_EQ(ports->count(instance.plugin(), false), 1u);
    clap_audio_port_info_t in{}, out{};
    ASSERT_TRUE(ports->get(instance.plugin(), 0, true, &in));
    ASSERT_TRUE(ports->get(instance.plugin(), 0, false, &out));
    EXPECT_FALSE(ports->get(instance.plugin(), 1, false, &out));
    EXPECT_EQ(in.channel_count, inputs);
    EXPECT_EQ(out.channel_count, 2u);
    EXPECT_STREQ(out.port_type, CLAP_PORT_STEREO);
    EXPECT_STREQ(in.port_type, inputs == 1 ? CLAP_PORT_MONO : CLAP_PORT_STEREO);
    for (const clap_audio_port_info_t* info : {&in, &out}) {
      EXPECT_NE(info->flags & CLAP_AUDIO_PORT_IS_MAIN, 0u);
      EXPECT_NE(info->flags & CLAP_AUDIO_PORT_SUPPORTS_64BITS, 0u);
    }
    ASSERT_NE(instance.latency(), nullptr);
    EXPECT_EQ(instance.latency()->get(instance.plugin()), 0u);
  }
}

TEST(ClapParameters, OnePerValueInParameterOrderWithStableIdsAndTheTablesLimits) {
  ClapTestHost host;
  ClapInstance instance(Library(), host, "sparvelune");
  const clap_plugin_params_t* params = instance.params();
  ASSERT_NE(params, nullptr);
  struct Expected {
    clap_id id;
    const char* name;
    int32_t parameter;
    bool high;
  };
  const Expected expected[] = {
      {10, "Bypass", 1, false},
      {20, "Mute", 2, false},
      {30, "Gain Range Low", 3, false},
      {31, "Gain Range High", 3, true},
      {40, "Pan Range Low", 4, false},
      {41, "Pan Range High", 4, true},
      {50, "Input Delay Range Low", 5, false},
      {51, "Input Delay Range High", 5, true},
      {60, "Pitch Transp Range Low", 6, false},
      {61, "Pitch Transp Range High", 6, true},
      {70, "Sustain Time Range Low", 7, false},
      {71, "Sustain Time Range High", 7, true},
      {80, "Attack/Release Time Range Low", 8, false},
      {81, "Attack/Release Time Range High", 8, true},
      {90, "Grain Duration Low", 9, false},
      {91, "Grain Duration High", 9, true},
      {100, "Max Simultaneous Grain", 10, false},
      {110, "Param Correlation Factor", 11, false},
      {120, "Feedback", 12, false},
      {130, "Mix", 13, false},
      {140, "Freeze DelayLine", 14, false},
      {150, "Grain per second", 15, false},
      {1000, "Seed", -1, false},
      // The tempo values: the sync switch and note values (indices into 27 of them).
      {2000, "Tempo Sync", -2, false},
      {2010, "Input Delay Note Low", -3, false},
      {2011, "Input Delay Note High", -3, true},
      {2020, "Grain Duration Note Low", -3, false},
      {2021, "Grain Duration Note High", -3, true},
  };
  ASSERT_EQ(params->count(instance.plugin()), std::size(expected));
  for (uint32_t i = 0; i < std::size(expected); ++i) {
    const Expected& e = expected[i];
    SCOPED_TRACE(e.name);
    clap_param_info_t info{};
    ASSERT_TRUE(params->get_info(instance.plugin(), i, &info));
    EXPECT_EQ(info.id, e.id);
    EXPECT_STREQ(info.name, e.name);
    if (e.parameter < -1) {
      EXPECT_EQ(info.min_value, 0.0);
      EXPECT_EQ(info.max_value, e.parameter == -2 ? 1.0 : 26.0);
      EXPECT_NE(info.flags & CLAP_PARAM_IS_STEPPED, 0u);
      EXPECT_NE(info.flags & CLAP_PARAM_IS_AUTOMATABLE, 0u);
      continue;
    }
    if (e.parameter < 0) {
      EXPECT_EQ(info.min_value, 0.0);
      EXPECT_EQ(info.max_value, 4294967295.0);
      EXPECT_EQ(info.default_value, 0.0);
      EXPECT_NE(info.flags & CLAP_PARAM_IS_STEPPED, 0u);
      continue;
    }
    const ParameterEntry& entry = kParameters[static_cast<size_t>(e.parameter)];
    const bool isSwitch = entry.kind == KindSwitch;
    EXPECT_EQ(info.min_value, isSwitch ? 0.0 : entry.lower);
    EXPECT_EQ(info.max_value, isSwitch ? 1.0 : entry.upper);
    EXPECT_EQ(info.default_value, e.high ? entry.defaultHigh : entry.defaultValue);
    EXPECT_EQ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, isSwitch || entry.kind == KindInteger);
    EXPECT_NE(info.flags & CLAP_PARAM_IS_AUTOMATABLE, 0u);
    EXPECT_EQ((info.flags & CLAP_PARAM_IS_BYPASS) != 0, e.parameter == ParamBypass);
    double value = 0.0;
    ASSERT_TRUE(params->get_value(instance.plugin(), e.id, &value));
    EXPECT_EQ(value, info.default_value);
  }
  clap_param_info_t info{};
  EXPECT_FALSE(params->get_info(instance.plugin(), std::size(expected), &info));
  double value = 0.0;
  EXPECT_FALSE(params->get_value(instance.plugin(), 11, &value));
}

TEST(ClapParameters, ValuesAsTextWithUnitsAndBack) {
  ClapTestHost host;
  ClapInstance instance(Library(), host, "sparvelune");
  const clap_plugin_params_t* params = instance.params();
  struct Case {
    clap_id id;
    double value;
    const char* text;
  };
  const Case cases[] = {
      {kGainLow, -12.0, "-12.0 dB"},
      {kDelayHigh, 2000.0, "2000.0 ms"},
      {60, 7.0, "7.00 semitones"},
      {70, 50.0, "50.0 %"},
      {40, -100.0, "L 100"},
      {41, 0.0, "C"},
      {41, 35.0, "R 35"},
      {kMaxGrains, 10.0, "10"},
      {kGrainsPerSecond, 0.1, "0.1 Hz"},
      {kMix, 0.25, "0.250"},
      {kBypass, 1.0, "on"},
      {kMute, 0.0, "off"},
      {kSeed, 0.0, "random"},
      {kSeed, 4294967295.0, "4294967295"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char text[64];
    ASSERT_TRUE(params->value_to_text(instance.plugin(), c.id, c.value, text, sizeof text));
    EXPECT_STREQ(text, c.text);
    double back = -1.0;
    ASSERT_TRUE(params->text_to_value(instance.plugin(), c.id, text, &back));
    EXPECT_EQ(back, c.value);
  }
  char small[4];
  ASSERT_TRUE(params->value_to_text(instance.plugin(), kDelayHigh, 2000.0, small, sizeof small));
  EXPECT_STREQ(small, "200");  // cut to the host's buffer, terminated
  double value = 0.0;
  EXPECT_TRUE(params->text_to_value(instance.plugin(), kGainLow, "  -30 dB", &value));
  EXPECT_EQ(value, -24.0);  // clamped to the limits
  EXPECT_TRUE(params->text_to_value(instance.plugin(), kMaxGrains, "12.7", &value));
  EXPECT_EQ(value, 12.0);  // stepped: truncated
  EXPECT_FALSE(params->text_to_value(instance.plugin(), kGainLow, "loud", &value));
  EXPECT_FALSE(params->text_to_value(instance.plugin(), kGainLow, "", &value));
  EXPECT_FALSE(params->text_to_value(instance.plugin(), kGainLow, "nan", &value));
  EXPECT_FALSE(params->value_to_text(instance.plugin(), 12345, 1.0, small, sizeof small));
}

TEST(ClapParameters, FlushWhileInactiveKeepsTheValuesForActivation) {
  ClapTestHost host;
  ClapInstance flushed(Library(), host, "sparvelune");
  ClapInstance evented(Library(), host, "sparvelune");
  SetBusyValues(flushed, 9.0);
  EXPECT_EQ(flushed.Value(kDelayLow), 20.0);
  EXPECT_EQ(flushed.Value(kSeed), 9.0);
  EventList out_of_range;
  out_of_range.Add(0, kFeedback, 7.0);
  out_of_range.Add(0, kMaxGrains, 1e9);
  out_of_range.Add(0, kMix, std::nan(""));
  flushed.Flush(out_of_range);
  EXPECT_EQ(flushed.Value(kFeedback), 1.0);
  EXPECT_EQ(flushed.Value(kMaxGrains), 100.0);
  EXPECT_EQ(flushed.Value(kMix), 0.0);  // NaN gives the default
  EventList back;
  back.Add(0, kFeedback, 0.0);
  back.Add(0, kMaxGrains, 10.0);
  back.Add(0, kMix, 0.5);
  flushed.Flush(back);

  // The same values given as events of the first block instead.
  SetBusyValues(evented, 9.0);
  const std::vector<std::vector<float>> input = {TestSignal(24000)};
  ASSERT_TRUE(flushed.Activate(kRate, kMaxFrames));
  ASSERT_TRUE(evented.Activate(kRate, kMaxFrames));
  const Rendered a = RenderBlocks(flushed, input, kMaxFrames);
  const Rendered b = RenderBlocks(evented, input, kMaxFrames);
  EXPECT_TRUE(Identical(a.left, b.left));
  EXPECT_TRUE(Identical(a.right, b.right));
  EXPECT_GT(Energy(a.left, 0, a.left.size()), 1.0);
}

// Every block length gives the same output, with no allocation and no host call in process.
TEST(ClapProcess, BlockLengthsGiveOneOutputWithoutAllocationOrHostCalls) {
  const std::vector<std::vector<float>> input = {TestSignal(30000)};
  ClapTestHost host;
  std::vector<Rendered> renders;
  for (const uint32_t block : {1u, 17u, 64u, kMaxFrames}) {
    SCOPED_TRACE(block);
    ClapInstance instance(Library(), host, "sparvelune");
    SetBusyValues(instance, 77.0);
    ASSERT_TRUE(instance.Activate(kRate, kMaxFrames));
    // Changes at odd times, none of them reallocating.
    const std::vector<TimedEvent> events = {
        {4999, kFeedback, 0.3}, {7001, 110, 0.6}, {12345, kGainHigh, 6.0}, {20011, 41, 20.0}};
    host.callsInProcess = 0;
    instance.countAllocations = true;
    Rendered rendered = RenderBlocks(instance, input, block, events);
    EXPECT_EQ(instance.allocationsInProcess, 0u);
    EXPECT_EQ(host.callsInProcess, 0);
    renders.push_back(std::move(rendered));
  }
  for (size_t i = 1; i < renders.size(); ++i) {
    EXPECT_TRUE(Identical(renders[0].left, renders[i].left)) << i;
    EXPECT_TRUE(Identical(renders[0].right, renders[i].right)) << i;
  }
  EXPECT_GT(Energy(renders[0].left, 2000, 30000), 1.0);
}

// A change takes effect at its event's own sample, within the block.
TEST(ClapProcess, EventsTakeEffectAtTheirSample) {
  const std::vector<std::vector<float>> input = {TestSignal(6000)};
  ClapTestHost host;
  ClapInstance plain(Library(), host, "sparvelune");
  ClapInstance switched(Library(), host, "sparvelune");
  for (ClapInstance* instance : {&plain, &switched}) {
    SetBusyValues(*instance, 5.0);
    ASSERT_TRUE(instance->Activate(kRate, kMaxFrames));
  }
  const Rendered reference = RenderBlocks(plain, input, 256);
  // Mute from 2005, then bypass from 3333 with mute off again, all inside 256-sample blocks,
  // and an event the plug-in does not take in between.
  const std::vector<TimedEvent> events = {
      {2005, kMute, 1.0}, {3333, kMute, 0.0}, {3333, kBypass, 1.0}};
  const Rendered out = RenderBlocks(switched, input, 256, events);
  for (size_t i = 0; i < 2005; ++i) {
    ASSERT_EQ(out.left[i], reference.left[i]) << i;
    ASSERT_EQ(out.right[i], reference.right[i]) << i;
  }
  for (size_t i = 2005; i < 3333; ++i) {
    ASSERT_EQ(out.left[i], 0.0f) << i;
    ASSERT_EQ(out.right[i], 0.0f) << i;
  }
  for (size_t i = 3333; i < 6000; ++i) {
    ASSERT_EQ(out.left[i], input[0][i]) << i;
    ASSERT_EQ(out.right[i], input[0][i]) << i;
  }
  EXPECT_NE(Energy(reference.left, 0, 2005), 0.0);
}

// Cutting a block at the event gives what one block with the event inside gives; events the
// plug-in does not take and events past the block's end change nothing else.
TEST(ClapProcess, AnEventInsideABlockEqualsABlockCutAtIt) {
  const std::vector<float> input = TestSignal(1024);
  ClapTestHost host;
  ClapInstance whole(Library(), host, "sparvelune");
  ClapInstance cut(Library(), host, "sparvelune");
  for (ClapInstance* instance : {&whole, &cut}) {
    SetBusyValues(*instance, 3.0);
    ASSERT_TRUE(instance->Activate(kRate, 1024));
  }
  std::vector<float> leftA(1024), rightA(1024), leftB(1024), rightB(1024);
  const float* in[] = {input.data()};
  EventList events;
  events.Add(37, kMix, 1.0);
  events.AddForeign(40);
  events.Add(900, kGainLow, -3.0);
  events.Add(5000, kFeedback, 0.5);  // past the end: taken at the end
  whole.Process(in, leftA.data(), rightA.data(), 1024, events);
  EventList first, second, third, none;
  first.Add(0, kMix, 1.0);
  second.Add(0, kGainLow, -3.0);
  cut.Process(in, leftB.data(), rightB.data(), 37, none);
  const float* in37[] = {input.data() + 37};
  cut.Process(in37, leftB.data() + 37, rightB.data() + 37, 900 - 37, first);
  const float* in900[] = {input.data() + 900};
  cut.Process(in900, leftB.data() + 900, rightB.data() + 900, 1024 - 900, second);
  third.Add(0, kFeedback, 0.5);
  cut.Flush(third);
  EXPECT_TRUE(Identical(leftA, leftB));
  EXPECT_TRUE(Identical(rightA, rightB));
  EXPECT_EQ(whole.Value(kFeedback), 0.5);
}

// The stereo plug-in plays the mean of its two inputs, as the mono one plays that mean.
TEST(ClapProcess, StereoVariantPlaysTheMeanOfItsInputs) {
  const std::vector<float> left = TestSignal(20000), right = TestSignal(20000, 1.3);
  std::vector<float> mean(left.size());
  for (size_t i = 0; i < mean.size(); ++i) {
    mean[i] = static_cast<float>((double(left[i]) + double(right[i])) / 2.0);
  }
  ClapTestHost host;
  ClapInstance stereo(Library(), host, "sparvelune.stereo");
  ClapInstance mono(Library(), host, "sparvelune");
  for (ClapInstance* instance : {&stereo, &mono}) {
    SetBusyValues(*instance, 21.0);
    ASSERT_TRUE(instance->Activate(kRate, kMaxFrames));
  }
  const Rendered a = RenderBlocks(stereo, {left, right}, 300);
  const Rendered b = RenderBlocks(mono, {mean}, 300);
  EXPECT_TRUE(Identical(a.left, b.left));
  EXPECT_TRUE(Identical(a.right, b.right));
}

// 64-bit buffers carry the effect's doubles; 32-bit ones the same rounded.
TEST(ClapProcess, SixtyFourBitBuffersGiveTheUnroundedOutput) {
  const std::vector<float> input = TestSignal(8192);
  const std::vector<double> wide(input.begin(), input.end());
  ClapTestHost host;
  ClapInstance narrow(Library(), host, "sparvelune");
  ClapInstance full(Library(), host, "sparvelune");
  for (ClapInstance* instance : {&narrow, &full}) {
    SetBusyValues(*instance, 8.0);
    ASSERT_TRUE(instance->Activate(kRate, kMaxFrames));
  }
  const Rendered a = RenderBlocks(narrow, {input}, kMaxFrames);
  std::vector<double> left(input.size()), right(input.size());
  EventList none;
  for (size_t start = 0; start < input.size(); start += kMaxFrames) {
    const double* in[] = {wide.data() + start};
    full.Process64(in, left.data() + start, right.data() + start, kMaxFrames, none);
  }
  bool anyDifferent = false;
  for (size_t i = 0; i < input.size(); ++i) {
    ASSERT_EQ(a.left[i], static_cast<float>(left[i])) << i;
    ASSERT_EQ(a.right[i], static_cast<float>(right[i])) << i;
    anyDifferent = anyDifferent || double(a.left[i]) != left[i];
  }
  EXPECT_TRUE(anyDifferent);
}

// Feedback 1 with +24 dB grains runs away and saturates at the delay line's limit (2^20 full
// scales of 32768, 2^35): the 32-bit and the 64-bit outputs alike stay finite, below the bound
// that limit gives (2^43 full scales, about 2.9e17), and never go silent.
TEST(ClapProcess, RunawayFeedbackReachesTheHostAsFiniteSamples) {
  ClapTestHost host;
  ClapInstance instance(Library(), host, "sparvelune");
  EventList loud;
  loud.Add(0, kDelayLow, 5.0);
  loud.Add(0, kDelayHigh, 6.0);
  loud.Add(0, kDurationLow, 5.0);
  loud.Add(0, kDurationHigh, 5.0);
  loud.Add(0, kFeedback, 1.0);
  loud.Add(0, kGainLow, 24.0);
  loud.Add(0, kGainHigh, 24.0);
  loud.Add(0, kGrainsPerSecond, 2000.0);
  loud.Add(0, kMix, 1.0);  // the dry half keeps the outputs off 0 until they are mended
  loud.Add(0, kSeed, 6.0);
  instance.Flush(loud);
  ASSERT_TRUE(instance.Activate(kRate, 4096));
  const std::vector<float> input = TestSignal(4096);
  const std::vector<double> input64(input.begin(), input.end());
  std::vector<float> left(4096), right(4096);
  std::vector<double> left64(4096), right64(4096);
  EventList none;
  int firstSilent32 = -1, firstSilent64 = -1;
  double peak32 = 0.0, peak64 = 0.0;
  for (int block = 0; block < 16; ++block) {  // 1.4 s
    const float* in[] = {input.data()};
    const double* in64[] = {input64.data()};
    if (block % 2 == 0) {
      instance.Process(in, left.data(), right.data(), 4096, none);
    } else {
      instance.Process64(in64, left64.data(), right64.data(), 4096, none);
    }
    for (size_t i = 0; i < 4096; ++i) {
      if (block % 2 == 0) {
        ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i])) << block << " " << i;
        if (firstSilent32 < 0 && left[i] == 0.0f && input[i] != 0.0f) firstSilent32 = block;
        peak32 = std::max({peak32, double(std::fabs(left[i])), double(std::fabs(right[i]))});
      } else {
        ASSERT_TRUE(std::isfinite(left64[i]) && std::isfinite(right64[i])) << block << " " << i;
        if (firstSilent64 < 0 && left64[i] == 0.0 && input[i] != 0.0f) firstSilent64 = block;
        peak64 = std::max({peak64, std::fabs(left64[i]), std::fabs(right64[i])});
      }
    }
  }
  for (const double peak : {peak32, peak64}) {
    EXPECT_GT(peak, 0x1p35);  // it did run away
    EXPECT_LT(peak, 0x1p43 * 32768.0);
  }
  EXPECT_EQ(firstSilent32, -1);
  EXPECT_EQ(firstSilent64, -1);
  // Feedback dropped: within the longest delay and grain (11 ms) the level is ordinary again.
  EventList quiet;
  quiet.Add(0, kFeedback, 0.0);
  double after = 0.0;
  for (int block = 0; block < 4; ++block) {
    const float* in[] = {input.data()};
    instance.Process(in, left.data(), right.data(), 4096, block == 0 ? quiet : none);
    for (size_t i = block == 0 ? 2048 : 0; i < 4096; ++i) {
      after = std::max({after, double(std::fabs(left[i])), double(std::fabs(right[i]))});
    }
  }
  EXPECT_LT(after, 200.0 * 15.85);  // 100 voices at +24 dB of a signal below full scale
}

TEST(ClapState, SavedValuesLoadIntoAFreshInstanceAndRenderTheSame) {
  ClapTestHost host;
  ClapInstance original(Library(), host, "sparvelune");
  SetBusyValues(original, 123456.0);
  EventList more;
  more.Add(0, kBypass, 0.0);
  more.Add(0, kFeedback, 0.37);
  more.Add(0, 41, 60.0);
  more.Add(0, kMaxGrains, 33.0);
  original.Flush(more);
  const std::vector<uint8_t> saved = original.Save();
  ASSERT_FALSE(saved.empty());

  ClapInstance restored(Library(), host, "sparvelune");
  const int rescans = host.rescans;
  size_t consumed = 0;
  // Trailing bytes belong to someone else: the plug-in reads its own state only, even in
  // pieces of 5 bytes.
  std::vector<uint8_t> stream = saved;
  stream.insert(stream.end(), {1, 2, 3, 4, 5, 6, 7, 8, 9});
  ASSERT_TRUE(restored.Load(stream, 5, &consumed));
  EXPECT_EQ(consumed, saved.size());
  EXPECT_EQ(host.rescans, rescans + 1);
  const clap_plugin_params_t* params = original.params();
  for (uint32_t i = 0; i < params->count(original.plugin()); ++i) {
    clap_param_info_t info{};
    params->get_info(original.plugin(), i, &info);
    EXPECT_EQ(restored.Value(info.id), original.Value(info.id)) << info.name;
  }
  EXPECT_EQ(restored.Save(), saved);

  const std::vector<std::vector<float>> input = {TestSignal(20000)};
  ASSERT_TRUE(original.Activate(kRate, kMaxFrames));
  ASSERT_TRUE(restored.Activate(kRate, kMaxFrames));
  const Rendered a = RenderBlocks(original, input, kMaxFrames);
  const Rendered b = RenderBlocks(restored, input, kMaxFrames);
  EXPECT_TRUE(Identical(a.left, b.left));
  EXPECT_TRUE(Identical(a.right, b.right));
  EXPECT_GT(Energy(a.left, 0, a.left.size()), 1.0);
}

uint32_t Fnv1a(const uint8_t* data, size_t size) {
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
  return hash;
}

// The checksum written again after a change, so that only the change is refused.
std::vector<uint8_t> Resealed(std::vector<uint8_t> bytes) {
  const uint32_t sum = Fnv1a(bytes.data(), bytes.size() - 4);
  for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = static_cast<uint8_t>(sum >> (8 * i));
  return bytes;
}

TEST(ClapState, DamagedOrNewerStatesAreRefusedAndChangeNothing) {
  ClapTestHost host;
  ClapInstance source(Library(), host, "sparvelune");
  EventList change;
  change.Add(0, kMix, 0.75);
  source.Flush(change);
  const std::vector<uint8_t> good = source.Save();
  ASSERT_EQ(good.size(), 16u + 23u * 12u + 4u);
  ClapInstance target(Library(), host, "sparvelune.stereo");
  const std::vector<uint8_t> defaults = target.Save();

  std::vector<std::pair<std::string, std::vector<uint8_t>>> bad;
  bad.push_back({"empty", {}});
  for (size_t n : {size_t{3}, size_t{15}, size_t{16}, size_t{100}, good.size() - 1}) {
    bad.push_back({"cut at " + std::to_string(n), {good.begin(), good.begin() + long(n)}});
  }
  std::vector<uint8_t> flipped = good;
  flipped[40] ^= 0x10;
  bad.push_back({"a flipped bit", flipped});
  std::vector<uint8_t> magic = good;
  magic[0] = 'X';
  bad.push_back({"another magic", Resealed(magic)});
  std::vector<uint8_t> newer = good;
  newer[8] = 2;
  bad.push_back({"version 2", Resealed(newer)});
  std::vector<uint8_t> huge = good;
  huge[15] = 0x7f;  // a count of entries far beyond the state's end
  bad.push_back({"a huge count", Resealed(huge)});
  std::vector<uint8_t> unknown = good;
  unknown[16] = 11;  // id 11 does not exist
  bad.push_back({"an unknown id", Resealed(unknown)});
  std::vector<uint8_t> twice = good;
  std::copy(good.begin() + 16, good.begin() + 20, twice.begin() + 28);
  bad.push_back({"an id twice", Resealed(twice)});
  std::vector<uint8_t> notFinite = good;
  std::fill(notFinite.begin() + 20, notFinite.begin() + 28, 0xff);  // a NaN
  bad.push_back({"a NaN", Resealed(notFinite)});

  for (const auto& [what, bytes] : bad) {
    SCOPED_TRACE(what);
    size_t consumed = 0;
    EXPECT_FALSE(target.Load(bytes, SIZE_MAX, &consumed));
    EXPECT_LE(consumed, bytes.size());
    EXPECT_EQ(target.Save(), defaults);
  }
  EXPECT_TRUE(target.Load(good));
  EXPECT_EQ(target.Value(kMix), 0.75);
}

// Input delay, grain duration and max grains reach the effect through the main thread, once
// they have settled; process itself never calls the host while the host has timers.
TEST(ClapMainThread, ReallocatingValuesAreAppliedThroughTheTimer) {
  for (const bool timers : {true, false}) {
    SCOPED_TRACE(timers ? "timer" : "request_callback");
    ClapTestHost host(timers);
    ClapInstance instance(Library(), host, "sparvelune");
    EXPECT_EQ(host.timersRegistered, timers ? 1 : 0);
    SetBusyValues(instance, 2.0);
    ASSERT_TRUE(instance.Activate(kRate, 480));
    const std::vector<float> input = TestSignal(480);
    std::vector<float> left(480), right(480);
    const float* in[] = {input.data()};
    EventList none, sweep;
    host.callsInProcess = 0;
    // A sweep of the delay maximum, one step per 10 ms block for 100 ms.
    for (int step = 0; step < 10; ++step) {
      sweep.Clear();
      sweep.Add(13, kDelayHigh, 200.0 + 10.0 * step);
      instance.Process(in, left.data(), right.data(), 480, sweep);
      instance.RunMainThread();  // nothing to do yet
    }
    EXPECT_EQ(host.requestCallbacks, 0);
    // 80 ms after the last step (eight more blocks) the value is handed over at the start of
    // the next block, which is then the dry mix: the main thread holds the effect.
    for (int block = 0; block < 8; ++block) {
      instance.Process(in, left.data(), right.data(), 480, none);
    }
    EXPECT_EQ(host.requestCallbacks, 0);
    instance.Process(in, left.data(), right.data(), 480, none);
    EXPECT_EQ(host.requestCallbacks, timers ? 0 : 1);
    EXPECT_EQ(host.callsInProcess, timers ? 0 : 1);
    for (size_t i = 0; i < 480; ++i) {
      ASSERT_EQ(left[i], static_cast<float>(0.5 * double(input[i]) / 1.5)) << i;
    }
    instance.RunMainThread();
    // The effect plays again: grains once the cleared delay line holds 20 ms.
    bool differs = false;
    for (int block = 0; block < 6; ++block) {
      instance.Process(in, left.data(), right.data(), 480, none);
      for (size_t i = 0; i < 480; ++i) {
        differs = differs || left[i] != static_cast<float>(0.5 * double(input[i]) / 1.5);
      }
    }
    EXPECT_TRUE(differs);
    EXPECT_EQ(instance.Value(kDelayHigh), 290.0);
    EXPECT_EQ(host.requestRestarts, 0);
  }
}

// reset clears the effect through the main thread and starts the seed's sequence again.
TEST(ClapMainThread, ResetStartsTheSeedsSequenceAgain) {
  ClapTestHost host;
  ClapInstance instance(Library(), host, "sparvelune");
  SetBusyValues(instance, 99.0);
  ASSERT_TRUE(instance.Activate(kRate, kMaxFrames));
  const std::vector<std::vector<float>> input = {TestSignal(9000)};
  const Rendered first = RenderBlocks(instance, input, kMaxFrames);
  instance.plugin()->reset(instance.plugin());
  std::vector<float> left(16), right(16);
  const float* in[] = {input[0].data()};
  EventList none;
  instance.Process(in, left.data(), right.data(), 16, none);  // hands the reset over
  instance.RunMainThread();
  // From the reset on, the output is that of a fresh activation fed from there.
  const std::vector<std::vector<float>> rest = {{input[0].begin() + 16, input[0].end()}};
  const Rendered second = RenderBlocks(instance, rest, kMaxFrames);
  ClapInstance fresh(Library(), host, "sparvelune");
  SetBusyValues(fresh, 99.0);
  ASSERT_TRUE(fresh.Activate(kRate, kMaxFrames));
  const Rendered expected = RenderBlocks(fresh, rest, kMaxFrames);
  EXPECT_TRUE(Identical(second.left, expected.left));
  EXPECT_TRUE(Identical(second.right, expected.right));
  // A fresh activation with the same seed gives the first render again.
  instance.Deactivate();
  ASSERT_TRUE(instance.Activate(kRate, kMaxFrames));
  const Rendered third = RenderBlocks(instance, input, kMaxFrames);
  EXPECT_TRUE(Identical(first.left, third.left));
  EXPECT_TRUE(Identical(first.right, third.right));
}

TEST(ClapSeed, SeedZeroGivesEveryActivationItsOwnGrains) {
  ClapTestHost host;
  ClapInstance a(Library(), host, "sparvelune");
  ClapInstance b(Library(), host, "sparvelune");
  for (ClapInstance* instance : {&a, &b}) {
    SetBusyValues(*instance, 0.0);
    ASSERT_TRUE(instance->Activate(kRate, kMaxFrames));
  }
  const std::vector<std::vector<float>> input = {TestSignal(20000)};
  const Rendered ra = RenderBlocks(a, input, kMaxFrames);
  const Rendered rb = RenderBlocks(b, input, kMaxFrames);
  EXPECT_FALSE(Identical(ra.left, rb.left));
}

}  // namespace
}  // namespace sparvelune::testing
