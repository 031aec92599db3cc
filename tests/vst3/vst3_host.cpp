/*
 * Plays the host's side of VST3 against a plug-in module. The library enters the module and holds
 * its factory; an instance creates a component from it, hands it the host context and queries its
 * processor and controller faces. RenderBlocks cuts audio into blocks and sends each through
 * Process to Run, which makes the process call. The objects the plug-in calls back start with a
 * pointer to a function table that the constructors fill in. An instance needs its library and
 * host alive until it is destroyed.
 */
#include "vst3_host.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "support/counting_allocator.h"
#include "support/loaded_library.h"

namespace sparvelune::testing {
namespace {

using FactoryFunction = void* (*)();
#if defined(_WIN32)
using EntryFunction = bool (*)();
constexpr const char* kEntryName = "InitDll";
constexpr const char* kExitName = "ExitDll";
#else
using EntryFunction = bool (*)(void*);
// Unlike InitDll, this entry takes an argument, the handle of the loaded module.
constexpr const char* kEntryName = "ModuleEntry";
constexpr const char* kExitName = "ModuleExit";
#endif
using ExitFunction = bool (*)();

template <class Table>
Table* TableOf(void* object) {
  // An interface pointer leads to an object whose first field points to its function table, so
  // reading one pointer through it gives the table. object must not be null.
  return *static_cast<Table**>(object);
}

}  // namespace

Vst3Library::Vst3Library(const std::string& path) {
  handle = OpenLibrary(path);
  if (handle == nullptr) throw std::runtime_error(path + ": does not load");
  const auto entry = FindFunction<EntryFunction>(handle, kEntryName);
  const auto factoryFunction = FindFunction<FactoryFunction>(handle, "GetPluginFactory");
#if defined(_WIN32)
  const bool entered = entry != nullptr && entry();
#else
  const bool entered = entry != nullptr && entry(handle);
#endif
  // The exit function is looked up now so that the destructor can call it without a check.
  if (!entered || factoryFunction == nullptr ||
      FindFunction<ExitFunction>(handle, kExitName) == nullptr) {
    // The destructor does not run when a constructor throws, so the handle is closed here.
    CloseLibrary(handle);
    throw std::runtime_error(path + ": no usable entry points");
  }
  pluginFactory = static_cast<v3_plugin_factory**>(factoryFunction());
  if (pluginFactory == nullptr) {
    CloseLibrary(handle);
    throw std::runtime_error(path + ": no factory");
  }
}

// Undoes the constructor in reverse: the factory's code lives in the module, so its reference goes
// first, then the exit function runs, and only then is the library closed. Instances made from it
// must be gone by now.
Vst3Library::~Vst3Library() {
  table()->unref(pluginFactory);
  FindFunction<ExitFunction>(handle, kExitName)();
  CloseLibrary(handle);
}

bool Vst3Library::Exports(const char* name) const {
  // The type serves only the lookup: the function is not called, so any symbol name can be asked
  // for.
  return FindFunction<FactoryFunction>(handle, name) != nullptr;
}

// --- The host context --------------------------------------------------------------------------

Vst3TestHost::Vst3TestHost(bool offerRunLoop) : offersRunLoop(offerRunLoop) {
  timers.reserve(64);  // registering a timer allocates nothing
  // A lambda without captures converts to the plain function pointer the table needs. It finds its
  // host through self, the address of an Object: table pointer first, owner behind it.
  applicationTable.query_interface = [](void* self, const v3_tuid iid, void** obj) -> v3_result {
    auto* host = static_cast<Object<v3_host_application_cpp>*>(self)->owner;
    host->Note();
    if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_host_application_iid)) {
      *obj = self;
      return kResultOk;
    }
    // The run loop is a separate object with its own table, so its address is returned, not self.
    // With offersRunLoop false the plug-in gets kNoInterface and a null pointer.
    if (v3_tuid_match(iid, v3_run_loop_iid) && host->offersRunLoop) {
      *obj = &host->loop;
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  };
  // The host's objects live as long as the test host: counting is not needed.
  applicationTable.ref = [](void*) -> uint32_t { return 1; };
  applicationTable.unref = [](void*) -> uint32_t { return 1; };
  applicationTable.app.get_name = [](void* self, v3_str_128 name) -> v3_result {
    static_cast<Object<v3_host_application_cpp>*>(self)->owner->Note();
    const char text[] = "sparvelune vst3 test host";
    // Copied unit by unit because the target holds 16-bit characters. sizeof counts the closing
    // zero too: 26 units here, within the 128.
    for (size_t i = 0; i < sizeof text; ++i) name[i] = text[i];
    return kResultOk;
  };
  applicationTable.app.create_instance = [](void* self, v3_tuid, v3_tuid, void** obj) -> v3_result {
    static_cast<Object<v3_host_application_cpp>*>(self)->owner->Note();
    *obj = nullptr;
    return kNoInterface;
  };
  loopTable.query_interface = [](void* self, const v3_tuid iid, void** obj) -> v3_result {
    static_cast<Object<v3_run_loop_cpp>*>(self)->owner->Note();
    if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_run_loop_iid)) {
      *obj = self;
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  };
  loopTable.ref = [](void*) -> uint32_t { return 1; };
  loopTable.unref = [](void*) -> uint32_t { return 1; };
  loopTable.loop.register_event_handler = [](void*, v3_event_handler**, int) -> v3_result {
    return kNotImplemented;
  };
  loopTable.loop.unregister_event_handler = [](void*, v3_event_handler**) -> v3_result {
    return kNotImplemented;
  };
  // The interval is ignored: a registered timer fires when the test calls RunTimers. Registering a
  // handler twice makes two entries.
  loopTable.loop.register_timer = [](void* self, v3_timer_handler** handler,
                                     uint64_t) -> v3_result {
    auto* host = static_cast<Object<v3_run_loop_cpp>*>(self)->owner;
    host->Note();
    // The list holds a reference to the handler while it is registered; unregister_timer gives it
    // back.
    TableOf<v3_funknown>(handler)->ref(handler);
    host->timers.push_back(handler);
    return kResultOk;
  };
  loopTable.loop.unregister_timer = [](void* self, v3_timer_handler** handler) -> v3_result {
    auto* host = static_cast<Object<v3_run_loop_cpp>*>(self)->owner;
    host->Note();
    const auto found = std::find(host->timers.begin(), host->timers.end(), handler);
    if (found == host->timers.end()) return kInvalidArgument;
    // Taken out of the list before the reference is released, since that may be the last one and
    // destroy the handler.
    host->timers.erase(found);
    TableOf<v3_funknown>(handler)->unref(handler);
    return kResultOk;
  };
}

