// The CLAP plug-in under failing allocations and out-of-order host calls, through its own entry
// linked in: create and init, activate, and the main thread applying the values that
// reallocate, with each of their allocations failing in turn, report the failure the CLAP way
// (no plug-in, init or activate false, the old values kept) and leave a plug-in that works; no
// exception crosses the C interface (one would end the program). A host that processes before
// activating, activates or deactivates twice, or starts processing while inactive gets a
// defined answer and finite output; NaN and infinite input samples leave as finite samples.
#include <clap/entry.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/plugin-factory.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "clap/clap_host.h"
#include "host/plugin_core.h"
#include "host/plugin_values.h"
#include "support/core_block.h"
#include "support/counting_allocator.h"

extern "C" const clap_plugin_entry_t clap_entry;

namespace sparvelune::clap {
namespace {

using sparvelune::testing::ClapTestHost;
using sparvelune::testing::EventList;
using namespace sparvelune::host;

// A main thread that takes every request; the test services it.
constexpr MainThreadLink kMainThread = {[](void*) noexcept { return true; }, nullptr};

constexpr double kRate = 48000.0;
constexpr uint32_t kBlock = 480;  // 10 ms

// Stable ids, as the README lists them.
constexpr clap_id kGainLow = 30, kGainHigh = 31, kDelayLow = 50, kDelayHigh = 51, kDurationLow = 90,
                  kDurationHigh = 91, kMaxGrains = 100, kFeedback = 120, kMix = 130,
                  kGrainsPerSecond = 150, kSeed = 1000;

// The operator new calls that call makes.
long AllocationsOf(const std::function<void()>& call) {
  const sparvelune::testing::CountAllocations counted;
  call();
  return static_cast<long>(counted.count());
}

// Runs call with its n-th allocation failing.
void WithAllocationFailing(long n, const std::function<void()>& call) {
  const sparvelune::testing::FailNthAllocation failing(n);
  call();
}

const clap_plugin_factory_t* Factory() {
  return static_cast<const clap_plugin_factory_t*>(clap_entry.get_factory(CLAP_PLUGIN_FACTORY_ID));
}

std::vector<float> TestSignal(size_t length) {
  std::vector<float> signal(length);
  for (size_t i = 0; i < length; ++i) {
    signal[i] = static_cast<float>(0.5 * std::sin(0.031 * double(i)) + 0.2 * std::sin(0.0071 * i));
  }
  return signal;
}

// One plug-in driven by hand through its C interface, with buffers made up front so that the
// host's side allocates nothing while the plug-in's allocations are counted or failed.
class Instance {
 public:
  explicit Instance(ClapTestHost& host, const char* id = "sparvelune")
      : input(TestSignal(kBlock * 40)), left(kBlock), right(kBlock) {
    plugin = Factory()->create_plugin(Factory(), host.clap(), id);
    EXPECT_NE(plugin, nullptr);
    EXPECT_TRUE(plugin->init(plugin));
    params =
        static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
    state = static_cast<const clap_plugin_state_t*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
    outEvents.try_push = [](const clap_output_events_t*, const clap_event_header_t*) {
      return false;
    };
  }
  ~Instance() { plugin->destroy(plugin); }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  // Values that keep a short render busy with grains; the delay maximum and the number of
  // grains differ from the defaults, so activation builds those buffers anew.
  void SetBusyValues() {
    EventList events;
    events.Add(0, kDelayLow, 20.0);
    events.Add(0, kDelayHigh, 700.0);
    events.Add(0, kDurationLow, 8.0);
    events.Add(0, kDurationHigh, 15.0);
    events.Add(0, kMaxGrains, 30.0);
    events.Add(0, kGrainsPerSecond, 500.0);
    events.Add(0, kMix, 0.5);
    events.Add(0, kSeed, 5.0);
    Flush(events);
  }
  void Flush(const EventList& events) { params->flush(plugin, events.clap(), &outEvents); }

  bool Activate(double rate = kRate) { return plugin->activate(plugin, rate, 1, kBlock); }

