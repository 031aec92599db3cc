// Fuzz target: an LV2 state or preset as a host restores it. The plug-in keeps its whole state
// in its control ports, so restoring one is the host reading the Turtle text with lilv (as our
// LV2 test host does) and setting each port the state names to its value, converted to a
// float as hosts convert the value types lilv hands out (float, double, int, long, bool;
// others are skipped). The input is the Turtle text of a state file after the usual prefixes;
// the state is the file's own subject, <>.
//
// The state is restored twice through the plug-in's own entry points, as a host does it: into a
// fresh instance before activate (a session being loaded), and into a running instance between
// blocks (a preset chosen while playing), with a worker that runs each request after the block
// that made it (for an input of odd length the second host has no worker, as an offline host, and
// the plug-in applies the values inside run). After every block: the outputs are finite, and every
// value the effect holds is finite, within its limits and, for a range, ordered (the grain
// duration, which the delay's low bound holds down, within the delay's limits and its own).
#include <fcntl.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "adapters/lv2/adapter.h"
#include "adapters/lv2/port_text.h"
#include "adapters/lv2/ports.h"
#include "fuzz/fuzz_input.h"

extern "C" const LV2_Descriptor* lv2_descriptor(uint32_t index);

namespace sparvelune::fuzz {
namespace {

using lv2::kControlPortCount;
using lv2::kControlPorts;

constexpr double kRate = 8000.0;  // small buffers: the values matter here
constexpr uint32_t kBlock = 64;
// Blocks after a session's first run (which applies every value at once), and after a preset
// chosen while playing: 112 ms, past the settle time of the values that reallocate.
constexpr int kSessionBlocks = 4;
constexpr int kPresetBlocks = 14;

constexpr char kPrefixes[] =
    "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n";

// URIs mapped to URIDs, for lilv and the plug-in; kept for the whole run.
std::vector<std::string>& MappedUris() {
  static std::vector<std::string> uris;
  return uris;
}

LV2_URID Map(LV2_URID_Map_Handle, const char* uri) {
  std::vector<std::string>& uris = MappedUris();
  for (size_t i = 0; i < uris.size(); ++i) {
    if (uris[i] == uri) return LV2_URID(i + 1);
  }
  uris.emplace_back(uri);
  return LV2_URID(uris.size());
}

LV2_URID_Map uridMap{nullptr, Map};

LilvWorld* World() {
  static LilvWorld* world = lilv_world_new();
  return world;
}

// The file a state is read from, as hosts read a saved state or preset (whose subject is the
// file itself, <>): a file without a name, removed as soon as it is made so that no run leaves
// it behind, read through /proc/self/fd. In memory where the system has a folder for it (a
// file on disk costs more than a run). lilv_state_new_from_string is not used: for a text in
// which no subject is a preset, Debian's lilv 0.24.14 reads a null node and crashes.
class StateFile {
 public:
  StateFile() {
    const std::filesystem::path folder = std::filesystem::is_directory("/dev/shm")
                                             ? std::filesystem::path("/dev/shm")
                                             : std::filesystem::temp_directory_path();
    std::string name = (folder / "sparvelune-state-XXXXXX").string();
    descriptor = mkstemp(name.data());
    Check(descriptor >= 0, "a state file is made");
    unlink(name.c_str());
    path = "/proc/self/fd/" + std::to_string(descriptor);
  }

  // Replaces the file's content with the prefixes and then the input.
  void Write(const uint8_t* data, size_t size) const {
    Check(ftruncate(descriptor, 0) == 0, "the state file is emptied");
    const size_t prefixes = sizeof kPrefixes - 1;
    Check(pwrite(descriptor, kPrefixes, prefixes, 0) == ssize_t(prefixes), "prefixes written");
    Check(size == 0 || pwrite(descriptor, data, size, off_t(prefixes)) == ssize_t(size),
          "the state is written");
  }

  std::string path;