void Vst3TestHost::Note() {
  ++calls;
  // Run raises the flag around process, so a call from another thread in that time counts as well.
  // Streams and parameter changes do not call Note, so reading them is not counted.
  if (inProcess.load()) ++callsInProcess;
}

void Vst3TestHost::RunTimers() {
#if defined(_WIN32)
  // The plug-in's timers are the thread's own: its message loop runs them.
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  // Gives timers time to fall due; the second loop then dispatches their messages.
  Sleep(25);
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
#endif
  // By index, with no copy: a timer may unregister itself meanwhile.
  for (size_t i = 0; i < timers.size(); ++i) {
    // The size is read again each round, so the index stays in range when on_timer shortens the
    // list.
    TableOf<v3_timer_handler_cpp>(timers[i])->timer.on_timer(timers[i]);
  }
}

// --- Streams -----------------------------------------------------------------------------------

MemoryStream::MemoryStream(std::vector<uint8_t> content, size_t chunkSize)
    : bytes(std::move(content)), chunk(chunkSize) {
  table.query_interface = [](void* self, const v3_tuid iid, void** obj) -> v3_result {
    if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_bstream_iid)) {
      *obj = self;
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  };
  table.ref = [](void*) -> uint32_t { return 1; };
  table.unref = [](void*) -> uint32_t { return 1; };
  table.stream.read = [](void* self, void* buffer, int32_t size, int32_t* read) -> v3_result {
    MemoryStream* s = static_cast<Object*>(self)->owner;
    if (size < 0) return kInvalidArgument;
    // The smallest of what is asked, what is left and the chunk: 8 asked, 10 left and a chunk of 3
    // give 3. At the end it gives 0 with kResultOk, so the reader must look at the count. position
    // must not pass the size, or the subtraction wraps.
    const size_t n = std::min({static_cast<size_t>(size), s->bytes.size() - s->position, s->chunk});
    // An empty vector may have a null data pointer, which memcpy must not get even for 0 bytes.
    if (n > 0) std::memcpy(buffer, s->bytes.data() + s->position, n);
    s->position += n;
    if (read != nullptr) *read = static_cast<int32_t>(n);
    return kResultOk;
  };
  table.stream.write = [](void* self, void* buffer, int32_t size, int32_t* wrote) -> v3_result {
    MemoryStream* s = static_cast<Object*>(self)->owner;
    if (size < 0) return kInvalidArgument;
    // Takes at most 7 bytes per call, as a host's stream may.
    const auto n = std::min<int32_t>(size, 7);
    const auto* in = static_cast<const uint8_t*>(buffer);
    // Writes append at the end and leave position, which belongs to reading, alone. To store 20
    // bytes the writer has to call three times, for 7, 7 and 6.
    s->bytes.insert(s->bytes.end(), in, in + n);
    if (wrote != nullptr) *wrote = n;
    return kResultOk;
  };
  table.stream.seek = [](void*, int64_t, int32_t, int64_t*) -> v3_result {
    return kNotImplemented;
  };
  table.stream.tell = [](void* self, int64_t* at) -> v3_result {
    *at = static_cast<int64_t>(static_cast<Object*>(self)->owner->position);
    return kResultOk;
  };
}