  // One block of the test signal (from block number `at`), 32- or 64-bit; outputs start as
  // garbage, so the plug-in must write every sample. The status, with finite set to whether
  // every output sample is finite.
  clap_process_status Process(size_t at, bool* finite, bool wide = false,
                              const EventList* events = nullptr) {
    const float* source = input.data() + (at % 40) * kBlock;
    std::vector<double>& in64 = wideBuffers[0];
    std::vector<double>& left64 = wideBuffers[1];
    std::vector<double>& right64 = wideBuffers[2];
    for (uint32_t i = 0; i < kBlock; ++i) {
      in64[i] = source[i];
      left[i] = right[i] = std::numeric_limits<float>::quiet_NaN();
      left64[i] = right64[i] = std::numeric_limits<double>::quiet_NaN();
    }
    float* in32[] = {const_cast<float*>(source)};
    float* out32[] = {left.data(), right.data()};
    double* inWide[] = {in64.data()};
    double* outWide[] = {left64.data(), right64.data()};
    clap_audio_buffer_t in{wide ? nullptr : in32, wide ? inWide : nullptr, 1, 0, 0};
    clap_audio_buffer_t out{wide ? nullptr : out32, wide ? outWide : nullptr, 2, 0, 0};
    const EventList none;
    clap_process_t process{};
    process.steady_time = static_cast<int64_t>(at * kBlock);
    process.frames_count = kBlock;
    process.audio_inputs = &in;
    process.audio_outputs = &out;
    process.audio_inputs_count = 1;
    process.audio_outputs_count = 1;
    process.in_events = events != nullptr ? events->clap() : none.clap();
    process.out_events = &outEvents;
    const clap_process_status status = plugin->process(plugin, &process);
    *finite = true;
    for (uint32_t i = 0; i < kBlock; ++i) {
      const double l = wide ? left64[i] : left[i];
      const double r = wide ? right64[i] : right[i];
      *finite = *finite && std::isfinite(l) && std::isfinite(r);
      if (wide) {
        left[i] = static_cast<float>(l);
        right[i] = static_cast<float>(r);
      }
    }
    return status;
  }

  // Blocks [0, count) of the test signal, left channel.
  std::vector<float> Render(size_t count) {
    std::vector<float> rendered;
    for (size_t block = 0; block < count; ++block) {
      bool finite = false;
      EXPECT_EQ(Process(block, &finite), CLAP_PROCESS_CONTINUE) << "block " << block;
      EXPECT_TRUE(finite) << "block " << block;
      rendered.insert(rendered.end(), left.begin(), left.end());
    }
    return rendered;
  }

  const clap_plugin_t* plugin = nullptr;
  const clap_plugin_params_t* params = nullptr;
  const clap_plugin_state_t* state = nullptr;
  std::vector<float> input, left, right;

