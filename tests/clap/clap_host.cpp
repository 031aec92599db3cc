/*
 * Plays the host's part towards a loaded plug-in. ClapLibrary keeps the binary open and supplies
 * the factory, from which ClapInstance creates its plug-in with the callback table of a
 * ClapTestHost. Audio goes from RenderBlocks or a direct caller through Process or Process64 into
 * ProcessBuffers and CountedProcess, with an EventList as the input events. CountedProcess and
 * Flush raise the host's inProcess flag, by which Note tells calls made during processing from the
 * rest. Library and host must both outlive the instance, and Activate comes before Process.
 */
#include "clap_host.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "support/counting_allocator.h"
#include "support/loaded_library.h"

namespace sparvelune::testing {

// A throwing constructor means the destructor will not run, so the failure path closes the handle
// itself. It does not call deinit, which belongs to an init that succeeded.
ClapLibrary::ClapLibrary(const std::string& path) {
  handle = OpenLibrary(path);
  if (handle == nullptr) throw std::runtime_error(path + ": does not load");
  entryPoint = static_cast<const clap_plugin_entry_t*>(FindSymbol(handle, "clap_entry"));
  if (entryPoint == nullptr || !clap_version_is_compatible(entryPoint->clap_version) ||
      !entryPoint->init(path.c_str())) {
    CloseLibrary(handle);
    throw std::runtime_error(path + ": no usable clap_entry");
  }
  pluginFactory =
      static_cast<const clap_plugin_factory_t*>(entryPoint->get_factory(CLAP_PLUGIN_FACTORY_ID));
}

// deinit is code inside the library, so it has to run before the library is closed.
ClapLibrary::~ClapLibrary() {
  entryPoint->deinit();
  CloseLibrary(handle);
}

// Every callback passes through Note before doing its own work, so calls covers all of them,
// including those with no counter of their own. The plug-in keeps the address of host, and
// host_data points back here, which is why the class cannot be copied.
ClapTestHost::ClapTestHost(bool offerTimers) : offersTimers(offerTimers) {
  host.clap_version = CLAP_VERSION;
  host.host_data = this;
  host.name = "sparvelune clap test host";
  host.vendor = "sparvelune";
  host.url = "";
  host.version = "1";
  host.get_extension = [](const clap_host_t* h, const char* id) -> const void* {
    ClapTestHost* self = Of(h);
    self->Note();
    if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) {
      // With timers refused the plug-in sees null here, and RunMainThread takes the on_main_thread
      // route instead.
      return self->offersTimers ? &self->timerSupport : nullptr;
    }
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &self->params;
    return nullptr;
  };
  host.request_restart = [](const clap_host_t* h) {
    Of(h)->Note();
    ++Of(h)->requestRestarts;
  };
  host.request_process = [](const clap_host_t* h) { Of(h)->Note(); };
  host.request_callback = [](const clap_host_t* h) {
    Of(h)->Note();
    ++Of(h)->requestCallbacks;
  };
  // Ids count up from 0, so the first timer registered with this host has id 0, the one
  // RunMainThread fires. The period is ignored: nothing runs by the clock here.
  timerSupport.register_timer = [](const clap_host_t* h, uint32_t, clap_id* id) {
    Of(h)->Note();
    *id = static_cast<clap_id>(Of(h)->timersRegistered++);
    return true;
  };
  timerSupport.unregister_timer = [](const clap_host_t* h, clap_id) {
    Of(h)->Note();
    return true;
  };
  params.rescan = [](const clap_host_t* h, clap_param_rescan_flags) {
    Of(h)->Note();
    ++Of(h)->rescans;
  };
  params.clear = [](const clap_host_t* h, clap_id, clap_param_clear_flags) { Of(h)->Note(); };
  params.request_flush = [](const clap_host_t* h) { Of(h)->Note(); };
}

ClapTestHost* ClapTestHost::Of(const clap_host_t* host) {
  return static_cast<ClapTestHost*>(host->host_data);
}