// --- Parameter changes -------------------------------------------------------------------------

ParameterChanges::ParameterChanges() : queues(kQueues) {
  changesTable.query_interface = [](void* self, const v3_tuid iid, void** obj) -> v3_result {
    if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_param_changes_iid)) {
      *obj = self;
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  };
  changesTable.ref = [](void*) -> uint32_t { return 1; };
  changesTable.unref = [](void*) -> uint32_t { return 1; };
  changesTable.changes.get_param_count = [](void* self) -> int32_t {
    return static_cast<Object*>(self)->owner->queueCount;
  };
  changesTable.changes.get_param_data = [](void* self, int32_t index) -> v3_param_value_queue** {
    ParameterChanges* c = static_cast<Object*>(self)->owner;
    if (index < 0 || index >= c->queueCount) return nullptr;
    // A Queue begins with its table pointer, so its address serves as the interface pointer. It
    // stays valid because the vector is not resized after construction.
    return reinterpret_cast<v3_param_value_queue**>(&c->queues[static_cast<size_t>(index)]);
  };
  // The list only carries changes into the plug-in, which cannot add queues to it.
  changesTable.changes.add_param_data = [](void*, v3_param_id*,
                                           int32_t*) -> v3_param_value_queue** { return nullptr; };
  queueTable.query_interface = [](void* self, const v3_tuid iid, void** obj) -> v3_result {
    if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_param_value_queue_iid)) {
      *obj = self;
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  };
  queueTable.ref = [](void*) -> uint32_t { return 1; };
  queueTable.unref = [](void*) -> uint32_t { return 1; };
  queueTable.queue.get_param_id = [](void* self) -> v3_param_id {
    return static_cast<Queue*>(self)->id;
  };
  queueTable.queue.get_point_count = [](void* self) -> int32_t {
    return static_cast<Queue*>(self)->count;
  };
  queueTable.queue.get_point = [](void* self, int32_t index, int32_t* offset,
                                  double* value) -> v3_result {
    const Queue* q = static_cast<Queue*>(self);
    if (index < 0 || index >= q->count) return kInvalidArgument;
    *offset = q->points[static_cast<size_t>(index)].first;
    *value = q->points[static_cast<size_t>(index)].second;
    return kResultOk;
  };
  queueTable.queue.add_point = [](void*, int32_t, double, int32_t*) -> v3_result {
    return kNotImplemented;
  };
  for (Queue& queue : queues) queue.table = &queueTable;
}

// Gathers the points of one id in one queue: ids 5, 9, 5 give two queues, the first with two
// points. Points keep the order of the calls, so the caller adds them by rising offset, as VST3
// expects.
void ParameterChanges::Add(v3_param_id id, int32_t offset, double normalised) {
  int32_t index = 0;
  while (index < queueCount && queues[static_cast<size_t>(index)].id != id) ++index;
  if (index == queueCount) {
    // Growing the vector would allocate and move queues the plug-in may hold pointers to, so a
    // 65th id in one block throws instead.
    if (queueCount == static_cast<int32_t>(kQueues)) throw std::length_error("too many queues");
    Queue& fresh = queues[static_cast<size_t>(queueCount++)];
    fresh.owner = this;
    fresh.id = id;
    // Clear resets only queueCount, so a reused slot still has the points of an earlier block; the
    // zero count hides them.
    fresh.count = 0;
  }
  Queue& queue = queues[static_cast<size_t>(index)];
  if (queue.count == static_cast<int32_t>(kPoints)) throw std::length_error("too many points");
  queue.points[static_cast<size_t>(queue.count++)] = {offset, normalised};
}

void ParameterChanges::Clear() { queueCount = 0; }

// --- The instance ------------------------------------------------------------------------------