 private:
  std::vector<double> wideBuffers[3] = {std::vector<double>(kBlock), std::vector<double>(kBlock),
                                        std::vector<double>(kBlock)};
  clap_output_events_t outEvents{};
};

// What a fresh instance with the busy values renders in its first ten blocks.
std::vector<float> ReferenceRender() {
  ClapTestHost host;
  Instance reference(host);
  reference.SetBusyValues();
  EXPECT_TRUE(reference.Activate());
  return reference.Render(10);
}

TEST(ClapFaults, CreateAndInitWithAFailedAllocationGiveNoPlugInOrAWorkingOne) {
  for (const char* id : {"sparvelune", "sparvelune.stereo"}) {
    SCOPED_TRACE(id);
    ClapTestHost host;
    const clap_plugin_t* plugin = nullptr;
    const auto make = [&] {
      plugin = Factory()->create_plugin(Factory(), host.clap(), id);
      if (plugin != nullptr && !plugin->init(plugin)) {
        plugin->destroy(plugin);
        plugin = nullptr;
      }
    };
    const long allocations = AllocationsOf(make);
    ASSERT_NE(plugin, nullptr);
    plugin->destroy(plugin);
    ASSERT_GT(allocations, 0);
    for (long n = 0; n < allocations; ++n) {
      SCOPED_TRACE(::testing::Message() << "allocation " << n << " of " << allocations << " fails");
      WithAllocationFailing(n, make);
      if (plugin == nullptr) continue;  // the failure reported
      EXPECT_TRUE(plugin->activate(plugin, kRate, 1, kBlock));
      plugin->deactivate(plugin);
      plugin->destroy(plugin);
    }
  }
}

// activate with an allocation failing returns false; the plug-in then processes silence with
// an error until an activation succeeds, and that one renders as a fresh instance does.
TEST(ClapFaults, ActivateWithAFailedAllocationReturnsFalseAndALaterOneWorks) {
  const std::vector<float> expected = ReferenceRender();
  ClapTestHost host;
  long allocations = 0;
  {
    Instance counted(host);
    counted.SetBusyValues();
    allocations = AllocationsOf([&] { EXPECT_TRUE(counted.Activate()); });
  }
  ASSERT_GT(allocations, 5);
  int refused = 0;
  for (long n = 0; n < allocations; ++n) {
    SCOPED_TRACE(::testing::Message() << "allocation " << n << " of " << allocations << " fails");
    Instance instance(host);
    instance.SetBusyValues();
    bool activated = true;
    WithAllocationFailing(n, [&] { activated = instance.Activate(); });
    if (!activated) {
      ++refused;
      bool finite = false;
      EXPECT_EQ(instance.Process(0, &finite), CLAP_PROCESS_ERROR);
      EXPECT_TRUE(finite);
      EXPECT_EQ(instance.left[0], 0.0f);
      ASSERT_TRUE(instance.Activate());
    }
    EXPECT_EQ(instance.Render(10), expected);
  }
  EXPECT_GT(refused, 0);
}

// An active plug-in asked to activate again at another rate, with an allocation failing: it
// is then inactive (silent, with an error) or active at the new rate; deactivated and
// activated again it renders as a fresh instance does.
TEST(ClapFaults, ReactivationWithAFailedAllocationLeavesAUsablePlugIn) {
  const std::vector<float> expected = ReferenceRender();
  ClapTestHost host;
  long allocations = 0;
  {
    Instance counted(host);
    counted.SetBusyValues();
    ASSERT_TRUE(counted.Activate());
    allocations = AllocationsOf([&] { EXPECT_TRUE(counted.Activate(44100.0)); });
  }
  ASSERT_GT(allocations, 5);
  for (long n = 0; n < allocations; ++n) {
    SCOPED_TRACE(::testing::Message() << "allocation " << n << " of " << allocations << " fails");
    Instance instance(host);
    instance.SetBusyValues();
    ASSERT_TRUE(instance.Activate());
    instance.Render(3);
    bool activated = true;
    WithAllocationFailing(n, [&] { activated = instance.Activate(44100.0); });
    bool finite = false;
    EXPECT_EQ(instance.Process(3, &finite), activated ? CLAP_PROCESS_CONTINUE : CLAP_PROCESS_ERROR);
    EXPECT_TRUE(finite);
    instance.plugin->deactivate(instance.plugin);
    ASSERT_TRUE(instance.Activate());
    EXPECT_EQ(instance.Render(10), expected);
  }
}

// The plug-in core, where the hosted effect's values can be read: a new delay maximum handed to the
// main thread, applied there with an allocation failing, leaves the old maximum in place and
// the effect playing; the next change is applied as usual.
class MainThreadFaults : public ::testing::Test, protected testing::CoreBlock {
 protected:
  MainThreadFaults() : CoreBlock(TestSignal(kBlock)) {}

