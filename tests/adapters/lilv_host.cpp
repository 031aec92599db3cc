/*
 * Hosts one LV2 plug-in for tests: the constructor loads the bundle, builds the features,
 * instantiates the plug-in and connects its ports to memory this object owns. Control values and
 * the position sequence are then written straight into that memory, where the next Run finds them.
 * Worker requests pass from Schedule into a fixed queue, then through RunWork or the worker thread
 * to the plug-in's work function, whose answers Respond stores in a second queue that Run empties.
 */
#include "lilv_host.h"

#include <gtest/gtest.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/time/time.h>

#include <cstring>

#include "adapters/lv2/adapter.h"

namespace sparvelune::testing {

Lv2TestHost::Lv2TestHost(Options chosen) : settings(chosen) {
  lilvWorld = lilv_world_new();
  LilvNode* bundle = lilv_new_file_uri(lilvWorld, nullptr, SPARVELUNE_LV2_BUNDLE "/");
  lilv_world_load_bundle(lilvWorld, bundle);
  lilv_node_free(bundle);
  LilvNode* uri = lilv_new_uri(lilvWorld, settings.uri);
  plug = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(lilvWorld), uri);
  lilv_node_free(uri);
  if (plug == nullptr) {
    ADD_FAILURE() << "the bundle in " SPARVELUNE_LV2_BUNDLE " has no plug-in";
    return;
  }

  uris.reserve(64);  // Map is called in instantiate only, but must not move the strings
  map = {this, &Lv2TestHost::Map};
  maxBlockValue = settings.maxBlock;
  options[0] = {LV2_OPTIONS_INSTANCE,
                0,
                Map(this, LV2_BUF_SIZE__maxBlockLength),
                sizeof(int32_t),
                Map(this, "http://lv2plug.in/ns/ext/atom#Int"),
                &maxBlockValue};
  // An entry with key 0 and a null value ends the option list.
  options[1] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
  schedule = {this, &Lv2TestHost::Schedule};
  mapFeature = {LV2_URID__map, &map};
  optionsFeature = {LV2_OPTIONS__options, options.data()};
  boundedFeature = {LV2_BUF_SIZE__boundedBlockLength, nullptr};
  scheduleFeature = {LV2_WORKER__schedule, &schedule};
  // The list holds pointers to members and ends with a null pointer. Without settings.worker the
  // schedule feature is left out, so the plug-in meets a host that offers no worker.
  features = {&mapFeature, &optionsFeature, &boundedFeature};
  if (settings.worker) features.push_back(&scheduleFeature);
  features.push_back(nullptr);

  // Both queues get their full size here, so that queueing a message later copies into an existing
  // slot and allocates nothing.
  requests.resize(16);
  responses.resize(16);
  // Leaves room for runs longer than the announced maximum: a maxBlock of 256 gives 1088 samples.
  const auto capacity = static_cast<size_t>(settings.maxBlock) * 4 + 64;
  input.assign(capacity, 0.0f);
  inputRight.assign(capacity, 0.0f);
  left.assign(capacity, 0.0f);
  right.assign(capacity, 0.0f);

  instance = lilv_plugin_instantiate(plug, settings.sampleRate, features.data());
  if (instance == nullptr) {
    ADD_FAILURE() << "the plug-in did not instantiate";
    return;
  }
  workerInterface = static_cast<const LV2_Worker_Interface*>(
      lilv_instance_get_extension_data(instance, LV2_WORKER__interface));