// Goes by the flag and not by the calling thread, so a call from another thread while process runs
// is counted in callsInProcess too.
void ClapTestHost::Note() {
  ++calls;
  if (inProcess.load()) ++callsInProcess;
}

EventList::EventList() {
  // Up to 64 events fit without touching the heap, and Clear keeps that room for the next block.
  events.reserve(64);
  list.ctx = this;
  list.size = [](const clap_input_events_t* l) {
    return static_cast<uint32_t>(static_cast<const EventList*>(l->ctx)->events.size());
  };
  // The pointer handed out leads into the vector, so it holds only until the next Add, AddForeign
  // or Clear. An index past the end gives null.
  list.get = [](const clap_input_events_t* l, uint32_t index) -> const clap_event_header_t* {
    const auto* self = static_cast<const EventList*>(l->ctx);
    return index < self->events.size() ? &self->events[index].event.header : nullptr;
  };
}

void EventList::Add(uint32_t time, clap_id id, double value) {
  clap_event_param_value_t event{};
  event.header.size = sizeof event;
  event.header.time = time;
  event.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
  event.header.type = CLAP_EVENT_PARAM_VALUE;
  event.param_id = id;
  // -1 is CLAP's wildcard: the value applies to the parameter as a whole and not to one note,
  // port, channel or key.
  event.note_id = -1;
  event.port_index = -1;
  event.channel = -1;
  event.key = -1;
  event.value = value;
  // upper_bound finds the place after all events of the same time, so equal times keep the order
  // they were added in. With events at 0, 64 and 128, a new one at 64 lands between the old 64 and
  // 128.
  const auto later =
      std::upper_bound(events.begin(), events.end(), time,
                       [](uint32_t t, const Entry& entry) { return t < entry.event.header.time; });
  events.insert(later, Entry{event});
}

void EventList::AddForeign(uint32_t time) {
  clap_event_param_value_t event{};
  event.header.size = sizeof event;
  event.header.time = time;
  event.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
  event.header.type = CLAP_EVENT_PARAM_MOD;  // same layout, another meaning
  event.param_id = 130;
  event.value = 1.0;
  const auto later =
      std::upper_bound(events.begin(), events.end(), time,
                       [](uint32_t t, const Entry& entry) { return t < entry.event.header.time; });
  events.insert(later, Entry{event});
}

// Extensions are asked for only after init has succeeded, as CLAP requires. If init fails, the
// plug-in is destroyed here, because the destructor does not run after a throw.
ClapInstance::ClapInstance(const ClapLibrary& library, ClapTestHost& host, const char* id)
    : owner(host) {
  instance = library.factory()->create_plugin(library.factory(), host.clap(), id);
  if (instance == nullptr) throw std::runtime_error(std::string("no plug-in ") + id);
  if (!instance->init(instance)) {
    instance->destroy(instance);
    throw std::runtime_error(std::string("init failed: ") + id);
  }
  const auto extension = [this](const char* name) {
    return instance->get_extension(instance, name);
  };
  paramsExtension = static_cast<const clap_plugin_params_t*>(extension(CLAP_EXT_PARAMS));
  stateExtension = static_cast<const clap_plugin_state_t*>(extension(CLAP_EXT_STATE));
  portsExtension = static_cast<const clap_plugin_audio_ports_t*>(extension(CLAP_EXT_AUDIO_PORTS));
  latencyExtension = static_cast<const clap_plugin_latency_t*>(extension(CLAP_EXT_LATENCY));
  timerExtension =
      static_cast<const clap_plugin_timer_support_t*>(extension(CLAP_EXT_TIMER_SUPPORT));
  // Room for 8 channel pointers, so that filling these vectors for a block does not allocate up to
  // that many.
  inputs32.reserve(8);
  outputs32.reserve(8);
  inputs64.reserve(8);
  outputs64.reserve(8);
  clap_audio_port_info_t info{};
  // Channel count of the first input port. Without the ports extension, or without such a port,
  // channelsIn keeps its default of 1.
  if (portsExtension != nullptr && portsExtension->get(instance, 0, true, &info)) {
    channelsIn = info.channel_count;
  }
}