  // Renders until the change of the delay maximum to `high` is handed over; true if it was.
  bool RequestDelayMaximum(PlugInCore& adapter, double high) {
    adapter.SetValue(PositionOf(ParamInputDelayRange) + 1, high);
    for (int k = 0; k < 20 && !adapter.lent(); ++k) EXPECT_TRUE(Render(adapter));
    return adapter.lent();
  }
  // One block; true if every output sample is finite.
  bool Render(PlugInCore& adapter) {
    adapter.Process(block, kBlock);
    for (uint32_t i = 0; i < kBlock; ++i) {
      if (!std::isfinite(left[i]) || !std::isfinite(right[i])) return false;
    }
    return true;
  }
  static double DelayMaximum(const PlugInCore& adapter) {
    double range[2] = {0.0, 0.0};
    adapter.effect()->GetParameter(ParamInputDelayRange, range);
    return range[1];
  }
};

TEST_F(MainThreadFaults, AFailedHandOverKeepsTheOldValuesAndTheNextOneApplies) {
  long allocations = 0;
  {
    PlugInCore adapter(1, kMainThread);
    adapter.Prepare(kRate, kBlock);
    ASSERT_TRUE(RequestDelayMaximum(adapter, 900.0));
    allocations = AllocationsOf([&] { EXPECT_TRUE(adapter.ServiceMainThread()); });
    EXPECT_TRUE(Render(adapter));
    EXPECT_EQ(DelayMaximum(adapter), 900.0);
  }
  ASSERT_GT(allocations, 0);
  for (long n = 0; n < allocations; ++n) {
    SCOPED_TRACE(::testing::Message() << "allocation " << n << " of " << allocations << " fails");
    PlugInCore adapter(1, kMainThread);
    adapter.Prepare(kRate, kBlock);
    ASSERT_TRUE(RequestDelayMaximum(adapter, 900.0));
    WithAllocationFailing(n, [&] { EXPECT_TRUE(adapter.ServiceMainThread()); });
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(Render(adapter));
    EXPECT_FALSE(adapter.lent());
    EXPECT_EQ(DelayMaximum(adapter), 2000.0) << "a failed change keeps the old maximum";
    ASSERT_TRUE(RequestDelayMaximum(adapter, 1200.0));
    EXPECT_TRUE(adapter.ServiceMainThread());
    EXPECT_TRUE(Render(adapter));
    EXPECT_EQ(DelayMaximum(adapter), 1200.0);
  }
}

// reset runs Start on the main thread, which keeps the delay line and the grain buffers that
// still fit and clears them: it allocates nothing, so nothing can fail there, and the reset
// plays from there as a fresh activation does.
TEST_F(MainThreadFaults, AResetAllocatesNothingAndStartsAfresh) {
  const auto ready = [](PlugInCore& adapter) {
    adapter.SetValue(PositionOf(ParamInputDelayRange), 20.0);
    adapter.SetValue(PositionOf(ParamGrainsPerSecond), 500.0);
    adapter.SetValue(kSeedPosition, 9.0);
    adapter.Prepare(kRate, kBlock);
  };
  const auto render = [&](PlugInCore& adapter, int blocks) {
    std::vector<float> rendered;
    for (int k = 0; k < blocks; ++k) {
      EXPECT_TRUE(Render(adapter));
      rendered.insert(rendered.end(), left.begin(), left.end());
    }
    return rendered;
  };
  PlugInCore adapter(1, kMainThread);
  ready(adapter);
  const std::vector<float> expected = render(adapter, 8);
  render(adapter, 5);
  adapter.Reset();
  EXPECT_TRUE(Render(adapter));  // the dry mix: the reset is handed over
  ASSERT_TRUE(adapter.lent());
  EXPECT_EQ(AllocationsOf([&] { EXPECT_TRUE(adapter.ServiceMainThread()); }), 0);
  EXPECT_EQ(render(adapter, 8), expected);
}

// The same through the plug-in's on_main_thread (a host without timers is asked through
// request_callback): nothing escapes, and processing goes on.
TEST(ClapFaults, OnMainThreadWithAFailedAllocationKeepsThePlugInRunning) {
  ClapTestHost host(false);
  const auto ready = [&](Instance& instance) {
    instance.SetBusyValues();
    EXPECT_TRUE(instance.Activate());
    EventList change;
    change.Add(7, kDelayHigh, 1500.0);
    bool finite = false;
    instance.Process(0, &finite, false, &change);
    const int before = host.requestCallbacks;
    for (size_t k = 1; k < 20 && host.requestCallbacks == before; ++k) {
      instance.Process(k, &finite);
      EXPECT_TRUE(finite);
    }
    EXPECT_EQ(host.requestCallbacks, before + 1);
  };
  long allocations = 0;
  {
    Instance counted(host);
    ready(counted);
    allocations = AllocationsOf([&] { counted.plugin->on_main_thread(counted.plugin); });
  }
  ASSERT_GT(allocations, 0);
  for (long n = 0; n < allocations; ++n) {
    SCOPED_TRACE(::testing::Message() << "allocation " << n << " of " << allocations << " fails");
    Instance instance(host);
    ready(instance);
    WithAllocationFailing(n, [&] { instance.plugin->on_main_thread(instance.plugin); });
    for (size_t k = 20; k < 30; ++k) {
      bool finite = false;
      EXPECT_EQ(instance.Process(k, &finite, k % 2 == 0), CLAP_PROCESS_CONTINUE);
      EXPECT_TRUE(finite);
    }
  }
}

// The main-thread queries that build text or bytes, with each allocation failing: each
// answers false or its ordinary answer, and never throws.
TEST(ClapFaults, QueriesWithAFailedAllocationAnswerFalse) {
  ClapTestHost host;
  Instance instance(host);
  std::vector<uint8_t> saved;
  clap_ostream_t sink{&saved, [](const clap_ostream_t* stream, const void* data, uint64_t size) {
                        auto* bytes = static_cast<std::vector<uint8_t>*>(stream->ctx);
                        const auto* from = static_cast<const uint8_t*>(data);
                        bytes->insert(bytes->end(), from, from + size);
                        return static_cast<int64_t>(size);
                      }};
  ASSERT_TRUE(instance.state->save(instance.plugin, &sink));
  const std::vector<uint8_t> state = saved;
  saved.reserve(4 * state.size());  // the sink allocates nothing below
  struct Source {
    const std::vector<uint8_t>* bytes;
    size_t at;
  } source{&state, 0};
  clap_istream_t reader{&source, [](const clap_istream_t* stream, void* data, uint64_t size) {
                          auto* from = static_cast<Source*>(stream->ctx);
                          const size_t n = std::min<size_t>(size, from->bytes->size() - from->at);
                          std::memcpy(data, from->bytes->data() + from->at, n);
                          from->at += n;
                          return static_cast<int64_t>(n);
                        }};
  clap_param_info_t info{};
  char text[64];
  struct Query {
    const char* name;
    std::function<bool()> call;
  };
  const Query queries[] = {
      {"get_info",
       [&] {
         bool all = true;
         for (uint32_t i = 0; i < instance.params->count(instance.plugin); ++i) {
           all = instance.params->get_info(instance.plugin, i, &info) && all;
         }
         return all;
       }},
      {"value_to_text",
       [&] {
         bool all = true;
         for (uint32_t i = 0; i < instance.params->count(instance.plugin); ++i) {
           instance.params->get_info(instance.plugin, i, &info);
           all = instance.params->value_to_text(instance.plugin, info.id, info.max_value, text,
                                                sizeof text) &&
                 all;
         }
         return all;
       }},
      {"state save",
       [&] {
         saved.clear();
         return instance.state->save(instance.plugin, &sink) && saved == state;
       }},
      {"state load",
       [&] {
         source.at = 0;
         return instance.state->load(instance.plugin, &reader);
       }},
  };
  for (const Query& query : queries) {
    SCOPED_TRACE(query.name);
    bool answer = false;
    const long allocations = AllocationsOf([&] { answer = query.call(); });
    EXPECT_TRUE(answer);
    for (long n = 0; n < allocations; ++n) {
      SCOPED_TRACE(::testing::Message() << "allocation " << n << " of " << allocations << " fails");
      WithAllocationFailing(n, [&] { answer = query.call(); });
      EXPECT_TRUE(query.call()) << "and afterwards it works";
    }
  }
}

// Calls in an order the format does not allow still get a defined answer: process while
// inactive writes silence and reports an error, start_processing while inactive is refused,
// a second activate or deactivate does no harm, and an activation afterwards renders as a
// fresh instance does.
TEST(ClapFaults, CallsOutOfOrderGiveDefinedAnswersAndFiniteOutput) {
  const std::vector<float> expected = ReferenceRender();
  ClapTestHost host;
  Instance instance(host);
  instance.SetBusyValues();
  const clap_plugin_t* plugin = instance.plugin;
  bool finite = false;
  EXPECT_EQ(instance.Process(0, &finite), CLAP_PROCESS_ERROR) << "before activate";
  EXPECT_TRUE(finite);
  EXPECT_EQ(instance.left[0], 0.0f);
  EXPECT_FALSE(plugin->start_processing(plugin)) << "before activate";
  plugin->deactivate(plugin);
  plugin->reset(plugin);
  plugin->on_main_thread(plugin);
  plugin->stop_processing(plugin);
  EXPECT_EQ(instance.Process(1, &finite, true), CLAP_PROCESS_ERROR) << "64-bit, before activate";
  EXPECT_TRUE(finite);

  ASSERT_TRUE(instance.Activate());
  ASSERT_TRUE(instance.Activate()) << "twice";
  EXPECT_TRUE(plugin->start_processing(plugin));
  EXPECT_TRUE(plugin->start_processing(plugin)) << "twice";
  instance.Render(5);
  plugin->stop_processing(plugin);
  plugin->deactivate(plugin);
  plugin->deactivate(plugin);
  EXPECT_EQ(instance.Process(5, &finite), CLAP_PROCESS_ERROR) << "after deactivate";
  EXPECT_TRUE(finite);
  EXPECT_FALSE(plugin->start_processing(plugin)) << "after deactivate";

  ASSERT_TRUE(instance.Activate());
  EXPECT_EQ(instance.Render(10), expected);
}

}  // namespace
}  // namespace sparvelune::clap
