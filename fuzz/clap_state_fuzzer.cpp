// Fuzz target: a CLAP state as a host hands it back, through the plug-in's own state
// extension (clap_plugin_state.load) from a stream that may cut its reads short, end early,
// fail, or claim more bytes than it was asked for.
//
// Input: a flags byte, the longest read the stream gives (0: as much as asked), the stream
// position where it misbehaves and how (u16, then a byte), then the stream's bytes. With the
// reseal flag the target writes the right checksum behind the entries the header declares,
// so that inputs get past it to the entries.
//
// After each load: the plug-in read nothing past the state's declared end (a host's stream
// may go on with other data); a refused state changed no value; a loaded one holds only
// finite values within each parameter's limits, whole where the parameter steps, and saved
// again and loaded into a fresh instance it gives the same values. With the process flag the
// plug-in is then activated and processes a few blocks, whose outputs must be finite.
#include <clap/entry.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/plugin-factory.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_input.h"

extern "C" const clap_plugin_entry_t clap_entry;

namespace sparvelune::fuzz {
namespace {

constexpr uint8_t kReseal = 1, kProcess = 2, kStereo = 4, kLoadWhileActive = 8;
constexpr size_t kHeaderSize = 16, kEntrySize = 12, kMaxEntries = 256;
constexpr uint32_t kBlock = 64;

enum Misbehaviour : uint8_t { kNone, kError, kEarlyEnd, kOverlong, kOddError, kCount };

uint32_t Checksum(const uint8_t* data, size_t size) {
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
  return hash;
}

uint32_t Uint32At(const std::vector<uint8_t>& bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value |= uint32_t(bytes[at + i]) << (8 * i);
  return value;
}

// The length the state's header declares, or just the header's when the header is not one
// the plug-in reads on from.
size_t DeclaredLength(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), "SPVLCLAP", 8) != 0) {
    return kHeaderSize;
  }
  const uint32_t version = Uint32At(bytes, 8);
  const uint32_t count = Uint32At(bytes, 12);
  if (version != 1 || count > kMaxEntries) return kHeaderSize;
  return kHeaderSize + count * kEntrySize + 4;
}

struct Stream {
  const std::vector<uint8_t>* bytes;
  size_t at = 0;
  size_t chunk = 0;
  size_t badAt = 0;
  Misbehaviour misbehaviour = kNone;
  size_t furthest = 0;  // the end of the furthest byte handed out

  int64_t Read(void* buffer, uint64_t size) {
    if (at >= badAt) {
      switch (misbehaviour) {
        case kError:
          return -1;
        case kEarlyEnd:
          return 0;
        case kOddError:
          return -7;
        case kOverlong: {  // claims one byte more than asked, having written what it had
          const size_t n = Give(buffer, size);
          return static_cast<int64_t>(n == 0 ? 0 : size + 1);
        }
        default:
          break;
      }
    }
    return static_cast<int64_t>(Give(buffer, size));
  }
  size_t Give(void* buffer, uint64_t size) {
    size_t n = bytes->size() - at;
    if (size < n) n = static_cast<size_t>(size);
    if (chunk != 0 && chunk < n) n = chunk;
    if (n > 0) std::memcpy(buffer, bytes->data() + at, n);
    at += n;
    if (at > furthest) furthest = at;
    return n;
  }
};

class Plugin {
 public:
  explicit Plugin(bool stereo) {
    host.clap_version = CLAP_VERSION;
    host.name = host.vendor = host.url = host.version = "fuzz";
    host.get_extension = [](const clap_host_t*, const char*) -> const void* { return nullptr; };
    host.request_restart = host.request_process = host.request_callback = [](const clap_host_t*) {};
    const auto* factory =
        static_cast<const clap_plugin_factory_t*>(clap_entry.get_factory(CLAP_PLUGIN_FACTORY_ID));
    plugin = factory->create_plugin(factory, &host, stereo ? "sparvelune.stereo" : "sparvelune");
    Check(plugin != nullptr && plugin->init(plugin), "the plug-in is made");
    params =
        static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
    state = static_cast<const clap_plugin_state_t*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
  }
  ~Plugin() { plugin->destroy(plugin); }
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  std::vector<double> Values() const {
    std::vector<double> values;
    clap_param_info_t info{};
    for (uint32_t i = 0; i < params->count(plugin); ++i) {
      Check(params->get_info(plugin, i, &info), "every parameter has its information");
      double value = 0.0;
      Check(params->get_value(plugin, info.id, &value), "every parameter has a value");
      values.push_back(value);
    }
    return values;
  }

  void CheckValues() const {
    clap_param_info_t info{};
    for (uint32_t i = 0; i < params->count(plugin); ++i) {
      params->get_info(plugin, i, &info);
      double value = 0.0;
      params->get_value(plugin, info.id, &value);
      Check(std::isfinite(value), "a loaded value is finite");
      Check(value >= info.min_value && value <= info.max_value, "a loaded value is within limits");
      if ((info.flags & CLAP_PARAM_IS_STEPPED) != 0) {
        Check(value == std::trunc(value), "a stepped value is whole");
      }
    }
  }