// CLAP wants a plug-in deactivated before it is destroyed.
ClapInstance::~ClapInstance() {
  if (isActive) Deactivate();
  instance->destroy(instance);
}

// A minimum of 1 frame allows blocks of any length from 1 to maxFrames, such as the short last
// block of RenderBlocks. The steady time is not reset, so it runs on across a reactivation.
bool ClapInstance::Activate(double sampleRate, uint32_t maxFrames) {
  isActive = instance->activate(instance, sampleRate, 1, maxFrames);
  if (isActive) instance->start_processing(instance);
  return isActive;
}

void ClapInstance::Deactivate() {
  instance->stop_processing(instance);
  instance->deactivate(instance);
  isActive = false;
}

// The flag is up just for the duration of the call. The count is read while scope still lives and
// added to the total, so allocationsInProcess grows over many blocks.
clap_process_status ClapInstance::CountedProcess(const clap_process_t& process) {
  owner.inProcess = true;
  clap_process_status status = CLAP_PROCESS_ERROR;
  if (countAllocations) {
    CountAllocations scope;
    status = instance->process(instance, &process);
    allocationsInProcess += scope.count();
  } else {
    status = instance->process(instance, &process);
  }
  owner.inProcess = false;
  return status;
}

clap_process_status ClapInstance::Process(const float* const* inputs, float* left, float* right,
                                          uint32_t frames, const EventList& events) {
  // The format's buffers are not const; the plug-in only reads its inputs.
  inputs32.clear();
  // inputs must hold at least channelsIn pointers.
  for (uint32_t c = 0; c < channelsIn; ++c) inputs32.push_back(const_cast<float*>(inputs[c]));
  outputs32.assign({left, right});
  clap_audio_buffer_t in{};
  in.data32 = inputs32.data();
  in.channel_count = channelsIn;
  clap_audio_buffer_t out{};
  out.data32 = outputs32.data();
  out.channel_count = 2;
  return ProcessBuffers(in, out, frames, events);
}

clap_process_status ClapInstance::Process64(const double* const* inputs, double* left,
                                            double* right, uint32_t frames,
                                            const EventList& events) {
  inputs64.clear();
  for (uint32_t c = 0; c < channelsIn; ++c) inputs64.push_back(const_cast<double*>(inputs[c]));
  outputs64.assign({left, right});
  clap_audio_buffer_t in{};
  in.data64 = inputs64.data();
  in.channel_count = channelsIn;
  clap_audio_buffer_t out{};
  out.data64 = outputs64.data();
  out.channel_count = 2;
  return ProcessBuffers(in, out, frames, events);
}

// One input and one output buffer of either width, at the running steady time.
clap_process_status ClapInstance::ProcessBuffers(const clap_audio_buffer_t& in,
                                                 clap_audio_buffer_t& out, uint32_t frames,
                                                 const EventList& events) {
  clap_process_t process{};
  process.steady_time = steadyTime;
  process.frames_count = frames;
  process.audio_inputs = &in;
  process.audio_outputs = &out;
  process.audio_inputs_count = 1;
  process.audio_outputs_count = 1;
  process.in_events = events.clap();
  process.transport = transport;
  const clap_process_status status = CountedProcess(process);
  // Advances after the call, so the first block sees 0 and, with 256 frames each, the second sees
  // 256.
  steadyTime += frames;
  return status;
}

// Events the plug-in sends back are accepted and dropped.
void ClapInstance::Flush(const EventList& events) {
  clap_output_events_t out{};
  out.try_push = [](const clap_output_events_t*, const clap_event_header_t*) { return true; };
  // Flush runs on the audio thread while active, so it may call the host as little as process.
  owner.inProcess = isActive;
  paramsExtension->flush(instance, events.clap(), &out);
  owner.inProcess = false;
}