  const uint32_t ports = lilv_plugin_get_num_ports(plug);
  // Sized once, before connecting: the plug-in keeps pointers to the elements, so a later resize
  // would leave them dangling. The index is the port's own, and slots of other port types stay
  // unused.
  controls.assign(ports, 0.0f);
  std::vector<float> minimum(ports), maximum(ports), defaults(ports);
  lilv_plugin_get_port_ranges_float(plug, minimum.data(), maximum.data(), defaults.data());
  LilvNode* controlClass = lilv_new_uri(lilvWorld, LILV_URI_CONTROL_PORT);
  for (uint32_t i = 0; i < ports; ++i) {
    const LilvPort* port = lilv_plugin_get_port_by_index(plug, i);
    if (lilv_port_is_a(plug, port, controlClass)) {
      controls[i] = defaults[i];
      lilv_instance_connect_port(instance, i, &controls[i]);
    }
  }
  lilv_node_free(controlClass);
  if (std::string(settings.uri).find("stereo") != std::string::npos) {
    lilv_instance_connect_port(instance, Port("input_left"), input.data());
    lilv_instance_connect_port(instance, Port("input_right"), inputRight.data());
  } else {
    lilv_instance_connect_port(instance, Port("input"), input.data());
  }
  lilv_instance_connect_port(instance, Port("out_left"), left.data());
  lilv_instance_connect_port(instance, Port("out_right"), right.data());
  position.assign(32, 0);
  ClearPosition();
  lilv_instance_connect_port(instance, Port("control"), position.data());
  // Started last, because the thread uses instance and workerInterface. After an early return
  // above there is no thread, and the destructor skips the join.
  if (settings.threadedWorker) worker = std::thread([this] { WorkerThread(); });
}

void Lv2TestHost::WorkerThread() {
  std::unique_lock<std::mutex> lock(queueLock);
  for (;;) {
    queued.wait(lock, [this] { return stopping || requestCount > 0; });
    // Stopping comes before pending work, so requests still queued at destruction are dropped.
    if (stopping) return;
    // Copied out of the queue, so that the lock can be released while work runs. Schedule may then
    // refill the slot, and Respond can take the same lock.
    Message request = requests[--requestCount];
    lock.unlock();
    workerInterface->work(lilv_instance_get_handle(instance), &Lv2TestHost::Respond, this,
                          request.size, request.data.data());
    lock.lock();
  }
}

Lv2TestHost::~Lv2TestHost() {
  // The thread must end before the instance is freed, since work runs on it. Setting the flag
  // under the lock keeps the wait from missing the notification.
  if (worker.joinable()) {
    {
      std::lock_guard<std::mutex> lock(queueLock);
      stopping = true;
    }
    queued.notify_one();
    worker.join();
  }
  if (instance != nullptr) {
    lilv_instance_deactivate(instance);
    lilv_instance_free(instance);
  }
  // Freed last, as plug belongs to this world.
  lilv_world_free(lilvWorld);
}

uint32_t Lv2TestHost::Port(const std::string& symbol) const {
  LilvNode* node = lilv_new_string(lilvWorld, symbol.c_str());
  const LilvPort* port = lilv_plugin_get_port_by_symbol(plug, node);
  lilv_node_free(node);
  if (port == nullptr) {
    ADD_FAILURE() << "no port " << symbol;
    return 0;
  }
  return lilv_port_get_index(plug, port);
}

void Lv2TestHost::SetControl(const std::string& symbol, float value) {
  controls[Port(symbol)] = value;
}

float Lv2TestHost::Control(const std::string& symbol) const { return controls[Port(symbol)]; }

void Lv2TestHost::ConnectAudio(const std::string& symbol, float* data) {
  lilv_instance_connect_port(instance, Port(symbol), data);
}

void Lv2TestHost::Activate() { lilv_instance_activate(instance); }

VXEffect* Lv2TestHost::effect() const {
  return static_cast<lv2::Adapter*>(lilv_instance_get_handle(instance))->effect();
}

void Lv2TestHost::ClearPosition() {
  auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(position.data());
  sequence->atom.type = Map(this, LV2_ATOM__Sequence);
  // An atom's size leaves out its own 8-byte header, so an empty sequence has size 8, the body
  // alone.
  sequence->atom.size = sizeof(LV2_Atom_Sequence_Body);
  sequence->body = {0, 0};
}