  std::vector<uint8_t> Save() const {
    std::vector<uint8_t> bytes;
    clap_ostream_t out{&bytes, [](const clap_ostream_t* stream, const void* data, uint64_t size) {
                         auto* to = static_cast<std::vector<uint8_t>*>(stream->ctx);
                         const auto* from = static_cast<const uint8_t*>(data);
                         to->insert(to->end(), from, from + size);
                         return static_cast<int64_t>(size);
                       }};
    Check(state->save(plugin, &out), "a state is saved");
    return bytes;
  }

  bool Load(Stream& stream) {
    clap_istream_t in{&stream, [](const clap_istream_t* s, void* buffer, uint64_t size) {
                        return static_cast<Stream*>(s->ctx)->Read(buffer, size);
                      }};
    return state->load(plugin, &in);
  }

  // A few blocks of a loud signal; every output sample must be finite.
  void Process(uint32_t inputs, int blocks) {
    float in[2][kBlock], left[kBlock], right[kBlock];
    float* inputPointers[] = {in[0], in[1]};
    float* outputPointers[] = {left, right};
    clap_audio_buffer_t input{inputPointers, nullptr, inputs, 0, 0};
    clap_audio_buffer_t output{outputPointers, nullptr, 2, 0, 0};
    clap_input_events_t events{};
    events.size = [](const clap_input_events_t*) { return 0u; };
    events.get = [](const clap_input_events_t*, uint32_t) -> const clap_event_header_t* {
      return nullptr;
    };
    clap_process_t process{};
    process.frames_count = kBlock;
    process.audio_inputs = &input;
    process.audio_outputs = &output;
    process.audio_inputs_count = 1;
    process.audio_outputs_count = 1;
    process.in_events = &events;
    for (int block = 0; block < blocks; ++block) {
      for (uint32_t i = 0; i < kBlock; ++i) in[0][i] = in[1][i] = (i / 8) % 2 ? 1.0f : -1.0f;
      Check(plugin->process(plugin, &process) == CLAP_PROCESS_CONTINUE, "an active plug-in runs");
      for (uint32_t i = 0; i < kBlock; ++i) {
        Check(std::isfinite(left[i]) && std::isfinite(right[i]), "outputs are finite");
      }
      plugin->on_main_thread(plugin);
    }
  }

  const clap_plugin_t* plugin = nullptr;

 private:
  clap_host_t host{};
  const clap_plugin_params_t* params = nullptr;
  const clap_plugin_state_t* state = nullptr;
};

}  // namespace
}  // namespace sparvelune::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sparvelune::fuzz;
  FuzzInput input(data, size);
  const uint8_t flags = input.Byte();
  Stream stream;
  stream.chunk = input.Byte();
  stream.badAt = input.U16();
  stream.misbehaviour = static_cast<Misbehaviour>(input.Byte() % kCount);
  std::vector<uint8_t> bytes(input.remaining());
  input.Copy(bytes.data(), bytes.size());
  const size_t declared = DeclaredLength(bytes);
  if ((flags & kReseal) != 0 && declared > kHeaderSize && bytes.size() >= declared) {
    const uint32_t sum = Checksum(bytes.data(), declared - 4);
    for (size_t i = 0; i < 4; ++i) bytes[declared - 4 + i] = static_cast<uint8_t>(sum >> (8 * i));
  }
  stream.bytes = &bytes;

  const bool stereo = (flags & kStereo) != 0;
  Plugin plugin(stereo);
  const bool active = (flags & kLoadWhileActive) != 0;
  if (active) Check(plugin.plugin->activate(plugin.plugin, 8000.0, 1, kBlock), "activates");
  const std::vector<double> before = plugin.Values();
  const bool loaded = plugin.Load(stream);
  Check(stream.furthest <= declared, "nothing past the state's end is read");
  if (!loaded) {
    Check(plugin.Values() == before, "a refused state changes nothing");
  } else {
    plugin.CheckValues();
    const std::vector<uint8_t> saved = plugin.Save();
    Plugin fresh(stereo);
    Stream again;
    again.bytes = &saved;
    Check(fresh.Load(again), "a saved state loads");
    Check(again.at == saved.size(), "a saved state is read whole");
    Check(fresh.Values() == plugin.Values(), "a saved state loads the same values");
  }
  if ((flags & kProcess) != 0) {
    if (!active) Check(plugin.plugin->activate(plugin.plugin, 8000.0, 1, kBlock), "activates");
    // Loaded while active, the values that reallocate reach the effect through the main
    // thread once they have settled (80 ms); else they apply at activation, and a few blocks
    // show them playing. Grains cost their number times their length: no more blocks than that.
    plugin.Process(stereo ? 2 : 1, active ? 12 : 4);
  }
  if (plugin.plugin != nullptr && (active || (flags & kProcess) != 0)) {
    plugin.plugin->deactivate(plugin.plugin);
  }
  return 0;
}
