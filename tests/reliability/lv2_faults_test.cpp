// The LV2 plug-in under failing allocations and out-of-order host calls, through its own
// descriptor: instantiate with each of its allocations failing in turn reports the failure
// the LV2 way (no instance) or gives a working instance; the worker applying a change of
// buffer sizes with each allocation failing in turn leaves an instance that keeps its old
// values and runs; no exception crosses the C interface (one would end the program).
// Activation after a failed allocation, calls out of order, non-finite input and runaway
// feedback are in the table of every format (tests/formats).
#include <gtest/gtest.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "adapters/lv2/adapter.h"
#include "adapters/lv2/ports.h"
#include "support/counting_allocator.h"

extern "C" const LV2_Descriptor* lv2_descriptor(uint32_t index);

namespace sparvelune::lv2 {
namespace {

constexpr uint32_t kBlock = 256;
constexpr double kRate = 48000.0;

// The operator new calls that call makes.
template <typename Call>
long AllocationsOf(const Call& call) {
  const testing::CountAllocations counted;
  call();
  return static_cast<long>(counted.count());
}

// Runs call with its n-th allocation failing.
template <typename Call>
void WithAllocationFailing(long n, const Call& call) {
  const testing::FailNthAllocation failing(n);
  call();
}

uint32_t ControlPortIndex(int32_t parameter, Bound bound) {
  for (size_t i = 0; i < kControlPorts.size(); ++i) {
    if (kControlPorts[i].parameter == parameter && kControlPorts[i].bound == bound) {
      return kMono.layout.firstControl() + static_cast<uint32_t>(i);
    }
  }
  ADD_FAILURE() << "no port for parameter " << parameter;
  return 0;
}

// The host side of one instance: the features a real-time host gives, with a worker whose
// requests the test runs by hand, and the ports' buffers.
class Host {
 public:
  Host() {
    options[0] = {LV2_OPTIONS_INSTANCE,
                  0,
                  Map(this, LV2_BUF_SIZE__maxBlockLength),
                  sizeof(int32_t),
                  Map(this, "http://lv2plug.in/ns/ext/atom#Int"),
                  &maxBlock};
    options[1] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
    requests.reserve(16);
    for (size_t i = 0; i < kControlPorts.size(); ++i) {
      controls[i] = static_cast<float>(PortDefault(kControlPorts[i]));
    }
  }

  LV2_Handle Instantiate() { return descriptor->instantiate(descriptor, kRate, "", features); }

  void Connect(LV2_Handle handle) {
    descriptor->connect_port(handle, 0, input.data());
    descriptor->connect_port(handle, kMono.layout.left(), left.data());
    descriptor->connect_port(handle, kMono.layout.right(), right.data());
    for (size_t i = 0; i < kControlPorts.size(); ++i) {
      descriptor->connect_port(handle, kMono.layout.firstControl() + uint32_t(i), &controls[i]);
    }
    descriptor->connect_port(handle, kMono.layout.seed(), &seed);
  }

  void Set(int32_t parameter, Bound bound, float value) {
    controls[ControlPortIndex(parameter, bound) - kMono.layout.firstControl()] = value;
  }

  // One block; true if every output sample is finite.
  bool Run(LV2_Handle handle, uint32_t n = kBlock) {
    descriptor->run(handle, n);
    for (uint32_t i = 0; i < n; ++i) {
      if (!std::isfinite(left[i]) || !std::isfinite(right[i])) return false;
    }
    return true;
  }

  // The worker's queued requests, as the host's worker thread would run them.
  void RunWork(LV2_Handle handle) {
    const auto* worker =
        static_cast<const LV2_Worker_Interface*>(descriptor->extension_data(LV2_WORKER__interface));
    for (const std::vector<uint8_t>& request : requests) {
      worker->work(handle, Respond, this, uint32_t(request.size()), request.data());
    }
    requests.clear();
  }
  size_t pendingWork() const { return requests.size(); }

  const LV2_Descriptor* descriptor = lv2_descriptor(0);
  std::vector<float> input = std::vector<float>(kBlock, 0.0f);
  std::vector<float> left = std::vector<float>(kBlock, 0.0f);
  std::vector<float> right = std::vector<float>(kBlock, 0.0f);

 private:
  static LV2_URID Map(LV2_URID_Map_Handle handle, const char* uri) {
    auto* self = static_cast<Host*>(handle);
    for (size_t i = 0; i < self->uris.size(); ++i) {
      if (self->uris[i] == uri) return LV2_URID(i + 1);
    }
    self->uris.emplace_back(uri);
    return LV2_URID(self->uris.size());
  }
  static LV2_Worker_Status Schedule(LV2_Worker_Schedule_Handle handle, uint32_t size,
                                    const void* data) {
    auto* self = static_cast<Host*>(handle);
    const auto* bytes = static_cast<const uint8_t*>(data);
    self->requests.emplace_back(bytes, bytes + size);
    return LV2_WORKER_SUCCESS;
  }
  static LV2_Worker_Status Respond(LV2_Worker_Respond_Handle, uint32_t, const void*) {
    return LV2_WORKER_SUCCESS;
  }