 private:
  int descriptor = -1;
};

// While it lives, nothing written to stderr shows: lilv reports each fault of a malformed file
// there, quoting the file's bytes, which would bury the fuzzer's own output.
class QuietStderr {
 public:
  QuietStderr() {
    std::fflush(stderr);
    saved = dup(2);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 2);
      close(null);
    }
  }
  ~QuietStderr() {
    std::fflush(stderr);
    if (saved >= 0) {
      dup2(saved, 2);
      close(saved);
    }
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved = -1;
};

// The port symbols in control-port order, then the seed's.
const std::vector<std::string>& Symbols() {
  static const std::vector<std::string> symbols = [] {
    std::vector<std::string> list;
    for (const lv2::ControlPort& port : kControlPorts) list.push_back(lv2::PortSymbol(port));
    list.emplace_back("seed");
    return list;
  }();
  return symbols;
}

// The port values a state sets, by control-port position (the seed last); NaN where it sets
// none.
using StateValues = std::array<float, kControlPortCount + 1>;

void TakePortValue(const char* symbol, void* data, const void* value, uint32_t size,
                   uint32_t type) {
  auto& values = *static_cast<StateValues*>(data);
  float number = 0.0f;
  if (type == Map(nullptr, LV2_ATOM__Float) && size == sizeof(float)) {
    std::memcpy(&number, value, sizeof number);
  } else if (type == Map(nullptr, LV2_ATOM__Double) && size == sizeof(double)) {
    double wide = 0.0;
    std::memcpy(&wide, value, sizeof wide);
    number = static_cast<float>(wide);
  } else if ((type == Map(nullptr, LV2_ATOM__Int) || type == Map(nullptr, LV2_ATOM__Bool)) &&
             size == sizeof(int32_t)) {
    int32_t whole = 0;
    std::memcpy(&whole, value, sizeof whole);
    number = type == Map(nullptr, LV2_ATOM__Bool) ? float(whole != 0) : float(whole);
  } else if (type == Map(nullptr, LV2_ATOM__Long) && size == sizeof(int64_t)) {
    int64_t whole = 0;
    std::memcpy(&whole, value, sizeof whole);
    number = static_cast<float>(whole);
  } else {
    return;  // a type no host sets a control port from
  }
  const std::vector<std::string>& symbols = Symbols();
  for (size_t i = 0; i < symbols.size(); ++i) {
    if (symbols[i] == symbol) values[i] = number;
  }
}

// One plug-in instance with the features a real-time host gives and its ports' buffers.
class Instance {
 public:
  // Without worker, as an offline host that gives no work:schedule.
  Instance(bool stereo, bool worker)
      : descriptor(lv2_descriptor(stereo ? 1 : 0)),
        layout(stereo ? lv2::kStereo.layout : lv2::kMono.layout) {
    if (!worker) features[3] = nullptr;
    options[0] = {LV2_OPTIONS_INSTANCE,
                  0,
                  Map(nullptr, LV2_BUF_SIZE__maxBlockLength),
                  sizeof(int32_t),
                  Map(nullptr, LV2_ATOM__Int),
                  &maxBlock};
    options[1] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
    handle = descriptor->instantiate(descriptor, kRate, "", features);
    Check(handle != nullptr, "the plug-in is made");
    for (size_t i = 0; i < kControlPortCount; ++i) {
      controls[i] = static_cast<float>(lv2::PortDefault(kControlPorts[i]));
    }
    controls[kControlPortCount] = 1.0f;  // the seed
    for (uint32_t i = 0; i < layout.inputs; ++i) descriptor->connect_port(handle, i, input.data());
    descriptor->connect_port(handle, layout.left(), left.data());
    descriptor->connect_port(handle, layout.right(), right.data());
    for (uint32_t i = 0; i <= kControlPortCount; ++i) {
      descriptor->connect_port(handle, layout.firstControl() + i, &controls[i]);
    }
    for (uint32_t i = 0; i < kBlock; ++i) input[i] = (i / 8) % 2 ? 1.0f : -1.0f;
  }
  ~Instance() { descriptor->cleanup(handle); }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  void Set(const StateValues& values) {
    for (size_t i = 0; i < values.size(); ++i) {
      if (!std::isnan(values[i])) controls[i] = values[i];
    }
  }
  void Activate() { descriptor->activate(handle); }

  // Blocks as a host runs them, the worker's requests after each.
  void Run(int blocks) {
    for (int block = 0; block < blocks; ++block) {
      descriptor->run(handle, kBlock);
      for (uint32_t i = 0; i < kBlock; ++i) {
        Check(std::isfinite(left[i]) && std::isfinite(right[i]), "outputs are finite");
      }
      const auto* worker = static_cast<const LV2_Worker_Interface*>(
          descriptor->extension_data(LV2_WORKER__interface));
      for (size_t r = 0; r < pending; ++r) {
        worker->work(handle, Respond, this, requestSize[r], requests[r].data());
        worker->work_response(handle, 0, nullptr);
      }
      pending = 0;
      CheckEffectValues();
    }
  }