Vst3Instance::Vst3Instance(const Vst3Library& library, Vst3TestHost& host, const v3_tuid classId)
    : owner(host) {
  void* made = nullptr;
  if (library.table()->v1.create_instance(library.factory(), classId, v3_component_iid, &made) !=
          kResultOk ||
      made == nullptr) {
    throw std::runtime_error("the class does not create");
  }
  componentObject = static_cast<v3_component**>(made);
  if (componentTable()->base.initialize(componentObject, host.context()) != kResultOk) {
    // The reference from create_instance is still held, and the destructor does not run after the
    // throw.
    componentTable()->unref(componentObject);
    throw std::runtime_error("the component does not initialise");
  }
  void* face = nullptr;
  componentTable()->query_interface(componentObject, v3_audio_processor_iid, &face);
  processorObject = static_cast<v3_audio_processor**>(face);
  // Cleared so that a refused query which writes nothing cannot leave the processor's pointer in
  // controllerObject.
  face = nullptr;
  componentTable()->query_interface(componentObject, v3_edit_controller_iid, &face);
  controllerObject = static_cast<v3_edit_controller**>(face);
  v3_bus_info info{};
  // If the component reports no such bus, channelsIn keeps its default of 1.
  if (componentTable()->comp.get_bus_info(componentObject, V3_AUDIO, V3_INPUT, 0, &info) ==
      kResultOk) {
    channelsIn = static_cast<uint32_t>(info.channel_count);
  }
  inputs32.reserve(8);
  outputs32.reserve(8);
  inputs64.reserve(8);
  outputs64.reserve(8);
}

// Deactivates and terminates the component while the references are still held, then releases the
// two faces, if they were found, and the component last.
Vst3Instance::~Vst3Instance() {
  componentTable()->comp.set_active(componentObject, false);
  componentTable()->base.terminate(componentObject);
  if (controllerObject != nullptr) controllerTable()->unref(controllerObject);
  if (processorObject != nullptr) processorTable()->unref(processorObject);
  componentTable()->unref(componentObject);
}

v3_component_cpp* Vst3Instance::componentTable() const {
  return TableOf<v3_component_cpp>(componentObject);
}
v3_audio_processor_cpp* Vst3Instance::processorTable() const {
  return TableOf<v3_audio_processor_cpp>(processorObject);
}
v3_edit_controller_cpp* Vst3Instance::controllerTable() const {
  return TableOf<v3_edit_controller_cpp>(controllerObject);
}

// Goes before Activate: VST3 takes a new setup only while the component is inactive. size must
// match the later calls, V3_SAMPLE_32 for Process and V3_SAMPLE_64 for Process64.
v3_result Vst3Instance::Setup(double sampleRate, int32_t maxBlock, int32_t size, int32_t mode) {
  v3_process_setup setup{mode, size, maxBlock, sampleRate};
  sampleSize = size;
  return processorTable()->proc.setup_processing(processorObject, &setup);
}

v3_result Vst3Instance::Activate(bool state) {
  const v3_result result = componentTable()->comp.set_active(componentObject, state);
  // Sent only after set_active succeeded; its own result is dropped, so the return value speaks
  // for set_active alone.
  if (result == kResultOk) processorTable()->proc.set_processing(processorObject, state);
  return result;
}

v3_result Vst3Instance::Run(v3_process_data& data) {
  owner.inProcess = true;
  v3_result result = kInternalError;
  if (countAllocations) {
    // The scope encloses the process call alone, so allocations made while preparing the block are
    // not counted. The sum grows from call to call.
    CountAllocations scope;
    result = processorTable()->proc.process(processorObject, &data);
    allocationsInProcess += scope.count();
  } else {
    result = processorTable()->proc.process(processorObject, &data);
  }
  owner.inProcess = false;
  return result;
}

v3_result Vst3Instance::Process(const float* const* inputs, float* left, float* right,
                                int32_t frames, ParameterChanges* changes,
                                v3_process_context* context) {
  // The format's buffers are not const; the plug-in only reads its inputs.
  inputs32.clear();
  for (uint32_t c = 0; inputs != nullptr && c < channelsIn; ++c) {
    inputs32.push_back(const_cast<float*>(inputs[c]));
  }
  outputs32.assign({left, right});
  v3_audio_bus_buffers in{};
  in.num_channels = static_cast<int32_t>(channelsIn);
  in.channel_buffers_32 = inputs32.data();
  v3_audio_bus_buffers out{};
  out.num_channels = 2;
  out.channel_buffers_32 = outputs32.data();
  v3_process_data data{};
  data.process_mode = V3_REALTIME;
  data.symbolic_sample_size = V3_SAMPLE_32;
  data.nframes = frames;
  // No buffers: a call that only passes parameter changes.
  data.num_input_buses = inputs != nullptr ? 1 : 0;
  data.num_output_buses = left != nullptr ? 1 : 0;
  // Set even when the bus count is 0, so the plug-in has to go by the count.
  data.inputs = &in;
  data.outputs = &out;
  data.input_params = changes != nullptr ? changes->changes() : nullptr;
  data.ctx = context;
  return Run(data);
}