  std::vector<std::string> uris;
  int32_t maxBlock = kBlock;
  LV2_Options_Option options[2];
  LV2_URID_Map map{this, Map};
  LV2_Worker_Schedule schedule{this, Schedule};
  LV2_Feature mapFeature{LV2_URID__map, &map};
  LV2_Feature optionsFeature{LV2_OPTIONS__options, options};
  LV2_Feature boundedFeature{LV2_BUF_SIZE__boundedBlockLength, nullptr};
  LV2_Feature scheduleFeature{LV2_WORKER__schedule, &schedule};
  const LV2_Feature* features[5] = {&mapFeature, &optionsFeature, &boundedFeature, &scheduleFeature,
                                    nullptr};
  std::vector<std::vector<uint8_t>> requests;
  std::array<float, kControlPortCount> controls{};
  float seed = 1.0f;
};

void FillInput(Host& host, double level) {
  for (uint32_t i = 0; i < kBlock; ++i) host.input[i] = float(level * std::sin(0.07 * i));
}

TEST(Lv2Faults, InstantiateWithAFailedAllocationGivesNoInstanceOrAWorkingOne) {
  Host host;
  ASSERT_NE(host.descriptor, nullptr);
  FillInput(host, 0.5);
  LV2_Handle handle = host.Instantiate();  // the host maps its URIs once
  host.descriptor->cleanup(handle);
  const long allocations = AllocationsOf([&] { handle = host.Instantiate(); });
  host.descriptor->cleanup(handle);
  ASSERT_GT(allocations, 5);
  for (long n = 0; n < allocations; ++n) {
    SCOPED_TRACE(::testing::Message() << "allocation " << n << " of " << allocations << " fails");
    WithAllocationFailing(n, [&] { handle = host.Instantiate(); });
    if (handle == nullptr) continue;  // the failure reported
    // An allocation the plug-in can do without: the instance it gives works.
    host.Connect(handle);
    host.descriptor->activate(handle);
    EXPECT_TRUE(host.Run(handle));
    host.descriptor->cleanup(handle);
  }
  // And afterwards an instance is made and runs as usual.
  handle = host.Instantiate();
  ASSERT_NE(handle, nullptr);
  host.Connect(handle);
  host.descriptor->activate(handle);
  EXPECT_TRUE(host.Run(handle));
  host.descriptor->cleanup(handle);
}

// A change of the input delay's high bound reallocates the delay line on the worker thread;
// with an allocation failing there the effect keeps the delay it had and goes on running.
TEST(Lv2Faults, TheWorkerWithAFailedAllocationKeepsTheOldValues) {
  Host host;
  FillInput(host, 0.5);
  // An activated instance with a change of the delay's high bound handed to the worker.
  const auto ready = [&] {
    host.Set(ParamInputDelayRange, Bound::High, 2000.0f);
    LV2_Handle handle = host.Instantiate();
    EXPECT_NE(handle, nullptr);
    host.Connect(handle);
    host.descriptor->activate(handle);
    host.Run(handle);
    host.Set(ParamInputDelayRange, Bound::High, 900.0f);
    // The port must keep its value a while before the change is handed to the worker.
    for (int k = 0; k < 40 && host.pendingWork() == 0; ++k) EXPECT_TRUE(host.Run(handle));
    EXPECT_EQ(host.pendingWork(), 1u);
    return handle;
  };
  const auto highBound = [](LV2_Handle handle) {
    double range[2] = {0.0, 0.0};
    static_cast<Adapter*>(handle)->effect()->GetParameter(ParamInputDelayRange, range);
    return range[1];
  };
  LV2_Handle handle = ready();
  const long allocations = AllocationsOf([&] { host.RunWork(handle); });
  EXPECT_EQ(highBound(handle), 900.0);
  host.descriptor->cleanup(handle);
  ASSERT_GT(allocations, 0);
  for (long n = 0; n < allocations; ++n) {
    SCOPED_TRACE(::testing::Message() << "allocation " << n << " of " << allocations << " fails");
    handle = ready();
    WithAllocationFailing(n, [&] { host.RunWork(handle); });
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(host.Run(handle));
    EXPECT_EQ(highBound(handle), 2000.0) << "a failed change keeps the old high bound";
    host.descriptor->cleanup(handle);
  }
}

}  // namespace
}  // namespace sparvelune::lv2