// Overwrites the empty sequence with one event at frame 0. The forge updates the sizes of the open
// frames as it writes, and they are closed innermost first. The result takes 64 of the buffer's
// 256 bytes.
void Lv2TestHost::SetTempo(float beatsPerMinute) {
  LV2_Atom_Forge forge;
  lv2_atom_forge_init(&forge, &map);
  lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(position.data()),
                            position.size() * sizeof(uint64_t));
  LV2_Atom_Forge_Frame sequence, object;
  lv2_atom_forge_sequence_head(&forge, &sequence, 0);
  lv2_atom_forge_frame_time(&forge, 0);
  lv2_atom_forge_object(&forge, &object, 0, Map(this, LV2_TIME__Position));
  lv2_atom_forge_key(&forge, Map(this, LV2_TIME__beatsPerMinute));
  lv2_atom_forge_float(&forge, beatsPerMinute);
  lv2_atom_forge_pop(&forge, &object);
  lv2_atom_forge_pop(&forge, &sequence);
}

void Lv2TestHost::Run(uint32_t n) {
  lilv_instance_run(instance, n);
  // Emptied right after the run, so a tempo reaches one block only.
  ClearPosition();
  std::lock_guard<std::mutex> lock(queueLock);
  for (size_t i = 0; i < responseCount; ++i) {
    workerInterface->work_response(lilv_instance_get_handle(instance), responses[i].size,
                                   responses[i].data.data());
  }
  responseCount = 0;
}

// Reads the queue without the lock, so it is for hosts without threadedWorker, where no second
// thread touches it.
void Lv2TestHost::RunWork() {
  for (size_t i = 0; i < requestCount; ++i) {
    workerInterface->work(lilv_instance_get_handle(instance), &Lv2TestHost::Respond, this,
                          requests[i].size, requests[i].data.data());
  }
  requestCount = 0;
}

// Returns the URI's place in the list plus one, adding it if new, so 0 is never handed out. The
// constructor's first two URIs get 1 and 2, and asking for the first again gives 1.
LV2_URID Lv2TestHost::Map(LV2_URID_Map_Handle handle, const char* uri) {
  auto* host = static_cast<Lv2TestHost*>(handle);
  for (size_t i = 0; i < host->uris.size(); ++i) {
    if (host->uris[i] == uri) return static_cast<LV2_URID>(i + 1);
  }
  host->uris.emplace_back(uri);
  return static_cast<LV2_URID>(host->uris.size());
}

LV2_Worker_Status Lv2TestHost::Schedule(LV2_Worker_Schedule_Handle handle, uint32_t size,
                                        const void* data) {
  auto* host = static_cast<Lv2TestHost*>(handle);
  {
    std::lock_guard<std::mutex> lock(host->queueLock);
    // Every slot has the same capacity, so the first stands for all: 4096 bytes fit, 4097 are
    // refused, as is a 17th waiting request. Refused requests do not count in scheduled.
    if (host->refuseWork || host->requestCount == host->requests.size() ||
        size > host->requests[0].data.size()) {
      return LV2_WORKER_ERR_NO_SPACE;
    }
    Message& message = host->requests[host->requestCount++];
    message.size = size;
    std::memcpy(message.data.data(), data, size);
    ++host->scheduled;
  }
  host->queued.notify_one();
  return LV2_WORKER_SUCCESS;
}

LV2_Worker_Status Lv2TestHost::Respond(LV2_Worker_Respond_Handle handle, uint32_t size,
                                       const void* data) {
  auto* host = static_cast<Lv2TestHost*>(handle);
  std::unique_lock<std::mutex> lock(host->queueLock, std::defer_lock);
  // WorkerThread has released the lock while work runs, so taking it here cannot deadlock. Driven
  // by hand, everything happens on the caller's thread and no lock is needed.
  if (host->settings.threadedWorker) lock.lock();
  if (host->responseCount == host->responses.size() || size > host->responses[0].data.size()) {
    return LV2_WORKER_ERR_NO_SPACE;
  }
  Message& message = host->responses[host->responseCount++];
  message.size = size;
  std::memcpy(message.data.data(), data, size);
  return LV2_WORKER_SUCCESS;
}

}  // namespace sparvelune::testing
