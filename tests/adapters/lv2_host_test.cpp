// The plug-in in a small lilv host: block sizes, control changes between blocks, the settling
// and worker scheme for the buffer-size parameters, coupled values, and no heap allocation in
// run. Seeds, the stereo mean and finite outputs are in the table of every format
// (tests/formats).
#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/presets/presets.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "adapters/lv2/ports.h"
#include "host/coupled_values.h"
#include "lilv_host.h"
#include "presets/builtin_presets.h"
#include "support/counting_allocator.h"

namespace sparvelune::testing {
namespace {

constexpr int32_t kMaxBlock = 256;
// Blocks of kMaxBlock at 48000 Hz that a reallocating value takes to settle (80 ms), and one
// more.
constexpr uint32_t kSettleBlocks = 16;

void FillInput(Lv2TestHost& host) {
  for (size_t i = 0; i < host.input.size(); ++i) {
    host.input[i] =
        static_cast<float>(0.5 * std::sin(0.05 * double(i)) + 0.1 * std::cos(0.9 * double(i)));
  }
}

bool AllFinite(const std::vector<float>& samples, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    if (!std::isfinite(samples[i])) return false;
  }
  return true;
}

// The value the effect stores for the parameter a port belongs to.
host::ValuePair Stored(const Lv2TestHost& host, const std::string& symbol) {
  const auto& port = lv2::kControlPorts[host.Port(symbol) - host.Port("bypass")];
  double value[2] = {0.0, 0.0};
  host.effect()->GetParameter(port.parameter, value);
  if (kParameters[size_t(port.parameter)].kind == KindSwitch ||
      kParameters[size_t(port.parameter)].kind == KindInteger) {
    int32_t whole = 0;
    host.effect()->GetParameter(port.parameter, &whole);
    return {double(whole), 0.0};
  }
  if (kParameters[size_t(port.parameter)].kind == KindDouble) return {value[0], 0.0};
  return {value[0], value[1]};
}

// Runs blocks of the maximum length, each followed by the worker's turn, as a real-time host's
// worker thread answers by the next block.
void RunBlocks(Lv2TestHost& host, uint32_t blocks) {
  for (uint32_t block = 0; block < blocks; ++block) {
    host.Run(kMaxBlock);
    host.RunWork();
  }
}

// Runs one block inside an allocation scope; returns the allocations it made.
uint64_t CountedRun(Lv2TestHost& host, uint32_t n) {
  const CountAllocations scope(CountedThreads::ThisThread);
  host.Run(n);
  return scope.count();
}

TEST(Lv2Plugin, RunAllocatesNothingAtAnyBlockSizeWithControlChangesBetweenBlocks) {
  Lv2TestHost host({48000.0, kMaxBlock, true});
  ASSERT_TRUE(host.instantiated());
  FillInput(host);
  host.Activate();

  // A change before each block: plain values, switches, and the three buffer-size
  // parameters, which the plug-in hands to the worker.
  struct Change {
    const char* symbol;
    float value;
  };
  const Change changes[] = {
      {"mix", 0.5f},
      {"gain_low", -20.0f},
      {"pan_high", 40.0f},
      {"delay_high", 900.0f},
      {"grains_per_second", 400.0f},
      {"duration_high", 120.0f},
      {"max_grains", 30.0f},
      {"delay_low", 80.0f},
      {"pitch_low", -7.0f},
      {"feedback", 0.4f},
      {"correlation", 0.7f},
      {"freeze", 1.0f},
      {"sustain_high", 90.0f},
      {"freeze", 0.0f},
      {"bypass", 1.0f},
      {"bypass", 0.0f},
      {"mute", 1.0f},
      {"mute", 0.0f},
      {"attack_release_low", 10.0f},
      {"max_grains", 100.0f},
      {"duration_low", 5.0f},
  };
  // The odd sizes, then enough maximum blocks for a reallocating value to settle.
  std::vector<uint32_t> blocks = {1, 17, 64};
  blocks.resize(blocks.size() + kSettleBlocks + 2, kMaxBlock);
  uint64_t allocations = 0;
  for (const Change& change : changes) {
    host.SetControl(change.symbol, change.value);
    for (uint32_t block : blocks) {
      allocations += CountedRun(host, block);
      ASSERT_TRUE(AllFinite(host.left, block) && AllFinite(host.right, block))
          << "after " << change.symbol << ", block " << block;
      host.RunWork();  // the worker thread's turn, between the audio thread's runs
    }
  }
  EXPECT_EQ(allocations, 0u);
  // Every change of a value that reallocates went to the worker: the two delay changes (the
  // low bound pulls the grain duration down), the duration's two bounds (the range settles as
  // one) and the two grain counts.
  EXPECT_EQ(host.scheduledWork(), 6u);
}

// Bypass and mute set before a block reach the effect before that block's Process, at every
// block size, one longer than the maximum included.
TEST(Lv2Plugin, SwitchesReachTheEffectBeforeTheBlock) {
  for (uint32_t block : {1u, 17u, 64u, uint32_t(kMaxBlock), uint32_t(3 * kMaxBlock + 5)}) {
    SCOPED_TRACE("block " + std::to_string(block));
    Lv2TestHost host({44100.0, kMaxBlock, true});
    ASSERT_TRUE(host.instantiated());
    FillInput(host);
    host.Activate();
    host.Run(block);
    host.SetControl("bypass", 1.0f);
    host.Run(block);
    for (uint32_t i = 0; i < block; ++i) {
      ASSERT_EQ(host.left[i], host.input[i]) << i;
      ASSERT_EQ(host.right[i], host.input[i]) << i;
    }
    host.SetControl("bypass", 0.0f);
    host.SetControl("mute", 1.0f);
    host.Run(block);
    for (uint32_t i = 0; i < block; ++i) {
      ASSERT_EQ(host.left[i], 0.0f) << i;
      ASSERT_EQ(host.right[i], 0.0f) << i;
    }
  }
}

// A host maximum beyond the largest frame the effect is given (65536) is served in pieces.
TEST(Lv2Plugin, AHugeMaximumBlockIsServedInPieces) {
  Lv2TestHost host({48000.0, 100000, true});
  ASSERT_TRUE(host.instantiated());
  FillInput(host);
  host.Activate();
  host.SetControl("bypass", 1.0f);
  host.Run(100000);
  for (uint32_t i = 0; i < 100000; ++i) ASSERT_EQ(host.left[i], host.input[i]) << i;
  host.SetControl("bypass", 0.0f);
  host.Run(100000);
  EXPECT_TRUE(AllFinite(host.left, 100000) && AllFinite(host.right, 100000));
}

// A reallocating value is applied once its port has been steady for the settle time, by the
// worker; while the worker holds the effect, the block gets what the effect writes with no
// grain sounding (the mix of the dry input). Light changes do not wait and do not go to the
// worker.
TEST(Lv2Plugin, BufferSizeChangesSettleThenGoToTheWorkerAndTheBlockGetsTheDryMix) {
  Lv2TestHost host({48000.0, kMaxBlock, true});
  ASSERT_TRUE(host.instantiated());
  FillInput(host);
  // Short delays and many grains, so that grains sound from the first blocks on.
  host.SetControl("delay_low", 10.0f);
  host.SetControl("delay_high", 30.0f);
  host.SetControl("grains_per_second", 2000.0f);
  host.SetControl("seed", 3.0f);
  host.Activate();
  host.SetControl("gain_high", -3.0f);
  for (int block = 0; block < 4; ++block) host.Run(kMaxBlock);  // past the 10 ms delay
  EXPECT_EQ(host.scheduledWork(), 0u);

  host.SetControl("max_grains", 20.0f);
  host.SetControl("mix", 1.0f);
  const auto dry = [&host](uint32_t i) { return static_cast<float>(double(host.input[i]) / 2.0); };
  const auto wet = [&host, &dry] {
    double difference = 0.0;
    for (uint32_t i = 0; i < kMaxBlock; ++i) difference += std::fabs(host.left[i] - dry(i));
    return difference;
  };
  uint32_t blocks = 0;
  while (host.scheduledWork() == 0 && blocks < 2 * kSettleBlocks) {
    host.Run(kMaxBlock);
    ++blocks;
    if (host.scheduledWork() == 0) {
      ASSERT_GT(wet(), 0.0) << blocks;  // the effect plays on meanwhile
    }
  }
  // 80 ms at 48000 Hz is 15 blocks of 256 samples: the change goes out with the 16th.
  EXPECT_EQ(blocks, kSettleBlocks);
  EXPECT_EQ(host.scheduledWork(), 1u);
  for (uint32_t i = 0; i < kMaxBlock; ++i) {
    ASSERT_EQ(host.left[i], dry(i)) << i;
    ASSERT_EQ(host.right[i], dry(i)) << i;
  }
  // Until the worker has run, further changes wait.
  host.SetControl("bypass", 1.0f);
  host.Run(64);
  EXPECT_NE(host.left[10], host.input[10]);
  host.RunWork();
  host.Run(64);
  for (uint32_t i = 0; i < 64; ++i) ASSERT_EQ(host.left[i], host.input[i]) << i;
  EXPECT_EQ(Stored(host, "max_grains"), (host::ValuePair{20.0, 0.0}));
}

// A sweep of a reallocating value (automation, a slider held moving) is not applied block by
// block: the effect plays on with the old value and gets the last one once the port rests.
TEST(Lv2Plugin, ASweepOfAReallocatingValueArrivesOnceAtItsEnd) {
  Lv2TestHost host({48000.0, kMaxBlock, true});
  ASSERT_TRUE(host.instantiated());
  FillInput(host);
  host.Activate();
  host.Run(kMaxBlock);
  for (int step = 1; step <= 100; ++step) {
    host.SetControl("delay_high", 2000.0f + 10.0f * float(step));
    host.Run(kMaxBlock);
    host.RunWork();
  }
  EXPECT_EQ(host.scheduledWork(), 0u);
  EXPECT_EQ(Stored(host, "delay_low").high, 2000.0);
  RunBlocks(host, kSettleBlocks + 1);
  EXPECT_EQ(host.scheduledWork(), 1u);
  EXPECT_EQ(Stored(host, "delay_low").high, 3000.0);
}

// With the worker on a thread of its own, as in a real-time host, run goes on without the
// effect while the worker applies the change, takes it back when the worker is done, and
// never allocates.
TEST(Lv2Plugin, ThreadedWorkerHandsTheEffectBack) {
  Lv2TestHost host({48000.0, kMaxBlock, true, true});
  ASSERT_TRUE(host.instantiated());
  FillInput(host);
  host.Activate();
  uint64_t allocations = 0;
  uint32_t scheduled = 0;
  for (float grains : {20.0f, 3.0f, 64.0f}) {
    host.SetControl("bypass", 0.0f);
    allocations += CountedRun(host, 64);
    host.SetControl("max_grains", grains);
    host.SetControl("delay_high", 100.0f * grains);
    allocations += CountedRun(host, 64);
    // Bypass arrives at once; the buffer sizes once settled, and then the worker gives the
    // effect back.
    host.SetControl("bypass", 1.0f);
    bool applied = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!applied && std::chrono::steady_clock::now() < deadline) {
      allocations += CountedRun(host, 64);
      applied = host.scheduledWork() == scheduled + 1 && host.left[5] == host.input[5] &&
                host.left[63] == host.input[63];
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_TRUE(applied) << grains;
    scheduled = host.scheduledWork();
  }
  EXPECT_EQ(host.scheduledWork(), 3u);
  EXPECT_EQ(allocations, 0u);
}

// A host whose worker queue is full refuses the request: the block's changes wait, the effect
// goes on processing, and the request goes out with a later block.
TEST(Lv2Plugin, RefusedWorkIsScheduledAgainLater) {
  Lv2TestHost host({48000.0, kMaxBlock, true});
  ASSERT_TRUE(host.instantiated());
  FillInput(host);
  host.Activate();
  host.refuseWork = true;
  host.SetControl("max_grains", 12.0f);
  for (uint32_t block = 0; block <= kSettleBlocks; ++block) host.Run(kMaxBlock);
  host.SetControl("bypass", 1.0f);
  host.Run(64);
  host.Run(64);
  EXPECT_EQ(host.scheduledWork(), 0u);
  EXPECT_NE(host.left[10], host.input[10]);  // bypass waits with the request
  host.refuseWork = false;
  host.Run(64);
  EXPECT_EQ(host.scheduledWork(), 1u);
  host.RunWork();
  host.Run(64);
  for (uint32_t i = 0; i < 64; ++i) ASSERT_EQ(host.left[i], host.input[i]) << i;
  EXPECT_EQ(host.scheduledWork(), 1u);
}

// Without the worker feature (offline hosts) a buffer-size change is applied in run: what the
// host set before the first run arrives with it, in the same block as every other change.
TEST(Lv2Plugin, WithoutWorkerChangesApplyInTheSameBlock) {
  Lv2TestHost host({48000.0, kMaxBlock, false});
  ASSERT_TRUE(host.instantiated());
  FillInput(host);
  host.Activate();
  host.SetControl("delay_high", 400.0f);
  host.SetControl("max_grains", 5.0f);
  host.SetControl("bypass", 1.0f);
  host.Run(100);
  EXPECT_EQ(host.scheduledWork(), 0u);
  for (uint32_t i = 0; i < 100; ++i) ASSERT_EQ(host.left[i], host.input[i]) << i;
}

// LV2 lets a host give an output the input's buffer.
TEST(Lv2Plugin, InPlaceProcessingReadsTheWholeInput) {
  Lv2TestHost host({48000.0, kMaxBlock, true});
  ASSERT_TRUE(host.instantiated());
  FillInput(host);
  const std::vector<float> original = host.input;
  host.ConnectAudio("out_left", host.input.data());
  host.Activate();
  host.SetControl("bypass", 1.0f);
  host.Run(kMaxBlock);
  for (uint32_t i = 0; i < uint32_t(kMaxBlock); ++i) {
    ASSERT_EQ(host.input[i], original[i]) << i;
    ASSERT_EQ(host.right[i], original[i]) << i;
  }
}

// Values a host should not send, but can: the effect clamps what is out of range, a value
// that is not a number leaves its parameter as it was, and run stays defined.
TEST(Lv2Plugin, ControlValuesOutsideThePortRangesAreSafe) {
  const float values[] = {std::nanf(""), INFINITY, -INFINITY, 3.0e38f, -3.0e38f, -1.0f};
  Lv2TestHost host({48000.0, kMaxBlock, true});
  ASSERT_TRUE(host.instantiated());
  FillInput(host);
  host.Activate();
  const uint32_t ports = lilv_plugin_get_num_ports(host.plugin());
  for (float value : values) {
    for (uint32_t port = host.Port("bypass"); port < ports; ++port) {
      const LilvNode* symbol =
          lilv_port_get_symbol(host.plugin(), lilv_plugin_get_port_by_index(host.plugin(), port));
      const std::string name = lilv_node_as_string(symbol);
      if (name == "bypass" || name == "mute") continue;
      host.SetControl(name, value);
    }
    for (uint32_t block : {1u, 17u, 64u, uint32_t(kMaxBlock)}) {
      host.Run(block);
      host.RunWork();
      ASSERT_TRUE(AllFinite(host.left, block) && AllFinite(host.right, block)) << value;
    }
  }
}

// The bundle's presets hold the values of presets/builtin.txt, and applying one (a host sets
// the ports) allocates nothing in run.
TEST(Lv2Plugin, PresetsMatchTheBuiltinPresetsAndApplyWithoutAllocation) {
  Lv2TestHost host({48000.0, kMaxBlock, true});
  ASSERT_TRUE(host.instantiated());
  FillInput(host);
  host.Activate();
  LilvNode* presetClass = lilv_new_uri(host.world(), LV2_PRESETS__Preset);
  LilvNodes* related = lilv_plugin_get_related(host.plugin(), presetClass);
  std::vector<std::string> uris;
  LV2_URID_Map map{&uris, [](LV2_URID_Map_Handle handle, const char* uri) -> LV2_URID {
                     auto& known = *static_cast<std::vector<std::string>*>(handle);
                     for (size_t i = 0; i < known.size(); ++i) {
                       if (known[i] == uri) return LV2_URID(i + 1);
                     }
                     known.emplace_back(uri);
                     return LV2_URID(known.size());
                   }};
  std::map<std::string, std::map<std::string, float>> found;
  LILV_FOREACH(nodes, i, related) {
    const LilvNode* preset = lilv_nodes_get(related, i);
    lilv_world_load_resource(host.world(), preset);
    LilvState* state = lilv_state_new_from_world(host.world(), &map, preset);
    ASSERT_NE(state, nullptr) << lilv_node_as_uri(preset);
    auto& values = found[lilv_node_as_uri(preset)];
    lilv_state_emit_port_values(
        state,
        [](const char* symbol, void* data, const void* value, uint32_t, uint32_t) {
          (*static_cast<std::map<std::string, float>*>(data))[symbol] =
              *static_cast<const float*>(value);
        },
        &values);
    lilv_state_free(state);
  }
  lilv_nodes_free(related);
  lilv_node_free(presetClass);

  const auto& builtin = presets::BuiltinPresets();
  ASSERT_EQ(found.size(), builtin.size());
  uint64_t allocations = 0;
  for (const presets::Preset& preset : builtin) {
    SCOPED_TRACE(preset.key);
    const auto it = found.find("urn:sparvelune:lv2:preset:" + preset.key);
    ASSERT_NE(it, found.end());
    ASSERT_EQ(it->second.size(), 22u);
    for (int32_t index = 1; index < kParameterCount; ++index) {
      std::string symbol = Parameter(index).shortName;
      for (char& c : symbol) c = c == '-' ? '_' : c;
      const auto i = size_t(index);
      if (kParameters[i].kind == KindRange) {
        EXPECT_EQ(it->second.at(symbol + "_low"), float(preset.low[i])) << symbol;
        EXPECT_EQ(it->second.at(symbol + "_high"), float(preset.high[i])) << symbol;
      } else {
        EXPECT_EQ(it->second.at(symbol), float(preset.low[i])) << symbol;
      }
    }
    for (const auto& [symbol, value] : it->second) host.SetControl(symbol, value);
    for (uint32_t block : {1u, 17u, 64u, uint32_t(kMaxBlock)}) {
      allocations += CountedRun(host, block);
      host.RunWork();
    }
  }
  EXPECT_EQ(allocations, 0u);
}

// Values end where the ports say: sequences of port values as hosts send them (a jump, an
// automation ramp of one step per block, ranges moved above their old bounds), each followed by
// enough blocks for reallocating values to settle and the worker to answer.
TEST(Lv2Plugin, CoupledValuesEndWhereThePortsSay) {
  struct Step {
    const char* symbol;
    float from, to;  // a ramp over `blocks` blocks; from == to sets the value once
    uint32_t blocks;
  };
  struct Sequence {
    const char* name;
    std::vector<Step> steps;
    host::ValuePair delay, duration;
  };
  const Sequence sequences[] = {
      {"delay low to 0 and back to 500",
       {{"delay_low", 0, 0, 1}, {"delay_low", 500, 500, 1}},
       {500, 2000},
       {20, 50}},
      {"delay low automated from 0 to 500",
       {{"delay_low", 0, 0, 1}, {"delay_low", 0, 500, 200}},
       {500, 2000},
       {20, 50}},
      {"delay low to 30, the duration follows as far as it may, then all the way",
       {{"delay_low", 30, 30, 1}, {"delay_low", 800, 800, 1}},
       {800, 2000},
       {20, 50}},
      {"a duration set while the delay holds it arrives when the delay rises",
       {{"delay_low", 40, 40, 1},
        {"duration_low", 100, 100, 1},
        {"duration_high", 200, 200, 1},
        {"delay_low", 1000, 1000, 1}},
       {1000, 2000},
       {100, 200}},
      {"both ranges moved wholly above their old high bounds",
       {{"delay_high", 6000, 6000, 1},
        {"delay_low", 4000, 4000, 1},
        {"duration_high", 450, 450, 1},
        {"duration_low", 300, 300, 1}},
       {4000, 6000},
       {300, 450}},
      {"the duration's high bound raised, then the delay's low bound",
       {{"duration_high", 300, 300, 1}, {"delay_low", 50, 50, 1}, {"delay_low", 300, 300, 1}},
       {300, 2000},
       {20, 300}},
  };
  for (const Sequence& sequence : sequences) {
    SCOPED_TRACE(sequence.name);
    Lv2TestHost host({48000.0, kMaxBlock, true});
    ASSERT_TRUE(host.instantiated());
    FillInput(host);
    host.Activate();
    host.Run(kMaxBlock);
    uint64_t allocations = 0;
    for (const Step& step : sequence.steps) {
      for (uint32_t block = 1; block <= step.blocks; ++block) {
        host.SetControl(step.symbol,
                        step.from + (step.to - step.from) * float(block) / float(step.blocks));
        allocations += CountedRun(host, kMaxBlock);
        host.RunWork();
      }
      for (uint32_t block = 0; block <= kSettleBlocks; ++block) {
        allocations += CountedRun(host, kMaxBlock);
        host.RunWork();
      }
    }
    EXPECT_EQ(Stored(host, "delay_low"), sequence.delay);
    EXPECT_EQ(Stored(host, "duration_low"), sequence.duration);
    EXPECT_EQ(allocations, 0u);
  }
}

// A value the effect clamps, or holds back for good, is not requested again: further changes
// of other controls send no work to the worker and leave it as it is.
TEST(Lv2Plugin, ClampedValuesAreNotRequestedAgainOnEveryBlock) {
  Lv2TestHost host({48000.0, kMaxBlock, true});
  ASSERT_TRUE(host.instantiated());
  FillInput(host);
  host.Activate();
  host.SetControl("delay_low", 3.0f);        // below the grain duration's floor
  host.SetControl("duration_high", 900.0f);  // above the port's maximum, as a host may send
  host.SetControl("max_grains", 500.0f);
  RunBlocks(host, 2 * kSettleBlocks + 1);
  const uint32_t scheduled = host.scheduledWork();
  const host::ValuePair duration = Stored(host, "duration_low");
  for (int block = 0; block < 50; ++block) {
    host.SetControl("mix", float(block % 10) / 10.0f);
    host.SetControl("gain_low", -20.0f + float(block % 3));
    host.Run(kMaxBlock);
    host.RunWork();
  }
  EXPECT_EQ(host.scheduledWork(), scheduled);
  EXPECT_EQ(Stored(host, "duration_low"), duration);
  EXPECT_EQ(Stored(host, "max_grains").low, 100.0);
}

// Automating a value that reallocates over 5 s, one step per block of 256 samples at
// 48000 Hz, with the worker answering by the next block as real-time hosts do: the share of
// 10 ms windows that carry sound stays high. (Applied on every block, the delay maximum left
// sound in none of them: each new maximum cleared the delay line.)
TEST(Lv2Plugin, AutomatingAReallocatingValueKeepsTheSound) {
  struct Sweep {
    const char* symbol;
    float from, to;
  };
  for (const Sweep& sweep : {Sweep{"delay_high", 2000.0f, 3000.0f},
                             Sweep{"duration_high", 50.0f, 150.0f}, Sweep{"max_grains", 10, 40}}) {
    SCOPED_TRACE(sweep.symbol);
    Lv2TestHost host({48000.0, kMaxBlock, true});
    ASSERT_TRUE(host.instantiated());
    uint32_t state = 99;
    for (float& sample : host.input) {
      state = state * 1664525u + 1013904223u;
      sample = 0.3f * (float(state >> 8) / float(1u << 24) * 2.0f - 1.0f);
    }
    host.SetControl("seed", 5.0f);  // the same grains on every run
    host.Activate();
    // One second for the delay line to fill past the delay's low bound (500 ms).
    RunBlocks(host, 48000 / kMaxBlock);
    const int blocks = 5 * 48000 / kMaxBlock;
    std::vector<double> energy(size_t(5 * 100), 0.0);
    size_t sample = 0;
    for (int block = 0; block < blocks; ++block) {
      host.SetControl(sweep.symbol,
                      sweep.from + (sweep.to - sweep.from) * float(block + 1) / float(blocks));
      host.Run(kMaxBlock);
      host.RunWork();
      for (uint32_t i = 0; i < kMaxBlock; ++i, ++sample) {
        const size_t window = sample / 480;
        if (window < energy.size()) {
          energy[window] +=
              double(host.left[i]) * host.left[i] + double(host.right[i]) * host.right[i];
        }
      }
    }
    size_t sounding = 0;
    for (double e : energy) sounding += std::sqrt(e / 960.0) > 1e-3 ? 1 : 0;
    const double share = double(sounding) / double(energy.size());
    std::printf("%s sweep: sound in %.1f %% of 10 ms windows\n", sweep.symbol, 100.0 * share);
    EXPECT_GE(share, 0.8);
  }
}

// The sizing values drawn again and again, each settled and built by the worker while grains
// sound, leave nothing behind: whenever they return to the same values, the heap holds the
// same blocks and the same bytes as at the first return. (A host's resident size wanders with
// those values; this is what a soak in a real host compares against.)
TEST(Lv2Plugin, RepeatedReallocationsReturnTheHeapToTheSameSize) {
  Lv2TestHost host({48000.0, kMaxBlock, true});
  ASSERT_TRUE(host.instantiated());
  FillInput(host);
  host.SetControl("delay_low", 5.0f);
  host.SetControl("grains_per_second", 2000.0f);
  host.SetControl("seed", 11.0f);
  host.Activate();
  struct Sizing {
    const char* symbol;
    float home, lowest, highest;
  };
  const Sizing sizing[] = {{"delay_high", 2000.0f, 10.0f, 10000.0f},
                           {"duration_low", 20.0f, 5.0f, 500.0f},
                           {"duration_high", 50.0f, 5.0f, 500.0f},
                           {"max_grains", 10.0f, 1.0f, 100.0f}};
  std::mt19937 random(20261231);
  const auto goHome = [&] {
    for (const Sizing& value : sizing) host.SetControl(value.symbol, value.home);
    RunBlocks(host, 2 * kSettleBlocks);
  };
  goHome();
  const int64_t homeBytes = LiveHeapBytes();
  const int64_t homeBlocks = CountsMalloc() ? LiveHeapBlocks() : LiveNewBlocks();
  // The same buffers may land in chunks of slightly different usable size from visit to visit.
  const int64_t slack = homeBytes / 100;
  for (int visit = 1; visit <= 10; ++visit) {
    for (int draw = 0; draw < 8; ++draw) {
      for (const Sizing& value : sizing) {
        float drawn = std::uniform_real_distribution<float>(value.lowest, value.highest)(random);
        host.SetControl(value.symbol, std::round(drawn));
      }
      RunBlocks(host, 2 * kSettleBlocks);
    }
    goHome();
    EXPECT_EQ(CountsMalloc() ? LiveHeapBlocks() : LiveNewBlocks(), homeBlocks) << visit;
    EXPECT_NEAR(double(LiveHeapBytes()), double(homeBytes), double(slack)) << visit;
    ASSERT_TRUE(AllFinite(host.left, kMaxBlock) && AllFinite(host.right, kMaxBlock));
  }
  EXPECT_GT(host.scheduledWork(), 80u);  // the draws did reach the worker
}

}  // namespace
}  // namespace sparvelune::testing