// Unlike Process, this has no form without buffers: inputs must hold a pointer for each input
// channel.
v3_result Vst3Instance::Process64(const double* const* inputs, double* left, double* right,
                                  int32_t frames, ParameterChanges* changes) {
  inputs64.clear();
  for (uint32_t c = 0; c < channelsIn; ++c) inputs64.push_back(const_cast<double*>(inputs[c]));
  outputs64.assign({left, right});
  v3_audio_bus_buffers in{};
  in.num_channels = static_cast<int32_t>(channelsIn);
  in.channel_buffers_64 = inputs64.data();
  v3_audio_bus_buffers out{};
  out.num_channels = 2;
  out.channel_buffers_64 = outputs64.data();
  v3_process_data data{};
  data.symbolic_sample_size = V3_SAMPLE_64;
  data.nframes = frames;
  data.num_input_buses = 1;
  data.num_output_buses = 1;
  data.inputs = &in;
  data.outputs = &out;
  data.input_params = changes != nullptr ? changes->changes() : nullptr;
  return Run(data);
}

double Vst3Instance::Normalised(v3_param_id id) const {
  return controllerTable()->ctrl.get_parameter_normalised(controllerObject, id);
}

// The controller keeps the value normalised, so it is read first and then converted by the
// controller itself.
double Vst3Instance::Plain(v3_param_id id) const {
  return controllerTable()->ctrl.normalised_parameter_to_plain(controllerObject, id,
                                                               Normalised(id));
}

double Vst3Instance::ToNormalised(v3_param_id id, double plain) const {
  return controllerTable()->ctrl.plain_parameter_to_normalised(controllerObject, id, plain);
}

std::vector<uint8_t> Vst3Instance::Save() const {
  MemoryStream stream;
  // A failure gives an empty vector, the same as a state of no bytes. The stream takes at most 7
  // bytes a call, so a longer state also exercises partial writes.
  if (componentTable()->comp.get_state(componentObject, stream.stream()) != kResultOk) return {};
  return stream.bytes;
}

// A small chunk makes reads come back short: with 1, the plug-in gets its state byte by byte.
v3_result Vst3Instance::Load(const std::vector<uint8_t>& bytes, size_t chunk) {
  MemoryStream stream(bytes, chunk);
  return componentTable()->comp.set_state(componentObject, stream.stream());
}

v3_result Vst3Instance::LoadController(const std::vector<uint8_t>& bytes) {
  MemoryStream stream(bytes);
  return controllerTable()->ctrl.set_component_state(controllerObject, stream.stream());
}

// changes must be sorted by time, blockSize above 0, the channels equally long, and input must
// have as many channels as the instance takes in. Empty input returns empty output; a change timed
// at or after the end is not sent.
Vst3Output RenderBlocks(Vst3Instance& instance, const std::vector<std::vector<float>>& input,
                        uint32_t blockSize, const std::vector<TimedChange>& changes) {
  const size_t length = input.empty() ? 0 : input[0].size();
  Vst3Output out;
  out.left.assign(length, 0.0f);
  out.right.assign(length, 0.0f);
  std::vector<const float*> channels(input.size());
  ParameterChanges list;
  size_t next = 0;
  for (size_t start = 0; start < length; start += blockSize) {
    // The last block takes what is left: 1000 samples in blocks of 256 give 256, 256, 256 and 232.
    const auto n = static_cast<uint32_t>(std::min<size_t>(blockSize, length - start));
    list.Clear();
    // next runs on across blocks, so a change is sent once. With blocks of 256, a change at 300
    // falls in the block starting at 256 and gets offset 44.
    for (; next < changes.size() && changes[next].time < start + n; ++next) {
      list.Add(changes[next].id, static_cast<int32_t>(changes[next].time - start),
               instance.ToNormalised(changes[next].id, changes[next].plain));
    }
    for (size_t c = 0; c < input.size(); ++c) channels[c] = input[c].data() + start;
    instance.Process(channels.data(), out.left.data() + start, out.right.data() + start,
                     static_cast<int32_t>(n), &list);
  }
  return out;
}

}  // namespace sparvelune::testing