 private:
  void CheckEffectValues() const {
    VXEffect* effect = static_cast<lv2::Adapter*>(handle)->effect();
    for (int32_t index = 1; index < kParameterCount; ++index) {
      const ParameterEntry& entry = kParameters[static_cast<size_t>(index)];
      alignas(8) unsigned char value[64] = {};
      effect->GetParameter(index, value);
      double pair[2] = {0.0, 0.0};
      if (entry.kind == KindInteger || entry.kind == KindSwitch) {
        int32_t whole = 0;
        std::memcpy(&whole, value, sizeof whole);
        pair[0] = pair[1] = whole;
      } else {
        std::memcpy(pair, value, entry.kind == KindRange ? sizeof pair : sizeof(double));
        if (entry.kind != KindRange) pair[1] = pair[0];
      }
      Check(std::isfinite(pair[0]) && std::isfinite(pair[1]), "the effect's values are finite");
      if (entry.kind == KindSwitch) continue;
      if (index == ParamGrainDuration) {
        // The duration stays within the delay's low bound, even below its own lower limit
        // (and then its range may be inverted).
        const double delayLower = kParameters[ParamInputDelayRange].lower;
        Check(pair[0] >= delayLower && pair[1] >= delayLower && pair[0] <= entry.upper &&
                  pair[1] <= entry.upper,
              "the grain duration is within the delay's limits and its own");
        continue;
      }
      Check(pair[0] >= entry.lower && pair[1] <= entry.upper, "the effect's values are in limits");
      Check(pair[0] <= pair[1], "the effect's ranges are ordered");
    }
  }

  static LV2_Worker_Status Schedule(LV2_Worker_Schedule_Handle data, uint32_t size,
                                    const void* request) {
    auto* self = static_cast<Instance*>(data);
    if (self->pending == self->requests.size() || size > sizeof(self->requests[0])) {
      return LV2_WORKER_ERR_NO_SPACE;
    }
    std::memcpy(self->requests[self->pending].data(), request, size);
    self->requestSize[self->pending++] = size;
    return LV2_WORKER_SUCCESS;
  }
  static LV2_Worker_Status Respond(LV2_Worker_Respond_Handle, uint32_t, const void*) {
    return LV2_WORKER_SUCCESS;
  }

  const LV2_Descriptor* descriptor;
  lv2::PortLayout layout;
  LV2_Handle handle = nullptr;
  int32_t maxBlock = kBlock;
  LV2_Options_Option options[2];
  LV2_Worker_Schedule schedule{this, Schedule};
  LV2_Feature mapFeature{LV2_URID__map, &uridMap};
  LV2_Feature optionsFeature{LV2_OPTIONS__options, options};
  LV2_Feature boundedFeature{LV2_BUF_SIZE__boundedBlockLength, nullptr};
  LV2_Feature scheduleFeature{LV2_WORKER__schedule, &schedule};
  const LV2_Feature* features[5] = {&mapFeature, &optionsFeature, &boundedFeature, &scheduleFeature,
                                    nullptr};
  std::array<std::array<uint8_t, 512>, 4> requests{};
  std::array<uint32_t, 4> requestSize{};
  size_t pending = 0;
  std::array<float, kBlock> input{}, left{}, right{};
  std::array<float, kControlPortCount + 1> controls{};
};

}  // namespace
}  // namespace sparvelune::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sparvelune;
  using namespace sparvelune::fuzz;
  static const StateFile file;
  file.Write(data, size);
  LilvState* state = nullptr;
  {
    const QuietStderr quiet;
    state = lilv_state_new_from_file(World(), &uridMap, nullptr, file.path.c_str());
  }
  if (state == nullptr) return 0;
  StateValues values;
  values.fill(std::nanf(""));
  lilv_state_emit_port_values(state, TakePortValue, &values);
  const LilvNode* plugin = lilv_state_get_plugin_uri(state);
  const bool stereo = plugin != nullptr && lilv_node_is_uri(plugin) &&
                      std::strcmp(lilv_node_as_uri(plugin), lv2::kStereoPlugInUri) == 0;
  lilv_state_free(state);

  {  // a session loaded: the ports set before activate
    Instance instance(stereo, true);
    instance.Set(values);
    instance.Activate();
    instance.Run(kSessionBlocks);
  }
  {  // a preset chosen while playing; an input of odd length in a host without a worker
    Instance instance(stereo, size % 2 == 0);
    instance.Activate();
    instance.Run(2);
    instance.Set(values);
    instance.Run(kPresetBlocks);
  }
  return 0;
}