void ClapInstance::RunMainThread() {
  if (owner.offersTimers && timerExtension != nullptr) {
    timerExtension->on_timer(instance, 0);
  } else {
    instance->on_main_thread(instance);
  }
}

double ClapInstance::Value(clap_id id) const {
  // -12345 marks a failed read, so a test comparing values fails visibly instead of meeting a
  // plausible 0.
  double value = -12345.0;
  if (!paramsExtension->get_value(instance, id, &value)) return -12345.0;
  return value;
}

std::vector<uint8_t> ClapInstance::Save() const {
  std::vector<uint8_t> bytes;
  clap_ostream_t stream{};
  stream.ctx = &bytes;
  stream.write = [](const clap_ostream_t* s, const void* data, uint64_t size) -> int64_t {
    auto* out = static_cast<std::vector<uint8_t>*>(s->ctx);
    // Takes at most 7 bytes per call, as a host's stream may.
    const auto n = std::min<uint64_t>(size, 7);
    const auto* bytesIn = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytesIn, bytesIn + n);
    return static_cast<int64_t>(n);
  };
  // A failed save yields an empty vector, even if some bytes had already been written.
  if (!stateExtension->save(instance, &stream)) bytes.clear();
  return bytes;
}

// Each read gives the smallest of what was asked, what is left and chunk. With 20 bytes and a
// chunk of 8, large requests get 8, 8 and 4 bytes, then 0, which means end of stream.
bool ClapInstance::Load(const std::vector<uint8_t>& bytes, size_t chunk, size_t* consumed) {
  struct Reader {
    const std::vector<uint8_t>* bytes;
    size_t position;
    size_t chunk;
  } reader{&bytes, 0, chunk};
  clap_istream_t stream{};
  stream.ctx = &reader;
  stream.read = [](const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t {
    auto* r = static_cast<Reader*>(s->ctx);
    const size_t left = r->bytes->size() - r->position;
    const size_t n = std::min({static_cast<size_t>(size), left, r->chunk});
    if (n > 0) std::memcpy(buffer, r->bytes->data() + r->position, n);
    r->position += n;
    return static_cast<int64_t>(n);
  };
  const bool loaded = stateExtension->load(instance, &stream);
  if (consumed != nullptr) *consumed = reader.position;
  return loaded;
}

// The first channel sets the length, and the others must be at least as long. blockSize must be
// above 0 and within the maxFrames given to Activate. Empty input renders nothing and makes no
// process call.
Rendered RenderBlocks(ClapInstance& instance, const std::vector<std::vector<float>>& input,
                      uint32_t blockSize, const std::vector<TimedEvent>& events) {
  const size_t length = input.empty() ? 0 : input[0].size();
  Rendered out;
  out.left.assign(length, 0.0f);
  out.right.assign(length, 0.0f);
  std::vector<const float*> channels(input.size());
  EventList list;
  size_t next = 0;
  for (size_t start = 0; start < length; start += blockSize) {
    const auto n = static_cast<uint32_t>(std::min<size_t>(blockSize, length - start));
    list.Clear();
    // next only moves forward, so events must come sorted by time. Absolute times become offsets
    // in the block: with blocks of 256, an event at 300 goes into the second block at 300 - 256 =
    // 44. Events at or past the end of the input are not sent.
    for (; next < events.size() && events[next].time < start + n; ++next) {
      list.Add(static_cast<uint32_t>(events[next].time - start), events[next].id,
               events[next].value);
    }
    for (size_t c = 0; c < input.size(); ++c) channels[c] = input[c].data() + start;
    instance.Process(channels.data(), out.left.data() + start, out.right.data() + start, n, list);
  }
  return out;
}

}  // namespace sparvelune::testing
