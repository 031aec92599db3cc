// The plug-in in a small lilv host: block sizes, control changes between blocks, the worker
// scheme for the buffer-size parameters, and no heap allocation in run.
#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/presets/presets.h>

#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "lilv_host.h"
#include "presets/builtin_presets.h"
#include "support/counting_allocator.h"

namespace sparvelune::testing {
namespace {

constexpr int32_t kMaxBlock = 256;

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
  const uint32_t blocks[] = {1, 17, 64, kMaxBlock};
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
  EXPECT_GE(host.scheduledWork(), 6u);  // every buffer-size change went to the worker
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

// While the worker holds the effect, the block gets what the effect writes with no grain
// sounding (the mix of the dry input); light changes do not go to the worker.
TEST(Lv2Plugin, BufferSizeChangesGoToTheWorkerAndTheBlockGetsTheDryMix) {
  Lv2TestHost host({48000.0, kMaxBlock, true});
  ASSERT_TRUE(host.instantiated());
  FillInput(host);
  host.Activate();
  host.SetControl("gain_high", -3.0f);
  host.Run(64);
  EXPECT_EQ(host.scheduledWork(), 0u);

  host.SetControl("max_grains", 20.0f);
  host.SetControl("mix", 1.0f);
  host.Run(64);
  EXPECT_EQ(host.scheduledWork(), 1u);
  for (uint32_t i = 0; i < 64; ++i) {
    const auto expected = static_cast<float>(1.0 * double(host.input[i]) / 2.0);
    ASSERT_EQ(host.left[i], expected) << i;
    ASSERT_EQ(host.right[i], expected) << i;
  }
  // Until the worker has run, further changes wait.
  host.SetControl("bypass", 1.0f);
  host.Run(64);
  EXPECT_NE(host.left[10], host.input[10]);
  host.RunWork();
  host.Run(64);
  for (uint32_t i = 0; i < 64; ++i) ASSERT_EQ(host.left[i], host.input[i]) << i;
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
  for (float grains : {20.0f, 3.0f, 64.0f}) {
    host.SetControl("bypass", 0.0f);
    allocations += CountedRun(host, 64);
    host.SetControl("max_grains", grains);
    host.SetControl("delay_high", 100.0f * grains);
    allocations += CountedRun(host, 64);
    host.SetControl("bypass", 1.0f);
    // Bypass reaches the effect once the worker has given it back.
    bool bypassed = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!bypassed && std::chrono::steady_clock::now() < deadline) {
      allocations += CountedRun(host, 64);
      bypassed = host.left[5] == host.input[5] && host.left[63] == host.input[63];
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_TRUE(bypassed) << grains;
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

// Without the worker feature (offline hosts) a buffer-size change is applied in run, in the
// same block as every other change.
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
    for (uint32_t port = 3; port < ports; ++port) {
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

}  // namespace
}  // namespace sparvelune::testing
